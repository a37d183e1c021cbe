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
#include "platform/busy_cursor.h"
#include "platform/dialog_seam.h"
#include "platform/dicom_dataset.h"
#include "platform/exception_log.h"
#include "platform/ffmpeg_frame_source.h"
#include "platform/frame_source.h"
#include "platform/image_document.h"
#include "platform/play_control.h"
#include "platform/sample_range.h"
#include "platform/view_transform.h"
#include "viewer/cine_speed.h"
#include "viewer/modality_values.h"
#include "viewer/operation_codes.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QFrame>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

QString side_car_path(const QString& path)
{
    const QFileInfo fi(path);
    const QString base = fi.completeBaseName().isEmpty() && fi.fileName().startsWith('.') ? fi.fileName()
                                                                                          : fi.completeBaseName();
    return fi.path() + "/" + base + ".ins";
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

// Window lock: the values before the load are the ones kept.
void remember_locked_window(TForm1& f, size_t n)
{
    if (!f.lock_window)
        return;
    f.locked_ww = f.image_forms.ww[n];
    f.locked_wl = f.image_forms.wl[n];
    f.locked_brightness = f.image_forms.brightness[n];
    f.locked_contrast = f.image_forms.contrast[n];
}

// The locked view, a fit, or the actual size centred. A cine in viewport 0 is
// fitted whatever the rule: by its first frame, which the image control holds
// from the load on.
void apply_load_zoom(TForm1& f, zv::ImageControl* image, int frames)
{
    if (frames > 1 && (image->Tag() & 3) == 0 && image->Bitmap()) {
        f.Fit_Image_To_Viewport(image);
    } else if (f.lock_zoom_pan) {
        f.Set_Zoom(image, f.locked_zoom, false);
        image->SetViewLeft(f.locked_offset_x);
        image->SetViewTop(f.locked_offset_y);
    } else if (auto_fit_on_load) {
        f.Fit_Image_To_Viewport(image);
    } else {
        f.Show_Actual_Size(image, true, false);
    }
}

// The end of every load: calibration reset, the overlay texts, no drawing
// objects, repainting on again.
void finish_load(TForm1& f, zv::ImageControl* image, size_t n, const QString& unit, const QString& window_text)
{
    f.image_forms.calibration_value[n] = 1.0;
    f.image_forms.calibration_measured[n] = 1.0;
    f.image_forms.calibrated[n] = 0;
    f.image_forms.unit_text[n] = unit;
    f.image_forms.unit_text2[n] = QStringLiteral("mm");
    f.image_forms.ww_wl_text[n] = window_text;
    f.image_forms.zoom_text[n] = QStringLiteral("Zoom: %1 %").arg(f.image_forms.zoom[n]);
    f.Clear_Drawing_Objects(image);
    image->SetAutoRepaint(true);
    image->unsetCursor();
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
    const int d = image->ImageBitDepth();
    if (d >= 9 && d <= 16)
        f.Apply_Window_Level(image, locked ? f.locked_ww : f.image_forms.ww[n], locked ? f.locked_wl : f.image_forms.wl[n],
                             f.image_forms.rescale_intercept[n], f.image_forms.rescale_slope[n], true, false);
    else if (d <= 8)
        f.Apply_Brightness_Contrast(image, locked ? f.locked_brightness : f.image_forms.brightness[n],
                                    locked ? f.locked_contrast : f.image_forms.contrast[n], false);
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
    f.Apply_Cine_Speed_To(image->Tag() & 3);
}

// A file without a window of its own (width 1 after the read, as for every
// picture file) would show as a black-and-white threshold; the window that
// spans the values of the picture in the image control becomes the file's
// window, so "Reset window/level" goes back to it and the overlay tells it.
// The viewport shows it too, unless the window lock keeps the locked one.
void default_window_when_missing(TForm1& f, zv::ImageControl* image, size_t n)
{
    const int d = image->ImageBitDepth();
    if (f.image_forms.dicom_ww[n] > 1 || d < 9 || d > 16)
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
                const double vertical = ratio.size() >= 2 ? Dicom_Real(ratio[0]) : 0.0;
                const double horizontal = ratio.size() >= 2 ? Dicom_Real(ratio[1]) : 0.0;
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

// The cine panel shows for several frames; a single frame resets the slider.
void show_cine_panel_for(TForm1& f, int frames)
{
    if (frames > 1) {
        f.Cine_Panel->show();
    } else {
        f.Cine_Panel->hide();
        f.VrTrackBar1->setMaximum(2);
        f.VrTrackBar1->setValue(1);
    }
}

// AVI (kind 10) and MPEG (kind 11) files play through the play control.
constexpr bool is_clip_kind(uint8_t kind)
{
    return kind == 10 || kind == 11;
}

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
        image->SetPaintSizeMode(zv::smNormal);
        image->SetRubberBandMode(false);
        image->SetPaintIntensity(0);
        image->SetPaintContrast(0);
        image->SetPaintGamma(100);
        const bool is_clip = is_clip_kind(Get_File_Kind(path));
        // A clip never enters the image control: its nominal count of 3
        // sends it to the play control, which tells the real one.
        int c = 3;
        if (!is_clip) {
            image->Load(path, 0, 0, -1);
            c = image->BitmapListCount();  // throws when nothing loaded
            // The picture's own sample depth.
            if (c > 0 && image->BitmapList().front())
                dv.bits_stored = f.image_forms.dicom[n].bits_stored = uint8_t(image->BitmapList().front()->bits_stored);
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
            // The pages of a picture file: it is no DICOM file to try first.
            std::unique_ptr<zv::FrameSource> source =
                is_clip ? std::move(clip) : zv::open_picture_frame_source(path, &error);
            open_in_play_control(f, image, cine, path, std::move(source), error);
            f.Label15->setText("/" + QString::number(cine->FrameCount()));
            f.Enable_Cine_Controls(true);
            // Endless playback of the viewport that was loaded.
            f.Run_Cine_Of(int(n));
        }
    } catch (...) {
        zv::log_caught("tform1_viewport_loading: Show_Image_File_Frames");
        zv::DialogSeam::message_box(&f, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    QStringLiteral("Error Loading file"));
    }
    f.image_forms.file_name[n] = path;
    image->unsetCursor();
}

}  // namespace

