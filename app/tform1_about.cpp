// The "About Korvantex" action: a new about box each time, shown modally.
#include "app/about_box.h"
#include "app/tform1.h"
#include "widgets/dialog_seam.h"

void TForm1::About_Korvantex_ActExecute(QObject* /*Sender*/)
{
    Tabout_korvantex_form box(this);
    zv::DialogSeam::exec(box);
}
