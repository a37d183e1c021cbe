// The operation dispatcher, which applies one operation code to every selected
// viewport that shows a picture, and the image actions of the main window that
// lead to it: invert, flips, rotation, emboss, actual size, fit, the gamma
// tool, the inset pictures, the two locks, the window/level reset and the
// window/level preset menu.
#include "app/global.h"
#include "app/tform1.h"
#include "imaging/row_bands.h"
#include "viewer/operation_dispatch.h"
#include "viewer/screen_cursor.h"
#include "viewer/viewport_layout.h"
#include "viewer/window_stage.h"
#include "viewer/ww_wl_presets.h"
#include "widgets/busy_cursor.h"

#include <QMenu>
#include <QToolButton>

namespace {

// What the dispatcher's plan needs to know of the layout and its viewports.
zv::DispatchState dispatch_state(const TForm1& f)
{
    zv::DispatchState state;
    state.images_count = f.image_forms.images_count;
    state.active_image = f.image_forms.active_image;
    for (int n = 0; n < int(state.viewports.size()); ++n) {
        const zv::ImageControl* image = f.viewport_image(n);
        zv::ViewportFacts& v = state.viewports[size_t(n)];
        v.selected = f.image_forms.selected[size_t(n)] != 0;
        if (!image)
            continue;
        v.shown = !image->isHidden();
        v.has_picture = image->Bitmap() && !image->BitmapList().empty();
    }
    return state;
}

// The display changes of a drag (window/level, brightness and contrast,
// zoom) reach every target before any is painted: each viewport asks for a
// later repaint as it changes, and then each is composed once, with its
// record (the overlay's texts) already holding the new values, and the
// window paints every viewport in one pass and puts them on the screen with
// one flush, instead of a pass and a flush each. Only the parts of each
// viewport that may have changed are painted: after a window change the
// picture and the overlay's texts, not the background around them.
bool repaints_together(int32_t code)
{
    return code == zv::op::kWindowLevel || code == zv::op::kBrightnessContrast || code == zv::op::kZoom;
}

void repaint_now(TForm1& f, const std::vector<int>& targets)
{
    // Also where automatic repaint is off, as a repaint of each would.
    std::vector<zv::ImageControl*> images;
    for (int n : targets) {
        zv::ImageControl* image = f.viewport_image(n);
        if (image && image->isVisible())
            images.push_back(image);
    }
    const std::vector<QRegion> changed = zv::ImageControl::compose_together(images);
    zv::ImageControl* first = nullptr;
    QRegion first_changed;
    for (size_t k = 0; k < images.size(); ++k) {
        if (changed[k].isEmpty())
            continue;
        images[k]->update(changed[k]);
        if (!first) {
            first = images[k];
            first_changed = changed[k];
        }
    }
    if (first)
        first->repaint(first_changed);  // paints the other pending viewports in the same pass
}

}  // namespace

std::vector<int> TForm1::operation_targets() const { return zv::operation_targets(dispatch_state(*this)); }

