// zentavue: a DICOM image viewer.
#include "app/main_block.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return run_main_block(QCoreApplication::arguments());
}
