// zentavue: a DICOM image viewer.
#include "app/main_block.h"

int main(int argc, char* argv[])
{
    return run_program(argc, argv);
}
