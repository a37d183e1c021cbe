// zentavue: a DICOM image viewer.
#include "app/main_block.h"
#include "platform/dicom_dataset.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    zv::register_codecs();
    return run_main_block(QCoreApplication::arguments());
}
