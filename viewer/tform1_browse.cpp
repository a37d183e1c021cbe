// Browsing by page, study, series and image (filled in with browsing).
#include "app/tform1.h"

void TForm1::Image5Click(QObject* /*Sender*/) {}
void TForm1::AdvToolBarButton38Click(QObject* /*Sender*/) {}
void TForm1::Previous_Study_ActExecute(QObject* /*Sender*/) {}
void TForm1::Next_Study_ActExecute(QObject* /*Sender*/) {}
void TForm1::Previous_Series_ActExecute(QObject* /*Sender*/) {}
void TForm1::Next_Series_ActExecute(QObject* /*Sender*/) {}
void TForm1::Previous_Image_ActExecute(QObject* /*Sender*/) {}
void TForm1::Next_Image_ActExecute(QObject* /*Sender*/) {}
void TForm1::Previous_Page_ActExecute(QObject* /*Sender*/) {}
void TForm1::Next_Page_ActExecute(QObject* /*Sender*/) {}
void TForm1::Skip_1_image_actExecute(QObject* /*Sender*/) {}
void TForm1::FormMouseWheel(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int /*WheelDelta*/, QPoint /*MousePos*/, bool& /*Handled*/) {}
void TForm1::Image1MouseWheel(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int /*WheelDelta*/, QPoint /*MousePos*/, bool& /*Handled*/) {}
void TForm1::Image1KeyDown(QObject* /*Sender*/, int& /*Key*/, zv::ShiftState /*Shift*/) {}
void TForm1::Image2KeyDown(QObject* /*Sender*/, int& /*Key*/, zv::ShiftState /*Shift*/) {}
void TForm1::Image3KeyDown(QObject* /*Sender*/, int& /*Key*/, zv::ShiftState /*Shift*/) {}
void TForm1::Image4KeyDown(QObject* /*Sender*/, int& /*Key*/, zv::ShiftState /*Shift*/) {}
