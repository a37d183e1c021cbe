// The data-set reader: every attribute the record takes from a data set, what
// a read resets and what it carries over from the file before, the pixel
// spacing and half the pixel range, cataloguing with the series thumbnail,
// the cursor it leaves behind, and the two real-value look-ups. Fixtures are
// small files written here with DCMTK, beside pydicom's real CT and MR files.
#include "catalogue/dataset_reader.h"
#include "dicom/dicom_dataset.h"
#include "tests/dicom_fixtures.h"
#include "tests/dicom_var_fields.h"
#include "tests/test_support.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QtTest>

#include <array>
#include <functional>
#include <memory>
#include <set>

using zv::DicomDataSet;
using zv::DicomStatus;
using zv::dicom_tag;
using zv_test::ImageAttributes;

namespace {

// Field name and its expected text, in the form field_text gives.
using Fields = QList<std::pair<QString, QString>>;

constexpr uint32_t kPixelSpacing = dicom_tag(0x0028, 0x0030);
constexpr uint32_t kSopClassUid = dicom_tag(0x0008, 0x0016);

// Days since 1899-12-30 from Qt's own calendar, independent of the reader.
double date_number(int year, int month, int day)
{
    return double(QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

// A time of day as a fraction of a day, from Qt's own time arithmetic.
double time_number(int h, int m, int s)
{
    return QTime(h, m, s).msecsSinceStartOfDay() / 86400000.0;
}

using zv_test::field_text;
using zv_test::join;
using zv_test::num;
using zv_test::snapshot;

// What the file read before left behind: every image field differs from
// both the initial value and the reset value, so a carried or reset field
// shows which it is.
dicom_var previous_record()
{
    dicom_var d;
    d.patient_name = "PREV NAME";
    d.patient_id = "PREVID";
    d.patient_sex = "M";
    d.study_id = "PS";
    d.study_instance_uid = "9.9";
    d.birth_date = 1000.0;
    d.study_date = 2000.0;
    d.study_time = 0.25;
    d.series_number = "99";
    d.series_instance_uid = "9.9.9";
    d.instance_number = 99;
    d.modality = "XA";
    d.pixel_representation = 1;
    d.frames_count = 4;
    d.bits_stored = 10;
    d.remote_aet = "PRINTER";
    d.remote_port = 104;
    d.film_rows = 7;
    d.film_cols = 2;
    d.printer_colored = 2;
    d.film_size_id = "8INX10IN";
    d.image_orientation.fill(0.5);
    d.patient_orientation_row = "H";
    d.patient_orientation_col = "F";
    d.window_width1 = 77;
    d.window_center1 = 77;
    d.rescale_slope = 3.0;
    d.rescale_intercept = 5.0;
    d.signed_pixels = 1;
    d.frame_rate = 10.0;
    d.pixel_spacing_row = 0.25;
    d.pixel_spacing_col = 0.25;
    d.calibrated = 1;
    d.accession_number = "ACC";
    d.study_description = "DESC";
    d.image_position = {7.0, 8.0, 9.0};
    return d;
}

using Builder = std::function<void(DcmDataset*)>;

bool write_fixture(const QString& path, const Builder& build)
{
    DcmFileFormat file;
    build(file.getDataset());
    return zv_test::save(file, path);
}

// A small native grey image: attributes and pixel data into item.
void put_image(DcmItem* item, int bits_allocated, int bits_stored, int pixel_representation, int rows = 2,
               int columns = 2)
{
    ImageAttributes a;
    a.rows = rows;
    a.columns = columns;
    a.bits_allocated = bits_allocated;
    a.bits_stored = bits_stored;
    a.pixel_representation = pixel_representation;
    a.frames = 0;
    zv_test::put_image_attributes(item, a);
    const std::vector<uint8_t> bytes(size_t(rows * columns * bits_allocated / 8), 0x11);
    zv_test::put_native_pixels(item, bytes.data(), bytes.size(), bits_allocated);
}

// An Icon Image Sequence item of 4 x 4 unsigned 8-bit pixels: an image
// description unlike that of any test's own image.
void put_icon(DcmItem* item)
{
    DcmItem* icon = nullptr;
    item->findOrCreateSequenceItem(DCM_IconImageSequence, icon, -2);
    put_image(icon, 8, 8, 0, 4, 4);
}

// The reader's three steps, recorded.
struct Recorder {
    bool answer = true;  // what adding to the catalogue returns
    std::function<bool(const dicom_var&)> decide;  // overrides answer when set
    QList<dicom_var> catalogued;
    QStringList catalogue_thumbnails;
    QStringList thumbnails;
    QList<uint32_t> thumbnail_tags;
    QList<int> thumbnail_levels;
    QList<int> thumbnail_rows;
    QList<double> cine;

    DatasetReadHooks hooks()
    {
        DatasetReadHooks h;
        h.add_to_catalogue = [this](const dicom_var& dv, const QString& thumbnail) {
            catalogued.append(dv);
            catalogue_thumbnails.append(thumbnail);
            return decide ? decide(dv) : answer;
        };
        h.write_thumbnail = [this](DicomDataSet& ds, const QString& thumbnail) {
            thumbnails.append(thumbnail);
            thumbnail_tags.append(ds.ElementTag());
            thumbnail_levels.append(ds.ElementLevel());
            thumbnail_rows.append(ds.GetImageInformation(0) == DicomStatus::Success ? ds.ImageInformation().rows
                                                                                     : -1);
        };
        h.set_cine_speed = [this](double fps) { cine.append(fps); };
        return h;
    }
};

}  // namespace

class TstDatasetReader : public QObject {
    Q_OBJECT

    std::unique_ptr<zv_test::IsolatedEnv> env_;
    QString files_;  // fixtures
    QString temp_;   // the temporary folder the reader is given, ending in "/"

    QString file(const QString& name) const { return files_ + "/" + name; }

    // Writes the fixture and loads it into ds.
    bool load(DicomDataSet& ds, const QString& name, const Builder& build)
    {
        return write_fixture(file(name), build) && ds.LoadDS(file(name)) == DicomStatus::Success;
    }

    bool touch(const QString& path) { return zv_test::write_bytes(path, "x"); }

private slots:
    void initTestCase();
    void init();

    void tagTable_data();
    void tagTable();
    void carryOverBetweenFiles();
    void realFiles_data();
    void realFiles();
    void pixelSpacing_data();
    void pixelSpacing();
    void halfPixelRange_data();
    void halfPixelRange();

    void repeatedElementsOwnWins();
    void ownValuesBeforeNested_data();
    void ownValuesBeforeNested();
    void cataloguedWithOwnIdentifiers();

    void cataloguesTopLevelPixelDataOnly_data();
    void cataloguesTopLevelPixelDataOnly();
    void iconWithoutImageIsNotCatalogued();
    void badImageDescriptionKeepsPrevious();
    void noPixelDataIsNotCatalogued();
    void shortOrientationDoesNotEndWalk();
    void thumbnailOncePerSeries();
    void seriesThumbnailPath_data();
    void seriesThumbnailPath();
    void seriesThumbnailsOfDifferentUids();
    void leavesIconFilesOfTempFolder_data();
    void leavesIconFilesOfTempFolder();

    void noDataSet_data();
    void noDataSet();
    void methodErrorsDoNotEscape();
    void cursorAfterRead_data();
    void cursorAfterRead();

    void findValueReal_data();
    void findValueReal();
    void valueRealAtCursor_data();
    void valueRealAtCursor();
};

void TstDatasetReader::initTestCase()
{
    env_ = std::make_unique<zv_test::IsolatedEnv>();
    files_ = env_->root() + "/files";
    QVERIFY(QDir().mkpath(files_));
}

void TstDatasetReader::init()
{
    QDir old(env_->root() + "/temp");
    if (old.exists())
        QVERIFY(old.removeRecursively());
    QVERIFY(QDir().mkpath(env_->root() + "/temp"));
    temp_ = env_->root() + "/temp/";
}

// ---- The tag table: one element per file, read over what a previous file left.

void TstDatasetReader::tagTable_data()
{
    QTest::addColumn<quint32>("tag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QList<double>>("cine");

    // A data set without a usable Frame Time plays at the default rate, and
    // the cine speed follows it.
    const QList<double> default_speed{25.0};
    auto row = [&](const char* name, uint32_t tag, const QString& value, const char* field, const QString& expected,
                   const QList<double>& cine = {25.0}) {
        QTest::newRow(name) << quint32(tag) << value << QString(field) << expected << cine;
    };
    const uint32_t study_date = dicom_tag(0x0008, 0x0020);
    const uint32_t study_time = dicom_tag(0x0008, 0x0030);
    const uint32_t birth_date = dicom_tag(0x0010, 0x0030);
    const uint32_t patient_name = dicom_tag(0x0010, 0x0010);
    const uint32_t frame_time = dicom_tag(0x0018, 0x1063);
    const uint32_t instance = dicom_tag(0x0020, 0x0013);
    const uint32_t patient_orientation = dicom_tag(0x0020, 0x0020);
    const uint32_t position = dicom_tag(0x0020, 0x0032);
    const uint32_t orientation = dicom_tag(0x0020, 0x0037);
    const uint32_t center = dicom_tag(0x0028, 0x1050);
    const uint32_t width = dicom_tag(0x0028, 0x1051);
    const uint32_t intercept = dicom_tag(0x0028, 0x1052);
    const uint32_t slope = dicom_tag(0x0028, 0x1053);

    // Texts: value 1 as it stands; an element without a value clears the field.
    row("accession number", dicom_tag(0x0008, 0x0050), "A-123", "accession_number", "A-123");
    row("accession number without value", dicom_tag(0x0008, 0x0050), "", "accession_number", "");
    row("modality", dicom_tag(0x0008, 0x0060), "CT", "modality", "CT");
    row("modality without value", dicom_tag(0x0008, 0x0060), "", "modality", "");
    row("study description", dicom_tag(0x0008, 0x1030), "e+1", "study_description", "e+1");
    row("patient id", dicom_tag(0x0010, 0x0020), "1CT1", "patient_id", "1CT1");
    row("patient sex", dicom_tag(0x0010, 0x0040), "O", "patient_sex", "O");
    row("study instance uid", dicom_tag(0x0020, 0x000D), "1.2.3.4", "study_instance_uid", "1.2.3.4");
    row("series instance uid", dicom_tag(0x0020, 0x000E), "1.2.3.4.5", "series_instance_uid", "1.2.3.4.5");
    row("study id", dicom_tag(0x0020, 0x0010), "S1", "study_id", "S1");
    row("series number", dicom_tag(0x0020, 0x0011), "7", "series_number", "7");
    row("series number without value", dicom_tag(0x0020, 0x0011), "", "series_number", "");

    // Integers: the integer part; Window values keep the reset 1 without a value.
    row("window centre 40.5\\60", center, "40.5\\60", "window_center1", "40");
    row("window centre -600.5", center, "-600.5", "window_center1", "-600");
    row("window centre without value", center, "", "window_center1", "1");
    row("window width 1600", width, "1600", "window_width1", "1600");
    row("window width without value", width, "", "window_width1", "1");
    row("instance number", instance, "12", "instance_number", "12");
    row("instance number negative", instance, "-3", "instance_number", "-3");
    row("instance number without value", instance, "", "instance_number", "0");

    // Slope and intercept are reals: neither truncated nor rounded.
    row("slope 0.5", slope, "0.5", "rescale_slope", "0.5");
    row("slope 2", slope, "2", "rescale_slope", "2");
    row("slope without value", slope, "", "rescale_slope", "1");
    row("intercept -1024.5", intercept, "-1024.5", "rescale_intercept", "-1024.5");
    row("intercept -1024 with trailing blank", intercept, "-1024 ", "rescale_intercept", "-1024");
    row("intercept 2.5", intercept, "2.5", "rescale_intercept", "2.5");
    row("intercept without value", intercept, "", "rescale_intercept", "0");

    // Dates: month 13 has month and day exchanged; invalid both ways is 0.0.
    row("study date", study_date, "20040119", "study_date", num(date_number(2004, 1, 19)));
    row("study date leap day", study_date, "20000229", "study_date", num(date_number(2000, 2, 29)));
    row("birth date month 13", birth_date, "20211305", "birth_date", num(date_number(2021, 5, 13)));
    row("birth date invalid both ways", birth_date, "20211345", "birth_date", "0");
    row("birth date not a date", birth_date, "yesterday", "birth_date", "0");
    row("birth date without value", birth_date, "", "birth_date", "0");
    row("study time", study_time, "072730", "study_time", num(time_number(7, 27, 30)));
    row("study time hours and minutes", study_time, "1230", "study_time", num(time_number(12, 30, 0)));
    row("study time fraction dropped", study_time, "235959.999", "study_time", num(time_number(23, 59, 59)));
    row("study time hour 25", study_time, "250000", "study_time", "0");
    row("study time minute 60", study_time, "126000", "study_time", "0");
    row("study time second 60", study_time, "235960", "study_time", "0");
    row("study time without value", study_time, "", "study_time", "0");

    // Frame Time: a positive time gives the rate and the cine speed; else the
    // default rate, never the rate of the file read before (10).
    row("frame time 40", frame_time, "40", "frame_rate", "25", {25.0});
    row("frame time 80", frame_time, "80", "frame_rate", "12.5", {12.5});
    row("frame time 0", frame_time, "0", "frame_rate", "25", default_speed);
    row("frame time negative", frame_time, "-5", "frame_rate", "25", default_speed);
    row("frame time without value", frame_time, "", "frame_rate", "25", default_speed);
    // So short that 1000 / time is no finite number: no rate of its own.
    row("frame time 1e-306", frame_time, "1e-306", "frame_rate", "25", default_speed);
    row("frame time 0.5", frame_time, "0.5", "frame_rate", "2000", {2000.0});

    // Person names in display order.
    row("name family given", patient_name, "Doe^John", "patient_name", "John  Doe");
    row("name five parts", patient_name, "Doe^John^Q^Dr^Jr", "patient_name", "Dr John Q Doe,Jr");
    row("name suffix keeps carets", patient_name, "A^B^C^D^E^F", "patient_name", "D B C A,E^F");
    row("name given only", patient_name, "^John", "patient_name", "John");
    row("name without caret untrimmed", patient_name, "  Smith", "patient_name", "  Smith");
    row("name with groups", patient_name, QString::fromUtf8("Yamada^Tarou=山田^太郎=やまだ^たろう"), "patient_name",
        "Tarou  Yamada");
    row("name without value", patient_name, "", "patient_name", "");

    // Orientation and position: the reset stands where a value is missing.
    row("patient orientation", patient_orientation, "L\\P", "patient_orientation", "L\\P");
    row("patient orientation one value", patient_orientation, "A", "patient_orientation", "A\\");
    row("patient orientation without value", patient_orientation, "", "patient_orientation", "\\");
    row("image position", position, "1.5\\-2\\3e1", "image_position", "1.5\\-2\\30");
    row("image position two values", position, "1\\2", "image_position", "1\\2\\0");
    row("image position without value", position, "", "image_position", "0\\0\\0");
    row("image orientation", orientation, "1\\0\\0\\0\\0.5\\-0.25", "image_orientation", "1\\0\\0\\0\\0.5\\-0.25");
    row("image orientation three values", orientation, "0\\1\\0", "image_orientation", "0\\1\\0\\0\\0\\0");
    row("image orientation seven values", orientation, "1\\2\\3\\4\\5\\6\\7", "image_orientation",
        "1\\2\\3\\4\\5\\6");
    row("image orientation without value", orientation, "", "image_orientation", "0\\0\\0\\0\\0\\0");
}

void TstDatasetReader::tagTable()
{
    QFETCH(quint32, tag);
    QFETCH(QString, value);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(QList<double>, cine);

    DicomDataSet ds;
    QVERIFY(load(ds, "row.dcm", [&](DcmDataset* d) {
        d->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
        d->putAndInsertString(DcmTagKey(Uint16(tag >> 16), Uint16(tag & 0xFFFF)), value.toUtf8().constData());
    }));
    dicom_var dv = previous_record();
    int32_t half = -7;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, r.hooks()), DatasetReadResult::Read);
    QCOMPARE(field_text(dv, field), expected);
    QCOMPARE(r.cine, cine);
    QVERIFY(r.catalogued.isEmpty());
}

// ---- What a read resets and what it carries over.

void TstDatasetReader::carryOverBetweenFiles()
{
    const QString a = file("a.dcm"), b = file("b.dcm"), c = file("c.dcm");
    QVERIFY(write_fixture(a, [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_FrameTime, "40");
        d->putAndInsertString(DCM_SeriesNumber, "7");
        d->putAndInsertString(DCM_PatientOrientation, "L\\P");
        d->putAndInsertString(DCM_ImagePositionPatient, "1\\2\\3");
        d->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
        d->putAndInsertString(DCM_PixelSpacing, "0.5\\0.5");
        d->putAndInsertString(DCM_WindowCenter, "40");
        d->putAndInsertString(DCM_WindowWidth, "400");
        d->putAndInsertString(DCM_RescaleIntercept, "-1024");
        d->putAndInsertString(DCM_RescaleSlope, "2");
        put_image(d, 16, 12, 1);
    }));
    QVERIFY(write_fixture(b, [](DcmDataset* d) { zv_test::put_identity(d); }));
    QVERIFY(write_fixture(c, [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_FrameTime, "80");
    }));

    dicom_var dv;  // as before any image
    QCOMPARE(dv.series_number, QString("1"));
    QCOMPARE(dv.frame_rate, 25.0);
    dv.frame_rate = 10.0;  // so that reading A's rate of 25 is a change
    dv.film_rows = 7;
    dv.remote_aet = "PRINTER";
    int32_t half = 0;
    Recorder r;
    DicomDataSet ds;

    QCOMPARE(ds.LoadDS(a), DicomStatus::Success);
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, r.hooks()), DatasetReadResult::Read);
    const Fields after_a = {
        {"series_number", "7"},          {"frame_rate", "25"},
        {"pixel_spacing", "0.5\\0.5"},   {"calibrated", "1"},
        {"patient_orientation", "L\\P"}, {"image_position", "1\\2\\3"},
        {"image_orientation", "1\\0\\0\\0\\1\\0"},
        {"window_center1", "40"},        {"window_width1", "400"},
        {"rescale_slope", "2"},          {"rescale_intercept", "-1024"},
        {"bits_stored", "12"},           {"pixel_representation", "1"},
        {"signed_pixels", "1"},          {"modality", "OT"},
    };
    for (const auto& [name, value] : after_a)
        QCOMPARE(field_text(dv, name), value);
    QCOMPARE(half, 2048);
    QCOMPARE(r.cine, QList<double>({25.0}));

    // B has none of them.
    QCOMPARE(ds.LoadDS(b), DicomStatus::Success);
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, r.hooks()), DatasetReadResult::Read);
    const Fields after_b = {
        {"series_number", "1"},                       // its default
        {"frame_rate", "25"},                         // the default rate
        {"bits_stored", "12"},                        // no Pixel Data: carried over
        {"pixel_representation", "1"},                // likewise
        {"signed_pixels", "0"},                       // reset
        {"pixel_spacing", "1\\1"},                    // reset
        {"calibrated", "0"},                          // reset
        {"patient_orientation", "\\"},                // cleared
        {"image_position", "0\\0\\0"},                // cleared
        {"image_orientation", "0\\0\\0\\0\\0\\0"},    // reset
        {"window_center1", "1"},                      // reset
        {"window_width1", "1"},                       // reset
        {"rescale_slope", "1"},                       // reset
        {"rescale_intercept", "0"},                   // reset
        {"film_rows", "7"},                           // settings untouched
        {"remote_aet", "PRINTER"},
    };
    for (const auto& [name, value] : after_b)
        QCOMPARE(field_text(dv, name), value);
    QCOMPARE(half, 2048);  // from the carried bits stored
    QCOMPARE(r.cine, QList<double>({25.0, 25.0}));  // the speed follows the default rate

    // A rate other than 25 is C's alone: the file after it without Frame Time
    // plays at the default rate again.
    QCOMPARE(ds.LoadDS(c), DicomStatus::Success);
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, r.hooks()), DatasetReadResult::Read);
    QCOMPARE(dv.frame_rate, 12.5);
    QCOMPARE(ds.LoadDS(b), DicomStatus::Success);
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, r.hooks()), DatasetReadResult::Read);
    QCOMPARE(dv.frame_rate, 25.0);
    QCOMPARE(dv.series_number, QString("1"));
    QCOMPARE(r.cine, QList<double>({25.0, 25.0, 12.5, 25.0}));
}

