// The region inset tool (filled in with the region inset).
#include "app/tform1.h"

void TForm1::Ann_Draw_Region_ActExecute(QObject* /*Sender*/) {}
