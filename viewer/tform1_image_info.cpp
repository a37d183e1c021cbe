// The image information text (filled in with image information).
#include "app/tform1.h"

void TForm1::ImageInformation1Click(QObject* /*Sender*/) {}