// ---- pydicom's real files; the expected values are those dcmdump shows.

void TstDatasetReader::realFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<int>("half");
    QTest::addColumn<QString>("thumbnail");

    // CT_small: Patient ID 1CT1 at the top level, then ABCD1234 and 1234ABCD
    // in the items of Other Patient IDs Sequence: the file's own ID stands, as
    // pydicom reads it. No Window Center/Width, no Patient Orientation, no
    // Birth Date value.
    QTest::newRow("CT_small") << "CT_small.dcm"
                              << Fields{
                                     {"patient_name", "CT1  CompressedSamples"},
                                     {"patient_id", "1CT1"},
                                     {"patient_sex", "O"},
                                     {"study_id", "1CT1"},
                                     {"modality", "CT"},
                                     {"study_description", "e+1"},
                                     {"accession_number", ""},
                                     {"study_instance_uid", "1.3.6.1.4.1.5962.1.2.1.20040119072730.12322"},
                                     {"series_instance_uid", "1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322"},
                                     {"study_date", num(date_number(2004, 1, 19))},
                                     {"study_time", num(time_number(7, 27, 30))},
                                     {"birth_date", "0"},
                                     {"series_number", "1"},
                                     {"instance_number", "1"},
                                     {"window_center1", "1"},
                                     {"window_width1", "1"},
                                     {"rescale_slope", "1"},
                                     {"rescale_intercept", "-1024"},
                                     {"pixel_spacing", num(0.661468) + "\\" + num(0.661468)},
                                     {"calibrated", "1"},
                                     {"image_position", join(std::array<double, 3>{-158.135803, -179.035797, -75.699997})},
                                     {"image_orientation", "1\\0\\0\\0\\1\\0"},
                                     {"patient_orientation", "\\"},
                                     {"bits_stored", "16"},
                                     {"pixel_representation", "1"},
                                     {"signed_pixels", "1"},
                                     {"frame_rate", "25"},
                                 }
                              << 32768 << "di1.3.6.1.4.1.5962.1.3.1.1.20040119072730.12322.bmp";
    // MR_small: window 600/1600, no rescale, no Study Description (none, not
    // the one of the file read before).
    QTest::newRow("MR_small") << "MR_small.dcm"
                              << Fields{
                                     {"patient_name", "MR1  CompressedSamples"},
                                     {"patient_id", "4MR1"},
                                     {"patient_sex", "F"},
                                     {"study_id", "4MR1"},
                                     {"modality", "MR"},
                                     {"study_description", ""},
                                     {"series_instance_uid", "1.3.6.1.4.1.5962.1.3.4.1.20040826185059.5457"},
                                     {"study_date", num(date_number(2004, 8, 26))},
                                     {"study_time", num(time_number(18, 50, 59))},
                                     {"series_number", "1"},
                                     {"instance_number", "1"},
                                     {"window_center1", "600"},
                                     {"window_width1", "1600"},
                                     {"rescale_slope", "1"},
                                     {"rescale_intercept", "0"},
                                     {"pixel_spacing", "0.3125\\0.3125"},
                                     {"calibrated", "1"},
                                     {"image_position", join(std::array<double, 3>{-83.9063, -91.2, 6.6406})},
                                     {"image_orientation", "1\\0\\0\\0\\1\\0"},
                                     {"bits_stored", "16"},
                                     {"pixel_representation", "1"},
                                     {"signed_pixels", "1"},
                                 }
                              << 32768 << "di1.3.6.1.4.1.5962.1.3.4.1.20040826185059.5457.bmp";
}

