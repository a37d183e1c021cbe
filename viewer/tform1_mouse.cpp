// The viewport mouse engine (filled in with the mouse engine).
#include "app/tform1.h"

void TForm1::Image1MouseDown(QObject* /*Sender*/, Qt::MouseButton /*Button*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image1MouseMove(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image1MouseUp(QObject* /*Sender*/, Qt::MouseButton /*Button*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image2MouseDown(QObject* /*Sender*/, Qt::MouseButton /*Button*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image2MouseMove(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image2MouseUp(QObject* /*Sender*/, Qt::MouseButton /*Button*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image3MouseDown(QObject* /*Sender*/, Qt::MouseButton /*Button*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image3MouseMove(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image3MouseUp(QObject* /*Sender*/, Qt::MouseButton /*Button*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image4MouseDown(QObject* /*Sender*/, Qt::MouseButton /*Button*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image4MouseMove(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::Image4MouseUp(QObject* /*Sender*/, Qt::MouseButton /*Button*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
