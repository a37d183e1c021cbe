// Loading a file into a viewport: a DICOM data set (one frame, or several
// through the viewport's play control), a picture file (one page, or several
// through the play control) or a clip (AVI, MPEG: always through the play
// control), with the viewport's state, label, window values, locks,
// calibration and side-car inset.
#include "app/global.h"
#include "app/tform1.h"
#include "catalogue/dicom_value_conversion.h"
#include "catalogue/file_kind.h"
#include "catalogue/image_file_loader.h"
#include "catalogue/load_failure.h"
#include "dicom/dicom_dataset.h"
#include "imaging/image_document.h"
#include "imaging/picture_pages.h"
#include "imaging/sample_range.h"
#include "imaging/view_transform.h"
#include "media/ffmpeg_frame_source.h"
#include "media/frame_source.h"
#include "system/exception_log.h"
#include "viewer/cine_speed.h"
#include "viewer/modality_values.h"
#include "viewer/operation_codes.h"
#include "viewer/viewport_load_plan.h"
#include "viewer/window_stage.h"
#include "widgets/busy_cursor.h"
#include "widgets/dialog_seam.h"
#include "widgets/play_control.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QFrame>
#include <cmath>
#include <optional>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// What the viewport and the window hold that a load's plan needs.
zv::ViewportLoadState load_state(const TForm1& f, size_t n)
{
    zv::ViewportLoadState state;
    state.window = {f.image_forms.ww[n], f.image_forms.wl[n], f.image_forms.brightness[n], f.image_forms.contrast[n]};
    state.lock_window = f.lock_window;
    state.lock_zoom_pan = f.lock_zoom_pan;
    state.auto_fit_on_load = auto_fit_on_load;
    state.measure_unit = measure_unit;
    state.inset_on = f.inset_on;
    return state;
}

// The values locked in the window, the ones a window lock applies.
zv::ViewportWindow locked_window(const TForm1& f)
{
    return {f.locked_ww, f.locked_wl, f.locked_brightness, f.locked_contrast};
}

// The viewport takes what the plan set before its pixels are shown.
void apply_load_plan(TForm1& f, size_t n, const zv::ViewportLoadPlan& plan)
{
    if (plan.keep_locked_window) {
        f.locked_ww = plan.keep_locked_window->ww;
        f.locked_wl = plan.keep_locked_window->wl;
        f.locked_brightness = plan.keep_locked_window->brightness;
        f.locked_contrast = plan.keep_locked_window->contrast;
    }
    f.image_forms.ww[n] = f.image_forms.dicom_ww[n] = plan.ww;
    f.image_forms.wl[n] = f.image_forms.dicom_wl[n] = plan.wl;
    f.image_forms.modality[n] = plan.modality;
    f.image_forms.rescale_intercept[n] = plan.rescale_intercept;
    f.image_forms.rescale_slope[n] = plan.rescale_slope;
}

// What the load knows once the viewport shows its pixels.
zv::LoadShown load_shown(const TForm1& f, zv::ImageControl* image, size_t n, bool dicom)
{
    const dicom_var& dv = global_dicom_var;
    zv::LoadShown shown;
    shown.viewport = int(n);
    shown.frames = dv.frames_count;
    shown.first_frame_held = image->Bitmap() != nullptr;
    shown.series_number = dv.series_number;
    shown.instance_number = dv.instance_number;
    shown.window = {f.image_forms.ww[n], f.image_forms.wl[n], f.image_forms.brightness[n], f.image_forms.contrast[n]};
    shown.dicom = dicom;
    shown.takes_window = zv::takes_window(image->document());
    return shown;
}

// Zoom/pan lock: the view the viewport had before the load.
void remember_locked_view(TForm1& f, zv::ImageControl* image, size_t n)
{
    if (!f.lock_zoom_pan)
        return;
    image->SetCenterImage(false);
    f.locked_offset_x = image->ViewLeft();
    f.locked_offset_y = image->ViewTop();
    f.locked_zoom = f.image_forms.zoom[n];
}

