// The play control: sources, frame count, seeking, playing once and
// endlessly, pause and stop, the frame grab and the position reports.
#include "platform/dicom_dataset.h"
#include "platform/frame_source.h"
#include "platform/play_control.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/test_support.h"

#include <QImage>
#include <QImageWriter>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString write_frames(const QString& folder, int frames)
{
    const QString path = folder + QStringLiteral("/cine%1.dcm").arg(frames);
    zv_test::GreyImageSpec spec;
    spec.frames = frames;
    spec.bits_stored = 12;
    spec.sample = [](int f, int, int) { return 100 + f; };
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

QList<int> positions(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out << int(args.at(0).toDouble());
    return out;
}

}  // namespace

class TestPlayControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { zv::register_codecs(); }

    void opens_a_dicom_source_with_its_exact_frame_count()
    {
        QTemporaryDir dir;
        zv::PlayControl c;
        c.AutoStart = false;
        c.SetSourceFile(write_frames(dir.path(), 7));
        QCOMPARE(c.FrameCount(), 7);
        QVERIFY(c.LastError().isEmpty());
        QCOMPARE(c.CurrentFramePosition(), 0);
        QVERIFY(!c.IsRunning());
        // Every frame is the one asked for.
        for (int k : {0, 3, 6}) {
            c.SetCurrentFramePosition(k);
            QCOMPARE(c.GrabFrame()->sample(1, 1), 100 + k);
        }
        // Seeks outside the source are clamped.
        c.SetCurrentFramePosition(-1);
        QCOMPARE(c.CurrentFramePosition(), 0);
        c.SetCurrentFramePosition(99);
        QCOMPARE(c.CurrentFramePosition(), 6);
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
};

QTEST_MAIN(TestPlayControl)
#include "tst_play_control.moc"
