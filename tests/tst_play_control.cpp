// The play control: sources, frame count, seeking, playing once and
// endlessly, pause and stop, the frame grab and the position reports; clips
// and multi-page pictures; decoding off the user-interface thread, paced by
// a ticker the tests drive.
#include "dicom/dicom_dataset.h"
#include "media/frame_rate.h"
#include "media/frame_source.h"
#include "media/ticker.h"
#include "tests/clip_fixtures.h"
#include "tests/fake_frame_source.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/test_support.h"
#include "widgets/play_control.h"

#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

using zv_test::middle_grey;

QString write_frames(const QString& folder, int frames)
{
    const QString path = folder + QStringLiteral("/cine%1.dcm").arg(frames);
    zv_test::GreyImageSpec spec;
    spec.frames = frames;
    spec.bits_stored = 12;
    spec.sample = [](int f, int, int) { return 100 + f; };
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// The same frames in JPEG lossless (process 14, first-order prediction),
// compressed with DCMTK's own tool so the file is one nobody here wrote.
QString write_jpeg_frames(const QString& folder, int frames)
{
    const QString plain = write_frames(folder, frames);
    if (plain.isEmpty())
        return {};
    const QString path = folder + QStringLiteral("/cine%1-jpeg.dcm").arg(frames);
    QProcess p;
    p.start(QStringLiteral("dcmcjpeg"), {QStringLiteral("+e1"), plain, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return path;
}

QList<int> positions(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out << int(args.at(0).toDouble());
    return out;
}

QList<int> frames_from(int first, int last)
{
    QList<int> out;
    for (int k = first; k <= last; ++k)
        out << k;
    return out;
}


// A hand-driven ticker put into the control; the control owns it.
zv::ManualTicker* manual_ticker(zv::PlayControl& c)
{
    auto ticker = std::make_unique<zv::ManualTicker>();
    zv::ManualTicker* t = ticker.get();
    c.SetTicker(std::move(ticker));
    return t;
}

// Ticks until the control stops or `ticks` have run; after each tick, waits
// until its frame has been reported (a tick before the next frame is decoded
// moves on as soon as it is).
bool play_by_hand(zv::ManualTicker* t, const QSignalSpy& spy, int ticks)
{
    for (int i = 0; i < ticks && t->is_active(); ++i) {
        const qsizetype before = spy.count();
        t->fire();
        if (!QTest::qWaitFor([&] { return spy.count() > before || !t->is_active(); }, 5000))
            return false;
    }
    return true;
}

}  // namespace

class TestPlayControl : public QObject {
    Q_OBJECT

    QTemporaryDir clips_;
    QString clip(const QString& file) const { return clips_.path() + "/" + file; }

private slots:
    void initTestCase()
    {
        zv::register_codecs();
        QVERIFY(clips_.isValid());
        QString log;
        QVERIFY2(zv_test::make_grey_clip(clip("clip.avi"), {"-c:v", "mpeg4", "-bf", "2", "-g", "10", "-q:v", "2"}, 30,
                                         zv_test::kClipWidth, zv_test::kClipHeight, &log),
                 qPrintable(log));
        QVERIFY2(zv_test::make_grey_clip(clip("clip.mpg"),
                                         {"-c:v", "mpeg1video", "-bf", "2", "-g", "10", "-q:v", "2", "-f", "mpeg"}, 30,
                                         zv_test::kClipWidth, zv_test::kClipHeight, &log),
                 qPrintable(log));
    }

    void opens_a_dicom_source_with_its_exact_frame_count_data()
    {
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QList<int>>("seeks");
        QTest::newRow("native") << false << 7 << QList<int>{0, 3, 6};
        // Forwards and backwards through a compressed file.
        QTest::newRow("JPEG lossless") << true << 30 << QList<int>{20, 5, 29, 0, 17, 16};
    }
    // Every frame seeked to is the one asked for, decoded to the values that
    // were written (or compressed).
    void opens_a_dicom_source_with_its_exact_frame_count()
    {
        QFETCH(bool, jpeg);
        QFETCH(int, frames);
        QFETCH(QList<int>, seeks);
        QTemporaryDir dir;
        const QString path = jpeg ? write_jpeg_frames(dir.path(), frames) : write_frames(dir.path(), frames);
        QVERIFY(!path.isEmpty());
        zv::PlayControl c;
        c.AutoStart = false;
        c.SetSourceFile(path);
        QCOMPARE(c.FrameCount(), frames);
        QVERIFY(c.LastError().isEmpty());
        QCOMPARE(c.CurrentFramePosition(), 0);
        QVERIFY(!c.IsRunning());
        for (int k : seeks) {
            c.SetCurrentFramePosition(k);
            QCOMPARE(c.CurrentFramePosition(), k);
            const zv::BitmapPtr b = c.GrabFrame();
            QVERIFY(b);
            QCOMPARE(b->sample(1, 1), 100 + k);
            QCOMPARE(b->sample(b->width - 1, b->height - 1), 100 + k);
        }
        // Seeks outside the source are clamped.
        c.SetCurrentFramePosition(-1);
        QCOMPARE(c.CurrentFramePosition(), 0);
        c.SetCurrentFramePosition(99);
        QCOMPARE(c.CurrentFramePosition(), frames - 1);
    }

    // A data set read elsewhere plays without its file being read again,
    // under the file's name; a first frame handed with it is not decoded again.
    void plays_a_data_set_read_already()
    {
        QTemporaryDir dir;
        const QString path = write_frames(dir.path(), 6);
        auto data_set = std::make_unique<zv::DicomDataSet>();
        QCOMPARE(data_set->LoadDS(path), zv::DicomStatus::Success);
        const uint64_t reads = zv::DicomDataSet::load_count();
        // Stands for frame 0 as the reader decoded it.
        auto first = std::make_shared<zv::Bitmap>();
        zv::PlayControl c;
        c.AutoStart = false;
        QString error;
        c.SetSource(zv::open_dicom_frame_source(std::move(data_set), first, &error), path, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(c.SourceFile(), path);
        QCOMPARE(c.FrameCount(), 6);
        QVERIFY(c.LastError().isEmpty());
        QCOMPARE(c.GrabFrame(), first);
        for (int k : {5, 1, 3}) {
            c.SetCurrentFramePosition(k);
            QCOMPARE(c.GrabFrame()->sample(1, 1), 100 + k);
        }
        QCOMPARE(zv::DicomDataSet::load_count(), reads);
    }

    void a_data_set_that_does_not_play_leaves_no_source_data()
    {
        QTest::addColumn<bool>("given");
        QTest::newRow("no data set") << false;
        QTest::newRow("nothing loaded") << true;
    }
    void a_data_set_that_does_not_play_leaves_no_source()
    {
        QFETCH(bool, given);
        QTemporaryDir dir;
        zv::PlayControl c;
        c.SetSourceFile(write_frames(dir.path(), 3));
        QCOMPARE(c.FrameCount(), 3);
        QString error;
        auto source = zv::open_dicom_frame_source(given ? std::make_unique<zv::DicomDataSet>() : nullptr, nullptr, &error);
        QVERIFY(!source);
        QVERIFY(!error.isEmpty());
        c.SetSource(std::move(source), dir.path() + "/other.dcm", error);
        QCOMPARE(c.FrameCount(), 0);
        QCOMPARE(c.LastError(), error);
        QVERIFY(!c.IsRunning());
        QVERIFY(!c.GrabFrame());
    }

    void reports_positions_later_on_its_own_thread()
    {
        QTemporaryDir dir;
        zv::PlayControl c;
        c.AutoStart = false;
        c.SetSourceFile(write_frames(dir.path(), 4));
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        c.SetCurrentFramePosition(2);
        QCOMPARE(spy.count(), 0);  // not inside the call
        QTRY_COMPARE(positions(spy), QList<int>{2});
    }

    void plays_once_then_stops_at_the_last_frame()
    {
        QTemporaryDir dir;
        zv::PlayControl c;
        c.AutoStart = false;
        c.SetSourceFile(write_frames(dir.path(), 5));
        c.SetRate(40.0);  // 25 fps x 40: a frame every millisecond
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        c.PlayCount = 1;
        c.Run();
        QTRY_VERIFY(!c.IsRunning());
        QCoreApplication::processEvents();
        QCOMPARE(positions(spy), (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(c.CurrentFramePosition(), 4);
        // Run again after the end starts from the first frame.
        spy.clear();
        c.Run();
        QTRY_VERIFY(!c.IsRunning());
        QCoreApplication::processEvents();
        QCOMPARE(positions(spy).first(), 0);
    }

    void plays_endlessly_until_paused_and_stop_goes_back_to_the_start()
    {
        QTemporaryDir dir;
        zv::PlayControl c;
        c.AutoStart = false;
        c.SetSourceFile(write_frames(dir.path(), 3));
        c.SetRate(40.0);
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        c.PlayCount = 0;
        c.Run();
        QTRY_VERIFY(spy.count() > 7);  // round the three frames more than twice
        QVERIFY(c.IsRunning());
        c.Pause();
        QVERIFY(!c.IsRunning());
        const int kept = c.CurrentFramePosition();
        QTest::qWait(20);
        QCOMPARE(c.CurrentFramePosition(), kept);
        c.SetCurrentFramePosition(2);
        c.Stop();
        QCOMPARE(c.CurrentFramePosition(), 0);
    }

    void auto_start_runs_at_once()
    {
        QTemporaryDir dir;
        zv::PlayControl c;
        c.AutoStart = true;
        c.SetSourceFile(write_frames(dir.path(), 3));
        QVERIFY(c.IsRunning());
    }

    void a_picture_file_plays_as_its_pages()
    {
        if (!QImageWriter::supportedImageFormats().contains("tiff"))
            QSKIP("no TIFF writer in this Qt");
        QTemporaryDir dir;
        const QString path = dir.path() + "/pages.tif";
        QImageWriter w(path, "tiff");
        // Qt writes one page: it plays as one frame.
        QImage page(4, 3, QImage::Format_RGB32);
        page.fill(Qt::red);
        QVERIFY(w.write(page));
        zv::PlayControl c;
        c.AutoStart = false;
        c.SetSourceFile(path);
        QCOMPARE(c.FrameCount(), 1);
        QVERIFY(c.GrabFrame());
        QCOMPARE(c.GrabFrame()->width, 4);
    }

    void a_file_that_does_not_play_leaves_no_source()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/text.dcm";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a cine");
        f.close();
        zv::PlayControl c;
        c.SetSourceFile(path);
        QCOMPARE(c.FrameCount(), 0);
        QVERIFY(!c.LastError().isEmpty());
        QVERIFY(!c.GrabFrame());
        QVERIFY(!c.IsRunning());
        c.Run();
        c.SetCurrentFramePosition(3);
        QCOMPARE(c.CurrentFramePosition(), 0);
    }
    void plays_a_clip_frame_exact_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("AVI") << "clip.avi";
        QTest::newRow("MPEG-1") << "clip.mpg";
    }
    // The frame count is exact once the source is set; every seek, also back
    // across a key frame, reports its position once the frame is decoded,
    // and the frame grabbed then is that frame.
    void plays_a_clip_frame_exact()
    {
        QFETCH(QString, file);
        zv::PlayControl c;
        c.AutoStart = false;
        c.SetSourceFile(clip(file));
        QVERIFY2(c.LastError().isEmpty(), qPrintable(c.LastError()));
        QCOMPARE(c.FrameCount(), 30);
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        for (int k : {29, 12, 11, 10, 3, 0, 20, 19}) {
            spy.clear();
            c.SetCurrentFramePosition(k);
            QTRY_COMPARE(positions(spy), QList<int>{k});
            const zv::BitmapPtr frame = c.GrabFrame(0);
            QVERIFY(frame);
            QCOMPARE(frame->width, zv_test::kClipWidth);
            QVERIFY2(std::abs(middle_grey(*frame) - zv_test::clip_grey(k)) <= 3,
                     qPrintable(QStringLiteral("frame %1 shows %2").arg(k).arg(middle_grey(*frame))));
        }
    }

    void plays_once_and_stops_on_the_last_frame_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("AVI") << "clip.avi";
        QTest::newRow("MPEG-1") << "clip.mpg";
        QTest::newRow("DICOM") << "";
        QTest::newRow("DICOM, JPEG lossless") << "jpeg";
    }
    // Paced by hand: PlayCount 1 shows every frame once, in order, and stops
    // on the last one, which stays grabbed.
    void plays_once_and_stops_on_the_last_frame()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const bool dicom = file.isEmpty() || file == QLatin1String("jpeg");
        const QString path = file.isEmpty() ? write_frames(dir.path(), 30)
                             : file == QLatin1String("jpeg") ? write_jpeg_frames(dir.path(), 30)
                                                             : clip(file);
        QVERIFY(!path.isEmpty());
        zv::PlayControl c;
        c.AutoStart = false;
        zv::ManualTicker* t = manual_ticker(c);
        c.SetSourceFile(path);
        QCOMPARE(c.FrameCount(), 30);
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        c.PlayCount = 1;
        c.Run();
        QVERIFY(c.IsRunning());
        QCOMPARE(t->interval(), 40.0);  // 25 frames a second
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(play_by_hand(t, spy, 100));
        QVERIFY(!c.IsRunning());
        QCOMPARE(positions(spy), frames_from(0, 29));
        QCOMPARE(c.CurrentFramePosition(), 29);
        const zv::BitmapPtr last = c.GrabFrame(0);
        QVERIFY(last);
        if (dicom)
            QCOMPARE(last->sample(1, 1), 100 + 29);
        else
            QVERIFY(std::abs(middle_grey(*last) - zv_test::clip_grey(29)) <= 3);
        // More ticks change nothing.
        QCOMPARE(t->fire(5), 0);
        QCOMPARE(c.CurrentFramePosition(), 29);
    }

    void a_rate_written_before_the_source_still_applies_data()
    {
        QTest::addColumn<QString>("file");  // empty: a DICOM cine without a rate
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("interval");
        QTest::addColumn<double>("fps");  // the pace the ticker keeps
        QTest::newRow("AVI at 25, twice as fast") << "clip.avi" << 2.0 << 20 << 50.0;
        QTest::newRow("MPEG at 25, 15 fps asked") << "clip.mpg" << 15.0 / 25.0 << 67 << 15.0;
        QTest::newRow("DICOM, 25 assumed, half") << "" << 0.5 << 80 << 12.5;
        QTest::newRow("pages at 10, as written") << "pages.tif" << 1.0 << 100 << 10.0;
    }
    void a_rate_written_before_the_source_still_applies()
    {
        QFETCH(QString, file);
        QFETCH(double, rate);
        QFETCH(int, interval);
        QFETCH(double, fps);
        QTemporaryDir dir;
        QString path = file.isEmpty() ? write_frames(dir.path(), 4) : clip(file);
        if (file.endsWith(".tif")) {
            path = dir.path() + "/" + file;
            QVERIFY(zv_test::write_grey_tiff(path, 3));
        }
        zv::PlayControl c;
        c.AutoStart = false;
        zv::ManualTicker* t = manual_ticker(c);
        c.SetRate(rate);
        c.SetSourceFile(path);
        QVERIFY2(c.LastError().isEmpty(), qPrintable(c.LastError()));
        QCOMPARE(c.Rate(), rate);
        QCOMPARE(c.FrameInterval(), interval);
        c.PlayCount = 0;
        c.Run();
        QVERIFY(std::abs(t->interval() - 1000.0 / fps) < 1e-9);
        // And the next source too.
        c.SetSourceFile(clip("clip.avi"));
        QCOMPARE(c.FrameInterval(), zv::frame_interval_ms(25.0 * rate));
    }

    void a_multi_page_picture_plays_its_pages_in_order()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/pages.tif";
        QVERIFY(zv_test::write_grey_tiff(path, 5));
        zv::PlayControl c;
        c.AutoStart = false;
        zv::ManualTicker* t = manual_ticker(c);
        c.SetSourceFile(path);
        QCOMPARE(c.FrameCount(), 5);
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        QList<int> greys;
        connect(&c, &zv::PlayControl::trackingPositionChanged, this,
                [&] { greys << (c.GrabFrame(0) ? c.GrabFrame(0)->sample(1, 1) : -1); });
        c.PlayCount = 1;
        c.Run();
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(play_by_hand(t, spy, 20));
        QCOMPARE(positions(spy), frames_from(0, 4));
        QCOMPARE(greys, (QList<int>{0, 8, 16, 24, 32}));
    }

    // Frames are decoded on another thread; positions are reported on the
    // control's own, and the frame grabbed then is there without waiting.
    void decodes_off_its_thread_and_reports_on_it()
    {
        auto state = std::make_shared<zv_test::FakeFrames>();
        zv::PlayControl c;
        c.AutoStart = false;
        zv::ManualTicker* t = manual_ticker(c);
        c.SetSource(std::make_unique<zv_test::FakeFrameSource>(6, state), "fake");
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        QList<bool> on_own_thread;
        QList<int> grabbed;
        connect(&c, &zv::PlayControl::trackingPositionChanged, this, [&] {
            on_own_thread << (QThread::currentThread() == c.thread());
            const zv::BitmapPtr b = c.GrabFrame(0);
            grabbed << (b ? int(b->data[0]) : -1);
        });
        c.PlayCount = 1;
        c.Run();
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(play_by_hand(t, spy, 10));
        QCOMPARE(grabbed, frames_from(0, 5));
        QCOMPARE(on_own_thread, QList<bool>(6, true));
        QVERIFY(!state->decoded_on(std::this_thread::get_id()));
    }

    // A tick that comes before the next frame is decoded counts as late; the
    // frame is shown as soon as it is decoded, without another tick.
    void a_late_frame_shows_as_soon_as_it_is_decoded()
    {
        auto state = std::make_shared<zv_test::FakeFrames>();
        zv::PlayControl c;
        c.AutoStart = false;
        zv::ManualTicker* t = manual_ticker(c);
        c.SetSource(std::make_unique<zv_test::FakeFrameSource>(20, state), "fake");
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        c.PlayCount = 0;
        c.Run();
        QTRY_COMPARE(spy.count(), 1);
        // Frames 0 to 3 are decoded; the next waits.
        QTRY_COMPARE(state->decodes.load(), 4);
        state->close_gate();
        QVERIFY(play_by_hand(t, spy, 3));
        QCOMPARE(positions(spy), frames_from(0, 3));
        QCOMPARE(c.Stats().late, 0);
        t->fire(3);
        QTest::qWait(20);
        QCOMPARE(c.CurrentFramePosition(), 3);
        QVERIFY(c.Stats().late >= 1);
        state->open_gate();
        QTRY_COMPARE(positions(spy), frames_from(0, 4));
        QCOMPARE(c.Stats().shown, 5);
        c.Pause();
    }

    // Playing on and on keeps only the frames about the position.
    void memory_does_not_grow_with_the_frames_played()
    {
        auto state = std::make_shared<zv_test::FakeFrames>();
        zv::PlayControl c;
        c.AutoStart = false;
        zv::ManualTicker* t = manual_ticker(c);
        c.SetSource(std::make_unique<zv_test::FakeFrameSource>(50, state), "fake");
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        c.PlayCount = 0;
        c.Run();
        QTRY_COMPARE(spy.count(), 1);
        int most = 0;
        for (int played = 0; played < 200; played += 10) {
            QVERIFY(play_by_hand(t, spy, 10));
            most = std::max(most, state->alive.load());
        }
        QCOMPARE(spy.count(), 201);
        QCOMPARE(c.CurrentFramePosition(), 200 % 50);
        QVERIFY2(most <= 5, qPrintable(QString::number(most)));
        QVERIFY(state->decodes.load() >= 200);
    }

    // Any frame can be grabbed wherever the position stands: the position,
    // the frame at it and the reports stay as they were, frames asked aside
    // are not kept, and a frame still decoding is answered once it is.
    void grabs_any_frame_without_moving()
    {
        auto state = std::make_shared<zv_test::FakeFrames>();
        zv::PlayControl c;
        c.AutoStart = false;
        manual_ticker(c);
        c.SetSource(std::make_unique<zv_test::FakeFrameSource>(20, state), "fake");
        QSignalSpy spy(&c, &zv::PlayControl::trackingPositionChanged);
        c.SetCurrentFramePosition(5);
        QTRY_COMPARE(spy.count(), 1);
        for (int k = 19; k >= 0; --k) {
            zv::BitmapPtr frame;
            QVERIFY(QTest::qWaitFor([&] { return c.GrabFrameAt(k, 100, &frame); }, 5000));
            QVERIFY(frame);
            QCOMPARE(int(frame->data[0]), k);
        }
        QTest::qWait(20);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(c.CurrentFramePosition(), 5);
        QCOMPARE(int(c.GrabFrame(0)->data[0]), 5);
        QVERIFY2(state->alive.load() <= 5, qPrintable(QString::number(state->alive.load())));

        // Still decoding: no answer yet, then the frame.
        state->close_gate();
        zv::BitmapPtr frame;
        QVERIFY(!c.GrabFrameAt(15, 50, &frame));
        QVERIFY(!frame);
        state->open_gate();
        QVERIFY(QTest::qWaitFor([&] { return c.GrabFrameAt(15, 100, &frame); }, 5000));
        QCOMPARE(int(frame->data[0]), 15);

        // Outside the source and without one: answered, no frame.
        for (int k : {-1, 20}) {
            QVERIFY(c.GrabFrameAt(k, 0, &frame));
            QVERIFY(!frame);
        }
        zv::PlayControl empty;
        QVERIFY(empty.GrabFrameAt(0, 0, &frame));
        QVERIFY(!frame);
        // A new source, even of the same name, is told apart.
        const unsigned long long before = c.SourceGeneration();
        c.SetSource(std::make_unique<zv_test::FakeFrameSource>(20, state), "fake");
        QVERIFY(c.SourceGeneration() != before);
    }

    void a_clip_that_does_not_play_leaves_no_source_data()
    {
        QTest::addColumn<QString>("content");  // written to a file named .avi
        QTest::newRow("text") << "a note, not a clip";
        QTest::newRow("empty") << "";
    }
    void a_clip_that_does_not_play_leaves_no_source()
    {
        QFETCH(QString, content);
        QTemporaryDir dir;
        const QString path = dir.path() + "/clip.avi";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
        f.close();
        zv::PlayControl c;
        c.SetSourceFile(clip("clip.mpg"));
        QCOMPARE(c.FrameCount(), 30);
        c.SetSourceFile(path);
        QCOMPARE(c.SourceFile(), path);
        QCOMPARE(c.FrameCount(), 0);
        QVERIFY(!c.LastError().isEmpty());
        QVERIFY(!c.IsRunning());
        QVERIFY(!c.GrabFrame());
        c.Run();
        QVERIFY(!c.IsRunning());
    }
};

QTEST_MAIN(TestPlayControl)
#include "tst_play_control.moc"