// The view the plan chose: the locked one, a fit, or the actual size centred.
void apply_load_zoom(TForm1& f, zv::ImageControl* image, zv::LoadZoom zoom)
{
    switch (zoom) {
    case zv::LoadZoom::fit:
        f.Fit_Image_To_Viewport(image);
        break;
    case zv::LoadZoom::locked_view:
        f.Set_Zoom(image, f.locked_zoom, false);
        image->SetViewLeft(f.locked_offset_x);
        image->SetViewTop(f.locked_offset_y);
        break;
    case zv::LoadZoom::actual_size:
        f.Show_Actual_Size(image, true, false);
        break;
    }
}

// The viewport's caption: shown with the plan's text, or left hidden.
void apply_load_label(QLabel* label, const zv::LoadFinish& finish)
{
    if (!finish.label)
        return;
    label->setText(*finish.label);
    label->show();
}

// The end of every load: calibration reset, the overlay texts, no drawing
// objects, repainting on again.
void finish_load(TForm1& f, zv::ImageControl* image, size_t n, const zv::LoadFinish& finish)
{
    f.image_forms.calibration_value[n] = finish.calibration;
    f.image_forms.calibration_measured[n] = finish.calibration;
    f.image_forms.calibrated[n] = 0;
    f.image_forms.unit_text[n] = finish.unit_text;
    f.image_forms.unit_text2[n] = finish.unit_text2;
    f.image_forms.ww_wl_text[n] = finish.window_text;
    f.image_forms.set_zoom(int(n), f.image_forms.zoom[n]);
    f.Clear_Drawing_Objects(image);
    image->SetAutoRepaint(true);
    image->unsetCursor();
}

// Every new picture of a viewport starts at its own size, with neutral
// brightness, contrast and gamma; the window comes after.
void reset_paint(zv::ImageControl* image)
{
    image->SetPaintSizeMode(zv::smNormal);
    image->SetPaintIntensity(0);
    image->SetPaintContrast(0);
    image->SetPaintGamma(100);
}

// A single frame: this viewport's play control stops and hides, the image
// control shows the picture.
void show_single_frame(TForm1& f, zv::ImageControl* image, zv::PlayControl* cine, size_t n)
{
    cine->Pause();
    if (int(n) == f.image_forms.active_image)
        f.Pause_Cine();
    cine->hide();
    image->show();
    image->SetPaintScaling(zv::psResample);
}

// The window (9 to 16 bits) or brightness and contrast (8 bits and less) of a
// new picture: the locked values under the lock, the viewport's own otherwise.
void apply_load_window(TForm1& f, zv::ImageControl* image, size_t n, bool locked)
{
    const zv::ViewportWindow own{f.image_forms.ww[n], f.image_forms.wl[n], f.image_forms.brightness[n],
                                 f.image_forms.contrast[n]};
    const zv::LoadWindow w = zv::load_window(image->ImageBitDepth(), locked, own, locked_window(f));
    switch (w.kind) {
    case zv::LoadWindow::Kind::window_level:
        f.Apply_Window_Level(image, w.first, w.second, f.image_forms.rescale_intercept[n],
                             f.image_forms.rescale_slope[n], true, false);
        break;
    case zv::LoadWindow::Kind::brightness_contrast:
        f.Apply_Brightness_Contrast(image, w.first, w.second, false);
        break;
    case zv::LoadWindow::Kind::none:
        break;
    }
}

// Several frames: the play control behind the image control takes the
// file's frames, opened by the caller from what the load has read already;
// they come back through its position events.
void open_in_play_control(TForm1& f, zv::ImageControl* image, zv::PlayControl* cine, const QString& path,
                          std::unique_ptr<zv::FrameSource> source, const QString& error)
{
    // The image control keeps the first frame meanwhile, so the zoom rule
    // that follows the load fits and centres the cine as it would a picture.
    // The source has it decoded already (the loader's first frame, a clip's
    // probe, a picture's first page).
    image->SetBitmap(source ? source->frame(0) : nullptr);
    if (image->Bitmap()) {
        const size_t n = size_t(image->Tag() & 3);
        f.apply_viewport_window(image, f.image_forms.ww[n], f.image_forms.wl[n], false, false);
    }
    // Frames are shown as they are, the same before and after any click.
    image->SetPaintScaling(zv::psNormal);
    cine->AutoStart = false;
    cine->lower();
    cine->show();
    image->show();
    cine->VideoWindowSizeMode = 0;
    f.cine_loaded = true;
    cine->SetSource(std::move(source), path, error);
    cine->Run();
    cine->PlayCount = 1;
    f.VrTrackBar1->setMinimum(0);
    f.VrTrackBar1->setMaximum(cine->FrameCount());
    f.VrTrackBar1->setValue(0);
    // The first-cine-rate setting picks a speed of the selector's table; one outside it sets none.
    if (f.cine_auto_rate) {
        if (const double fps = zv::cine_speed_at(first_cine_rate); fps > 0.0)
            f.Set_Cine_Speed(fps);
    }
    // The new source plays at the speed shown, paced by its own frame rate.
    f.apply_cine_speed_to(image->Tag() & 3);
}

