// Export figures, by hand:
//  1. An AVI export of 200 frames of 512 x 512 (24-bit colour), through the
//     "Save To File" handler (progress dialog, events let through, the export's
//     own copy of the frames, a temporary file put in place at the end) and
//     through the export core alone, against ffmpeg writing the same frames
//     as rawvideo BGR24 AVI from a pipe, in the same folder, in the same run.
//  2. Burning 50 drawing objects and the letters into a 2048 x 2048 picture:
//     one already 24-bit, and a 16-bit grey one made 24-bit through its window.
// Usage: bench_export [runs] [folder]   (folder: where the files go; default a
// private temporary folder)
#include "bench/bench_support.h"
#include "imaging/image_document.h"
#include "output/export_files.h"
#include "output/overlay_burning.h"
#include "viewer/region_inset.h"
#include "widgets/image_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>

namespace {

// Each export path gets 200 frames of 512 x 512 at three bytes a pixel, 786,432 bytes a frame and
// 157,286,400 bytes (150 MiB) in all.
constexpr int kFrames = 200;
constexpr int kSide = 512;
constexpr int kBurnSide = 2048;
constexpr int kObjects = 50;

// Builds kFrames colour frames whose bytes follow a ramp shifted by 7 a frame and by 50 a channel,
// so no two frames match; for example byte 4 of frame 1 is 4/3 + 7 + 50 = 58.
zv::BitmapList colour_frames()
{
    zv::BitmapList list;
    QRandomGenerator g(7);
    for (int f = 0; f < kFrames; ++f) {
        auto b = std::make_shared<zv::Bitmap>();
        b->format = zv::Bitmap::Format::Rgb24;
        b->width = kSide;
        b->height = kSide;
        b->data.resize(size_t(kSide) * kSide * 3);
        for (size_t i = 0; i < b->data.size(); ++i)
            b->data[i] = uint8_t((i / 3 + size_t(f) * 7 + (i % 3) * 50) & 0xFF);
        // One random pixel a frame is changed; the generator's fixed seed of 7 gives the same
        // frames on every run.
        b->data[size_t(g.bounded(kSide * kSide)) * 3] = uint8_t(g.generate());
        list.push_back(b);
    }
    return list;
}

// The frames as ffmpeg's input: BGR rows top first.
QByteArray bgr_stream(const zv::BitmapList& list)
{
    QByteArray out;
    // Reserving the whole stream up front keeps the byte-by-byte appends below from reallocating.
    out.reserve(qsizetype(list.size()) * kSide * kSide * 3);
    for (const auto& b : list) {
        // Reverses each three-byte pixel so that the bitmap's bytes reach ffmpeg in the order its
        // bgr24 input reads them.
        for (size_t i = 0; i < b->data.size(); i += 3) {
            out.append(char(b->data[i + 2]));
            out.append(char(b->data[i + 1]));
            out.append(char(b->data[i]));
        }
    }
    return out;
}

// The timing covers ffmpeg's start-up, the whole pipe and its exit; it returns -1 if the process
// cannot start, a write fails or ffmpeg exits with a non-zero code.
double time_ffmpeg(const QByteArray& frames, const QString& path)
{
    QFile::remove(path);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
             QStringLiteral("%1x%1").arg(kSide), "-r", "25", "-i", "-", "-c:v", "rawvideo", "-pix_fmt", "bgr24",
             path});
    if (!p.waitForStarted())
        return -1;
    for (qsizetype at = 0; at < frames.size();) {
        // Writes at most 1 MiB at a time, and the loop below waits while more than 4 MiB are
        // queued, so the process buffer never holds the whole 150 MiB stream.
        const qint64 n = p.write(frames.constData() + at, std::min<qsizetype>(frames.size() - at, 1 << 20));
        if (n <= 0)
            return -1;
        at += n;
        while (p.bytesToWrite() > (4 << 20))
            p.waitForBytesWritten(-1);
    }
    // Every queued byte must be written before the write channel closes; only then does ffmpeg see
    // the end of its input and finish the file.
    while (p.bytesToWrite() > 0)
        p.waitForBytesWritten(-1);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return p.exitCode() == 0 ? ms : -1;
}

// The document is filled before the timer starts, so only export_avi is timed.
double time_core_export(const zv::BitmapList& list, const QString& path)
{
    QFile::remove(path);
    zv::ImageDocument frames;
    frames.SetBitmapList(list);
    QElapsedTimer t;
    t.start();
    zv::export_avi(frames, path, 40, {});
    return double(t.nsecsElapsed()) / 1e6;
}

double time_handler_export(TForm1& f, const QString& path)
{
    QFile::remove(path);
    // The hook answers the save dialog with the given path and the AVI filter, so the handler runs
    // without a user; main clears the hooks at its end.
    zv::DialogSeam::set_save_picture_hook([path](const zv::DialogSeam::SavePictureRequest&, int& index) {
        index = zv::kAviFilterIndex;
        return path;
    });
    QElapsedTimer t;
    t.start();
    // The timing covers the whole handler, from the dialog answer to the finished file.
    f.Save_file_ActExecute(f.Save_file_Act);
    return double(t.nsecsElapsed()) / 1e6;
}

