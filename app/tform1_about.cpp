// The about box (filled in with the about box).
#include "app/tform1.h"

void TForm1::About_Korvantex_ActExecute(QObject* /*Sender*/) {}
