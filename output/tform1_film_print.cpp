// Film printing on a DICOM printer (filled in with film printing).
#include "app/tform1.h"

void TForm1::print_dicomExecute(QObject* /*Sender*/) {}
