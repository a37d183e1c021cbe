// A DICOM file shown in several viewports is decoded once: the viewports'
// sources share one store of its frames, which the last of them frees; a file
// changed on disc since is read again rather than served from the frames of
// its earlier state; the decoding threads of several play controls work on
// one store at the same time.
#include "dicom/dicom_dataset.h"
#include "media/dicom_frame_store.h"
#include "media/frame_source.h"
#include "media/frame_store_registry.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"
#include "widgets/play_control.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 16;

// Frames whose samples are base + the frame number.
QString write_frames(const QString& path, int frames, int base = 100)
{
    zv_test::GreyImageSpec spec;
    spec.rows = spec.columns = kSide;
    spec.frames = frames;
    spec.bits_stored = 12;
    spec.sample = [base](int f, int x, int) { return base + f + (x & 1); };
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// The same frames in JPEG lossless, compressed with DCMTK's own tool.
QString write_jpeg_frames(const QString& folder, int frames)
{
    const QString plain = write_frames(folder + "/plain.dcm", frames);
    const QString path = folder + "/jpeg.dcm";
    QProcess p;
    p.start(QStringLiteral("dcmcjpeg"), {QStringLiteral("+e1"), plain, path});
    if (plain.isEmpty() || !p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return path;
}

// The modification time of the file at path, to the nanosecond.
timespec mtime_of(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

bool set_mtime(const QString& path, timespec t)
{
    const timespec times[2] = {t, t};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

int value_of(const zv::BitmapPtr& b)
{
    return b ? b->sample(0, 0) : -1;
}

// The source of one viewport, opened the way the named caller opens it.
std::unique_ptr<zv::FrameSource> open_as(const QString& how, const QString& path)
{
    if (how == "by path")
        return zv::open_dicom_frame_source(path);
    auto data_set = std::make_unique<zv::DicomDataSet>();
    if (data_set->LoadDS(path) != zv::DicomStatus::Success)
        return nullptr;
    return zv::open_dicom_frame_source(path, std::move(data_set));
}

}  // namespace

class TestSharedFrames : public QObject {
    Q_OBJECT

private slots:
    void init() { QCOMPARE(zv::live_dicom_frame_stores(), 0); }

    void two_sources_of_one_file_share_its_frames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("both by path") << "by path" << "by path";
        QTest::newRow("both from a load") << "from a load" << "from a load";
        QTest::newRow("by path, then from a load") << "by path" << "from a load";
        QTest::newRow("from a load, then by path") << "from a load" << "by path";
    }
    void two_sources_of_one_file_share_its_frames()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir dir;
        const QString path = write_frames(dir.path() + "/cine.dcm", 5);
        auto a = open_as(first, path);
        QVERIFY(a);
        // Another spelling of the same file finds the same frames.
        auto b = open_as(second, dir.path() + "/./cine.dcm");
        QVERIFY(b);
        QCOMPARE(b->frame_count(), 5);
        for (int k : {3, 0, 4}) {
            const zv::BitmapPtr from_a = a->frame(k);
            QCOMPARE(value_of(from_a), 100 + k);
            // One decoded copy: the very bitmap the first source decoded.
            QCOMPARE(b->frame(k).get(), from_a.get());
        }
        QCOMPARE(zv::live_dicom_frame_stores(), 1);
        a.reset();
        QCOMPARE(zv::live_dicom_frame_stores(), 1);
        QCOMPARE(value_of(b->frame(2)), 102);
        // The last viewport to let go frees the frames.
        b.reset();
        QCOMPARE(zv::live_dicom_frame_stores(), 0);
    }

    // Two viewports of the main window load one multi-frame file: their play
    // controls hand out the same frames.
    void two_viewports_on_one_file_show_one_copy()
    {
        QTemporaryDir dir;
        const QString path = write_frames(dir.path() + "/cine.dcm", 6);
        {
            zv_test::ViewerForm v;
            v.f().View_Four_Images_Act->Execute();
            v.load(0, path);
            v.load(1, path);
            zv::PlayControl* c0 = v.f().viewport_cine(0);
            zv::PlayControl* c1 = v.f().viewport_cine(1);
            QCOMPARE(c0->FrameCount(), 6);
            QCOMPARE(c1->FrameCount(), 6);
            QCOMPARE(zv::live_dicom_frame_stores(), 1);
            for (int k : {0, 5, 2}) {
                zv::BitmapPtr f0, f1;
                QTRY_VERIFY(c0->GrabFrameAt(k, 50, &f0));
                QTRY_VERIFY(c1->GrabFrameAt(k, 50, &f1));
                QCOMPARE(value_of(f0), 100 + k);
                QCOMPARE(f1.get(), f0.get());
            }
            v.f().viewport_cine(0)->Pause();
            v.f().viewport_cine(1)->Pause();
        }
        QCOMPARE(zv::live_dicom_frame_stores(), 0);
    }

    // The file changes on disc after a viewport opened it: the next viewport
    // gets the new frames, the first one keeps the frames it plays.
    void a_changed_file_is_read_again_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("rewritten in place, a second later") << "rewrite";
        QTest::newRow("replaced by another file of the same size and time") << "replace";
        QTest::newRow("rewritten longer at the same time") << "grow";
    }
    void a_changed_file_is_read_again()
    {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = write_frames(dir.path() + "/cine.dcm", 4);
        const timespec written = mtime_of(path);
        auto before = zv::open_dicom_frame_source(path);
        QCOMPARE(value_of(before->frame(1)), 101);
        int frames = 4;
        if (change == "rewrite") {
            QVERIFY(!write_frames(path, 4, 200).isEmpty());
            QVERIFY(set_mtime(path, {written.tv_sec + 1, written.tv_nsec}));
        } else if (change == "replace") {
            const QString other = write_frames(dir.path() + "/other.dcm", 4, 200);
            QVERIFY(QFile::remove(path) && QFile::rename(other, path));
        } else {
            frames = 7;
            QVERIFY(!write_frames(path, frames, 200).isEmpty());
        }
        if (change != "rewrite") {
            // Only the file's identity on disc tells the change.
            QVERIFY(set_mtime(path, written));
        }
        for (const QString& how : {QStringLiteral("by path"), QStringLiteral("from a load")}) {
            auto after = open_as(how, path);
            QVERIFY(after);
            QCOMPARE(after->frame_count(), frames);
            QCOMPARE(value_of(after->frame(1)), 201);
        }
        // The viewport that opened the file before plays on what it read.
        QCOMPARE(before->frame_count(), 4);
        QCOMPARE(value_of(before->frame(1)), 101);
        QCOMPARE(value_of(before->frame(3)), 103);
    }

    // Threads that ask one store for frames at once, in orders of their own,
    // with a cache of a few frames so that frames are let go and decoded
    // again while others are handed out: every frame has its own samples.
    void threads_decode_one_store_at_once_data()
    {
        QTest::addColumn<bool>("jpeg");
        QTest::newRow("uncompressed") << false;
        QTest::newRow("JPEG lossless") << true;
    }
    void threads_decode_one_store_at_once()
    {
        QFETCH(bool, jpeg);
        QTemporaryDir dir;
        constexpr int kFrames = 12;
        const QString path = jpeg ? write_jpeg_frames(dir.path(), kFrames) : write_frames(dir.path() + "/cine.dcm", kFrames);
        if (path.isEmpty())
            QSKIP("dcmcjpeg (dcmtk) is not installed");
        auto data_set = std::make_unique<zv::DicomDataSet>();
        QCOMPARE(data_set->LoadDS(path), zv::DicomStatus::Success);
        const size_t frame_bytes = size_t(kSide) * kSide * 2;
        auto store = zv::DicomFrameStore::open(std::move(data_set), nullptr, nullptr, 3 * frame_bytes);
        QVERIFY(store);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 30; ++round)
                    for (int i = 0; i < kFrames; ++i) {
                        const int k = (t % 2 ? kFrames - 1 - i : i * (t + 1)) % kFrames;
                        const zv::BitmapPtr b = store->frame(k);
                        if (!b || b->sample(0, 0) != 100 + k || b->sample(1, 0) != 101 + k)
                            ++wrong;
                    }
            });
        for (std::thread& t : threads)
            t.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(store->cached_bytes() <= 3 * frame_bytes);
        QVERIFY(store->decoded() > kFrames);  // frames let go were decoded again
    }

    // Two play controls play one file endlessly, each on its own decoding
    // thread, while a third seeks about it: every frame shown is its own.
    void play_controls_decode_one_file_at_once()
    {
        QTemporaryDir dir;
        const QString path = write_frames(dir.path() + "/cine.dcm", 30);
        std::vector<std::unique_ptr<zv::PlayControl>> controls;
        int wrong = 0;
        std::vector<int> shown(3, 0);
        for (int n = 0; n < 3; ++n) {
            auto c = std::make_unique<zv::PlayControl>();
            c->AutoStart = false;
            c->SetSourceFile(path);
            QCOMPARE(c->FrameCount(), 30);
            zv::PlayControl* raw = c.get();
            connect(raw, &zv::PlayControl::trackingPositionChanged, this, [&, n, raw](double p) {
                ++shown[size_t(n)];
                if (value_of(raw->GrabFrame(0)) != 100 + int(p))
                    ++wrong;
            });
            controls.push_back(std::move(c));
        }
        QCOMPARE(zv::live_dicom_frame_stores(), 1);
        for (int n = 0; n < 2; ++n) {
            controls[size_t(n)]->PlayCount = 0;
            controls[size_t(n)]->SetRate(10.0);  // 250 frames a second asked
            controls[size_t(n)]->Run();
        }
        QElapsedTimer clock;
        clock.start();
        int k = 0;
        while (clock.elapsed() < 1500) {
            controls[2]->SetCurrentFramePosition((k += 7) % 30);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        controls.clear();
        QCOMPARE(wrong, 0);
        QVERIFY2(shown[0] > 30 && shown[1] > 30 && shown[2] > 0,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(shown[0]).arg(shown[1]).arg(shown[2])));
        QCOMPARE(zv::live_dicom_frame_stores(), 0);
    }
};

QTEST_MAIN(TestSharedFrames)
#include "tst_shared_frames.moc"
