// Export to files and the clipboard (filled in with export).
#include "app/tform1.h"

void TForm1::Save_file_ActExecute(QObject* /*Sender*/) {}
void TForm1::Save_to_Clipboard_ActExecute(QObject* /*Sender*/) {}