// A file without a window of its own (width 1 after the read, as for every
// picture file) would show as a black-and-white threshold; the window that
// spans the values of the picture in the image control becomes the file's
// window, so "Reset window/level" goes back to it and the overlay tells it.
// The viewport shows it too, unless the window lock keeps the locked one.
void default_window_when_missing(TForm1& f, zv::ImageControl* image, size_t n)
{
    if (!zv::wants_own_range_window(f.image_forms.dicom_ww[n], image->ImageBitDepth()))
        return;
    int lo = 0, hi = 0;
    if (image->GetMinMaxVal(lo, hi) != 1 || hi <= lo)
        return;
    // The level indexes were counted from the bitmap's own samples.
    const zv::WindowSpan span =
        zv::modality_values(*image->Bitmap(), f.image_forms.rescale_slope[n], f.image_forms.rescale_intercept[n])
            .spanning_window(lo, hi);
    f.image_forms.dicom_ww[n] = span.width;
    f.image_forms.dicom_wl[n] = span.level;
    if (!f.lock_window) {
        f.image_forms.ww[n] = f.image_forms.dicom_ww[n];
        f.image_forms.wl[n] = f.image_forms.dicom_wl[n];
    }
}

// A pixel's height over its width. The image's own Pixel Aspect Ratio
// "vertical\horizontal" comes first: the top-level element, as one nested in
// an icon item describes the icon. Without a usable one, the Pixel Spacing
// read: its first value is the distance between rows, the vertical one.
double dicom_pixel_aspect(zv::DicomDataSet& ds, const dicom_var& dv)
{
    constexpr uint32_t kTagPixelAspectRatio = zv::dicom_tag(0x0028, 0x0034);
    if (ds.MoveRootElement() == zv::DicomStatus::Success) {
        do {
            const uint32_t tag = ds.ElementTag();
            if (tag == kTagPixelAspectRatio) {
                const QStringList ratio = ds.ValueText().split(QLatin1Char('\\'));
                const double vertical = ratio.size() >= 2 ? zv::dicom_real(ratio[0]) : 0.0;
                const double horizontal = ratio.size() >= 2 ? zv::dicom_real(ratio[1]) : 0.0;
                if (vertical > 0.0 && horizontal > 0.0)
                    return zv::pixel_aspect(vertical, horizontal);
                break;
            }
            if (tag > kTagPixelAspectRatio)
                break;  // a level holds its elements in ascending tag order
        } while (ds.MoveNextElement(true) == zv::DicomStatus::Success);
    }
    return zv::pixel_aspect(dv.pixel_spacing_row, dv.pixel_spacing_col);
}

