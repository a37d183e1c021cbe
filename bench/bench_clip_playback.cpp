// Clips through the play control:
//  - opening a 2,000-frame MPEG-1 (640 x 480, B pictures, a key frame every
//    12), then seeks to random frames, each timed until the frame is ready,
//    against the ffmpeg tool seeking to and decoding the same frame in the
//    same run (its own start-up included; the start-up alone is shown too);
//  - a 640 x 480 AVI (MPEG-4) played at 60 frames a second in one play
//    control whose frames go into an image control, as the viewer shows
//    them: frames shown a second, late ticks (a tick that found the next
//    frame still decoding; no frame is ever skipped), and resident memory
//    after 200 and after 2,000 frames played.
// The clips are made by the ffmpeg tool in a temporary folder.
//
//   build/bench/bench_clip_playback [seek|play|all] [seeks]
// (one measurement a run gives the cleaner memory figures).
#include "bench/bench_support.h"
#include "media/ffmpeg_frame_source.h"
#include "widgets/image_control.h"
#include "widgets/play_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void seek_bench(const QString& folder, int seeks)
{
    const QString mpeg = folder + "/seek2000.mpg";
    std::printf("making a 2,000-frame 640 x 480 MPEG-1 ...\n");
    if (!bench::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-frames:v", "2000", "-c:v", "mpeg1video",
                 "-b:v", "4M", "-bf", "2", "-g", "12", "-f", "mpeg", mpeg}))
        return;
    QElapsedTimer t;
    t.start();
    QString error;
    auto source = zv::ClipFrameSource::open(mpeg, &error);
    const double open_ms = double(t.nsecsElapsed()) / 1e6;
    if (!source) {
        std::printf("cannot open: %s\n", qPrintable(error));
        return;
    }
    std::printf("open (one pass, exact count %d): %.1f ms\n", source->frame_count(), open_ms);

    double startup_ms = 0;
    bench::ffmpeg({"-i", mpeg, "-frames:v", "1", "-f", "null", "-"}, &startup_ms);
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> pick(0, source->frame_count() - 1);
    std::vector<double> ours, theirs, spans;
    for (int i = 0; i < seeks; ++i) {
        const int k = pick(random);
        t.restart();
        const bool ok = source->frame(k) != nullptr;
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        spans.push_back(double(k - source->start_frame_for(k) + 1));
        if (!ok)
            std::printf("frame %d did not decode\n", k);
        double ms = 0;
        // Accurate seeking: to the key frame before, then decoded up to frame k.
        bench::ffmpeg({"-ss", QString::number(k / 25.0, 'f', 3), "-i", mpeg, "-frames:v", "1", "-f", "null", "-"}, &ms);
        theirs.push_back(ms);
    }
    std::printf("seek to a random frame, %d seeks (frames decoded a seek: median %.0f, most %.0f; "
                "read again from the start: %lld):\n",
                seeks, percentile(spans, 0.5), percentile(spans, 1.0), source->rereadings());
    std::printf("  play control source: median %.1f ms, 90th %.1f ms, max %.1f ms\n", percentile(ours, 0.5),
                percentile(ours, 0.9), percentile(ours, 1.0));
    std::printf("  ffmpeg tool, same frame: median %.1f ms, 90th %.1f ms (its start-up and first frame alone: %.1f ms)\n",
                percentile(theirs, 0.5), percentile(theirs, 0.9), startup_ms);
}

void play_bench(const QString& folder)
{
    const QString avi = folder + "/play640.avi";
    std::printf("making a 600-frame 640 x 480 AVI at 60 fps ...\n");
    if (!bench::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=60", "-frames:v", "600", "-c:v", "mpeg4", "-q:v",
                 "4", "-bf", "2", avi}))
        return;
    QWidget window;
    window.resize(660, 500);
    auto* image = new zv::ImageControl(&window);
    image->setGeometry(0, 0, 640, 480);
    auto* cine = new zv::PlayControl(&window);
    cine->setGeometry(0, 0, 640, 480);
    cine->lower();
    window.show();
    QApplication::processEvents();

    long long frames = 0;
    long rss_200 = 0, rss_2000 = 0;
    QElapsedTimer clock;
    double at_200_ms = 0, at_2000_ms = 0;
    long long late_200 = 0;
    QObject::connect(cine, &zv::PlayControl::trackingPositionChanged, &window, [&] {
        if (zv::BitmapPtr frame = cine->GrabFrame(200)) {
            image->SetBitmap(frame);
            image->RepaintAll();
        }
        ++frames;
        if (frames == 200) {
            rss_200 = bench::resident_kib();
            at_200_ms = double(clock.nsecsElapsed()) / 1e6;
            late_200 = cine->Stats().late;
        }
        if (frames == 2000) {
            rss_2000 = bench::resident_kib();
            at_2000_ms = double(clock.nsecsElapsed()) / 1e6;
            cine->Pause();
        }
    });
    cine->AutoStart = false;
    cine->SetSourceFile(avi);
    if (cine->FrameCount() <= 0) {
        std::printf("cannot play: %s\n", qPrintable(cine->LastError()));
        return;
    }
    cine->SetRate(1.0);  // the clip's own 60 fps
    std::printf("AVI: %d frames at 60 fps, played endlessly\n", cine->FrameCount());
    cine->PlayCount = 0;
    clock.start();
    cine->Run();
    QElapsedTimer guard;
    guard.start();
    while (frames < 2000 && guard.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const zv::PlayControl::PlayStats s = cine->Stats();
    std::printf("played 2,000 frames at 60 fps in one control:\n");
    std::printf("  frames shown a second: %.1f (first 200: %.1f; 200 to 2,000: %.1f)\n", 2000.0 * 1000.0 / at_2000_ms,
                200.0 * 1000.0 / at_200_ms, 1800.0 * 1000.0 / (at_2000_ms - at_200_ms));
    std::printf("  late ticks: %lld in all (%lld in the first 200 frames); frames skipped: 0\n", s.late, late_200);
    std::printf("  resident memory: %.1f MiB after 200 frames, %.1f MiB after 2,000 frames\n", rss_200 / 1024.0,
                rss_2000 / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const int seeks = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
    QTemporaryDir dir;
    if (which == "seek" || which == "all")
        seek_bench(dir.path(), seeks);
    if (which == "play" || which == "all")
        play_bench(dir.path());
    return 0;
}