void TstDatasetReader::realFiles()
{
    QFETCH(QString, name);
    QFETCH(Fields, fields);
    QFETCH(int, half);
    QFETCH(QString, thumbnail);
    const QString folder = zv_test::pydicom_test_files();
    if (folder.isEmpty())
        QSKIP("pydicom's test files are not installed");

    DicomDataSet ds;
    QCOMPARE(ds.LoadDS(folder + "/" + name), DicomStatus::Success);
    dicom_var dv = previous_record();
    int32_t half_range = -7;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half_range, true, temp_, r.hooks()), DatasetReadResult::Read);
    for (const auto& [field, value] : fields)
        QCOMPARE(field_text(dv, field), value);
    QCOMPARE(half_range, half);
    QCOMPARE(r.catalogue_thumbnails, QStringList({temp_ + thumbnail}));
    QCOMPARE(r.thumbnails, QStringList({temp_ + thumbnail}));
    QCOMPARE(r.thumbnail_levels, QList<int>({0}));
    // Neither file has a Frame Time: the default rate's speed.
    QCOMPARE(r.cine, QList<double>({25.0}));
    QCOMPARE(ds.ElementTag(), kPixelSpacing);
    QCOMPARE(ds.ValueText(), name == "CT_small.dcm" ? QString("0.661468\\0.661468") : QString("0.3125\\0.3125"));
}

