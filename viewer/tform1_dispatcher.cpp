// The operation dispatcher, which applies one operation code to every selected
// viewport that shows a picture, and the image actions of the main window that
// lead to it: invert, flips, rotation, emboss, actual size, fit, the gamma
// tool, the inset pictures, the two locks, the window/level reset and the
// window/level preset menu.
#include "app/global.h"
#include "app/tform1.h"
#include "platform/dialog_seam.h"
#include "viewer/viewport_layout.h"
#include "viewer/ww_wl_presets.h"

#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <vector>

namespace {

// The hourglass for the length of a pixel operation on every page.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

constexpr int kMaxCalibrationZoom = 150;

// Codes that choose a measuring or drawing tool: the tool mode is the code itself.
bool is_cross_tool(int32_t code)
{
    switch (code) {
    case 300: case 304: case 306: case 308: case 309: case 310: case 312: case 313:
    case 320: case 321: case 322: case 323: case 324: case 325:
        return true;
    default:
        return false;
    }
}

// The region inset's state comes with the region tool; until it keeps its
// insets in the viewport record, no viewport holds one.
bool has_region_inset(const TForm1& /*f*/, int /*viewport*/)
{
    return false;
}

int tag_of(const zv::ImageControl* image)
{
    return image->Tag() & 3;
}

}  // namespace

void TForm1::Apply_Viewport_Operation(int32_t code)
{
    if (image_forms.images_count <= 0)
        return;
    zv::ImageControl* active = viewport_image(image_forms.active_image);
    if (!active || active->isHidden() || !active->Bitmap() || active->BitmapList().empty())
        return;

    std::vector<zv::ImageControl*> targets;
    for (int i : shown_viewports(image_forms.images_count, image_forms.active_image)) {
        zv::ImageControl* image = viewport_image(i);
        if (image_forms.selected[size_t(i)] && image && image->Bitmap())
            targets.push_back(image);
    }

    // The calibration line cannot be drawn on a picture zoomed over 150 %. The
    // check comes before any viewport changes, so a refusal leaves none of the
    // selected viewports in the calibration tool.
    if (code == 310) {
        for (zv::ImageControl* image : targets)
            if (image->PaintZoomFactor() > kMaxCalibrationZoom) {
                if (tool_mode == 310) {
                    tool_mode = -1;
                    for (zv::ImageControl* t : targets)
                        t->unsetCursor();
                }
                zv::DialogSeam::message_box(
                    this, QMessageBox::Critical, QCoreApplication::applicationName(),
                    QStringLiteral("Can not measure an image zoomed more than 150%, please zoom out first"));
                return;
            }
    }

    for (zv::ImageControl* image : targets) {
        const size_t i = size_t(tag_of(image));
        if (is_cross_tool(code)) {
            tool_mode = code;
            image->setCursor(Qt::CrossCursor);
            continue;
        }
        switch (code) {
        case 0:
            Show_Actual_Size(image, true, true);
            break;
        case 1:
            Fit_Image_To_Viewport(image);
            break;
        case 2:
            Set_Zoom(image, locked_zoom, true);
            break;
        case 20:
            Apply_Window_Level(image, locked_ww, locked_wl, image_forms.dicom[i].rescale_intercept,
                               image_forms.dicom[i].rescale_slope, true, true);
            break;
        case 21:
            Apply_Brightness_Contrast(image, locked_brightness, locked_contrast, true);
            break;
        case 22:
            Apply_Gamma(image, locked_gamma);
            break;
        case 23:
            Set_Pan_Offset(image, locked_pan_x, locked_pan_y);
            break;
        case 30:
            tool_mode = 10;
            break;
        case 31:
            tool_mode = 13;
            break;
        case 32:
            tool_mode = 11;
            break;
        case 33:
            tool_mode = 12;
            image->setCursor(screen_cursor(21));
            break;
        case 34:
            tool_mode = 14;
            break;
        case 40:
        case 41: {
            const bool playing = cine_playing;
            BusyCursor busy;
            if (playing)
                Pause_Cine();
            const int pages = int(image->BitmapList().size());
            for (int k = 0; k < pages; ++k) {
                image->SetBitmapListIndex(k);
                if (code == 40)
                    image->Invert();
                else
                    image->Emboss(1, 500);
                if (playing && code == 40)
                    image->RepaintAll();
            }
            if (playing)
                Run_Cine();
            break;
        }
        case 52:
            tool_mode = -1;
            image->unsetCursor();
            mouse_engaged = false;
            break;
        case 200:
            Flip_Viewport(image, 0);
            break;
        case 201:
            Flip_Viewport(image, 1);
            break;
        case 202:
            Rotate_Viewport(image, 90);
            break;
        case 203:
            Rotate_Viewport(image, 180);
            break;
        case 204:
            Rotate_Viewport(image, 270);
            break;
        case 205:
            Rotate_Viewport(image, 360);
            break;
        case 750:
            image->RepaintAll();
            break;
        default:
            return;  // not an operation
        }
    }
}

// ---------------------------------------------------------------- image actions

void TForm1::Invert_ActExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(40); }

void TForm1::Flip_Horizontal_ActExecute(QObject* /*Sender*/)
{
    if (!has_region_inset(*this, image_forms.active_image))
        Apply_Viewport_Operation(200);
}

void TForm1::Flip_Vertical_ActExecute(QObject* /*Sender*/)
{
    if (!has_region_inset(*this, image_forms.active_image))
        Apply_Viewport_Operation(201);
}

void TForm1::Rotate_ActExecute(QObject* /*Sender*/)
{
    if (!has_region_inset(*this, image_forms.active_image))
        Apply_Viewport_Operation(202);
}