void TForm1::Load_Dicom_Into_Viewport(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    const size_t n = size_t(image->Tag() & 3);
    dicom_var& dv = global_dicom_var;
    const QSignalBlocker slider_quiet(VrTrackBar1);

    End_Region_Tool();
    remember_locked_view(*this, image, n);
    VrTrackBar1->setValue(0);
    Dicom1->EnableMethodErrors = false;
    Dicom1->ClearDataSet();
    zv::DicomStatus loaded;
    // A file read ahead for this viewport comes with frame 0 decoded, as this
    // load would read and decode it. Not while a DICOMDIR walk holds Dicom1.
    std::unique_ptr<zv::DicomDataSet> read_ahead = dicomdir_reading ? nullptr : Take_Read_Ahead(int(n), path);
    const bool from_read_ahead = read_ahead && read_ahead->Bitmap();
    if (from_read_ahead) {
        Dicom1 = std::move(read_ahead);
        Dicom1->EnableMethodErrors = false;
        loaded = zv::DicomStatus::Success;
    } else {
        zv::BusyCursor busy;
        loaded = Dicom1->LoadDS(path);
    }

    // A file that cannot be shown leaves the viewport as it was: its picture,
    // measurements, annotations and calibration.
    QString problem;
    if (loaded != zv::DicomStatus::Success) {
        problem = zv::dicom_load_failure_message(loaded, path);
    } else {
        Dicom1->MoveFirstElement();
        if (Dicom1->FindFirstElement(zv::kTagPixelData) != zv::DicomStatus::Success)
            problem = "Error loading file [" + path + "] File does not contain images!";
    }
    if (!problem.isEmpty()) {
        Dicom1->ClearDataSet();
        zv::DialogSeam::message_box(this, QMessageBox::NoIcon, QCoreApplication::applicationName(), problem);
        return;
    }
    // The first frame is decoded before anything of the viewport changes, so a
    // damaged picture leaves the viewport as it was too.
    int value_shift = 0;
    if (!from_read_ahead) {
        zv::BusyCursor busy;
        const zv::DicomStatus decoded = Dicom1->GetBitmapValue(0);
        if (decoded != zv::DicomStatus::Success || !Dicom1->Bitmap()) {
            Dicom1->ClearDataSet();
            Dicom1->SetBitmap(nullptr);
            const QString reason = decoded != zv::DicomStatus::Success
                                       ? zv::dicom_failure_reason(decoded, path)
                                       : QStringLiteral("the picture cannot be decoded");
            zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                        zv::dicom_show_failure_message(reason, path));
            return;
        }
    }
    value_shift = Dicom1->BitmapValueShift();

    image->SetAutoRepaint(false);
    dv.frames_count = 0;

    // Not cataloguing: the reader makes no thumbnail, so it needs no image.
    Read_Dataset_Attributes(nullptr, false, path);
    remember_locked_window(*this, n);
    image_forms.ww[n] = image_forms.dicom_ww[n] = dv.window_width1;
    image_forms.wl[n] = image_forms.dicom_wl[n] = dv.window_center1;
    image_forms.modality[n] = dv.modality;
    image_forms.rescale_intercept[n] = dv.rescale_intercept;
    image_forms.rescale_slope[n] = zv::shown_sample_slope(dv.rescale_slope, value_shift);
    image_forms.dicom[n] = dv;
    image_forms.dicom[n].rescale_slope = image_forms.rescale_slope[n];
    viewport_label(int(n))->hide();
    Clear_Orientation(int(n));
    Orientation_From_Dicom(dv, image_forms.orientation_cosines[n]);
    Orientation_Letters(image_forms.orientation_cosines[n], int(n));
    image->SetFloater(nullptr);
    image->SetFloaterShown(false);
    image->SetPixelAspect(dicom_pixel_aspect(*Dicom1, dv));
    Show_Dicom_Frames(image, cine, path);
    show_cine_panel_for(*this, dv.frames_count);
    Dicom1->ClearDataSet();
    Dicom1->SetBitmap(nullptr);

    Dicom1->EnableMethodErrors = false;
    Update_Depth_Actions();
    tool_mode = zv::tool::kNone;
    apply_load_zoom(*this, image, dv.frames_count);
    QLabel* label = viewport_label(int(n));
    if (dv.frames_count == 1) {
        label->setText("Se# " + dv.series_number + ", Img# " + QString::number(dv.instance_number));
        label->show();
    }
    image->RepaintAll();

    // Side-car inset beside the file: a quarter of the viewport wide, 2 pixels
    // from the bottom-right corner, with the main image's aspect ratio.
    image->SetFloater(nullptr);
    image->SetFloaterShown(false);
    if (inset_on) {
        const QString side_car = side_car_path(path);
        if (QFileInfo::exists(side_car) && image->ImageWidth() > 0 && image->ImageHeight() > 0) {
            const double ratio = double(image->ImageWidth()) / double(image->ImageHeight());
            image_tmp->SetBitmap(nullptr);
            // Loading the side-car resets this viewport's calibration and drawing objects.
            const auto reset_viewport = [this, n] {
                image_forms.calibration_value[n] = 1.0;
                image_forms.calibration_measured[n] = 1.0;
                image_forms.unit_text[n] = QStringLiteral("mm");
                image_forms.unit_text2[n] = QStringLiteral("mm");
                if (zv::ImageControl* target = viewport_image(int(n)))
                    Clear_Drawing_Objects(target);
            };
            if (Load_Image_File(*image_tmp, side_car, reset_viewport)) {
                const int w = image->ClientWidth() / 4;
                const int h = int(std::nearbyint(w / ratio));
                if (w > 0 && h > 0) {
                    try {
                        image_tmp->Size(w, h, 0);
                        image->SetFloater(image_tmp->Bitmap());
                        image->SetFloaterWidth(w);
                        image->SetFloaterHeight(h);
                        image->SetFloaterLeft(image->ClientWidth() - w - 2);
                        image->SetFloaterTop(image->ClientHeight() - h - 2);
                        image->SetFloaterShown(true);
                    } catch (...) {
                        zv::log_caught("tform1_viewport_loading: Load_Dicom_Into_Viewport");
                        image->SetFloater(nullptr);
                    }
                }
            }
            image_tmp->SetBitmap(nullptr);
        }
    }

    // The overlay tells the window that is displayed, the locked one under the lock.
    finish_load(*this, image, n, QStringLiteral("mm"),
                QStringLiteral("WW/WL: %1/%2").arg(image_forms.ww[n]).arg(image_forms.wl[n]));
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
        image->SetPaintSizeMode(zv::smNormal);
        image->SetRubberBandMode(false);
        image->SetPaintIntensity(0);
        image->SetPaintContrast(0);
        image->SetPaintGamma(100);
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
                const int d = image->ImageBitDepth();
                if (lock_window && d >= 9 && d <= 16) {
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
            if (dicomdir_reading) {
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
    if (is_clip_kind(Get_File_Kind(path))) {
        QString too_large;
        clip = open_clip(path, &too_large);
        if (!clip) {
            // Frames too large to play are named, so the user knows the clip is not damaged.
            const QString text = too_large.isEmpty() ? QStringLiteral("Error Loading file")
                                                     : QStringLiteral("Error Loading file\n%1.").arg(too_large);
            zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(), text);
            return;
        }
    }
    const QSignalBlocker slider_quiet(VrTrackBar1);
    End_Region_Tool();
    remember_locked_view(*this, image, n);
    VrTrackBar1->setValue(0);
    Dicom1->EnableMethodErrors = false;
    image->SetAutoRepaint(false);

    // An anonymous picture.
    dv.frames_count = 1;
    dv.patient_name = QStringLiteral("Unknown Patient");
    dv.patient_id = QStringLiteral("1");
    dv.patient_sex.clear();
    dv.birth_date = dv.study_date = dv.study_time = 0.0;
    dv.study_instance_uid = QStringLiteral("1");
    dv.study_id = QStringLiteral("0");
    dv.series_instance_uid = QStringLiteral("0");
    dv.series_number = QStringLiteral("0");
    dv.modality = QStringLiteral("Unknown");
    dv.accession_number.clear();
    dv.study_description.clear();
    dv.instance_number = 0;
    dv.window_width1 = dv.window_center1 = 1;
    dv.rescale_slope = 1.0;
    dv.rescale_intercept = 0.0;
    dv.signed_pixels = 0;
    dv.calibrated = 0;
    dv.pixel_spacing_row = dv.pixel_spacing_col = 1.0;
    // Nothing of the DICOM file read before may describe the picture: its pixel
    // description and its place in the patient are gone.
    dv.bits_stored = 0;
    dv.pixel_representation = 0;
    dv.image_orientation = {};
    dv.patient_orientation_row.clear();
    dv.patient_orientation_col.clear();
    dv.image_position = {};

    remember_locked_window(*this, n);
    Clear_Orientation(int(n));
    image_forms.ww[n] = image_forms.dicom_ww[n] = 1;
    image_forms.wl[n] = image_forms.dicom_wl[n] = 1;
    image_forms.modality[n] = QStringLiteral("Unknown");
    image_forms.rescale_intercept[n] = 0.0;
    image_forms.rescale_slope[n] = 1.0;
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
    show_cine_panel_for(*this, dv.frames_count);
    Update_Depth_Actions();
    tool_mode = zv::tool::kNone;
    apply_load_zoom(*this, image, dv.frames_count);
    if (dv.frames_count == 1) {
        label->setText(QStringLiteral("Se# 0, Img# 0"));
        label->show();
    }
    image->RepaintAll();
    finish_load(*this, image, n, measure_unit != 0 ? QStringLiteral("\"") : QStringLiteral("mm"),
                QStringLiteral("B/C: %1/%2").arg(image_forms.brightness[n]).arg(image_forms.contrast[n]));
}

void TForm1::Show_Image_File_Frames(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    show_image_file_frames(*this, image, cine, path, nullptr);
}