// ---- Pixel spacing and its calibrated flag.

void TstDatasetReader::pixelSpacing_data()
{
    QTest::addColumn<QString>("value");  // null: no Pixel Spacing element
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<int>("calibrated");

    QTest::newRow("0.5\\0.5") << "0.5\\0.5" << "0.5\\0.5" << 1;
    QTest::newRow("1\\0.5") << "1\\0.5" << "1\\0.5" << 1;
    QTest::newRow("0.5\\1") << "0.5\\1" << "0.5\\1" << 1;
    QTest::newRow("1\\1") << "1\\1" << "1\\1" << 0;
    QTest::newRow("1.0\\1.00") << "1.0\\1.00" << "1\\1" << 0;
    QTest::newRow("one value") << "0.5" << "0.5\\1" << 1;
    QTest::newRow("without value") << "" << "1\\1" << 0;
    QTest::newRow("absent") << QString() << "1\\1" << 0;
}

void TstDatasetReader::pixelSpacing()
{
    QFETCH(QString, value);
    QFETCH(QString, spacing);
    QFETCH(int, calibrated);

    DicomDataSet ds;
    QVERIFY(load(ds, "spacing.dcm", [&](DcmDataset* d) {
        zv_test::put_identity(d);
        if (!value.isNull())
            d->putAndInsertString(DCM_PixelSpacing, value.toLatin1().constData());
    }));
    dicom_var dv = previous_record();  // 0.25 \ 0.25, calibrated
    int32_t half = 0;
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, {}), DatasetReadResult::Read);
    QCOMPARE(field_text(dv, "pixel_spacing"), spacing);
    QCOMPARE(int(dv.calibrated), calibrated);
}

// ---- Half the pixel value range, from whatever bits stored holds.

void TstDatasetReader::halfPixelRange_data()
{
    QTest::addColumn<int>("bits_allocated");  // 0: no Pixel Data
    QTest::addColumn<int>("bits_stored");
    QTest::addColumn<int>("previous_bits");
    QTest::addColumn<int>("expected_bits");
    QTest::addColumn<int>("half");

    QTest::newRow("8 bits") << 8 << 8 << 10 << 8 << 128;
    QTest::newRow("12 of 16 bits") << 16 << 12 << 10 << 12 << 2048;
    QTest::newRow("16 bits") << 16 << 16 << 10 << 16 << 32768;
    QTest::newRow("1 of 8 bits") << 8 << 1 << 10 << 1 << 1;
    // 2 to the power 31 does not fit: bits above 31 count as 31.
    QTest::newRow("32 bits") << 32 << 32 << 10 << 32 << (1 << 30);
    QTest::newRow("no pixel data, 0 bits") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("no pixel data, 16 bits carried") << 0 << 0 << 16 << 16 << 32768;
    QTest::newRow("no pixel data, 255 bits carried") << 0 << 0 << 255 << 255 << (1 << 30);
}

void TstDatasetReader::halfPixelRange()
{
    QFETCH(int, bits_allocated);
    QFETCH(int, bits_stored);
    QFETCH(int, previous_bits);
    QFETCH(int, expected_bits);
    QFETCH(int, half);

    DicomDataSet ds;
    QVERIFY(load(ds, "bits.dcm", [&](DcmDataset* d) {
        zv_test::put_identity(d);
        if (bits_allocated > 0)
            put_image(d, bits_allocated, bits_stored, 0);
    }));
    dicom_var dv;
    dv.bits_stored = uint8_t(previous_bits);
    int32_t half_range = -7;
    QCOMPARE(read_dataset_attributes(ds, dv, half_range, false, temp_, {}), DatasetReadResult::Read);
    QCOMPARE(int(dv.bits_stored), expected_bits);
    QCOMPARE(half_range, half);
}

// An element of the data set itself wins over nested ones, before or after
// it; a value found only nested is taken; Image Position sets all three
// values every time.
void TstDatasetReader::repeatedElementsOwnWins()
{
    DicomDataSet ds;
    QVERIFY(load(ds, "repeated.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        DcmItem* item = nullptr;
        d->findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2);
        item->putAndInsertString(DCM_ReferencedSOPClassUID, UID_SecondaryCaptureImageStorage);
        item->putAndInsertString(DCM_ImagePositionPatient, "1\\2\\3");
        item->putAndInsertString(DCM_WindowCenter, "300");
        d->putAndInsertString(DCM_SeriesNumber, "7");
        d->putAndInsertString(DCM_ImagePositionPatient, "4\\5");
        DcmItem* request = nullptr;
        d->findOrCreateSequenceItem(DCM_RequestAttributesSequence, request, -2);
        request->putAndInsertString(DCM_SeriesNumber, "8");
    }));
    dicom_var dv = previous_record();
    int32_t half = 0;
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, {}), DatasetReadResult::Read);
    QCOMPARE(field_text(dv, "image_position"), QString("4\\5\\0"));
    QCOMPARE(dv.series_number, QString("7"));
    QCOMPARE(dv.window_center1, 300);
}