zv::BitmapPtr big_picture(bool grey)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->width = kBurnSide;
    b->height = kBurnSide;
    // The grey picture stores 12 bits in 16-bit samples, with values i * 7 kept to 0..4095 by the
    // mask; the colour one wraps i * 13 into each byte.
    if (grey) {
        b->format = zv::Bitmap::Format::Gray16;
        b->bits_stored = 12;
        b->data.resize(size_t(kBurnSide) * kBurnSide * 2);
        auto* s = reinterpret_cast<uint16_t*>(b->data.data());
        for (size_t i = 0; i < size_t(kBurnSide) * kBurnSide; ++i)
            s[i] = uint16_t((i * 7) & 0xFFF);
    } else {
        b->format = zv::Bitmap::Format::Rgb24;
        b->data.resize(size_t(kBurnSide) * kBurnSide * 3);
        for (size_t i = 0; i < b->data.size(); ++i)
            b->data[i] = uint8_t(i * 13);
    }
    return b;
}

double time_burn(bool grey, const zv::DrawingObjectList& objects)
{
    zv::ImageDocument doc;
    // A picture of its own, as the export's scratch copy is by the time it burns.
    doc.SetBitmap(std::make_shared<zv::Bitmap>(*big_picture(grey)));
    // The grey picture is windowed before the timer starts, so only burn_overlays is timed for
    // both kinds.
    if (grey)
        zv::apply_document_window(doc, 2000, 1500, 0.0, 1.0, 0x000000, 0xFFFFFF);
    zv::OverlayScene scene;
    scene.show_orientation = true;
    scene.letters = {QStringLiteral("L"), QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("A")};
    scene.objects = &objects;
    zv::OverlayStyle style;
    style.line_width = 2;
    style.line_color = 0x0000FF;
    style.font_points = 12;
    QElapsedTimer t;
    t.start();
    zv::burn_overlays(doc, scene, style);
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // At least one run, three unless a number is given.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    bench::Home home;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : home.path();

    TForm1 form;
    bench::prepare_form(form, true);
    const zv::BitmapList frames = colour_frames();
    zv::ImageControl* image = form.viewport_image(0);
    // Viewport 0 shows the frames with the orientation letters and five drawing objects; this is
    // the form state the Save To File handler runs on.
    image->SetBitmapList(frames);
    image->show();
    form.show_orientation = true;
    form.drawing_objects[0] = bench::mixed_objects(5, QRect(0, 0, kSide, kSide));

    // The piped stream is built once, outside every timed step.
    const QByteArray piped = bgr_stream(frames);
    std::vector<double> ffmpeg_ms, handler_ms, core_ms;
    // Each round runs the three exports in turn, so other work on the machine falls on all three
    // alike; the medians below then compare like with like.
    for (int r = 0; r < runs; ++r) {
        ffmpeg_ms.push_back(time_ffmpeg(piped, folder + "/ffmpeg.avi"));
        handler_ms.push_back(time_handler_export(form, folder + "/handler.avi"));
        core_ms.push_back(time_core_export(frames, folder + "/core.avi"));
    }
    const double ff = bench::median(ffmpeg_ms);
    const double hd = bench::median(handler_ms);
    const double co = bench::median(core_ms);
    std::printf("AVI, %d frames of %dx%d BGR24, median of %d runs, folder %s\n", kFrames, kSide, kSide, runs,
                qPrintable(folder));
    std::printf("  ffmpeg from a pipe       %8.1f ms  (%lld bytes)\n", ff,
                (long long)QFileInfo(folder + "/ffmpeg.avi").size());
    std::printf("  Save To File handler     %8.1f ms  (%lld bytes)  %.2f x ffmpeg\n", hd,
                (long long)QFileInfo(folder + "/handler.avi").size(), hd / ff);
    std::printf("  export core              %8.1f ms  (%lld bytes)  %.2f x ffmpeg\n", co,
                (long long)QFileInfo(folder + "/core.avi").size(), co / ff);

    const zv::DrawingObjectList objects = bench::mixed_objects(kObjects, QRect(0, 0, kBurnSide, kBurnSide));
    std::vector<double> colour_ms, grey_ms;
    time_burn(false, objects);  // fonts and caches warmed once
    // At least nine burn runs for each picture even when fewer export runs were asked for;
    // colour_ms.size() prints the real count.
    for (int r = 0; r < std::max(runs, 9); ++r) {
        colour_ms.push_back(time_burn(false, objects));
        grey_ms.push_back(time_burn(true, objects));
    }
    std::printf("Burning %d objects and the letters into %dx%d, median of %zu runs\n", kObjects, kBurnSide, kBurnSide,
                colour_ms.size());
    std::printf("  24-bit picture               %7.2f ms\n", bench::median(colour_ms));
    std::printf("  12-bit grey, windowed first  %7.2f ms\n", bench::median(grey_ms));
    QFile::remove(folder + "/ffmpeg.avi");
    QFile::remove(folder + "/handler.avi");
    QFile::remove(folder + "/core.avi");
    // Clearing the hooks keeps the save-picture answer from outliving the benchmark.
    zv::DialogSeam::clear_hooks();
    return 0;
}