void TForm1::Apply_Viewport_Operation(int32_t code)
{
    const zv::OperationPlan plan = zv::plan_operation(code, dispatch_state(*this));

    // The tool mode is shared; each reached viewport gets the tool's cursor.
    if (plan.tool_mode)
        tool_mode = *plan.tool_mode;
    if (plan.release_mouse)
        mouse_engaged = false;
    for (int n : plan.targets) {
        zv::ImageControl* image = viewport_image(n);
        switch (plan.cursor) {
        case zv::ToolCursor::unchanged:
        case zv::ToolCursor::standard:  // leaving the tools: every viewport's cursor is reset below
            break;
        case zv::ToolCursor::cross:
            image->setCursor(Qt::CrossCursor);
            break;
        case zv::ToolCursor::gamma:
            image->setCursor(screen_cursor(zv::kGammaCursor));
            break;
        }
    }
    // Leaving the tools (code 52) leaves no tool cursor behind, also on the
    // viewports the operation did not reach.
    if (plan.tool_mode)
        Reset_Viewport_Cursors();
    if (!plan.work_on_pictures)
        return;

    const bool repaint_each = !repaints_together(code);
    // Repainted together, the pictures, the marks around them and the copies
    // to the screen each call on the row pool: its workers are woken once for
    // all of them, while the viewports take the change.
    const zv::BandBurst burst(repaint_each ? 0 : int(plan.targets.size()) - 1);
    for (int n : plan.targets) {
        zv::ImageControl* image = viewport_image(n);
        switch (code) {
        case zv::op::kActualSize:
            Show_Actual_Size(image, true, true);
            break;
        case zv::op::kFit:
            Fit_Image_To_Viewport(image);
            break;
        case zv::op::kZoom:
            Set_Zoom(image, locked_zoom, repaint_each);
            break;
        case zv::op::kWindowLevel:
            apply_viewport_window(image, locked_ww, locked_wl, true, repaint_each);
            break;
        case zv::op::kBrightnessContrast:
            // Each reached viewport keeps the values, so its text tells what it
            // shows and its own next drag starts from there.
            image_forms.brightness[size_t(n)] = locked_brightness;
            image_forms.contrast[size_t(n)] = locked_contrast;
            Apply_Brightness_Contrast(image, locked_brightness, locked_contrast, repaint_each);
            break;
        case zv::op::kGamma:
            image_forms.gamma[size_t(n)] = locked_gamma;
            Apply_Gamma(image, locked_gamma);
            break;
        case zv::op::kPan:
            Set_Pan_Offset(image, locked_pan_x, locked_pan_y);
            break;
        case zv::op::kInvert:
        case zv::op::kEmboss: {
            // The loop that rests while its frame changes is this viewport's own.
            const bool playing = cine_loops(n);
            zv::BusyCursor busy;
            if (playing)
                pause_cine_of(n);
            const int pages = int(image->BitmapList().size());
            for (int k = 0; k < pages; ++k) {
                image->SetBitmapListIndex(k);
                if (code == zv::op::kInvert)
                    image->Invert();
                else
                    image->Emboss(1, 500);
                if (playing && code == zv::op::kInvert)
                    image->RepaintAll();
            }
            if (playing)
                run_cine_of(n);
            break;
        }
        case zv::op::kFlipHorizontal:
            Flip_Viewport(image, 0);
            break;
        case zv::op::kFlipVertical:
            Flip_Viewport(image, 1);
            break;
        case zv::op::kRotate90:
            Rotate_Viewport(image, 90);
            break;
        case zv::op::kRotate180:
            Rotate_Viewport(image, 180);
            break;
        case zv::op::kRotate270:
            Rotate_Viewport(image, 270);
            break;
        case zv::op::kRotate360:
            Rotate_Viewport(image, 360);
            break;
        case zv::op::kRepaint:
            image->RepaintAll();
            break;
        default:
            break;
        }
    }
    if (!repaint_each)
        repaint_now(*this, plan.targets);
}

// ---------------------------------------------------------------- image actions

namespace {

// An image action's operation, unless a region inset on the active viewport holds it back.
void apply_unless_held(TForm1& f, int32_t code)
{
    if (zv::held_by_region_inset(code) && f.has_region_inset(f.image_forms.active_image))
        return;
    f.Apply_Viewport_Operation(code);
}

}  // namespace

void TForm1::Invert_ActExecute(QObject* /*Sender*/) { apply_unless_held(*this, zv::op::kInvert); }

void TForm1::Flip_Horizontal_ActExecute(QObject* /*Sender*/) { apply_unless_held(*this, zv::op::kFlipHorizontal); }

void TForm1::Flip_Vertical_ActExecute(QObject* /*Sender*/) { apply_unless_held(*this, zv::op::kFlipVertical); }

void TForm1::Rotate_ActExecute(QObject* /*Sender*/) { apply_unless_held(*this, zv::op::kRotate90); }

void TForm1::Actual_Size_ActExecute(QObject* /*Sender*/) { apply_unless_held(*this, zv::op::kActualSize); }

void TForm1::Fit_to_Screen_ActExecute(QObject* /*Sender*/) { apply_unless_held(*this, zv::op::kFit); }

void TForm1::Emboss_ActExecute(QObject* /*Sender*/)
{
    apply_unless_held(*this, zv::op::kEmboss);
    if (zv::ImageControl* active = viewport_image(image_forms.active_image))
        active->RepaintAll();
}

void TForm1::Gamma_Correction_ActExecute(QObject* /*Sender*/) { apply_unless_held(*this, zv::op::kGammaTool); }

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
        AdvToolBarButton24->setToolTip(QStringLiteral("Lock pan\\Zoom while scrolling images. "));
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
        if (zv::takes_window(image->document())) {
            image_forms.ww[n] = image_forms.dicom_ww[n];
            image_forms.wl[n] = image_forms.dicom_wl[n];
            apply_viewport_window(image, image_forms.ww[n], image_forms.wl[n], true, true);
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
    if (!zv::takes_window(image->document()))
        return;
    locked_ww = ww_wl_presets[k].ww;
    locked_wl = ww_wl_presets[k].wl;
    if (image_forms.selection_mode == 1)
        apply_viewport_window(image, locked_ww, locked_wl, true, false);
    else
        Apply_Viewport_Operation(zv::op::kWindowLevel);
}