// Values of the data set itself against values nested in sequence items:
// another of the patient's IDs, a requested procedure's study, functional
// groups of an enhanced multi-frame file, a referenced image. The data set's
// own element always gives the value, whether the nested one comes before
// or after it in the file; without one, the first nested value in file order
// (the shared group, or the first frame's) stands in.
void TstDatasetReader::ownValuesBeforeNested_data()
{
    QTest::addColumn<quint32>("tag");
    QTest::addColumn<QString>("own");            // null: the data set has no such element
    QTest::addColumn<QList<quint32>>("path");    // the sequences the nested values lie in, outermost first
    QTest::addColumn<QStringList>("nested");     // one item of the outermost sequence each
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    const quint32 patient_id = dicom_tag(0x0010, 0x0020);
    const quint32 study_uid = dicom_tag(0x0020, 0x000D);
    const quint32 accession = dicom_tag(0x0008, 0x0050);
    const quint32 series_number = dicom_tag(0x0020, 0x0011);
    const quint32 spacing = dicom_tag(0x0028, 0x0030);
    const quint32 center = dicom_tag(0x0028, 0x1050);
    const quint32 width = dicom_tag(0x0028, 0x1051);
    const quint32 intercept = dicom_tag(0x0028, 0x1052);
    const quint32 slope = dicom_tag(0x0028, 0x1053);
    const quint32 orientation = dicom_tag(0x0020, 0x0037);
    const quint32 position = dicom_tag(0x0020, 0x0032);
    const quint32 patient_orientation = dicom_tag(0x0020, 0x0020);
    const quint32 frame_time = dicom_tag(0x0018, 0x1063);

    // Sequences before the elements above in file order ...
    const quint32 referenced_patient = dicom_tag(0x0008, 0x1120);
    const quint32 referenced_image = dicom_tag(0x0008, 0x1140);
    // ... and after them.
    const quint32 other_patient_ids = dicom_tag(0x0010, 0x1002);
    const quint32 request_attributes = dicom_tag(0x0040, 0x0275);
    const quint32 shared_groups = dicom_tag(0x5200, 0x9229);
    const quint32 per_frame_groups = dicom_tag(0x5200, 0x9230);
    const quint32 pixel_measures = dicom_tag(0x0028, 0x9110);
    const quint32 frame_voi_lut = dicom_tag(0x0028, 0x9132);
    const quint32 value_transformation = dicom_tag(0x0028, 0x9145);
    const quint32 plane_orientation = dicom_tag(0x0020, 0x9116);
    const quint32 plane_position = dicom_tag(0x0020, 0x9113);

    using Path = QList<quint32>;
    auto row = [](const char* name, quint32 tag, const QString& own, const Path& path, const QStringList& nested,
                  const char* field, const QString& expected) {
        QTest::newRow(name) << tag << own << path << nested << QString(field) << expected;
    };
    const QString none;

    // Identifiers: the catalogue's patient and study keys.
    row("patient id, other patient ids after it", patient_id, "PAT-A", {other_patient_ids}, {"PAT-B"},
        "patient_id", "PAT-A");
    row("patient id, two other patient ids", patient_id, "PAT-A", {other_patient_ids}, {"PAT-B", "PAT-C"},
        "patient_id", "PAT-A");
    row("patient id nested before it", patient_id, "PAT-A", {referenced_patient}, {"PAT-B"}, "patient_id",
        "PAT-A");
    row("patient id empty, other patient id", patient_id, "", {other_patient_ids}, {"PAT-B"}, "patient_id", "");
    row("patient id only in other patient ids", patient_id, none, {other_patient_ids}, {"PAT-B"}, "patient_id",
        "PAT-B");
    row("study uid, request attributes", study_uid, "1.2.3", {request_attributes}, {"9.9.9"},
        "study_instance_uid", "1.2.3");
    row("accession number, request attributes", accession, "ACC-1", {request_attributes}, {"ACC-9"},
        "accession_number", "ACC-1");
    row("accession number only requested", accession, none, {request_attributes}, {"ACC-9"}, "accession_number",
        "ACC-9");
    row("series number, request attributes", series_number, "7", {request_attributes}, {"8"}, "series_number",
        "7");

    // Image values.
    row("pixel spacing only in shared groups", spacing, none, {shared_groups, pixel_measures}, {"0.4\\0.4"},
        "pixel_spacing", num(0.4) + "\\" + num(0.4));
    row("pixel spacing own and in shared groups", spacing, "0.5\\0.5", {shared_groups, pixel_measures},
        {"0.4\\0.4"}, "pixel_spacing", "0.5\\0.5");
    row("pixel spacing nested before it", spacing, "0.5\\0.5", {referenced_image}, {"0.7\\0.7"},
        "pixel_spacing", "0.5\\0.5");
    row("pixel spacing per frame: the first frame's", spacing, none, {per_frame_groups, pixel_measures},
        {"0.3\\0.3", "0.6\\0.6"}, "pixel_spacing", num(0.3) + "\\" + num(0.3));
    row("window centre nested before it", center, "40", {referenced_image}, {"300"}, "window_center1", "40");
    row("window centre nested after it", center, "40", {shared_groups, frame_voi_lut}, {"300"}, "window_center1",
        "40");
    row("window centre only in shared groups", center, none, {shared_groups, frame_voi_lut}, {"300"},
        "window_center1", "300");
    row("window width per frame: the first frame's", width, none, {per_frame_groups, frame_voi_lut},
        {"400", "800"}, "window_width1", "400");
    row("rescale intercept nested after it", intercept, "-1024", {shared_groups, value_transformation},
        {"-2000"}, "rescale_intercept", "-1024");
    row("rescale slope only in shared groups", slope, none, {shared_groups, value_transformation}, {"2"},
        "rescale_slope", "2");
    row("image orientation nested after it", orientation, "1\\0\\0\\0\\1\\0",
        {shared_groups, plane_orientation}, {"0\\1\\0\\0\\0\\-1"}, "image_orientation",
        "1\\0\\0\\0\\1\\0");
    row("image position own, per frame after it", position, "1\\2\\3", {per_frame_groups, plane_position},
        {"4\\5\\6", "7\\8\\9"}, "image_position", "1\\2\\3");
    row("image position only per frame: the first frame's", position, none, {per_frame_groups, plane_position},
        {"4\\5\\6", "7\\8\\9"}, "image_position", "4\\5\\6");
    row("image position nested before it", position, "1\\2\\3", {referenced_image}, {"4\\5\\6"},
        "image_position", "1\\2\\3");
    row("patient orientation nested before it", patient_orientation, "L\\P", {referenced_image}, {"A\\F"},
        "patient_orientation", "L\\P");
    row("frame time nested after it", frame_time, "40", {shared_groups}, {"100"}, "frame_rate", "25");
    row("frame time only nested", frame_time, none, {shared_groups}, {"50"}, "frame_rate", "20");
}

void TstDatasetReader::ownValuesBeforeNested()
{
    QFETCH(quint32, tag);
    QFETCH(QString, own);
    QFETCH(QList<quint32>, path);
    QFETCH(QStringList, nested);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    auto key = [](quint32 t) { return DcmTagKey(Uint16(t >> 16), Uint16(t & 0xFFFF)); };
    DicomDataSet ds;
    QVERIFY(load(ds, "nested.dcm", [&](DcmDataset* d) {
        zv_test::put_identity(d);
        if (!own.isNull())
            d->putAndInsertString(key(tag), own.toLatin1().constData());
        for (int i = 0; i < nested.size(); ++i) {
            DcmItem* item = nullptr;
            d->findOrCreateSequenceItem(key(path.first()), item, i);
            for (int level = 1; level < path.size(); ++level) {
                DcmItem* inner = nullptr;
                item->findOrCreateSequenceItem(key(path[level]), inner, 0);
                item = inner;
            }
            item->putAndInsertString(key(tag), nested[i].toLatin1().constData());
        }
        put_image(d, 16, 12, 0);
    }));
    dicom_var dv = previous_record();
    int32_t half = 0;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);
    QCOMPARE(field_text(dv, field), expected);
    // The catalogue is given the same value, the image being met after them all.
    QCOMPARE(r.catalogued.size(), 1);
    if (field != "pixel_spacing")  // read after the walk
        QCOMPARE(field_text(r.catalogued.first(), field), expected);
}

// A file whose own identifiers are followed by another patient's ID and
// another study's UID and accession number: the catalogue gets its own.
void TstDatasetReader::cataloguedWithOwnIdentifiers()
{
    DicomDataSet ds;
    QVERIFY(load(ds, "identifiers.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_PatientName, "Alpha^Ann");
        d->putAndInsertString(DCM_PatientID, "PAT-A");
        d->putAndInsertString(DCM_StudyInstanceUID, "1.2.3");
        d->putAndInsertString(DCM_AccessionNumber, "ACC-1");
        d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3.4");
        DcmItem* other = nullptr;
        d->findOrCreateSequenceItem(DCM_OtherPatientIDsSequence, other, -2);
        other->putAndInsertString(DCM_PatientID, "PAT-B");
        other->putAndInsertString(DCM_IssuerOfPatientID, "ELSEWHERE");
        DcmItem* request = nullptr;
        d->findOrCreateSequenceItem(DCM_RequestAttributesSequence, request, -2);
        request->putAndInsertString(DCM_StudyInstanceUID, "9.8.7");
        request->putAndInsertString(DCM_AccessionNumber, "ACC-9");
        request->putAndInsertString(DCM_RequestedProcedureID, "RP1");
        put_image(d, 8, 8, 0);
    }));
    dicom_var dv;
    int32_t half = 0;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);
    QCOMPARE(r.catalogued.size(), 1);
    const dicom_var& entry = r.catalogued.first();
    QCOMPARE(entry.patient_id, QString("PAT-A"));
    QCOMPARE(entry.patient_name, QString("Ann  Alpha"));
    QCOMPARE(entry.study_instance_uid, QString("1.2.3"));
    QCOMPARE(entry.accession_number, QString("ACC-1"));
    QCOMPARE(dv.patient_id, QString("PAT-A"));
    QCOMPARE(dv.study_instance_uid, QString("1.2.3"));
}

