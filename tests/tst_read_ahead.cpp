// Reading ahead of a stepping viewport: which images are read and in which
// direction, that a data set handed out is exactly what a read of the file
// gives, that a changed file is read again, that a slot is dropped when its
// viewport leaves the series, and that the slots stay within their budget.
#include "dicom/dicom_dataset.h"
#include "tests/dicom_read_counter.h"
#include "viewer/read_ahead.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <set>
#include <vector>

namespace {

const QString kPydicomFiles = QStringLiteral("/usr/lib/python3/dist-packages/pydicom/data/test_files");

// A 64 x 64 16-bit CT slice whose samples tell its instance number.
bool write_slice(const QString& path, int instance, int base = 0)
{
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    const QByteArray uid = "1.2.826.0.1.3680043.2.1143.77." + QByteArray::number(instance);
    ds->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, uid.constData());
    ds->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.2.1143.77");
    ds->putAndInsertString(DCM_Modality, "CT");
    ds->putAndInsertString(DCM_InstanceNumber, QByteArray::number(instance).constData());
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16(DCM_Rows, 64);
    ds->putAndInsertUint16(DCM_Columns, 64);
    ds->putAndInsertUint16(DCM_BitsAllocated, 16);
    ds->putAndInsertUint16(DCM_BitsStored, 12);
    ds->putAndInsertUint16(DCM_HighBit, 11);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds->putAndInsertString(DCM_RescaleIntercept, "-1024");
    ds->putAndInsertString(DCM_RescaleSlope, "1");
    std::vector<Uint16> px(64 * 64);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = Uint16((base + instance * 37 + int(i)) & 0xFFF);
    ds->putAndInsertUint16Array(DCM_PixelData, px.data(), unsigned(px.size()));
    return file.saveFile(QFile::encodeName(path).constData(), EXS_LittleEndianExplicit).good();
}

QStringList write_series(const QString& folder, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/slice%1.dcm").arg(i, 3, 10, QLatin1Char('0'));
        if (!write_slice(path, i + 1))
            return {};
        files << path;
    }
    return files;
}

// A read as the viewport's own load reads: the file, then frame 0 decoded.
std::unique_ptr<zv::DicomDataSet> read_from_disc(const QString& path)
{
    auto ds = std::make_unique<zv::DicomDataSet>();
    if (ds->LoadDS(path) != zv::DicomStatus::Success)
        return nullptr;
    ds->MoveFirstElement();
    if (ds->FindFirstElement(zv::kTagPixelData) != zv::DicomStatus::Success ||
        ds->GetBitmapValue(0) != zv::DicomStatus::Success)
        return nullptr;
    return ds;
}

// Every element in file order (tag, VR, length, level, values as text), the
// image description of the top-level pixel data, and frame 0.
QStringList Contents(zv::DicomDataSet& ds)
{
    QStringList out;
    if (ds.MoveRootElement() == zv::DicomStatus::Success) {
        do {
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(ds.ElementTag(), 8, 16, QLatin1Char('0'))
                       .arg(ds.ElementVR())
                       .arg(ds.ElementLength())
                       .arg(ds.ElementLevel())
                       .arg(ds.ValueText());
        } while (ds.MoveNextElement(false) == zv::DicomStatus::Success);
    }
    ds.MoveFirstElement();
    if (ds.FindFirstElement(zv::kTagPixelData) == zv::DicomStatus::Success &&
        ds.GetImageInformation(0) == zv::DicomStatus::Success) {
        const zv::DicomImageInfo& i = ds.ImageInformation();
        out << QStringLiteral("image %1x%2 bits %3/%4/%5 rep %6 spp %7 phot %8 frames %9 bpp %10 ts %11")
                   .arg(i.columns)
                   .arg(i.rows)
                   .arg(i.bits_allocated)
                   .arg(i.bits_stored)
                   .arg(i.high_bit)
                   .arg(i.pixel_representation)
                   .arg(i.samples_per_pixel)
                   .arg(i.photometric_name)
                   .arg(ds.FrameCount())
                   .arg(i.bits_per_pixel)
                   .arg(i.transfer_syntax_uid);
    }
    const zv::BitmapPtr b = ds.Bitmap();
    if (b) {
        out << QStringLiteral("bitmap %1 %2x%3 bits %4 signed %5 mono1 %6 shift %7 data %8")
                   .arg(int(b->format))
                   .arg(b->width)
                   .arg(b->height)
                   .arg(b->bits_stored)
                   .arg(b->is_signed)
                   .arg(b->monochrome1)
                   .arg(ds.BitmapValueShift())
                   .arg(QString::fromLatin1(
                       QByteArray(reinterpret_cast<const char*>(b->data.data()), qsizetype(b->data.size()))
                           .toBase64()));
    }
    return out;
}

