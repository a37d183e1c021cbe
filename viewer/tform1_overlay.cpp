// Overlay painting and text annotations (filled in with the overlay painter).
#include "app/tform1.h"

void TForm1::Image1Paint(QObject* /*Sender*/) {}
void TForm1::Image1DblClick(QObject* /*Sender*/) {}
void TForm1::ChangeBackgroundColor1Click(QObject* /*Sender*/) {}
void TForm1::ChangeFontColor1Click(QObject* /*Sender*/) {}
void TForm1::AnnMemoExit(QObject* /*Sender*/) {}
void TForm1::Ann_Draw_Arrow_ActExecute(QObject* /*Sender*/) {}
void TForm1::Ann_Write_Text_actExecute(QObject* /*Sender*/) {}
void TForm1::Ann_Draw_Line_ActExecute(QObject* /*Sender*/) {}
void TForm1::Ann_Draw_Rect_ActExecute(QObject* /*Sender*/) {}
void TForm1::Ann_Draw_Elipse_ActExecute(QObject* /*Sender*/) {}
