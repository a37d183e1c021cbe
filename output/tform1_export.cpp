// Export to files and the clipboard: "Save To File" writes what the active
// viewport shows (its brightness, contrast and gamma in the pixels, its
// letters, drawing objects and region inset burnt in) as a BMP or JPEG
// picture, or its list of frames as an AVI cine loop (a viewport that plays a
// cine: every frame of its play control); "Save to Clipboard" puts the same
// picture on the clipboard.
#include "app/global.h"
#include "app/task_form.h"
#include "app/tform1.h"
#include "imaging/image_document.h"
#include "imaging/image_error.h"
#include "imaging/pixel_ops.h"
#include "media/frame_rate.h"
#include "media/ticker.h"
#include "output/export_files.h"
#include "output/overlay_burning.h"
#include "output/print_queue.h"
#include "system/exception_log.h"
#include "viewer/operation_codes.h"
#include "viewer/region_inset.h"
#include "widgets/busy_cursor.h"
#include "widgets/dialog_seam.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// The clipboard copy's flags: the picture as a device-independent bitmap.
constexpr int kClipboardCopyFlags = 11;

void show_information(TForm1& form, const QString& text)
{
    zv::DialogSeam::message_box(&form, QMessageBox::Information, QStringLiteral("Information"), text);
}

// The progress dialog of one AVI export: the program's own, or, while an
// earlier export still shows that one, a dialog of its own, so that neither
// export's end or cancel is taken for the other's.
class ProgressLease {
public:
    explicit ProgressLease(TForm1& form) : form_(form)
    {
        if (form.avi_exports.begin()) {
            // The main block makes it at start-up; a window made without one gets it here.
            if (!zentavue_task_form)
                zentavue_task_form = new Tzentavue_task_form;
            dialog_ = zentavue_task_form;
        } else {
            spare_ = std::make_unique<Tzentavue_task_form>();
            dialog_ = spare_.get();
        }
    }
    ~ProgressLease()
    {
        close();
        form_.avi_exports.end();
    }
    ProgressLease(const ProgressLease&) = delete;
    ProgressLease& operator=(const ProgressLease&) = delete;

    Tzentavue_task_form* operator->() const { return dialog_; }
    // A phase of n steps (reading frames, converting them) starts at 0 with no status line.
    void start(int n)
    {
        dialog_->ProgressBar1->setRange(0, n);
        dialog_->ProgressBar1->setValue(0);
        dialog_->Label1->clear();
        dialog_->Task_Kind = Tzentavue_task_form::kAviConversion;
    }
    // The user closed the dialog, or the main window is closing.
    bool cancelled() const { return !dialog_->isVisible() || form_.avi_exports.cancelled(); }
    // Lets events through, then shows step value with its status line; false
    // once the export is cancelled.
    bool step(int value, const QString& text)
    {
        QCoreApplication::processEvents();
        if (cancelled())
            return false;
        dialog_->Label1->setText(text);
        dialog_->Label1->repaint();
        dialog_->ProgressBar1->setValue(value);
        return true;
    }
    void close()
    {
        if (dialog_->isVisible())
            dialog_->close();
    }

private:
    TForm1& form_;
    Tzentavue_task_form* dialog_ = nullptr;
    std::unique_ptr<Tzentavue_task_form> spare_;
};

// image_tmp as a picture file. The file appears whole or not at all; a
// failure names the file it was for and what the system refused.
void save_picture(TForm1& f, const QString& name, int format)
{
    try {
        f.image_tmp->Save(name, format, zv::kExportBits, zv::kExportQuality, 0);
    } catch (const zv::ImageError& e) {
        throw std::runtime_error(zv::picture_write_failure_text(e.code(), name, e.detail()).toStdString());
    }
}

