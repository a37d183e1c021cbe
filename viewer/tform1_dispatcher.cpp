// Image actions of the operation dispatcher (filled in with the dispatcher).
#include "app/tform1.h"

void TForm1::Invert_ActExecute(QObject* /*Sender*/) {}
void TForm1::Flip_Horizontal_ActExecute(QObject* /*Sender*/) {}
void TForm1::Flip_Vertical_ActExecute(QObject* /*Sender*/) {}
void TForm1::Rotate_ActExecute(QObject* /*Sender*/) {}
void TForm1::Emboss_ActExecute(QObject* /*Sender*/) {}
void TForm1::image_Inset_ON_OFF_ActExecute(QObject* /*Sender*/) {}
void TForm1::Lock_Zoom_Pan_Adjustments_ActExecute(QObject* /*Sender*/) {}
void TForm1::Actual_Size_ActExecute(QObject* /*Sender*/) {}
void TForm1::Fit_to_Screen_ActExecute(QObject* /*Sender*/) {}
void TForm1::Lock_Image_Window_or_Color_Adjustments_ActExecute(QObject* /*Sender*/) {}
void TForm1::Reset_WW_WL_ActExecute(QObject* /*Sender*/) {}
void TForm1::Gamma_Correction_ActExecute(QObject* /*Sender*/) {}
void TForm1::WW_WL_Presets_ActExecute(QObject* /*Sender*/) {}
void TForm1::WW_WL_ListviewClick(QObject* /*Sender*/) {}
