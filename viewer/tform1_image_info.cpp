// The image information text (its contents come with image information).
#include "app/tform1.h"

QString TForm1::Get_Image_Information()
{
    return QString();
}

void TForm1::ImageInformation1Click(QObject* /*Sender*/) {}
