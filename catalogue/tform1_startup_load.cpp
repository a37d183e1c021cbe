// The start-up load: handed from the first showing of the main window to the
// user-interface thread, where it runs once.
#include "app/tform1.h"

void TForm1::BMDThread1Execute(QObject* /*Sender*/)
{
    SynchroFunc1();
}

void TForm1::SynchroFunc1()
{
    // The folder, DICOMDIR or file to open at start comes with the imports.
}
