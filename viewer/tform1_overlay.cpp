// Overlay painting and text annotations (filled in with the overlay painter).
#include "app/tform1.h"
#include "platform/view_transform.h"

#include <QPainter>

// Runs right after a viewport's picture is painted, with the painter and the
// view transform of that paint. Overlays are drawn in bitmap coordinates
// through the transform onto whatever painter is given, so burning them into
// an exported picture is the same code with the identity transform at bitmap
// scale (ViewTransform::identity) and a painter on the picture's pixels.
void TForm1::Image1Paint(QObject* /*Sender*/, QPainter& /*canvas*/, const zv::ViewTransform& /*view*/) {}
void TForm1::Image1DblClick(QObject* /*Sender*/) {}
void TForm1::ChangeBackgroundColor1Click(QObject* /*Sender*/) {}
void TForm1::ChangeFontColor1Click(QObject* /*Sender*/) {}
void TForm1::AnnMemoExit(QObject* /*Sender*/) {}
void TForm1::Ann_Draw_Arrow_ActExecute(QObject* /*Sender*/) {}
void TForm1::Ann_Write_Text_actExecute(QObject* /*Sender*/) {}
void TForm1::Ann_Draw_Line_ActExecute(QObject* /*Sender*/) {}
void TForm1::Ann_Draw_Rect_ActExecute(QObject* /*Sender*/) {}
void TForm1::Ann_Draw_Elipse_ActExecute(QObject* /*Sender*/) {}