// ---- Cataloguing.

// The image's own Pixel Data is catalogued and described; the icon's, met
// first by the walk, is passed over.
void TstDatasetReader::cataloguesTopLevelPixelDataOnly_data()
{
    QTest::addColumn<bool>("new_series");
    QTest::newRow("opens a new series") << true;
    QTest::newRow("series already known") << false;
}

void TstDatasetReader::cataloguesTopLevelPixelDataOnly()
{
    QFETCH(bool, new_series);

    DicomDataSet ds;
    QVERIFY(load(ds, "icon.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_PatientName, "Doe^Jane");
        d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.840.999");  // odd length: padded in the file
        d->putAndInsertString(DCM_InstanceNumber, "3");
        d->putAndInsertString(DCM_PixelSpacing, "0.5\\0.5");
        put_image(d, 16, 12, 1);
        put_icon(d);
    }));
    dicom_var dv = previous_record();
    int32_t half = -7;
    Recorder r;
    r.answer = new_series;
    QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);

    const QString thumbnail = temp_ + "di1.2.840.999.bmp";
    QCOMPARE(r.catalogue_thumbnails, QStringList({thumbnail}));
    QCOMPARE(r.catalogued.size(), 1);
    // The entry holds what the walk read before the Pixel Data; the pixel
    // spacing is looked up only after the walk.
    const dicom_var& entry = r.catalogued.first();
    QCOMPARE(entry.patient_name, QString("Jane  Doe"));
    QCOMPARE(entry.series_instance_uid, QString("1.2.840.999"));
    QCOMPARE(entry.instance_number, 3);
    QCOMPARE(entry.pixel_spacing_row, 1.0);

    // The image's description (12 bits, signed), not the icon's (8, unsigned).
    QCOMPARE(int(dv.bits_stored), 12);
    QCOMPARE(dv.pixel_representation, 1);
    QCOMPARE(int(dv.signed_pixels), 1);
    QCOMPARE(half, 2048);
    QCOMPARE(dv.pixel_spacing_row, 0.5);

    if (new_series) {
        QCOMPARE(r.thumbnails, QStringList({thumbnail}));
        QCOMPARE(r.thumbnail_tags, QList<uint32_t>({zv::kTagPixelData}));
        QCOMPARE(r.thumbnail_levels, QList<int>({0}));
        QCOMPARE(r.thumbnail_rows, QList<int>({2}));  // the image's 2 rows, not the icon's 4
    } else {
        QVERIFY(r.thumbnails.isEmpty());
    }

    // Viewport loading: the same file with cataloguing off reaches neither hook.
    Recorder off;
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, off.hooks()), DatasetReadResult::Read);
    QVERIFY(off.catalogued.isEmpty());
    QVERIFY(off.thumbnails.isEmpty());
    QCOMPARE(int(dv.bits_stored), 12);
}

// An icon is not an image: a file whose only Pixel Data is an icon's is not
// catalogued and leaves the image description of the file before.
void TstDatasetReader::iconWithoutImageIsNotCatalogued()
{
    DicomDataSet ds;
    QVERIFY(load(ds, "icon-only.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3.4");
        put_icon(d);
    }));
    dicom_var dv = previous_record();  // 10 bits stored, signed representation
    int32_t half = -7;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);
    QVERIFY(r.catalogued.isEmpty());
    QVERIFY(r.thumbnails.isEmpty());
    QCOMPARE(int(dv.bits_stored), 10);
    QCOMPARE(dv.pixel_representation, 1);
    QCOMPARE(int(dv.signed_pixels), 0);
    QCOMPARE(half, 512);
}

// Pixel Data whose image cannot be described (no Rows) is still catalogued,
// and the thumbnail step still runs; the description keeps the file before's.
void TstDatasetReader::badImageDescriptionKeepsPrevious()
{
    DicomDataSet ds;
    QVERIFY(load(ds, "no-rows.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3.4");
        put_image(d, 16, 16, 0);
        delete d->remove(DCM_Rows);
    }));
    dicom_var dv = previous_record();  // 10 bits stored, signed representation
    int32_t half = -7;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);
    QCOMPARE(r.catalogued.size(), 1);
    QCOMPARE(r.thumbnails, QStringList({temp_ + "di1.2.3.4.bmp"}));
    QCOMPARE(r.thumbnail_rows, QList<int>({-1}));
    QCOMPARE(int(dv.bits_stored), 10);
    QCOMPARE(dv.pixel_representation, 1);
    QCOMPARE(int(dv.signed_pixels), 0);
    QCOMPARE(half, 512);
}

void TstDatasetReader::noPixelDataIsNotCatalogued()
{
    DicomDataSet ds;
    QVERIFY(load(ds, "no-pixels.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3.4");
    }));
    dicom_var dv = previous_record();
    int32_t half = -7;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);
    QVERIFY(r.catalogued.isEmpty());
    QVERIFY(r.thumbnails.isEmpty());
    QCOMPARE(dv.series_instance_uid, QString("1.2.3.4"));
}

// Too few orientation values keep what there is, and the walk goes on to the
// elements after them: the window and the Pixel Data are still read.
void TstDatasetReader::shortOrientationDoesNotEndWalk()
{
    DicomDataSet ds;
    QVERIFY(load(ds, "short-orientation.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3.4");
        d->putAndInsertString(DCM_PatientOrientation, "A");
        d->putAndInsertString(DCM_ImageOrientationPatient, "0\\1\\0");
        d->putAndInsertString(DCM_WindowCenter, "40");
        put_image(d, 16, 16, 0);
    }));
    dicom_var dv = previous_record();
    int32_t half = -7;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);
    QCOMPARE(field_text(dv, "patient_orientation"), QString("A\\"));
    QCOMPARE(field_text(dv, "image_orientation"), QString("0\\1\\0\\0\\0\\0"));
    QCOMPARE(dv.window_center1, 40);
    QCOMPARE(r.catalogued.size(), 1);
    QCOMPARE(int(dv.bits_stored), 16);
    QCOMPARE(dv.pixel_representation, 0);
    QCOMPARE(half, 32768);
}

// Two images of one series: the first opens it and writes the thumbnail, the
// second shares the path and writes nothing. A hostile UID names a file in the
// temporary folder all the same.
void TstDatasetReader::thumbnailOncePerSeries()
{
    std::set<QString> series;
    Recorder r;
    r.decide = [&](const dicom_var& dv) { return series.insert(dv.series_instance_uid).second; };
    const QList<std::pair<QString, QString>> images = {
        {"1.2.3.4", "1"}, {"1.2.3.4", "2"}, {"../1.2", "1"}};
    dicom_var dv;
    int32_t half = 0;
    int i = 0;
    for (const auto& [uid, instance] : images) {
        DicomDataSet ds;
        QVERIFY(load(ds, QString("series%1.dcm").arg(i++), [&](DcmDataset* d) {
            zv_test::put_identity(d);
            d->putAndInsertString(DCM_SeriesInstanceUID, uid.toLatin1().constData());
            d->putAndInsertString(DCM_InstanceNumber, instance.toLatin1().constData());
            put_image(d, 8, 8, 0);
        }));
        QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);
    }
    const QString hostile = series_thumbnail_path(temp_, "../1.2");
    QCOMPARE(r.catalogue_thumbnails, QStringList({temp_ + "di1.2.3.4.bmp", temp_ + "di1.2.3.4.bmp", hostile}));
    QCOMPARE(r.catalogued.at(0).instance_number, 1);
    QCOMPARE(r.catalogued.at(1).instance_number, 2);
    QCOMPARE(r.thumbnails, QStringList({temp_ + "di1.2.3.4.bmp", hostile}));
    QCOMPARE(QFileInfo(hostile).absolutePath() + "/", temp_);
}