// The side-car inset beside a DICOM file, where the plan puts it. Any inset
// the viewport showed goes first.
void show_side_car_inset(TForm1& f, zv::ImageControl* image, size_t n, const QString& path,
                         const zv::LoadFinish& finish)
{
    image->SetFloater(nullptr);
    image->SetFloaterShown(false);
    if (!finish.look_for_side_car)
        return;
    const QString side_car = zv::side_car_path(path);
    if (!QFileInfo::exists(side_car) || image->ImageWidth() <= 0 || image->ImageHeight() <= 0)
        return;
    const int image_width = image->ImageWidth(), image_height = image->ImageHeight();
    f.image_tmp->SetBitmap(nullptr);
    // Loading the side-car resets this viewport's calibration and drawing objects.
    const auto reset_viewport = [&f, n] {
        f.image_forms.calibration_value[n] = 1.0;
        f.image_forms.calibration_measured[n] = 1.0;
        f.image_forms.unit_text[n] = QStringLiteral("mm");
        f.image_forms.unit_text2[n] = QStringLiteral("mm");
        if (zv::ImageControl* target = f.viewport_image(int(n)))
            f.Clear_Drawing_Objects(target);
    };
    if (Load_Image_File(*f.image_tmp, side_car, reset_viewport)) {
        if (const std::optional<zv::InsetPlace> place = zv::side_car_inset_place(
                image->ClientWidth(), image->ClientHeight(), image_width, image_height)) {
            try {
                f.image_tmp->Size(place->width, place->height, 0);
                image->SetFloater(f.image_tmp->Bitmap());
                image->SetFloaterWidth(place->width);
                image->SetFloaterHeight(place->height);
                image->SetFloaterLeft(place->left);
                image->SetFloaterTop(place->top);
                image->SetFloaterShown(true);
            } catch (...) {
                zv::log_caught("tform1_viewport_loading: Load_Dicom_Into_Viewport");
                image->SetFloater(nullptr);
            }
        }
    }
    f.image_tmp->SetBitmap(nullptr);
}

// The cine panel shows for several frames; a single frame resets the slider.
void show_cine_panel_for(TForm1& f, const zv::LoadFinish& finish)
{
    if (finish.cine_panel) {
        f.Cine_Panel->show();
    } else {
        f.Cine_Panel->hide();
        f.VrTrackBar1->setMaximum(2);
        f.VrTrackBar1->setValue(1);
    }
}

// A picture file that shows nothing; reason says why when it is its size or
// the memory it needs, empty when the file is damaged or no picture.
struct PictureNotShown : std::runtime_error {
    explicit PictureNotShown(QString why) : std::runtime_error("the picture shows nothing"), reason(std::move(why)) {}
    QString reason;
};

// A clip ready to play: its frames counted and its first frame decoded (it
// stays in the source's cache for the play control). Null, the reason
// logged, when it shows nothing; too_large, when given, then receives why
// its frames are too large to play, if that is the reason.
std::unique_ptr<zv::FrameSource> open_clip(const QString& path, QString* too_large = nullptr)
{
    zv::BusyCursor busy;
    QString error;
    bool large = false;
    std::unique_ptr<zv::ClipFrameSource> clip = zv::ClipFrameSource::open(path, &error, {}, &large);
    if (clip && !clip->frame(0)) {
        large = !clip->too_large().isEmpty();
        error = large ? clip->too_large() : QStringLiteral("its first frame does not decode");
    }
    if (!error.isEmpty()) {
        qWarning("clip %s: %s", qPrintable(path), qPrintable(error));
        if (large && too_large)
            *too_large = error;
        return nullptr;
    }
    return clip;
}