// The conversion half of an AVI export, with the progress dialog's status
// lines and its cancel: run writes the file through the steps given.
void convert_avi_with_progress(TForm1& f, ProgressLease& progress, const QString& name, int n,
                               const std::function<zv::AviExportResult(const zv::AviExportSteps&)>& run)
{
    const QString frame_count_label = f.Label15->text();
    progress.start(n);
    progress->show();

    zv::AviExportSteps steps;
    // The user closed the dialog: the export ends without a file.
    steps.before_frame = [&](int i) { return progress.step(i, zv::converting_frame_text(i, frame_count_label)); };
    steps.before_write = [&] {
        progress->Label1->setText(zv::kSavingAviFile);
        progress->Label1->repaint();
    };

    zv::AviExportResult result = zv::AviExportResult::cancelled;
    try {
        result = run(steps);
    } catch (const std::exception& e) {
        // A file that could not be made is said so, never reported as written.
        qWarning("AVI export to %s failed: %s", qPrintable(name), e.what());
        progress.close();
        // A box would hold up the closing window.
        if (!f.avi_exports.cancelled())
            zv::show_error(&f, QString::fromLocal8Bit(e.what()));
        return;
    }
    progress.close();
    if (result == zv::AviExportResult::written && !f.avi_exports.cancelled())
        show_information(f, zv::avi_finished_text(name));
}

// The AVI export of image_tmp's frames to name, at the cine speed shown.
// The file keeps that speed exactly: Timer1 holds it in whole milliseconds,
// which would write 30 frames a second as 30.3 and shorten a long loop.
void export_avi_file(TForm1& f, const QString& name)
{
    // The export works on a copy of the frames of its own: image_tmp is the
    // scratch of every export, the print queue and the mouse, and any of them
    // may run while this loop lets events through.
    zv::ImageDocument frames;
    zv::must(frames.CopyBitmapListFrom(*f.image_tmp));
    const int n = int(frames.BitmapList().size());
    const double frame_time = zv::frame_time_ms(f.cine_fps);
    ProgressLease progress(f);
    convert_avi_with_progress(f, progress, name, n, [&](const zv::AviExportSteps& steps) {
        return zv::export_avi(frames, name, frame_time, steps);
    });
    if (f.image_tmp->Bitmap())
        f.image_tmp->SetBitmapListIndex(0);
}

// Waits for one frame to decode no longer than this before it is left out.
constexpr int kCineFrameTimeoutMs = 30000;
// While waiting, events are let through this often, so a cancel is seen.
constexpr int kCineGrabSliceMs = 50;

// A viewport that plays a cine, as the export found it: the play control,
// its source, its frame count and position, and the window its frames are
// shown through. Taken once, so that what the user does while the export
// runs cannot change what it writes.
struct CineShown {
    QPointer<zv::PlayControl> cine;
    unsigned long long source = 0;
    int frames = 0;
    int current = 0;
    int32_t ww = 1;
    int32_t wl = 0;
    double intercept = 0.0;
    double slope = 1.0;
    // Milliseconds a frame as the play clock plays it, fractions kept.
    double frame_time = 0.0;
};

// The viewport shows its play control's cine of several frames: its image
// control holds only the frame shown, the play control holds them all.
std::optional<CineShown> cine_shown(TForm1& f, zv::ImageControl* image)
{
    const int v = image->Tag() & 3;
    zv::PlayControl* cine = f.viewport_cine(v);
    if (!f.shows_cine(v) || cine->FrameCount() < 2)
        return std::nullopt;
    const size_t n = size_t(v);
    return CineShown{cine,
                     cine->SourceGeneration(),
                     cine->FrameCount(),
                     cine->CurrentFramePosition(),
                     f.image_forms.ww[n],
                     f.image_forms.wl[n],
                     f.image_forms.rescale_intercept[n],
                     f.image_forms.rescale_slope[n],
                     cine->ticker()->interval()};
}

// A frame of the cine as the viewport shows it, without brightness, contrast
// or gamma: through the viewport's window, exactly as a frame arriving in the
// viewport is windowed (a picture it does not window keeps its own look);
// 24-bit colour.
zv::BitmapPtr cine_frame_as_shown(const CineShown& shown, const zv::BitmapPtr& frame)
{
    if (!frame || frame->format == zv::Bitmap::Format::Rgb24)
        return frame;
    zv::ImageDocument doc;
    doc.SetBitmap(frame);
    zv::apply_document_window(doc, shown.ww, shown.wl, shown.intercept, shown.slope, ww_wl_low_color,
                              ww_wl_high_color);
    return std::make_shared<zv::Bitmap>(zv::convert_to_rgb24(*frame, doc.level_lookup(), doc.level_range()));
}