std::set<int> held_positions(const zv::ReadAhead& ra, int slot, const QStringList& files)
{
    std::set<int> held;
    for (int i = 0; i < files.size(); ++i)
        if (ra.holds(slot, files[i]))
            held.insert(i);
    return held;
}

std::set<int> Range(int first, int last, int step = 1)
{
    std::set<int> s;
    for (int i = first; step > 0 ? i <= last : i >= last; i += step)
        s.insert(i);
    return s;
}

std::function<QStringList()> List(const QStringList& files)
{
    return [files] { return files; };
}

constexpr uint64_t kLargeBudget = 256ull * 1024 * 1024;

}  // namespace

class TestReadAhead : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QStringList series_;  // 40 slices

private slots:
    void initTestCase()
    {
        zv::register_codecs();
        QVERIFY(dir_.isValid());
        series_ = write_series(dir_.path(), 40);
        QCOMPARE(series_.size(), 40);
    }

    void reads_the_images_the_next_steps_reach_data()
    {
        QTest::addColumn<QList<int>>("moves");  // the indexes the viewport shows, in order
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("held");      // ranges first-last:stride, comma-separated
        QTest::newRow("forward by 1 from 0") << QList<int>{0} << 1 << "1-24";
        QTest::newRow("forward by 1 from 10") << QList<int>{9, 10} << 1 << "11-34";
        // Turned round: reads the other way, keeps what it read just behind.
        QTest::newRow("backward by 1 from 30") << QList<int>{31, 30} << 1 << "6-29,32-32";
        QTest::newRow("forward by 5 from 2") << QList<int>{2} << 5 << "7-37:5";
        QTest::newRow("backward by 5 from 38") << QList<int>{38, 33} << 5 << "3-28:5";
        QTest::newRow("near the end: up to the last") << QList<int>{36, 37} << 1 << "38-39";
        QTest::newRow("at the last: nothing ahead") << QList<int>{39} << 1 << "";
    }

    void reads_the_images_the_next_steps_reach()
    {
        QFETCH(QList<int>, moves);
        QFETCH(int, step);
        QFETCH(QString, held);
        zv::ReadAhead ra(4, kLargeBudget, 2);
        for (int index : moves) {
            ra.follow(1, "series", List(series_), index, step);
            ra.wait_idle();
        }
        std::set<int> expected;
        for (const QString& range : held.split(u',', Qt::SkipEmptyParts)) {
            const QStringList parts = range.split(u':');
            const QStringList ends = parts[0].split(u'-');
            expected.merge(Range(ends[0].toInt(), ends[1].toInt(), parts.size() > 1 ? parts[1].toInt() : 1));
        }
        QCOMPARE(held_positions(ra, 1, series_), expected);
        // Other slots read nothing.
        QCOMPARE(ra.held_bytes(0), uint64_t(0));
        QCOMPARE(ra.held_bytes(), ra.held_bytes(1));
    }

    // Each file of a series read ahead and handed out is what a read of the
    // file from the disc gives: every element, the image description, frame 0.
    void hands_out_what_the_disc_gives_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("written CT slice") << QString();
        for (const char* name : {"CT_small.dcm", "MR_small.dcm", "JPEG2000.dcm", "MR_small_jpeg_ls_lossless.dcm",
                                 "SC_rgb_rle.dcm", "JPEG-lossy.dcm", "rtdose.dcm", "image_dfl.dcm",
                                 "MR_small_bigendian.dcm"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void hands_out_what_the_disc_gives()
    {
        QFETCH(QString, file);
        const QString path = file.isEmpty() ? series_[5] : kPydicomFiles + "/" + file;
        if (!QFileInfo::exists(path))
            QSKIP("pydicom's test files are not installed");
        const QStringList files = {series_[0], path, series_[2]};
        zv::ReadAhead ra(4, kLargeBudget, 2);
        ra.follow(0, "mixed", List(files), 0, 1);
        ra.wait_idle();
        QVERIFY(ra.holds(0, path));
        const uint64_t reads = zv_test::dicom_reads();
        std::unique_ptr<zv::DicomDataSet> taken = ra.take(0, path);
        QVERIFY(taken);
        QCOMPARE(zv_test::dicom_reads(), reads);  // no read of the disc for it
        QCOMPARE(ra.taken(), int64_t(1));
        QVERIFY(!ra.holds(0, path));  // handed out once
        std::unique_ptr<zv::DicomDataSet> cold = read_from_disc(path);
        QVERIFY(cold);
        const QStringList want = Contents(*cold);
        QVERIFY(want.size() > 5);
        QCOMPARE(Contents(*taken), want);
    }

    // A file replaced on disc since it was read is not handed out.
    void a_changed_file_is_read_again()
    {
        QTemporaryDir dir;
        const QStringList files = write_series(dir.path(), 4);
        zv::ReadAhead ra(4, kLargeBudget, 2);
        ra.follow(2, "s", List(files), 0, 1);
        ra.wait_idle();
        QVERIFY(ra.holds(2, files[1]));
        QVERIFY(ra.holds(2, files[2]));
        QVERIFY(write_slice(files[1], 2, 1000));  // same size, other pixels
        QVERIFY(!ra.take(2, files[1]));
        std::unique_ptr<zv::DicomDataSet> same = ra.take(2, files[2]);
        QVERIFY(same);
        QCOMPARE(same->Bitmap()->sample(1, 0), (3 * 37 + 1) & 0xFFF);
    }

    // A file that does not read is left to the viewport's own load, which
    // says what is wrong; it is not read again at every step.
    void a_file_that_does_not_read_is_left_to_the_viewport()
    {
        QTemporaryDir dir;
        QStringList files = write_series(dir.path(), 3);
        QFile garbage(files[1]);
        QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        garbage.write("not a DICOM file at all");
        garbage.close();
        zv::ReadAhead ra(4, kLargeBudget, 2);
        ra.follow(0, "s", List(files), 0, 1);
        ra.wait_idle();
        QVERIFY(!ra.holds(0, files[1]));
        QVERIFY(ra.holds(0, files[2]));
        const uint64_t reads = zv_test::dicom_reads();
        ra.follow(0, "s", List(files), 0, 1);
        ra.wait_idle();
        QCOMPARE(zv_test::dicom_reads(), reads);
        QVERIFY(!ra.take(0, files[1]));
        QVERIFY(ra.take(0, files[2]));
    }

    void a_slot_is_dropped_when_its_viewport_leaves_the_series()
    {
        zv::ReadAhead ra(4, kLargeBudget, 2);
        ra.follow(0, "a", List(series_), 3, 1);
        ra.follow(3, "a", List(series_), 3, 1);
        ra.wait_idle();
        QVERIFY(ra.held_bytes(0) > 0);
        // A file that is none of the series' comes into viewport 0.
        QVERIFY(!ra.take(0, dir_.path() + "/elsewhere.dcm"));
        QCOMPARE(ra.held_bytes(0), uint64_t(0));
        QVERIFY(ra.key(0).isEmpty());
        QVERIFY(ra.held_bytes(3) > 0);  // viewport 3 still steps through it
        // Another series for viewport 3.
        QTemporaryDir other;
        const QStringList files = write_series(other.path(), 3);
        ra.follow(3, "b", List(files), 0, 1);
        ra.wait_idle();
        QCOMPARE(ra.key(3), QStringLiteral("b"));
        QCOMPARE(held_positions(ra, 3, series_), std::set<int>{});
        QCOMPARE(held_positions(ra, 3, files), (std::set<int>{1, 2}));
        ra.drop(3);
        QCOMPARE(ra.held_bytes(), uint64_t(0));
        // Off: nothing is read, nothing handed out.
        ra.set_enabled(false);
        ra.follow(1, "a", List(series_), 0, 1);
        ra.wait_idle();
        QCOMPARE(ra.held_bytes(), uint64_t(0));
        QVERIFY(!ra.take(1, series_[1]));
    }

    // The budget bounds what is held, however long the series and however
    // the viewport moves; it is shared out evenly between the slots.
    void stays_within_its_budget_data()
    {
        QTest::addColumn<int>("entries");  // about how many slices a slot's share holds
        QTest::newRow("three a slot") << 3;
        QTest::newRow("ten a slot") << 10;
    }

    void stays_within_its_budget()
    {
        QFETCH(int, entries);
        // A slice costs its file, its 16-bit frame and a little more.
        const uint64_t slice = uint64_t(QFileInfo(series_[0]).size()) + 64 * 64 * 2 + 16 * 1024;
        const uint64_t budget = 4 * (uint64_t(entries) * slice + slice / 2);
        zv::ReadAhead ra(4, budget, 3);
        QCOMPARE(ra.slot_budget(), budget / 4);
        int most = 0;
        int found = 0;
        // Two viewports step through the series; the first waits for the
        // reads after each step, so every step after the first finds its slice.
        for (int i = 0; i < 40; ++i) {
            for (int slot : {0, 2}) {
                if (std::unique_ptr<zv::DicomDataSet> ds = ra.take(slot, series_[i])) {
                    QCOMPARE(ds->Bitmap()->sample(0, 0), ((i + 1) * 37) & 0xFFF);
                    found += slot == 0 ? 1 : 0;
                }
                ra.follow(slot, "s", List(series_), i, 1);
                QVERIFY(ra.held_bytes(slot) <= ra.slot_budget());
            }
            QVERIFY(ra.held_bytes() <= budget);
            ra.wait_idle();
            QVERIFY(ra.held_bytes(0) <= ra.slot_budget());
            QVERIFY(ra.held_bytes(2) <= ra.slot_budget());
            most = std::max(most, int(held_positions(ra, 0, series_).size()));
        }
        QCOMPARE(found, 39);
        QVERIFY2(most <= entries, qPrintable(QString::number(most)));
        QVERIFY2(most >= std::min(entries, 3), qPrintable(QString::number(most)));
        // Back and forth many times over: what is held stays bounded.
        for (int round = 0; round < 6; ++round)
            for (int k = 0; k < 40; ++k) {
                const int i = round % 2 == 0 ? 39 - k : k;
                ra.take(0, series_[i]);
                ra.follow(0, "s", List(series_), i, 1);
                QVERIFY(ra.held_bytes(0) <= ra.slot_budget());
            }
        ra.wait_idle();
        QVERIFY(ra.held_bytes() <= budget);
    }

    void the_default_budget_follows_the_memory()
    {
        const uint64_t b = zv::ReadAhead::default_budget();
        QVERIFY(b >= 64ull * 1024 * 1024);
        QVERIFY(b <= 1024ull * 1024 * 1024);
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long page = ::sysconf(_SC_PAGESIZE);
        const uint64_t physical = uint64_t(pages) * uint64_t(page);
        QCOMPARE(b, std::clamp<uint64_t>(physical / 16, 64ull * 1024 * 1024, 1024ull * 1024 * 1024));
    }
};

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_read_ahead.moc"
