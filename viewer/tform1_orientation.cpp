// Patient orientation letters (filled in with orientation).
#include "app/tform1.h"

void TForm1::HideOrientation1Click(QObject* /*Sender*/) {}