// Frame k of the cine, waiting for its decoding while letting events through;
// nothing when stop() says the wait is over (a cancel), null when the frame
// does not decode in time. The source changed meanwhile is an error.
std::optional<zv::BitmapPtr> grab_cine_frame(const CineShown& shown, int k, const std::function<bool()>& stop)
{
    const QDeadlineTimer deadline(kCineFrameTimeoutMs);
    for (;;) {
        if (!shown.cine || shown.cine->SourceGeneration() != shown.source)
            throw std::runtime_error("The cine loop was changed while its frames were read; nothing was saved");
        zv::BitmapPtr frame;
        if (shown.cine->GrabFrameAt(k, kCineGrabSliceMs, &frame))
            return frame;
        QCoreApplication::processEvents();
        if (stop())
            return std::nullopt;
        if (deadline.hasExpired()) {
            qWarning("AVI export: frame %d did not decode in %d ms", k, kCineFrameTimeoutMs);
            return zv::BitmapPtr{};
        }
    }
}

// The AVI export of a cine shown through the play control: a copy of every
// frame at its own size and depth, read under the progress dialog (closing
// it cancels, and no file is made), then written with `current` (prepared as
// the viewport shows it, overlays burnt) as the current frame and the others
// through the viewport's window; at the rate its play control plays it.
void export_cine_avi_file(TForm1& f, const QString& name, const CineShown& shown, const zv::BitmapPtr& current,
                          size_t frame_bytes)
{
    if (!current)
        throw std::runtime_error("The cine's current frame could not be prepared");
    const int n = shown.frames;
    ProgressLease progress(f);
    progress.start(n);
    auto cancelled = [&] { return progress.cancelled(); };

    zv::CineGrabSteps grab;
    bool opened = false;
    grab.before_frame = [&](int k) {
        // Shown with the first frame read, not for a cine refused beforehand.
        if (!opened) {
            progress->show();
            opened = true;
        }
        return progress.step(k, zv::reading_frame_text(k, n));
    };
    grab.grab = [&](int k) { return grab_cine_frame(shown, k, cancelled); };
    const zv::CineFrames copy = zv::grab_cine_frames(n, frame_bytes, zv::kCineExportByteLimit, grab, shown.current);
    if (copy.result == zv::CineGrabResult::cancelled)
        return;
    if (copy.result == zv::CineGrabResult::too_large) {
        progress.close();
        if (!f.avi_exports.cancelled())
            zv::show_error(&f, zv::cine_too_large_text(n, copy.bytes));
        return;
    }
    convert_avi_with_progress(f, progress, name, n, [&](const zv::AviExportSteps& steps) {
        return zv::export_avi_frames(
            n, current->width, current->height,
            [&](int i) {
                return i == shown.current ? current : cine_frame_as_shown(shown, copy.frames[size_t(i)]);
            },
            name, shown.frame_time, steps);
    });
}

}  // namespace

zv::ImageDocument& TForm1::Burn_Overlays_Into_Image(zv::ImageDocument& image, int32_t tag)
{
    const size_t n = size_t(tag & 3);
    // A text annotation burns only its lines: its suffix goes, in the
    // viewport's own object as well.
    for (TDrawing_Objects& o : drawing_objects[n])
        if (o.kind == zv::tool::kText && !o.suffix.isEmpty())
            o.suffix.clear();
    const int rc = zv::burn_overlays(image, viewport_overlay_scene(int(n)), zv::OverlayStyle::from_settings());
    if (rc < 0 && image.EnableMethodErrors())
        throw zv::ImageError(rc);
    return image;
}

void TForm1::Composite_Region_Inset(zv::ImageControl* viewport, zv::ImageDocument& scratch)
{
    if (!viewport)
        return;
    zv::composite_region_inset(scratch, image_forms.region[size_t(viewport->Tag() & 3)]);
}

