// The "Settings" action: a fresh settings dialog each time, shown modally;
// it copies its fields back as it closes.
#include "app/settings_dialog.h"
#include "app/tform1.h"
#include "widgets/dialog_seam.h"

void TForm1::Settings_ActExecute(QObject* /*Sender*/)
{
    Tsettings_form dialog(*this, this);
    settings_form = &dialog;
    zv::DialogSeam::exec(dialog);
    settings_form = nullptr;
}
