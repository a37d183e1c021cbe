// The print queue and the page layout ("Max Format").
#include "app/global.h"
#include "app/tform1.h"

#include <QLabel>

namespace {
void set_page_layout(TForm1& form, int pictures_per_page)
{
    max_format = pictures_per_page;
    form.p_format->setText(QString::number(max_format));
}
}  // namespace

void TForm1::print_page_1Execute(QObject* /*Sender*/) { set_page_layout(*this, 1); }
void TForm1::print_page_2Execute(QObject* /*Sender*/) { set_page_layout(*this, 2); }
void TForm1::print_page_4Execute(QObject* /*Sender*/) { set_page_layout(*this, 4); }
void TForm1::print_page_6Execute(QObject* /*Sender*/) { set_page_layout(*this, 6); }

void TForm1::print_addExecute(QObject* /*Sender*/) {}
void TForm1::print_deleteExecute(QObject* /*Sender*/) {}