void TForm1::Save_file_ActExecute(QObject* /*Sender*/)
{
    if (cine_playing) {
        zv::show_error(this, zv::kStopCineFirst);
        return;
    }
    zv::ImageControl* image = viewport_image(image_forms.active_image);
    if (!image || !image->Bitmap()) {
        zv::show_error(this, zv::kNoImageToSave);
        return;
    }
    std::optional<zv::BusyCursor> busy;
    try {
        // The scratch copy: one picture, or the whole list of frames at the
        // viewport's current frame, which alone takes the viewport's look and
        // its overlays. A viewport that plays a cine holds only the frame
        // shown; its list of frames is the play control's, copied for an AVI
        // once one is asked for.
        const std::optional<CineShown> cine = cine_shown(*this, image);
        size_t cine_frame_bytes = 0;
        int frames = int(image->BitmapList().size());
        if (cine) {
            frames = cine->frames;
            cine_frame_bytes = zv::bitmap_bytes(*image->Bitmap());
        }
        if (cine || frames == 1) {
            // Of a cine, the frame its viewport shows, with its window.
            zv::must(image_tmp->CopyBitmapFrom(image->document()));
        } else {
            zv::must(image_tmp->CopyBitmapListFrom(image->document()));
            zv::must(image_tmp->SetBitmapListIndex(image->BitmapListIndex()));
        }
        zv::must(zv::prepare_export_frame(*image_tmp, image->document().display_adjust()));
        const QString folder = zv::export_start_folder(zv::kExportStartFolder);
        Burn_Overlays_Into_Image(*image_tmp, image->Tag());
        Composite_Region_Inset(image, *image_tmp);

        int filter_index = zv::kBmpFilterIndex;
        const QString chosen = zv::DialogSeam::save_picture_name(
            this, {zv::kSaveDialogTitle, folder, save_dialog_file_name, zv::export_filter(frames)}, filter_index);
        if (chosen.isEmpty())
            return;
        save_dialog_file_name = chosen;
        busy.emplace();
        const QString name = zv::name_with_filter_extension(chosen, filter_index);
        switch (zv::export_format_of(name)) {
        case zv::ExportFormat::jpeg:
            save_picture(*this, name, zv::kJpegFormat);
            break;
        case zv::ExportFormat::bmp:
            save_picture(*this, name, zv::kBmpFormat);
            break;
        case zv::ExportFormat::avi:
            if (cine) {
                // The prepared frame is the export's own: image_tmp may be
                // used by others while the frames are read.
                export_cine_avi_file(*this, name, *cine, image_tmp->Bitmap(), cine_frame_bytes);
            } else if (image_tmp->BitmapList().size() < 2) {
                busy.reset();
                zv::show_error(this, zv::kNotACineLoop);
            } else {
                export_avi_file(*this, name);
            }
            break;
        case zv::ExportFormat::other:
            busy.reset();
            zv::show_error(this, zv::kUnknownFileType);
            break;
        }
    } catch (const std::exception& e) {
        zv::log_caught("Save_file_ActExecute");
        busy.reset();
        if (!avi_exports.cancelled())
            zv::show_error(this, QString::fromLocal8Bit(e.what()));
    }
    // The progress dialog goes, unless an AVI export still shows it.
    if (avi_exports.running() == 0 && zentavue_task_form && zentavue_task_form->isVisible())
        zentavue_task_form->close();
    // The window was closed during the export: it closes now that none runs.
    if (avi_exports.take_held_close())
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
}

void TForm1::Save_to_Clipboard_ActExecute(QObject* /*Sender*/)
{
    if (cine_playing) {
        zv::show_error(this, zv::kStopCineFirst);
        return;
    }
    zv::ImageControl* image = viewport_image(image_forms.active_image);
    if (!image || !image->Bitmap()) {
        zv::show_error(this, zv::kNoImageToCapture);
        return;
    }
    std::optional<zv::BusyCursor> busy(std::in_place);
    try {
        // The current frame only, also of a list.
        zv::must(image_tmp->CopyBitmapFrom(image->document()));
        zv::must(zv::prepare_export_frame(*image_tmp, image->document().display_adjust()));
        Burn_Overlays_Into_Image(*image_tmp, image->Tag());
        Composite_Region_Inset(image, *image_tmp);
        image_tmp->Copy(kClipboardCopyFlags);
        image_tmp->SetBitmap(nullptr);
    } catch (const std::exception& e) {
        zv::log_caught("Save_to_Clipboard_ActExecute");
        busy.reset();
        zv::show_error(this, QString::fromLocal8Bit(e.what()));
    }
}