namespace {

// Series Instance UIDs, and whether each is a UID as DICOM writes it, whose
// thumbnail keeps the plain name "di" + UID + ".bmp".
QList<std::pair<QString, bool>> thumbnail_uids()
{
    const QString long_uid = "1." + QString(298, QLatin1Char('2'));
    return {
        {"1.2.840.10008.5.1", true},
        {"", true},  // no UID: "di.bmp"
        {"7", true},
        {"0", true},
        {"1.2.0.5", true},
        {"1.20.300", true},
        {"010001", false},  // a leading zero: not a UID, and a DICOMDIR icon's name
        {"1.02.3", false},
        {"1.2.00", false},
        {"1." + QString(62, QLatin1Char('3')), true},  // 64 characters
        {"1." + QString(63, QLatin1Char('3')), false},  // 65
        {"1.2.3/9", false},
        {"1.2.3_9", false},
        {"1.2.3\\9", false},
        {"1.2.3x002f9", false},  // what an escaped "/" looks like
        {"x002f", false},
        {"../../etc/x", false},
        {"..", false},
        {"1..2", false},
        {".1.2", false},
        {"1.2.", false},
        {"1.2 \n3", false},
        {"1.2.abc", false},
        {"1.2.ABC", false},
        {"1*2?", false},
        {QString::fromUtf8("\u0661.\u0662"), false},  // digits of another script
        {QString(1, QChar(0xD800)) + "1", false},  // a lone surrogate
        {QString(1, QChar(0xDC00)) + "1", false},
        {long_uid, false},
        {long_uid.left(long_uid.size() - 1) + "3", false},
        {long_uid + "/", false},
    };
}

}  // namespace

void TstDatasetReader::seriesThumbnailPath_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("plain");
    int i = 0;
    for (const auto& [uid, plain] : thumbnail_uids()) {
        // A readable row name: the start of the UID, unprintable units as "?".
        QString label = uid.left(16);
        for (QChar& c : label)
            if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
                c = QLatin1Char('?');
        QTest::newRow(qPrintable(QString::number(i++) + " " + label)) << uid << plain;
    }
}

// A UID as DICOM writes it keeps the plain name, so that the thumbnails
// written before still match; any other names a file of its own in the
// temporary folder that no file system refuses.
void TstDatasetReader::seriesThumbnailPath()
{
    QFETCH(QString, uid);
    QFETCH(bool, plain);
    const QString path = series_thumbnail_path(temp_, uid);
    QCOMPARE(QFileInfo(path).absolutePath() + "/", temp_);
    const QString name = path.mid(temp_.size());
    if (plain)
        QCOMPARE(name, "di" + uid + ".bmp");
    QVERIFY(name.startsWith("di"));
    QVERIFY(name.endsWith(".bmp"));
    QVERIFY(!name.contains(QLatin1Char('/')));
    QVERIFY(!name.contains(QLatin1Char('\\')));
    QVERIFY(!name.contains(".."));
    // Never one of the DICOMDIR icons that imports and the close delete.
    QVERIFY2(!QDir::match(QStringLiteral("di010*.bmp"), name), qPrintable(name));
    QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
    QVERIFY(zv_test::write_bytes(path, uid.toUtf8()));
}

// Different UIDs never share a thumbnail: each series' file holds what was
// written for it after all of them were written.
void TstDatasetReader::seriesThumbnailsOfDifferentUids()
{
    const auto uids = thumbnail_uids();
    QSet<QString> paths;
    for (int i = 0; i < uids.size(); ++i) {
        const QString path = series_thumbnail_path(temp_, uids[i].first);
        paths.insert(path);
        QVERIFY(zv_test::write_bytes(path, QByteArray::number(i)));
    }
    QCOMPARE(paths.size(), uids.size());
    for (int i = 0; i < uids.size(); ++i)
        QCOMPARE(zv_test::read_bytes(series_thumbnail_path(temp_, uids[i].first)), QByteArray::number(i));
}

// The reader leaves the temporary folder alone: clearing the DICOMDIR icons
// before a cataloguing read is the import's business.
void TstDatasetReader::leavesIconFilesOfTempFolder_data()
{
    QTest::addColumn<bool>("catalogue");
    QTest::newRow("cataloguing") << true;
    QTest::newRow("not cataloguing") << false;
}

void TstDatasetReader::leavesIconFilesOfTempFolder()
{
    QFETCH(bool, catalogue);

    const QStringList matching = {"di010001.bmp", "di010999.bmp", "DI010042.BMP", "Di010007.bMp", "di010.bmp"};
    const QStringList others = {"di011000.bmp", "di019999.bmp", "di1.2.3.bmp", "di010001.png",
                                "xdi010001.bmp", "di010001.bmp.bak", "di.bmp"};
    for (const QString& n : matching + others)
        QVERIFY(touch(temp_ + n));
    QVERIFY(QDir().mkpath(env_->root() + "/temp/sub"));
    QVERIFY(touch(temp_ + "sub/di010003.bmp"));  // another folder: not touched

    DicomDataSet ds;
    QVERIFY(load(ds, "plain.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3");
        put_image(d, 8, 8, 0);
    }));
    dicom_var dv;
    int32_t half = 0;
    Recorder r;
    r.answer = false;  // no thumbnail to add to the folder
    QCOMPARE(read_dataset_attributes(ds, dv, half, catalogue, temp_, r.hooks()), DatasetReadResult::Read);
    for (const QString& n : matching)
        QVERIFY2(QFile::exists(temp_ + n), qPrintable(n));
    for (const QString& n : others)
        QVERIFY2(QFile::exists(temp_ + n), qPrintable(n));
    QVERIFY(QFile::exists(temp_ + "sub/di010003.bmp"));
}

// ---- Failures.

void TstDatasetReader::noDataSet_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("never loaded") << "none";
    QTest::newRow("failed load") << "not dicom";
    QTest::newRow("emptied") << "cleared";
}

void TstDatasetReader::noDataSet()
{
    QFETCH(QString, how);

    DicomDataSet ds;
    if (how == "not dicom") {
        QVERIFY(zv_test::write_bytes(file("text.dcm"), "this is no DICOM file at all"));
        QVERIFY(ds.LoadDS(file("text.dcm")) != DicomStatus::Success);
    } else if (how == "cleared") {
        QVERIFY(load(ds, "cleared.dcm", [](DcmDataset* d) { zv_test::put_identity(d); }));
        ds.ClearDataSet();
    }
    QVERIFY(touch(temp_ + "di010001.bmp"));
    dicom_var dv = previous_record();
    const QStringList before = snapshot(dv);
    int32_t half = 1234;
    Recorder r;
    QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::NoDataSet);
    QCOMPARE(snapshot(dv), before);
    QCOMPARE(half, 1234);
    QVERIFY(QFile::exists(temp_ + "di010001.bmp"));
    QVERIFY(r.catalogued.isEmpty());
    QVERIFY(r.cine.isEmpty());
}