// The pages of a picture file into the image control, or a multi-page file
// or a clip into the play control, played endlessly at once. `clip`, when
// given, is the clip at `path` opened already.
void show_image_file_frames(TForm1& f, zv::ImageControl* image, zv::PlayControl* cine, const QString& path,
                            std::unique_ptr<zv::FrameSource> clip)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    try {
        f.image_info_text.clear();
        zv::BusyCursor busy;
        reset_paint(image);
        const bool is_clip = zv::is_clip_kind(Get_File_Kind(path));
        // A clip never enters the image control: its nominal count of 3
        // sends it to the play control, which tells the real one.
        int c = 3;
        // A picture's pages are listed without decoding any, and only the
        // first is read now: the others are read when shown, so a file of
        // thousands of pages takes the memory of a few.
        std::unique_ptr<zv::FrameSource> pages;
        if (!is_clip) {
            QString error, too_large;
            pages = zv::open_picture_frame_source(path, &error, &too_large);
            if (!pages) {
                // A failed load leaves the viewport without pictures.
                image->SetBitmapList({});
                qWarning("picture %s: %s", qPrintable(path), qPrintable(error));
                throw PictureNotShown(too_large);
            }
            c = pages->frame_count();
            const zv::BitmapPtr first = pages->frame(0);  // read by the opening
            // The picture's own sample depth.
            dv.bits_stored = f.image_forms.dicom[n].bits_stored = uint8_t(first->bits_stored);
            if (c == 1)
                image->SetBitmapList({first});
        }
        dv.frames_count = c;
        f.image_forms.dicom[n].frames_count = c;
        if (c == 1) {
            const bool repaint_was = image->AutoRepaint();
            image->SetAutoRepaint(false);
            show_single_frame(f, image, cine, n);
            if (f.lock_window)
                apply_load_window(f, image, n, true);
            f.Enable_Cine_Controls(false);
            image->SetAutoRepaint(repaint_was);
            f.Label14->setText(QStringLiteral("1"));
        } else if (c == 0) {
            zv::DialogSeam::message_box(&f, QMessageBox::Critical, QCoreApplication::applicationName(),
                                        QStringLiteral("No Images in the Dicom file"));
        } else {
            image->SetPaintScaling(zv::psNormal);
            QString error;
            if (is_clip && !clip)
                clip = open_clip(path);
            if (is_clip && !clip)
                throw std::runtime_error("the clip shows nothing");
            // A clip opens at its own speed, as a DICOM file's Frame Time sets
            // it; one that tells none plays at the speed shown.
            if (is_clip)
                f.Set_Cine_Speed(clip->frame_rate());
            std::unique_ptr<zv::FrameSource> source = is_clip ? std::move(clip) : std::move(pages);
            open_in_play_control(f, image, cine, path, std::move(source), error);
            f.Label15->setText("/" + QString::number(cine->FrameCount()));
            f.Enable_Cine_Controls(true);
            // Endless playback of the viewport that was loaded.
            f.run_cine_of(int(n));
        }
    } catch (const PictureNotShown& e) {
        zv::DialogSeam::message_box(&f, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    zv::picture_failure_message(e.reason));
    } catch (const std::bad_alloc&) {
        // What the load held is let go by now: the message has memory to show.
        zv::log_caught("tform1_viewport_loading: Show_Image_File_Frames");
        zv::DialogSeam::message_box(&f, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    zv::picture_failure_message(zv::picture_memory_refusal()));
    } catch (...) {
        zv::log_caught("tform1_viewport_loading: Show_Image_File_Frames");
        zv::DialogSeam::message_box(&f, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    zv::picture_failure_message(QString()));
    }
    f.image_forms.file_name[n] = path;
    image->unsetCursor();
}

// Reads the file into Dicom1 (or takes it from the read-ahead) and decodes
// its first frame, before anything of the viewport changes: a file that
// cannot be shown leaves the viewport as it was (its picture, measurements,
// annotations and calibration), with a message. The shift of deep samples
// the decoder made, or nothing when the file cannot be shown.
std::optional<int> read_first_frame(TForm1& f, size_t n, const QString& path)
{
    f.Dicom1->EnableMethodErrors = false;
    f.Dicom1->ClearDataSet();
    zv::DicomStatus loaded;
    // A file read ahead for this viewport comes with frame 0 decoded, as this
    // load would read and decode it. Not while a DICOMDIR walk holds Dicom1.
    std::unique_ptr<zv::DicomDataSet> read_ahead =
        f.import_session.dicomdir_reading() ? nullptr : f.take_read_ahead(int(n), path);
    const bool from_read_ahead = read_ahead && read_ahead->Bitmap();
    if (from_read_ahead) {
        f.Dicom1 = std::move(read_ahead);
        f.Dicom1->EnableMethodErrors = false;
        loaded = zv::DicomStatus::Success;
    } else {
        zv::BusyCursor busy;
        loaded = f.Dicom1->LoadDS(path);
    }

    bool has_pixel_data = false;
    if (loaded == zv::DicomStatus::Success) {
        f.Dicom1->MoveFirstElement();
        has_pixel_data = f.Dicom1->FindFirstElement(zv::kTagPixelData) == zv::DicomStatus::Success;
    }
    if (const QString problem = zv::dicom_load_problem(loaded, has_pixel_data, path); !problem.isEmpty()) {
        f.Dicom1->ClearDataSet();
        zv::DialogSeam::message_box(&f, QMessageBox::NoIcon, QCoreApplication::applicationName(), problem);
        return std::nullopt;
    }
    if (!from_read_ahead) {
        zv::BusyCursor busy;
        const zv::DicomStatus decoded = f.Dicom1->GetBitmapValue(0);
        const QString problem = zv::dicom_decode_problem(decoded, f.Dicom1->Bitmap() != nullptr, path);
        if (!problem.isEmpty()) {
            f.Dicom1->ClearDataSet();
            f.Dicom1->SetBitmap(nullptr);
            zv::DialogSeam::message_box(&f, QMessageBox::Critical, QCoreApplication::applicationName(), problem);
            return std::nullopt;
        }
    }
    return f.Dicom1->BitmapValueShift();
}

}  // namespace

