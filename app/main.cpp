// zentavue: a DICOM image viewer.
#include "app/main_block.h"
#include "dicom/dicom_dataset.h"
#include "dicom/dicom_dictionary_warm_up.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Read while Qt connects to the display.
    zv::warm_up_dicom_dictionary();
    QApplication app(argc, argv);
    zv::register_codecs();
    return run_main_block(QCoreApplication::arguments());
}
