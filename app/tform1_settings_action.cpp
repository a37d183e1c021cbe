// The settings action (its dialog comes with the settings dialog).
#include "app/tform1.h"

void TForm1::Settings_ActExecute(QObject* /*Sender*/) {}