void TForm1::Load_Dicom_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    const QSignalBlocker slider_quiet(VrTrackBar1);

    end_region_tool();
    remember_locked_view(*this, image, n);
    VrTrackBar1->setValue(0);
    const std::optional<int> value_shift = read_first_frame(*this, n, path);
    if (!value_shift)
        return;

    image->SetAutoRepaint(false);
    dv.frames_count = 0;

    // Not cataloguing: the reader makes no thumbnail, so it needs no image.
    Read_Dataset_Attributes(nullptr, false, path);
    const zv::ViewportLoadPlan plan =
        zv::plan_dicom_load(dv, zv::shown_sample_slope(dv.rescale_slope, *value_shift), load_state(*this, n));
    apply_load_plan(*this, n, plan);
    image_forms.dicom[n] = dv;
    viewport_label(int(n))->hide();
    Clear_Orientation(int(n));
    if (plan.orientation_from_file) {
        Orientation_From_Dicom(dv, image_forms.orientation_cosines[n]);
        Orientation_Letters(image_forms.orientation_cosines[n], int(n));
    }
    image->SetFloater(nullptr);
    image->SetFloaterShown(false);
    image->SetPixelAspect(dicom_pixel_aspect(*Dicom1, dv));
    Show_Dicom_Frames(image, cine, path);
    const zv::LoadFinish finish = zv::plan_load_finish(load_shown(*this, image, n, true), load_state(*this, n));
    show_cine_panel_for(*this, finish);
    Dicom1->ClearDataSet();
    Dicom1->SetBitmap(nullptr);

    Dicom1->EnableMethodErrors = false;
    Update_Depth_Actions();
    tool_mode = zv::tool::kNone;
    apply_load_zoom(*this, image, finish.zoom);
    apply_load_label(viewport_label(int(n)), finish);
    image->RepaintAll();

    show_side_car_inset(*this, image, n, path, finish);

    finish_load(*this, image, n, finish);
}

