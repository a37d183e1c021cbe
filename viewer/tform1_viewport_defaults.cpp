// Display defaults of the four viewports, and the empty viewport.
#include "app/tform1.h"

#include "widgets/image_control.h"
#include "widgets/play_control.h"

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

// An emptied viewport keeps nothing of the file it showed: its play control
// stops and lets go of the source, so no frame of that file comes back, and
// without a file name "Reset" has nothing to reload there.
void TForm1::empty_viewport(int v)
{
    if (v < 0 || v > 3)
        return;
    const size_t n = size_t(v);
    if (zv::PlayControl* cine = viewport_cine(v)) {
        cine->Pause();
        cine->SetSourceFile(QString());
        cine->hide();
    }
    image_forms.file_name[n].clear();
    image_forms.series_index[n] = -1;
    image_forms.image_index[n] = -1;
    if (zv::ImageControl* image = viewport_image(v)) {
        image->SetFloater(nullptr);
        image->SetFloaterShown(false);
        image->SetBitmap(nullptr);
        image->SetBitmapList({});
        image->SetPixelAspect(1.0);
        Clear_Drawing_Objects(image);
    }
    if (QLabel* label = viewport_label(v))
        label->hide();
    // The cine panel speaks of the active viewport: nothing plays there now.
    if (v == image_forms.active_image) {
        cine_playing = false;
        Label14->setText(QStringLiteral("0"));
        Label15->setText(QStringLiteral("/0"));
    }
}
