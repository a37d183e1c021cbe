// The study tree and the thumbnail strip (handlers filled in with the catalogue).
#include "app/tform1.h"

void TForm1::fcTreeView1DblClick(QObject* /*Sender*/) {}
void TForm1::ImageEnMView1Click(QObject* /*Sender*/) {}
void TForm1::ImageEnMView1MouseMove(QObject* /*Sender*/, zv::ShiftState /*Shift*/, int /*X*/, int /*Y*/) {}
void TForm1::ImageEnMView1ImageDraw(QObject* /*Sender*/) {}
