// A 200-frame 512 x 512 16-bit multi-frame DICOM file (Frame Time 16.667 ms:
// 60 frames a second), written into a temporary folder, played endlessly in
// one viewport of the main window, shown:
//  1. for a given time (10 s unless told): frames shown a second (position
//     events whose frame reached the image control, and paint events of the
//     image control), late ticks a second (a tick that found the next frame
//     still decoding) and frames dropped a second (a frame number skipped
//     between two frames shown);
//  2. resident memory after 200 and after 2,000 frames shown;
//  3. in the same run, what one frame costs unpaced: the play control's
//     source decoding frame k, the image control taking it with the
//     viewport's window and building the picture to paint; against DCMTK's
//     DicomImage rendering the same frames of the same file at the same
//     window (getOutputData(8, k) a frame, the file opened once).
//
//   build/bench/bench_cine_dicom [seconds]
#include "app/global.h"
#include "bench/bench_support.h"
#include "bench/cine_file.h"
#include "media/frame_source.h"
#include "tests/grey_dicom_fixture.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmimgle/dcmimage.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSide = bench::kCineSide;
constexpr int kFrames = bench::kCineFrames;
constexpr int kCentre = bench::kCineCentre;
constexpr int kWidth = bench::kCineWidth;

using bench::write_cine;

void play(TForm1& form, const QString& path, double seconds)
{
    zv::ImageControl* image = form.viewport_image(0);
    zv::PlayControl* cine = form.viewport_cine(0);
    bench::PaintCounter painted;
    image->installEventFilter(&painted);

    bench::CineTally frames;
    long rss_200 = 0, rss_2000 = 0;
    QElapsedTimer clock;
    // Connected after the viewport's own handler: the frame is in the image control.
    QObject::connect(cine, &zv::PlayControl::trackingPositionChanged, &form, [&](double p) {
        frames.seen(int(p), cine->FrameCount());
        if (frames.shown == 200)
            rss_200 = bench::resident_kib();
        if (frames.shown == 2000)
            rss_2000 = bench::resident_kib();
    });

    QElapsedTimer t;
    t.start();
    form.Load_Dicom_Into_Viewport(image, cine, path);
    const double load_ms = double(t.nsecsElapsed()) / 1e6;
    // The file's own 60 frames a second, endlessly, as "Play" starts it.
    form.Set_Cine_Speed(60.0);
    form.play1Click(form.play1);
    std::printf("loaded in %.1f ms: %d frames, %d ms a frame, rate %.3f, playing: %s\n", load_ms, cine->FrameCount(),
                cine->FrameInterval(), cine->Rate(), form.cine_playing ? "yes" : "no");

    const auto stats_before = cine->Stats();
    const long long shown_before = frames.shown, paints_before = painted.paints;
    clock.start();
    const qint64 run_ms = qint64(seconds * 1000.0);
    while (clock.elapsed() < run_ms || frames.shown < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > run_ms + 60000)
            break;
    }
    const double s = double(clock.nsecsElapsed()) / 1e9;
    const auto stats = cine->Stats();
    form.stop1Click(form.stop1);
    std::printf("played %.1f s at 60 fps in one viewport:\n", s);
    std::printf("  frames shown a second: %.1f (paints of the image control a second: %.1f)\n",
                double(frames.shown - shown_before) / s, double(painted.paints - paints_before) / s);
    std::printf("  late ticks a second: %.2f (%lld in all); frames dropped a second: %.2f (%lld in all)\n",
                double(stats.late - stats_before.late) / s, stats.late - stats_before.late, double(frames.dropped) / s,
                frames.dropped);
    std::printf("  resident memory: %.1f MiB after 200 frames, %.1f MiB after 2,000 frames\n", rss_200 / 1024.0,
                rss_2000 / 1024.0);
    image->removeEventFilter(&painted);
}

// One frame unpaced: decoded by the play control's source, taken by the
// viewport's image control with the viewport's window as a frame handler
// applies it, and its picture built; against DCMTK.
void frame_cost(TForm1& form, const QString& path)
{
    // A source of its own: one opened by the path would share the frames
    // the viewport has decoded already, and no decoding would be timed.
    QString error;
    auto data_set = std::make_unique<zv::DicomDataSet>();
    data_set->LoadDS(path);
    std::unique_ptr<zv::FrameSource> source = zv::open_dicom_frame_source(std::move(data_set), nullptr, &error);
    if (!source) {
        std::printf("cannot open: %s\n", qPrintable(error));
        return;
    }
    zv::ImageControl* image = form.viewport_image(0);
    QElapsedTimer t;
    t.start();
    for (int k = 0; k < kFrames; ++k) {
        image->SetBitmap(source->frame(k));
        form.apply_viewport_window(image, kWidth, kCentre, false, false);
        if (image->display_image().isNull())
            std::printf("frame %d shows nothing\n", k);
    }
    const double ours_ms = double(t.nsecsElapsed()) / 1e6 / kFrames;

    t.restart();
    DicomImage di(QFile::encodeName(path).constData(), 0, 0, 0);
    const double dcmtk_open_ms = double(t.nsecsElapsed()) / 1e6;
    if (di.getStatus() != EIS_Normal || di.getFrameCount() != unsigned(kFrames)) {
        std::printf("DCMTK cannot render the file\n");
        return;
    }
    t.restart();
    di.setWindow(kCentre, kWidth);
    for (int k = 0; k < kFrames; ++k)
        if (!di.getOutputData(8, unsigned(k)))
            std::printf("DCMTK: frame %d renders nothing\n", k);
    const double dcmtk_ms = double(t.nsecsElapsed()) / 1e6 / kFrames;
    std::printf("one frame unpaced, %d frames:\n", kFrames);
    std::printf("  play control source + image control (window, picture to paint): %.2f ms a frame (%.0f a second)\n",
                ours_ms, 1000.0 / ours_ms);
    std::printf("  DCMTK DicomImage getOutputData(8, k): %.2f ms a frame (%.0f a second; opening the file with all "
                "frames: %.1f ms)\n",
                dcmtk_ms, 1000.0 / dcmtk_ms, dcmtk_open_ms);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bench::Home home;
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const QString path = home.path() + "/cine200.dcm";
    std::printf("writing a %d-frame %d x %d 16-bit multi-frame file ...\n", kFrames, kSide, kSide);
    if (!write_cine(path)) {
        std::printf("cannot write %s\n", qPrintable(path));
        return 1;
    }
    {
        TForm1 form;
        bench::prepare_form(form, true);
        play(form, path, seconds);
        frame_cost(form, path);
    }
    return 0;
}
