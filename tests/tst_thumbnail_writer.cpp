// The thumbnail pool of an import: thumbnails made on worker threads are the
// pictures the scratch image used to write, two series sharing a file end
// with the one catalogued last, a cancel drops what waits and leaves no half
// file, and a wait serves events until every thumbnail is in place.
#include "catalogue/thumbnail_writer.h"
#include "dicom/dicom_dataset.h"
#include "system/temp_files.h"
#include "tests/test_support.h"
#include "tests/thumbnail_reference.h"

#include <QDir>
#include <QImage>
#include <QThread>
#include <QtTest>

#include <atomic>

using zv::ThumbnailWriter;

namespace {

// A grey 8-bit frame of one level.
zv::BitmapPtr flat_frame(int width, int height, uint8_t level)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray8;
    b->width = width;
    b->height = height;
    b->bits_stored = 8;
    b->data.assign(size_t(width) * size_t(height), level);
    return b;
}

QStringList files_in(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Clears the hook whatever the test's outcome.
struct HookGuard {
    explicit HookGuard(ThumbnailWriter::BeforeRenameHook hook)
    {
        ThumbnailWriter::set_before_rename_hook(std::move(hook));
    }
    ~HookGuard() { ThumbnailWriter::set_before_rename_hook({}); }
};

}  // namespace