void TForm1::Show_Dicom_Frames(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    try {
        Dicom1->MoveFirstElement();
        Dicom1->FindFirstElement(zv::kTagPixelData);
        image_info_text = Get_Image_Information();
        Dicom1->MoveFirstElement();
        Dicom1->FindFirstElement(zv::kTagPixelData);
        const int c = Dicom1->FrameCount();
        dv.frames_count = c;
        image_forms.dicom[n].frames_count = c;
        Label15->setText("/" + QString::number(c));
        zv::BusyCursor busy;
        reset_paint(image);
        if (c == 1) {
            const bool repaint_was = image->AutoRepaint();
            image->SetAutoRepaint(false);
            // This viewport's play control stops; one left running elsewhere goes on.
            show_single_frame(*this, image, cine, n);
            // Frame 0 was decoded by the loader already.
            if (!Dicom1->Bitmap() && (Dicom1->GetBitmapValue(0) != zv::DicomStatus::Success || !Dicom1->Bitmap()))
                throw std::runtime_error("frame 0 does not decode");
            image->SetBitmap(Dicom1->Bitmap());
            Dicom1->SetBitmap(nullptr);
            default_window_when_missing(*this, image, n);
            apply_load_window(*this, image, n, lock_window);
            Enable_Cine_Controls(false);
            image->SetAutoRepaint(repaint_was);
            Label14->setText(QStringLiteral("1"));
        } else if (c > 1) {
            // Every frame is shown with the viewport's window: the first one,
            // decoded by the loader, gives it to a file without one, and under
            // the window lock the frames take the locked window.
            const zv::BitmapPtr first = Dicom1->Bitmap();
            if (first) {
                image->SetBitmap(first);
                default_window_when_missing(*this, image, n);
                if (lock_window && zv::takes_window(image->document())) {
                    image_forms.ww[n] = locked_ww;
                    image_forms.wl[n] = locked_wl;
                }
            }
            Dicom1->SetBitmap(nullptr);
            // The play control plays the data set this load has read, with the
            // first frame decoded already; Dicom1 is left empty, as after the
            // load. Under a running DICOMDIR walk (it holds Dicom1 while it
            // pumps events) the data set stays and the file is read again.
            QString error;
            std::unique_ptr<zv::FrameSource> source;
            if (import_session.dicomdir_reading()) {
                source = zv::open_dicom_frame_source(path, &error);
            } else {
                std::unique_ptr<zv::DicomDataSet> loaded = std::exchange(Dicom1, std::make_unique<zv::DicomDataSet>());
                Dicom1->EnableMethodErrors = false;
                source = zv::open_dicom_frame_source(path, std::move(loaded), first, &error);
            }
            open_in_play_control(*this, image, cine, path, std::move(source), error);
        }
    } catch (const zv::DicomException& e) {
        zv::log_caught("tform1_viewport_loading: Show_Dicom_Frames");
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    zv::dicom_show_failure_message(zv::dicom_failure_reason(e.status(), path), path));
    } catch (const std::exception& e) {
        zv::log_caught("tform1_viewport_loading: Show_Dicom_Frames");
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    zv::dicom_show_failure_message(QString::fromLocal8Bit(e.what()), path));
    } catch (...) {
        zv::log_caught("tform1_viewport_loading: Show_Dicom_Frames");
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    zv::dicom_show_failure_message(QStringLiteral("unexpected error"), path));
    }
    Enable_Cine_Controls(true);
    image_forms.file_name[n] = path;
    image->unsetCursor();
}

void TForm1::Load_Image_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    // A clip is opened, and its first frame decoded, before anything of the
    // viewport changes: one that shows nothing leaves the viewport, the
    // record of the file read last and the playing flag as they were.
    std::unique_ptr<zv::FrameSource> clip;
    if (zv::is_clip_kind(Get_File_Kind(path))) {
        QString too_large;
        clip = open_clip(path, &too_large);
        if (!clip) {
            zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                        zv::clip_failure_message(too_large));
            return;
        }
    }
    const QSignalBlocker slider_quiet(VrTrackBar1);
    end_region_tool();
    remember_locked_view(*this, image, n);
    VrTrackBar1->setValue(0);
    Dicom1->EnableMethodErrors = false;
    image->SetAutoRepaint(false);

    zv::describe_anonymous_picture(dv);
    const zv::ViewportLoadPlan plan = zv::plan_picture_load(load_state(*this, n));
    apply_load_plan(*this, n, plan);
    Clear_Orientation(int(n));
    image_forms.dicom[n] = dv;
    QLabel* label = viewport_label(int(n));
    label->hide();
    image->SetFloater(nullptr);
    image->SetFloaterShown(false);
    // A picture's pixels are square.
    image->SetPixelAspect(1.0);
    show_image_file_frames(*this, image, cine, path, std::move(clip));
    // A grey picture of 9 to 16 bits shows over its own range of values; the
    // viewport's window is that one, so a window drag starts from what the
    // screen shows and not from the anonymous 1 / 1.
    default_window_when_missing(*this, image, n);
    const zv::LoadFinish finish = zv::plan_load_finish(load_shown(*this, image, n, false), load_state(*this, n));
    show_cine_panel_for(*this, finish);
    Update_Depth_Actions();
    tool_mode = zv::tool::kNone;
    apply_load_zoom(*this, image, finish.zoom);
    apply_load_label(label, finish);
    image->RepaintAll();
    finish_load(*this, image, n, finish);
}

void TForm1::Show_Image_File_Frames(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    show_image_file_frames(*this, image, cine, path, nullptr);
}
