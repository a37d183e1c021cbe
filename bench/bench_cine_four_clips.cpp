// Four 512 x 512 clips (AVI, MPEG-4 with B pictures, 60 frames a second,
// 300 frames each, made by the ffmpeg tool in a temporary folder) loaded
// into the four viewports of the main window, shown, each playing endlessly
// as a clip does when it loads:
//  - per viewport: frames shown a second (position events whose frame
//    reached the image control), late ticks a second (a tick that found the
//    next frame still decoding) and frames dropped (a frame number skipped
//    between two frames shown);
//  - resident memory when every viewport has shown 200 frames, every 1,000
//    frames after, and when every one has shown the frames asked for.
//
//   build/bench/bench_cine_four_clips [frames per viewport, at least 2000]
#include "app/global.h"
#include "bench/bench_support.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// What one viewport showed; the frames shown and dropped come from the tally.
struct Viewport : bench::CineTally {
    qint64 at_200_ns = 0;
    qint64 at_end_ns = 0;
    long long late_200 = 0;
    long long late_end = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bench::Home home;
    const long long target = argc > 1 ? std::max(2000LL, std::atoll(argv[1])) : 2000;
    std::array<QString, 4> clips;
    const char* sources[] = {"testsrc2", "smptehdbars", "mandelbrot", "life=ratio=0.3:mold=10"};
    std::printf("making four 300-frame 512 x 512 AVI clips at 60 fps ...\n");
    for (int n = 0; n < 4; ++n) {
        clips[size_t(n)] = home.path() + QStringLiteral("/clip%1.avi").arg(n + 1);
        const QString input = QStringLiteral("%1%2size=512x512:rate=60")
                                  .arg(QString::fromLatin1(sources[n]))
                                  .arg(QString::fromLatin1(sources[n]).contains('=') ? ":" : "=");
        if (!bench::ffmpeg({"-f", "lavfi", "-i", input, "-frames:v", "300", "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v",
                     "4", "-bf", "2", "-g", "30", clips[size_t(n)]}))
            return 1;
    }

    TForm1 form;
    bench::prepare_form(form, true);
    form.View_Four_Images_Act->Execute();
    QApplication::processEvents();

    std::array<Viewport, 4> vp;
    QElapsedTimer clock;
    long rss_200 = 0, rss_end = 0;
    const auto lowest = [&] {
        long long m = vp[0].shown;
        for (const Viewport& v : vp)
            m = std::min(m, v.shown);
        return m;
    };
    for (int n = 0; n < 4; ++n) {
        zv::PlayControl* cine = form.viewport_cine(n);
        // Connected after the viewport's own handler: the frame is in the image control.
        QObject::connect(cine, &zv::PlayControl::trackingPositionChanged, &form, [&, n, cine](double p) {
            Viewport& v = vp[size_t(n)];
            v.seen(int(p), cine->FrameCount());
            if (v.shown == 200) {
                v.at_200_ns = clock.nsecsElapsed();
                v.late_200 = cine->Stats().late;
            }
            if (v.shown == target) {
                v.at_end_ns = clock.nsecsElapsed();
                v.late_end = cine->Stats().late;
            }
            if (v.shown == 200 && lowest() == 200)
                rss_200 = bench::resident_kib();
            if (v.shown == target && lowest() == target)
                rss_end = bench::resident_kib();
            if (v.shown % 1000 == 0 && lowest() == v.shown && v.shown != target)
                std::printf("  resident memory after %lld frames a viewport: %.1f MiB\n", v.shown,
                            bench::resident_kib() / 1024.0);
        });
    }
    clock.start();
    for (int n = 0; n < 4; ++n) {
        QElapsedTimer t;
        t.start();
        form.Activate_Viewport(n);
        form.Load_Image_Into_Viewport(form.viewport_image(n), form.viewport_cine(n), clips[size_t(n)]);
        std::printf("viewport %d: %d frames loaded in %.1f ms, %d ms a frame, playing endlessly: %s\n", n + 1,
                    form.viewport_cine(n)->FrameCount(), double(t.nsecsElapsed()) / 1e6,
                    form.viewport_cine(n)->FrameInterval(),
                    form.viewport_cine(n)->IsRunning() && form.viewport_cine(n)->PlayCount == 0 ? "yes" : "no");
    }
    std::printf("cine_playing: %s\n", form.cine_playing ? "yes" : "no");
    QElapsedTimer guard;
    guard.start();
    while (lowest() < target && guard.elapsed() < target * 1000 / 60 * 3 + 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("four clips at 60 fps at once, until every viewport had shown %lld frames:\n", target);
    for (int n = 0; n < 4; ++n) {
        const Viewport& v = vp[size_t(n)];
        const double span = double(v.at_end_ns - v.at_200_ns) / 1e9;
        std::printf("  viewport %d: %.1f frames shown a second (200th to %lldth frame), late ticks %.2f a second, "
                    "frames dropped %lld\n",
                    n + 1, span > 0 ? double(target - 200) / span : 0.0, target,
                    span > 0 ? double(v.late_end - v.late_200) / span : 0.0, v.dropped);
    }
    std::printf("  resident memory: %.1f MiB after 200 frames a viewport, %.1f MiB after %lld\n", rss_200 / 1024.0,
                rss_end / 1024.0, target);
    for (int n = 0; n < 4; ++n)
        form.viewport_cine(n)->Pause();
    return 0;
}
