// The report page on a desktop printer (filled in with the report page).
#include "app/tform1.h"

void TForm1::print_windowsExecute(QObject* /*Sender*/) {}
