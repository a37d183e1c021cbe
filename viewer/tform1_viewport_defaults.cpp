// Display defaults of the four viewports.
#include "app/tform1.h"

#include <QLabel>

void TForm1::Reset_Viewport_Defaults()
{
    for (int n = 0; n < 4; ++n) {
        image_forms.ww[n] = 1;
        image_forms.wl[n] = 0;
        image_forms.brightness[n] = 0;
        image_forms.contrast[n] = 0;
        image_forms.gamma[n] = 100;
        image_forms.zoom[n] = 100;
    }
    locked_ww = 1;
    locked_wl = 0;
    locked_brightness = 0;
    locked_contrast = 0;
    locked_gamma = 100;
    locked_zoom = 100;
    Pause_Cine();
    Label14->setText(QStringLiteral("0"));
    Label15->setText(QStringLiteral("/0"));
}