class TestThumbnailWriter : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void cleanup()
    {
        for (const QString& name : files_in(dir_.path()))
            QFile::remove(dir_.filePath(name));
    }

    // Byte for byte what the scratch image wrote: grey of 16 bits, colour
    // (RLE; JPEG in YBR), JPEG 2000.
    void pool_writes_the_same_file_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"CT_small.dcm", "MR_small.dcm", "SC_rgb_rle.dcm", "SC_rgb_jpeg_dcmtk.dcm", "JPEG2000.dcm", "693_J2KI.dcm"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void pool_writes_the_same_file()
    {
        QFETCH(QString, name);
        const QString file = zv_test::pydicom_test_files() + "/" + name;
        if (!QFileInfo::exists(file))
            QSKIP("this file of python3-pydicom's test files is not installed");
        const QByteArray expected = zv_test::thumbnail_written_at_once(file, dir_.filePath("reference.bmp"));
        QVERIFY(!expected.isEmpty());

        auto ds = std::make_unique<zv::DicomDataSet>();
        QCOMPARE(ds->LoadDS(file), zv::DicomStatus::Success);
        const QString path = dir_.filePath("di1.2.3.bmp");
        ThumbnailWriter writer(3);
        writer.write(std::move(ds), path);
        QVERIFY(writer.wait({}));
        QCOMPARE(zv_test::read_bytes(path), expected);
        const QImage picture(path);
        QCOMPARE(picture.size(), QSize(150, 150));
        QCOMPARE(writer.written(), QStringList{path});
        QVERIFY(zv::temp_files_written().contains(path));
    }

    // Two series whose UIDs give one file name: the one catalogued last wins,
    // as when each overwrote the file in turn, even when its job ends first.
    void the_thumbnail_queued_last_wins()
    {
        const QString path = dir_.filePath("di1.2._.bmp");
        std::atomic<int> entered{0};
        ThumbnailWriter writer(2);
        HookGuard hook([&](const QString&, const ThumbnailWriter* w, uint64_t job) {
            // The first job waits until the second has put its file in place.
            entered.fetch_add(1);
            if (job == 1)
                for (int k = 0; k < 5000 && w->written().isEmpty(); ++k)
                    QThread::msleep(1);
        });
        writer.write(flat_frame(16, 16, 0), path);  // first series: black
        // Its picture is complete when the second series comes.
        QTRY_COMPARE(entered.load(), 1);
        writer.write(flat_frame(16, 16, 255), path);  // second series: white
        QVERIFY(writer.wait({}));
        const QImage picture(path);
        QCOMPARE(picture.size(), QSize(150, 150));
        QCOMPARE(qGray(picture.pixel(75, 75)), 255);
        QCOMPARE(entered.load(), 2);
        QCOMPARE(files_in(dir_.path()), QStringList{"di1.2._.bmp"});
    }

    // A cancel: the job under way stops before its file takes its place and
    // removes what it wrote; the jobs still waiting never run.
    void cancel_drops_waiting_jobs_and_leaves_no_partial_file()
    {
        std::atomic<int> entered{0};
        HookGuard hook([&](const QString&, const ThumbnailWriter* w, uint64_t) {
            entered.fetch_add(1);
            for (int k = 0; k < 10000 && !w->stopping(); ++k)
                QThread::msleep(1);
        });
        ThumbnailWriter writer(1);
        for (int k = 0; k < 5; ++k)
            writer.write(flat_frame(40, 30, uint8_t(k * 40)), dir_.filePath(QStringLiteral("di1.%1.bmp").arg(k)));
        QCOMPARE(writer.queued(), 5);
        // The first job holds its complete picture under the temporary name.
        QTRY_COMPARE(entered.load(), 1);
        QCOMPARE(files_in(dir_.path()).size(), 1);
        QVERIFY(files_in(dir_.path()).first().endsWith(".part"));
        writer.cancel();
        QCOMPARE(ThumbnailWriter::jobs_running(), 0);
        QCOMPARE(entered.load(), 1);
        QCOMPARE(files_in(dir_.path()), QStringList{});
        QVERIFY(writer.written().isEmpty());
        QCOMPARE(writer.backlog(), 0);
    }

    // The wait serves the caller's events until the last thumbnail is there;
    // the caller's "no" cancels the rest.
    void wait_serves_events_until_every_thumbnail_is_written()
    {
        HookGuard hook([](const QString&, const ThumbnailWriter*, uint64_t) { QThread::msleep(5); });
        ThumbnailWriter writer(3);
        QStringList paths;
        for (int k = 0; k < 12; ++k) {
            paths << dir_.filePath(QStringLiteral("di2.%1.bmp").arg(k));
            writer.write(flat_frame(20 + k, 10, uint8_t(k * 20)), paths.last());
        }
        int pumps = 0;
        QVERIFY(writer.wait([&] {
            ++pumps;
            return true;
        }));
        QVERIFY(pumps > 0);
        QCOMPARE(writer.backlog(), 0);
        QStringList written = writer.written();
        written.sort();
        QStringList expected = paths;
        expected.sort();
        QCOMPARE(written, expected);
        for (const QString& p : paths) {
            const QImage picture(p);
            QCOMPARE(picture.size(), QSize(150, 150));
            QCOMPARE(zv_test::read_bytes(p).mid(28, 2), QByteArray("\x18\x00", 2));  // 24 bits a pixel
        }

        ThumbnailWriter stopped(1);
        for (int k = 0; k < 6; ++k)
            stopped.write(flat_frame(8, 8, 9), dir_.filePath(QStringLiteral("di3.%1.bmp").arg(k)));
        QVERIFY(!stopped.wait([] { return false; }));
        QCOMPARE(ThumbnailWriter::jobs_running(), 0);
        QVERIFY(stopped.written().size() < 6);
        for (const QString& name : files_in(dir_.path()))
            QVERIFY2(!name.endsWith(".part"), qPrintable(name));
    }

    // What makes no thumbnail leaves no file: no frame, a data set without
    // an image, a folder that is not there.
    void no_thumbnail_leaves_no_file()
    {
        ThumbnailWriter writer(2);
        writer.write(zv::BitmapPtr(), dir_.filePath("di4.1.bmp"));
        const QString plan = zv_test::pydicom_test_files() + "/rtplan.dcm";
        if (QFileInfo::exists(plan)) {
            auto ds = std::make_unique<zv::DicomDataSet>();
            QCOMPARE(ds->LoadDS(plan), zv::DicomStatus::Success);
            writer.write(std::move(ds), dir_.filePath("di4.2.bmp"));
        }
        writer.write(flat_frame(8, 8, 1), dir_.filePath("missing/di4.3.bmp"));
        QVERIFY(writer.wait({}));
        QCOMPARE(writer.backlog(), 0);
        QVERIFY(writer.written().isEmpty());
        QCOMPARE(files_in(dir_.path()), QStringList{});
    }

private:
    QTemporaryDir dir_;
};

QTEST_MAIN(TestThumbnailWriter)
#include "tst_thumbnail_writer.moc"
