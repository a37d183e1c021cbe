// One 200-frame 512 x 512 16-bit multi-frame DICOM file (Frame Time 16.667 ms:
// 60 frames a second), written into a temporary folder and shown in the
// four-viewport layout of the main window:
//  1. loaded into viewport 1 and played endlessly: resident memory (VmRSS)
//     once it has shown 400 frames (every frame twice), and frames shown a
//     second over the given time;
//  2. then loaded into viewports 2, 3 and 4 as well, all four playing at
//     once: resident memory once every viewport has shown 400 frames since,
//     and per viewport frames shown, late ticks and frames dropped a second
//     over the given time.
// The figure to watch is the second resident memory against the first: the
// file shown four times should not be held four times.
//
//   build-bench/bench/bench_cine_shared [seconds per phase, 10 unless told]
#include "app/global.h"
#include "bench/bench_support.h"
#include "bench/cine_file.h"
#include "tests/grey_dicom_fixture.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSide = bench::kCineSide;
constexpr int kFrames = bench::kCineFrames;
constexpr long long kSettleFrames = 400;

using bench::write_cine;

struct Viewport : bench::CineTally {
    long long shown_mark = 0, dropped_mark = 0, late_mark = 0;
    void mark(const zv::PlayControl* cine)
    {
        shown_mark = shown;
        dropped_mark = dropped;
        late_mark = cine->Stats().late;
    }
};

// Loads the file into viewport n and plays it endlessly, as "Play" does.
void load_and_play(TForm1& form, int n, const QString& path)
{
    QElapsedTimer t;
    t.start();
    form.Activate_Viewport(n);
    form.Load_Dicom_Into_Viewport(form.viewport_image(n), form.viewport_cine(n), path);
    form.Set_Cine_Speed(60.0);
    form.play1Click(form.play1);
    std::printf("  viewport %d: %d frames loaded in %.1f ms, %d ms a frame, playing: %s\n", n + 1,
                form.viewport_cine(n)->FrameCount(), double(t.nsecsElapsed()) / 1e6,
                form.viewport_cine(n)->FrameInterval(), form.viewport_cine(n)->IsRunning() ? "yes" : "no");
}

// Runs the event loop until done() or the time-out; false on the time-out.
template <typename F>
bool run_until(F&& done, qint64 timeout_ms)
{
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > timeout_ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Plays on for the given time, then tells the figures of the viewports up to count.
void measure(TForm1& form, std::array<Viewport, 4>& vp, int count, double seconds)
{
    for (int n = 0; n < count; ++n)
        vp[size_t(n)].mark(form.viewport_cine(n));
    QElapsedTimer clock;
    clock.start();
    const qint64 run_ms = qint64(seconds * 1000.0);
    while (clock.elapsed() < run_ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double s = double(clock.nsecsElapsed()) / 1e9;
    for (int n = 0; n < count; ++n) {
        const Viewport& v = vp[size_t(n)];
        std::printf("  viewport %d: %.1f frames shown a second, late ticks %.2f a second, frames dropped %.2f a "
                    "second\n",
                    n + 1, double(v.shown - v.shown_mark) / s,
                    double(form.viewport_cine(n)->Stats().late - v.late_mark) / s,
                    double(v.dropped - v.dropped_mark) / s);
    }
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
    TForm1 form;
    bench::prepare_form(form, true);
    form.View_Four_Images_Act->Execute();
    QApplication::processEvents();
    const long rss_start = bench::resident_kib();

    std::array<Viewport, 4> vp;
    for (int n = 0; n < 4; ++n) {
        zv::PlayControl* cine = form.viewport_cine(n);
        // Connected after the viewport's own handler: the frame is in the image control.
        QObject::connect(cine, &zv::PlayControl::trackingPositionChanged, &form,
                         [&vp, n, cine](double p) { vp[size_t(n)].seen(int(p), cine->FrameCount()); });
    }
    const auto lowest_since = [&](int count, const std::array<long long, 4>& from) {
        long long m = vp[0].shown - from[0];
        for (int n = 1; n < count; ++n)
            m = std::min(m, vp[size_t(n)].shown - from[size_t(n)]);
        return m;
    };
    const qint64 settle_ms = kSettleFrames * 1000 / 60 * 4 + 20000;

    std::printf("resident memory before loading: %.1f MiB\n", rss_start / 1024.0);
    std::printf("one viewport:\n");
    load_and_play(form, 0, path);
    std::array<long long, 4> from{};
    if (!run_until([&] { return lowest_since(1, from) >= kSettleFrames; }, settle_ms))
        std::printf("  viewport 1 did not show %lld frames in time\n", kSettleFrames);
    const long rss_one = bench::resident_kib();
    std::printf("  resident memory after %lld frames: %.1f MiB\n", kSettleFrames, rss_one / 1024.0);
    measure(form, vp, 1, seconds);

    std::printf("four viewports, one file:\n");
    for (int n = 1; n < 4; ++n)
        load_and_play(form, n, path);
    for (int n = 0; n < 4; ++n)
        from[size_t(n)] = vp[size_t(n)].shown;
    if (!run_until([&] { return lowest_since(4, from) >= kSettleFrames; }, settle_ms))
        std::printf("  not every viewport showed %lld frames in time\n", kSettleFrames);
    const long rss_four = bench::resident_kib();
    std::printf("  resident memory after %lld frames a viewport: %.1f MiB\n", kSettleFrames, rss_four / 1024.0);
    measure(form, vp, 4, seconds);
    std::printf("resident memory, four viewports against one: %.1f MiB against %.1f MiB (%.2f times; %.2f times over "
                "the %.1f MiB before loading)\n",
                rss_four / 1024.0, rss_one / 1024.0, double(rss_four) / double(std::max(1L, rss_one)),
                double(rss_four - rss_start) / double(std::max(1L, rss_one - rss_start)), rss_start / 1024.0);
    for (int n = 0; n < 4; ++n)
        form.viewport_cine(n)->Pause();
    return 0;
}