// With method errors switched on by the caller, missing values and short
// elements still do not escape the reader as exceptions.
void TstDatasetReader::methodErrorsDoNotEscape()
{
    DicomDataSet ds;
    QVERIFY(load(ds, "errors.dcm", [](DcmDataset* d) {
        zv_test::put_identity(d);
        d->putAndInsertString(DCM_StudyDate, "nonsense");
        d->putAndInsertString(DCM_FrameTime, "");
        d->putAndInsertString(DCM_PatientOrientation, "A");
        d->putAndInsertString(DCM_ImagePositionPatient, "1");
        d->putAndInsertString(DCM_ImageOrientationPatient, "1\\0");
        d->putAndInsertString(DCM_WindowCenter, "");
        put_image(d, 16, 12, 0);
    }));
    ds.EnableMethodErrors = true;
    dicom_var dv = previous_record();
    int32_t half = 0;
    Recorder r;
    try {
        QCOMPARE(read_dataset_attributes(ds, dv, half, true, temp_, r.hooks()), DatasetReadResult::Read);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    QCOMPARE(dv.study_date, 0.0);
    QCOMPARE(field_text(dv, "patient_orientation"), QString("A\\"));
    QCOMPARE(field_text(dv, "image_position"), QString("1\\0\\0"));
    QCOMPARE(field_text(dv, "image_orientation"), QString("1\\0\\0\\0\\0\\0"));
    QCOMPARE(dv.window_center1, 1);
    QCOMPARE(field_text(dv, "pixel_spacing"), QString("1\\1"));
    QCOMPARE(r.catalogued.size(), 1);
    QCOMPARE(half, 2048);
}

// ---- The cursor the caller goes on from.

void TstDatasetReader::cursorAfterRead_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<quint32>("tag");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("spacing");

    // Pixel Spacing at the top level, before an icon and the image.
    QTest::newRow("top level") << "top" << quint32(kPixelSpacing) << 0 << "0.5\\0.5";
    // Only inside a sequence item: found there, nested elements count.
    QTest::newRow("nested only") << "nested" << quint32(kPixelSpacing) << 2 << num(0.7) + "\\" + num(0.7);
    // In an item before the top-level one in file order: the data set's own wins.
    QTest::newRow("nested first") << "both" << quint32(kPixelSpacing) << 0 << "0.5\\0.5";
    // None: the data set's first element.
    QTest::newRow("none") << "none" << quint32(kSopClassUid) << 0 << "1\\1";
}

void TstDatasetReader::cursorAfterRead()
{
    QFETCH(QString, layout);
    QFETCH(quint32, tag);
    QFETCH(int, level);
    QFETCH(QString, spacing);

    DicomDataSet ds;
    QVERIFY(load(ds, "cursor.dcm", [&](DcmDataset* d) {
        zv_test::put_identity(d);
        if (layout == "nested" || layout == "both") {
            DcmItem* item = nullptr;
            d->findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2);
            item->putAndInsertString(DCM_ReferencedSOPClassUID, UID_SecondaryCaptureImageStorage);
            item->putAndInsertString(DCM_PixelSpacing, "0.7\\0.7");
        }
        if (layout == "top" || layout == "both")
            d->putAndInsertString(DCM_PixelSpacing, "0.5\\0.5");
        put_image(d, 16, 16, 0);
        put_icon(d);
    }));
    dicom_var dv;
    int32_t half = 0;
    QCOMPARE(read_dataset_attributes(ds, dv, half, false, temp_, {}), DatasetReadResult::Read);
    QCOMPARE(ds.ElementTag(), uint32_t(tag));
    QCOMPARE(ds.ElementLevel(), level);
    QCOMPARE(field_text(dv, "pixel_spacing"), spacing);
    // The caller goes on from here to the image's Pixel Data.
    QCOMPARE(ds.FindFirstElement(zv::kTagPixelData), DicomStatus::Success);
    QCOMPARE(ds.ElementLevel(), 0);
}

// ---- The real-value look-ups.

namespace {

void put_lookup_fixture(DcmDataset* d)
{
    zv_test::put_identity(d);
    d->putAndInsertString(DCM_StudyDescription, "abc");
    DcmItem* item = nullptr;
    d->findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2);
    item->putAndInsertString(DCM_ReferencedSOPClassUID, UID_SecondaryCaptureImageStorage);
    item->putAndInsertString(DCM_SliceThickness, "2.5");
    d->putAndInsertString(DCM_SliceThickness, "9");  // after the nested one
    d->putAndInsertString(DCM_PixelSpacing, "0.5\\0.25");
    d->putAndInsertString(DCM_WindowCenter, "");
    put_image(d, 16, 16, 0);
}

}  // namespace

void TstDatasetReader::findValueReal_data()
{
    QTest::addColumn<quint32>("tag");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("method_errors");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("value");  // 42 when untouched

    const quint32 spacing = kPixelSpacing;
    const quint32 thickness = dicom_tag(0x0018, 0x0050);
    for (bool errors : {false, true}) {
        const char* mode = errors ? ", method errors" : "";
        auto row = [&](const char* name, quint32 tag, int n, bool found, double value) {
            QTest::newRow(qPrintable(QString(name) + mode)) << tag << n << errors << found << value;
        };
        row("value 1", spacing, 1, true, 0.5);
        row("value 2", spacing, 2, true, 0.25);
        row("value 3 of 2", spacing, 3, false, 42.0);
        row("value 0", spacing, 0, false, 42.0);
        row("value -1", spacing, -1, false, 42.0);
        row("missing element", dicom_tag(0x0018, 0x1063), 1, false, 42.0);
        row("element without value", dicom_tag(0x0028, 0x1050), 1, false, 42.0);
        row("sequence", dicom_tag(0x0008, 0x1140), 1, false, 42.0);
        row("nested comes first", thickness, 1, true, 2.5);
        row("text without number", dicom_tag(0x0008, 0x1030), 1, true, 0.0);
    }
}

void TstDatasetReader::findValueReal()
{
    QFETCH(quint32, tag);
    QFETCH(int, n);
    QFETCH(bool, method_errors);
    QFETCH(bool, found);
    QFETCH(double, value);

    DicomDataSet ds;
    QVERIFY(load(ds, "lookup.dcm", put_lookup_fixture));
    // Start away from the first element: the search starts from the top anyway.
    QCOMPARE(ds.FindFirstElement(zv::kTagPixelData), DicomStatus::Success);
    ds.EnableMethodErrors = method_errors;
    double v = 42.0;
    bool ok = false;
    try {
        ok = find_dataset_value_real(ds, tag, n, v);
    } catch (...) {
        QFAIL("find_dataset_value_real raised");
    }
    QCOMPARE(ok, found);
    QCOMPARE(v, value);
    // The cursor stays where the search left it: on the element when there is
    // one, else on the first element.
    const bool exists = tag != dicom_tag(0x0018, 0x1063);
    QCOMPARE(ds.ElementTag(), exists ? uint32_t(tag) : kSopClassUid);
}

void TstDatasetReader::valueRealAtCursor_data()
{
    QTest::addColumn<quint32>("tag");  // where the cursor is put
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("method_errors");
    QTest::addColumn<double>("value");

    for (bool errors : {false, true}) {
        const char* mode = errors ? ", method errors" : "";
        auto row = [&](const char* name, quint32 tag, int n, double value) {
            QTest::newRow(qPrintable(QString(name) + mode)) << tag << n << errors << value;
        };
        row("value 1", kPixelSpacing, 1, 0.5);
        row("value 2", kPixelSpacing, 2, 0.25);
        row("value 3 of 2", kPixelSpacing, 3, -7.5);
        row("value 0", kPixelSpacing, 0, -7.5);
        row("value -2", kPixelSpacing, -2, -7.5);
        row("element without value", dicom_tag(0x0028, 0x1050), 1, -7.5);
        row("sequence", dicom_tag(0x0008, 0x1140), 1, -7.5);
        row("binary pixel data", zv::kTagPixelData, 1, -7.5);
        row("text without number", dicom_tag(0x0008, 0x1030), 1, 0.0);
    }
}

void TstDatasetReader::valueRealAtCursor()
{
    QFETCH(quint32, tag);
    QFETCH(int, n);
    QFETCH(bool, method_errors);
    QFETCH(double, value);

    DicomDataSet ds;
    QVERIFY(load(ds, "lookup.dcm", put_lookup_fixture));
    QCOMPARE(ds.FindFirstElement(tag), DicomStatus::Success);
    const int level = ds.ElementLevel();
    ds.EnableMethodErrors = method_errors;
    double v = 0.0;
    try {
        v = dataset_value_real(ds, n, -7.5);
    } catch (...) {
        QFAIL("dataset_value_real raised");
    }
    QCOMPARE(v, value);
    QCOMPARE(ds.ElementTag(), uint32_t(tag));  // the cursor does not move
    QCOMPARE(ds.ElementLevel(), level);
}

QTEST_MAIN(TstDatasetReader)
#include "tst_dataset_reader.moc"