void TForm1::Actual_Size_ActExecute(QObject* /*Sender*/)
{
    if (!has_region_inset(*this, image_forms.active_image))
        Apply_Viewport_Operation(0);
}

void TForm1::Fit_to_Screen_ActExecute(QObject* /*Sender*/)
{
    if (!has_region_inset(*this, image_forms.active_image))
        Apply_Viewport_Operation(1);
}

void TForm1::Emboss_ActExecute(QObject* /*Sender*/)
{
    Apply_Viewport_Operation(41);
    if (zv::ImageControl* active = viewport_image(image_forms.active_image))
        active->RepaintAll();
}

void TForm1::Gamma_Correction_ActExecute(QObject* /*Sender*/) { Apply_Viewport_Operation(33); }

void TForm1::image_Inset_ON_OFF_ActExecute(QObject* /*Sender*/)
{
    if (image_forms.images_count <= 0)
        return;
    inset_on = !inset_on;
    for (int i : shown_viewports(image_forms.images_count, image_forms.active_image)) {
        zv::ImageControl* image = viewport_image(i);
        if (image && image->Floater())
            image->SetFloaterShown(!image->FloaterShown());
    }
}

// The picture of the action is set before the button's hint: a change of the
// action gives its buttons the action's own hint again.
void TForm1::Lock_Zoom_Pan_Adjustments_ActExecute(QObject* /*Sender*/)
{
    lock_zoom_pan = !lock_zoom_pan;
    if (lock_zoom_pan) {
        Lock_Zoom_Pan_Adjustments_Act->setImageIndex(41);
        AdvToolBarButton24->setToolTip(QStringLiteral("Unlock Zoom\\Pan. Change while scrolling images."));
    } else {
        Lock_Zoom_Pan_Adjustments_Act->setImageIndex(64);
        AdvToolBarButton24->setToolTip(QStringLiteral("Lock pan\\Zomm while scrolling images. "));
        AdvToolBarButton24->setDown(false);
    }
}

void TForm1::Lock_Image_Window_or_Color_Adjustments_ActExecute(QObject* /*Sender*/)
{
    lock_window = !lock_window;
    if (lock_window) {
        Lock_Image_Window_or_Color_Adjustments_Act->setImageIndex(44);
        AdvToolBarButton23->setToolTip(QStringLiteral("UnLock Image Window or Color Adjustments"));
    } else {
        Lock_Image_Window_or_Color_Adjustments_Act->setImageIndex(65);
        AdvToolBarButton23->setToolTip(QStringLiteral("Lock Image Window or Color Adjustments"));
    }
}

// Every shown viewport goes back to its file's window, or to neutral
// brightness, contrast and gamma. An empty viewport is passed over; the
// viewports after it are still reset.
void TForm1::Reset_WW_WL_ActExecute(QObject* /*Sender*/)
{
    for (int i : shown_viewports(image_forms.images_count, image_forms.active_image)) {
        zv::ImageControl* image = viewport_image(i);
        if (!image || !image->Bitmap())
            continue;
        const size_t n = size_t(i);
        const int depth = image->ImageBitDepth();
        if ((depth == 12 || depth == 16) && image->GrayScaleKind() != 0) {
            image_forms.ww[n] = image_forms.dicom_ww[n];
            image_forms.wl[n] = image_forms.dicom_wl[n];
            Apply_Window_Level(image, image_forms.ww[n], image_forms.wl[n], image_forms.dicom[n].rescale_intercept,
                               image_forms.dicom[n].rescale_slope, true, true);
        } else {
            image_forms.brightness[n] = 0;
            image_forms.contrast[n] = 0;
            image_forms.gamma[n] = 100;
            Apply_Brightness_Contrast(image, 0, 0, true);
            Apply_Gamma(image, 100);
        }
    }
}

// ---------------------------------------------------------------- preset menu

void TForm1::WW_WL_Presets_ActExecute(QObject* /*Sender*/)
{
    Build_WW_WL_Menu(image_forms.active_image);
    WW_WL_PopUP->popup(QCursor::pos());
}

// The menu is built afresh each time from the presets as they are now, so an
// edited preset list never leaves items pointing at presets that moved or went.
void TForm1::Build_WW_WL_Menu(int32_t viewport)
{
    if (viewport < 0 || viewport > 3)
        return;
    const QString& modality = image_forms.modality[size_t(viewport)];
    WW_WL_PopUP->clear();
    for (int k : presets_for_modality(ww_wl_presets, modality)) {
        QAction* item = WW_WL_PopUP->addAction(preset_caption(ww_wl_presets[k]));
        item->setData(k);
        connect(item, &QAction::triggered, this, [this, item] { WW_WL_ListviewClick(item); });
    }
    preset_menu_modality = modality;
}

void TForm1::WW_WL_ListviewClick(QObject* Sender)
{
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item)
        return;
    bool ok = false;
    const int k = item->data().toInt(&ok);
    if (!ok || k < 0 || k >= ww_wl_presets.size())
        return;
    const int a = image_forms.active_image;
    zv::ImageControl* image = viewport_image(a);
    if (!image || !image->Bitmap())
        return;
    const int depth = image->ImageBitDepth();
    if (depth < 9 || depth > 16)
        return;
    locked_ww = ww_wl_presets[k].ww;
    locked_wl = ww_wl_presets[k].wl;
    if (image_forms.selection_mode == 1)
        Apply_Window_Level(image, locked_ww, locked_wl, image_forms.dicom[size_t(a)].rescale_intercept,
                           image_forms.dicom[size_t(a)].rescale_slope, true, false);
    else
        Apply_Viewport_Operation(20);
}
