// Display adjustments of one viewport: window and level through the level
// table, brightness and contrast, gamma, zoom, pan, fit, actual size and
// centring. None of them touches the pixel data.
#include "app/global.h"
#include "app/tform1.h"
#include "viewer/operation_codes.h"
#include "viewer/window_stage.h"

#include <QScopeGuard>
#include <cmath>

namespace {

// Switches automatic repaint off for the life of the object and puts the
// earlier value back afterwards, also when an exception passes through.
class RepaintHold {
public:
    explicit RepaintHold(zv::ImageControl* image) : image_(image), was_(image->AutoRepaint())
    {
        image_->SetAutoRepaint(false);
    }
    ~RepaintHold() { image_->SetAutoRepaint(was_); }

private:
    zv::ImageControl* image_;
    bool was_;
};

int half_rounded(int v)
{
    return int(std::nearbyint(v / 2.0));
}

}  // namespace

void TForm1::Apply_Window_Level(zv::ImageControl* image, int32_t width, int32_t level, double intercept,
                                double slope, bool store, bool repaint)
{
    const int n = image->Tag();
    RepaintHold hold(image);
    if (!zv::apply_document_window(image->document(), width, level, intercept, slope, ww_wl_low_color,
                                   ww_wl_high_color))
        return;  // a picture that takes no window: the display and the record stay as they were
    if (repaint)
        image->RepaintAll();
    if (store) {
        image_forms.ww[size_t(n & 3)] = width;
        image_forms.wl[size_t(n & 3)] = level;
        image_forms.tell_adjustment(n, true);
    }
}

// The window of the viewport's own file: its rescale from the viewport's
// record, the one copy every caller reads.
void TForm1::apply_viewport_window(zv::ImageControl* image, int32_t width, int32_t level, bool store, bool repaint)
{
    const size_t n = size_t(image->Tag() & 3);
    Apply_Window_Level(image, width, level, image_forms.rescale_intercept[n], image_forms.rescale_slope[n], store,
                       repaint);
}

void TForm1::Apply_Brightness_Contrast(zv::ImageControl* image, int32_t brightness, int32_t contrast, bool repaint)
{
    if (!image->Bitmap())
        return;
    const size_t n = size_t(image->Tag() & 3);
    {
        RepaintHold hold(image);
        image->SetPaintIntensity(brightness);
        image->SetPaintContrast(contrast);
    }
    if (repaint)
        image->RepaintAll();
    // The text tells what a right drag on this picture changes: a picture
    // that takes a window keeps telling its window, also when a drag on
    // another selected viewport handed it brightness and contrast.
    image_forms.tell_adjustment(int(n), zv::takes_window(image->document()));
}

void TForm1::Apply_Gamma(zv::ImageControl* image, int32_t gamma)
{
    if (!image->Bitmap())
        return;
    RepaintHold hold(image);
    image->SetPaintGamma(gamma);
}

void TForm1::Set_Zoom(zv::ImageControl* image, int32_t zoom, bool repaint)
{
    if (!image->Bitmap())
        return;
    const size_t n = size_t(image->Tag() & 3);
    {
        RepaintHold hold(image);
        const int cx0 = half_rounded(image->ViewWidth()) + image->ViewLeft();
        const int cy0 = half_rounded(image->ViewHeight()) + image->ViewTop();
        image->SetPaintZoomFactor(zoom);
        image->SetPaintSizeMode(image->PaintZoomFactor() == 100 ? zv::smNormal : zv::smZoom);
        // Keep the point under the centre of the view where it was.
        const int cx1 = half_rounded(image->ViewWidth()) + image->ViewLeft();
        const int cy1 = half_rounded(image->ViewHeight()) + image->ViewTop();
        image->SetViewLeft(image->ViewLeft() - (cx1 - cx0));
        image->SetViewTop(image->ViewTop() - (cy1 - cy0));
        image_forms.set_zoom(int(n), image->PaintZoomFactor());
    }
    if (repaint)
        image->RepaintAll();
}

void TForm1::Set_Pan_Offset(zv::ImageControl* image, int32_t left, int32_t top)
{
    if (!image->Bitmap())
        return;
    {
        RepaintHold hold(image);
        image->SetViewLeft(left);
        image->SetViewTop(top);
    }
    image->RepaintAll();
}

void TForm1::Fit_Image_To_Viewport(zv::ImageControl* image)
{
    if (tool_mode < zv::tool::kPan) {
        tool_mode = zv::tool::kNone;
        mouse_engaged = false;
    }
    image->SetPaintSizeMode(zv::smFit);
    Center_Image(image);
    // The fit chose a zoom of its own: the overlay tells that one, not the
    // zoom the picture had before.
    image_forms.set_zoom(image->Tag(), image->PaintZoomFactor());
}

void TForm1::Show_Actual_Size(zv::ImageControl* image, bool centre, bool repaint)
{
    if (tool_mode < zv::tool::kPan) {
        tool_mode = zv::tool::kNone;
        mouse_engaged = false;
    }
    Set_Zoom(image, 100, repaint);
    if (centre)
        Center_Image(image);
}

void TForm1::Center_Image(zv::ImageControl* image)
{
    if (!image->Bitmap())
        return;
    // Integer division truncates toward zero: a large image gets a negative origin.
    image->SetViewLeft((image->ClientWidth() - image->ViewWidth()) / 2);
    image->SetViewTop((image->ClientHeight() - image->ViewHeight()) / 2);
}

void TForm1::Update_Depth_Actions()
{
    zv::ImageControl* image = viewport_image(image_forms.active_image);
    if (!image || !image->Bitmap())
        return;
    const int depth = image->ImageBitDepth();
    auto to_24_bits = [&] {
        if (image->ColorResList(24) != 1)
            image->ColorResList(24);  // tried once more, as a busy conversion may fail once
    };
    if (depth == 8 || depth == 24) {
        WW_WL_Presets_Act->setEnabled(false);
        to_24_bits();
    } else if (depth >= 10 && depth <= 16) {
        WW_WL_Presets_Act->setEnabled(true);
    } else {
        to_24_bits();
    }
    Gamma_Correction_Act->setVisible(true);
}
