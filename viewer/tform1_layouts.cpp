// Viewport layouts and selection (filled in with the layouts).
#include "app/tform1.h"

#include <QFrame>

void TForm1::Image1Click(QObject* /*Sender*/) {}
void TForm1::Image2Click(QObject* /*Sender*/) {}
void TForm1::Image3Click(QObject* /*Sender*/) {}
void TForm1::Image4Click(QObject* /*Sender*/) {}
void TForm1::View_One_Image_ActExecute(QObject* /*Sender*/) {}
void TForm1::View_Two_Images_Horizontally_ActExecute(QObject* /*Sender*/) {}
void TForm1::View_Four_Images_ActExecute(QObject* /*Sender*/) {}

void TForm1::Panel_imagesResize(QObject* /*Sender*/)
{
    // Until the layouts are built: the active viewport fills the image area.
    for (int n = 0; n < 4; ++n) {
        QFrame* p = viewport_panel(n);
        if (!p)
            continue;
        p->setGeometry(Panel_images->rect());
        p->setVisible(n == image_forms.active_image);
    }
}
