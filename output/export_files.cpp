#include "output/export_files.h"

#include "imaging/image_document.h"
#include "imaging/image_error.h"
#include "imaging/pixel_ops.h"
#include "output/avi_writer.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace zv {

namespace {

// The root folder of the system the save dialog was first written for.
bool is_system_root(const QString& folder)
{
    const QString f = folder.trimmed();
    return f.compare(QStringLiteral("c:\\"), Qt::CaseInsensitive) == 0 ||
           f.compare(QStringLiteral("c:/"), Qt::CaseInsensitive) == 0 ||
           f.compare(QStringLiteral("c:"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString avi_finished_text(const QString& file_name)
{
    return QStringLiteral("Finished Converting Cine-Loop to AVI File [") + file_name + QStringLiteral("] OK");
}

QString picture_write_failure_text(int image_error, const QString& file_name, const QString& reason)
{
    QString text = image_error_text(image_error) + QStringLiteral(" [") + file_name + QStringLiteral("]");
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    return text;
}

QString converting_frame_text(int i, const QString& frame_count_label)
{
    return QStringLiteral("Converting Frame [") + QString::number(i) + frame_count_label + QStringLiteral("]");
}

QString export_start_folder(const QString& folder)
{
    return is_system_root(folder) ? QDir::homePath() : folder;
}

QString export_filter(int frames) { return frames == 1 ? kSinglePictureFilter : kCineLoopFilter; }

QString name_with_filter_extension(const QString& name, int filter_index)
{
    if (name.contains(QLatin1Char('.')))
        return name;
    switch (filter_index) {
    case kBmpFilterIndex: return name + QStringLiteral(".bmp");
    case kJpegFilterIndex: return name + QStringLiteral(".jpg");
    case kAviFilterIndex: return name + QStringLiteral(".avi");
    default: return name;
    }
}

ExportFormat export_format_of(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return ExportFormat::other;
    const QString extension = name.mid(dot);
    if (extension == QLatin1String(".jpg"))
        return ExportFormat::jpeg;
    if (extension == QLatin1String(".bmp"))
        return ExportFormat::bmp;
    if (extension == QLatin1String(".avi"))
        return ExportFormat::avi;
    return ExportFormat::other;
}

int prepare_export_frame(ImageDocument& picture, const DisplayAdjust& look)
{
    // Intensity, contrast and gamma work on what the screen shows: a grey
    // picture's samples become the greys its window gives them first, else a
    // deep picture would be brightened over its whole sample range instead of
    // its window, and a MONOCHROME1 one the wrong way round.
    int rc = picture.ColorRes(24);
    if (rc >= 0)
        rc = picture.Intensity(look.intensity);
    if (rc >= 0)
        rc = picture.Contrast(look.contrast);
    if (rc >= 0)
        rc = picture.GammaCorrect(look.gamma);
    return rc;
}

AviExportResult export_avi_frames(int n, int width, int height, const std::function<BitmapPtr(int i)>& frame,
                                  const QString& file_name, double frame_time_ms, const AviExportSteps& steps)
{
    AviWriter writer;
    writer.FrameTime = frame_time_ms;
    writer.Width = width;
    writer.Height = height;
    writer.Stretch = false;
    writer.FileName = file_name;
    writer.Framecount = n;
    writer.open();
    for (int i = 0; i < n; ++i) {
        if (steps.before_frame && !steps.before_frame(i)) {
            writer.release();
            return AviExportResult::cancelled;
        }
        try {
            const BitmapPtr picture = frame(i);
            if (!picture)
                throw std::runtime_error("no picture");
            writer.add_frame(i, *picture);
        } catch (const std::exception& e) {
            // One frame that does not convert is left out; the loop goes on.
            qWarning("AVI export: frame %d of %s left out: %s", i, qPrintable(file_name), e.what());
        }
        // A file that lost a write is lost whole: no use converting the rest.
        if (writer.failed())
            break;
    }
    writer.close_stream();
    if (steps.before_write)
        steps.before_write();
    writer.write();
    return AviExportResult::written;
}

AviExportResult export_avi(ImageDocument& frames, const QString& file_name, double frame_time_ms,
                           const AviExportSteps& steps)
{
    const int n = int(frames.BitmapList().size());
    // The list goes back to its first frame however the export ends.
    struct BackToFirst {
        ImageDocument& d;
        ~BackToFirst()
        {
            if (!d.BitmapList().empty())
                d.SetBitmapListIndex(0);
        }
    } back{frames};
    return export_avi_frames(
        n, frames.ImageWidth(), frames.ImageHeight(),
        [&frames](int i) -> BitmapPtr {
            frames.SetBitmapListIndex(i);
            const BitmapPtr frame = frames.Bitmap();
            if (!frame)
                return nullptr;
            // The frame as it looks: a colour one as it is, a grey one through
            // the level table in force.
            if (frame->format == Bitmap::Format::Rgb24)
                return frame;
            return std::make_shared<Bitmap>(convert_to_rgb24(*frame, frames.level_lookup(), frames.level_range()));
        },
        file_name, frame_time_ms, steps);
}

QString reading_frame_text(int k, int frames)
{
    return QStringLiteral("Reading Frame [%1/%2]").arg(k).arg(frames);
}

QString cine_too_large_text(int frames, unsigned long long bytes, size_t limit)
{
    constexpr double kMiB = 1024.0 * 1024.0;
    return QStringLiteral("This cine loop is too large to save as AVI: its %1 frames need %2 MB, more than the %3 MB "
                          "an export may hold. Nothing was saved.")
        .arg(frames)
        .arg(std::ceil(double(bytes) / kMiB), 0, 'f', 0)
        .arg(double(limit) / kMiB, 0, 'f', 0);
}

size_t bitmap_bytes(const Bitmap& b) { return b.data.size(); }

CineFrames grab_cine_frames(int n, size_t frame_bytes, size_t limit, const CineGrabSteps& steps, int left_out)
{
    CineFrames out;
    const int copied = left_out >= 0 && left_out < n ? n - 1 : n;
    const unsigned long long expected = (unsigned long long)(std::max(0, copied)) * frame_bytes;
    if (expected > limit) {
        out.result = CineGrabResult::too_large;
        out.bytes = expected;
        return out;
    }
    out.frames.assign(size_t(std::max(0, n)), nullptr);
    int still_to_copy = copied;
    for (int k = 0; k < n; ++k) {
        if (k == left_out)
            continue;
        if (steps.before_frame && !steps.before_frame(k)) {
            out = {};
            return out;
        }
        std::optional<BitmapPtr> frame = steps.grab(k);
        if (!frame) {
            out = {};
            return out;
        }
        --still_to_copy;
        if (*frame) {
            const size_t b = bitmap_bytes(**frame);
            // Frames of other sizes (the pages of a picture file): the rest
            // are taken to be like this one.
            const unsigned long long needed = out.bytes + b + (unsigned long long)(still_to_copy) * b;
            if (needed > limit) {
                out = {};
                out.result = CineGrabResult::too_large;
                out.bytes = needed;
                return out;
            }
            out.bytes += b;
        }
        out.frames[size_t(k)] = std::move(*frame);
    }
    out.result = CineGrabResult::grabbed;
    return out;
}

}  // namespace zv
