// The DICOMDIR reader: the real directories of pydicom's test file-set (also
// as a disc may show them: lower-case names, ";1" version suffixes), small
// directories written here with DCMTK (several patients, studies and series,
// icons, records out of order, elements missing), the icon files, the
// counters, cancel and progress, the resolution of Referenced File IDs and
// damaged input; then the main window's wrapper with its messages, its event
// pump and its guard against a nested read.
#include "app/global.h"
#include "app/tform1.h"
#include "app/vtools_message.h"
#include "catalogue/catalogue.h"
#include "catalogue/dicom_value_conversion.h"
#include "catalogue/dicomdir_reader.h"
#include "catalogue/referenced_file_path.h"
#include "catalogue/study_tree_texts.h"
#include "dicom/dicom_dataset.h"
#include "system/temp_files.h"
#include "tests/dicom_fixtures.h"
#include "tests/test_support.h"
#include "widgets/dialog_seam.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSet>
#include <QTime>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// ---------------------------------------------------------------- fixtures

// An 8-bit MONOCHROME2 icon of 0 and 255 only, a checker board whose phase
// tells icons apart; with values at both ends its BMP shows them unchanged.
struct Icon {
    int columns = 4;
    int rows = 4;
    int phase = 0;
    uint8_t at(int x, int y) const { return ((x + y + phase) % 2) ? 255 : 0; }
};

using Values = QList<std::pair<DcmTagKey, QByteArray>>;

struct Record {
    QByteArray type;  // null: no Directory Record Type element
    Values values;
    std::optional<Icon> icon;
    uint32_t next = 0;
    uint32_t lower = 0;
};

Record patient(const QByteArray& name, const QByteArray& id, Values more = {})
{
    Values v{{DCM_PatientName, name}, {DCM_PatientID, id}};
    v += more;
    return {"PATIENT", v, {}, 0, 0};
}

Record study(const QByteArray& uid, Values more = {})
{
    Values v{{DCM_StudyInstanceUID, uid}};
    v += more;
    return {"STUDY", v, {}, 0, 0};
}

Record series(const QByteArray& uid, const QByteArray& number, Values more = {})
{
    Values v{{DCM_SeriesInstanceUID, uid}};
    if (!number.isNull())
        v.append({DCM_SeriesNumber, number});
    v += more;
    return {"SERIES", v, {}, 0, 0};
}

// An IMAGE record; a null instance number leaves the element out.
Record image(const QByteArray& file_id, const QByteArray& instance = QByteArray(),
             std::optional<Icon> icon = std::nullopt)
{
    Values v{{DCM_ReferencedFileID, file_id}};
    if (!instance.isNull())
        v.append({DCM_InstanceNumber, instance});
    return {"IMAGE", v, icon, 0, 0};
}

bool write_dicomdir(const QString& path, const QList<Record>& records)
{
    DcmFileFormat file;
    DcmMetaInfo* meta = file.getMetaInfo();
    meta->putAndInsertString(DCM_MediaStorageSOPClassUID, UID_MediaStorageDirectoryStorage);
    meta->putAndInsertString(DCM_MediaStorageSOPInstanceUID, "1.2.826.0.1.3680043.2.1125.77");
    DcmDataset* ds = file.getDataset();
    ds->putAndInsertString(DCM_FileSetID, "ZVTEST");
    ds->putAndInsertUint32(DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity, 0);
    ds->putAndInsertUint32(DCM_OffsetOfTheLastDirectoryRecordOfTheRootDirectoryEntity, 0);
    ds->putAndInsertUint16(DCM_FileSetConsistencyFlag, 0);
    auto* seq = new DcmSequenceOfItems(DCM_DirectoryRecordSequence);
    for (const Record& r : records) {
        auto* item = new DcmItem();
        item->putAndInsertUint32(DCM_OffsetOfTheNextDirectoryRecord, r.next);
        item->putAndInsertUint16(DCM_RecordInUseFlag, 0xFFFF);
        item->putAndInsertUint32(DCM_OffsetOfReferencedLowerLevelDirectoryEntity, r.lower);
        if (!r.type.isNull())
            item->putAndInsertString(DCM_DirectoryRecordType, r.type.constData());
        for (const auto& [key, value] : r.values)
            item->putAndInsertString(key, value.constData());
        if (r.icon) {
            const Icon& icon = *r.icon;
            auto* icon_seq = new DcmSequenceOfItems(DCM_IconImageSequence);
            auto* icon_item = new DcmItem();
            zv_test::ImageAttributes a;
            a.rows = icon.rows;
            a.columns = icon.columns;
            a.frames = 0;
            zv_test::put_image_attributes(icon_item, a);
            std::vector<uint8_t> pixels;
            for (int y = 0; y < icon.rows; ++y)
                for (int x = 0; x < icon.columns; ++x)
                    pixels.push_back(icon.at(x, y));
            zv_test::put_native_pixels(icon_item, pixels.data(), pixels.size(), 8);
            icon_seq->insert(icon_item);
            item->insert(icon_seq);
        }
        seq->insert(item);
    }
    ds->insert(seq);
    return zv_test::save(file, path);
}

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

// The folder of a disc written by a test: the DICOMDIR and the files it names.
struct Disc {
    QString root;
    QString dicomdir() const { return root + "/DICOMDIR"; }
};

// One call of the reader with a catalogue and recorders behind its hooks.
struct Entry {
    dicom_var dv;
    QString path;
    QString icon;
    bool new_series = false;
};

struct Run {
    Array_Patient_Record catalogue;
    QList<Entry> entries;
    QList<std::pair<int, int>> progress;
    std::function<bool(const Run&)> cancel;
    int32_t half_pixel_range = -7;
    dicom_var record;
    DicomdirReadOutcome outcome;
    zv::DicomDataSet data_set;
    int pumps = 0;
    QString dicomdir_folder;  // empty: the DICOMDIR's own folder

    Run()
    {
        // A fresh working record, as the import hands one over: texts empty.
        record.series_number.clear();
    }

    DicomdirReadOutcome operator()(const QString& path, const QString& temp)
    {
        DicomdirReadHooks hooks;
        hooks.add_to_catalogue = [this](const dicom_var& dv, const QString& image, const QString& icon) {
            const bool opened = Add_To_Catalogue(catalogue, dv, image, icon);
            entries.append({dv, image, icon, opened});
            return opened;
        };
        hooks.progress = [this](int read, int total) { progress.append({read, total}); };
        hooks.cancelled = [this] { return cancel && cancel(*this); };
        hooks.pump_events = [this] { ++pumps; };
        outcome = read_dicomdir_records(data_set, path, dicomdir_folder, record, half_pixel_range, temp, hooks);
        return outcome;
    }
};

// A 24-bit BMP's header fields: bits per pixel, width, height.
struct BmpHeader {
    int bits = 0;
    int width = 0;
    int height = 0;
};

BmpHeader bmp_header(const QString& path)
{
    const QByteArray b = zv_test::read_bytes(path);
    BmpHeader h;
    if (b.size() < 54 || !b.startsWith("BM"))
        return h;
    auto u32 = [&](int at) {
        return int(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8) | (uint8_t(b[at + 2]) << 16) | (uint8_t(b[at + 3]) << 24));
    };
    h.width = u32(18);
    h.height = std::abs(u32(22));
    h.bits = uint8_t(b[28]) | (uint8_t(b[29]) << 8);
    return h;
}

// ---- pydicom's file-set, copied as a disc may show it

enum class Naming { AsIs, Lower, Version };

QString medium_name(const QString& name, bool is_file, Naming naming)
{
    switch (naming) {
    case Naming::AsIs:
        return name;
    case Naming::Lower:
        return name.toLower();
    case Naming::Version:
        return is_file ? name + ";1" : name;
    }
    return name;
}

void copy_tree(const QString& from, const QString& to, Naming naming)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo& f : src.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = to + "/" + medium_name(f.fileName(), f.isFile(), naming);
        if (f.isDir())
            copy_tree(f.absoluteFilePath(), target, naming);
        else
            QVERIFY2(QFile::copy(f.absoluteFilePath(), target), qPrintable(target));
    }
}

QString pydicom_dicomdirs()
{
    return zv_test::pydicom_test_files() + "/dicomdirtests";
}

// The IMAGE records of a DICOMDIR as DCMTK reads them: their Referenced File
// ID components, in file order.
QList<QStringList> image_references(const QString& path)
{
    QList<QStringList> out;
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return out;
    DcmSequenceOfItems* seq = nullptr;
    if (file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, seq).bad() || !seq)
        return out;
    for (unsigned long i = 0; i < seq->card(); ++i) {
        DcmItem* item = seq->getItem(i);
        OFString type, ids;
        item->findAndGetOFString(DCM_DirectoryRecordType, type);
        if (QString::fromLatin1(type.c_str()).trimmed() != "IMAGE")
            continue;
        item->findAndGetOFStringArray(DCM_ReferencedFileID, ids);
        out << QString::fromLatin1(ids.c_str()).split('\\');
    }
    return out;
}

QString dataset_string(DcmDataset* ds, const DcmTagKey& key)
{
    OFString v;
    ds->findAndGetOFString(key, v);
    return QString::fromLatin1(v.c_str());
}

QString folded_relative(const QString& root, const QString& path)
{
    QStringList parts = QDir(root).relativeFilePath(path).split('/');
    for (QString& p : parts)
        p = zv::fold_medium_name(p);
    return parts.join('/');
}

QStringList folded(QStringList parts)
{
    for (QString& p : parts)
        p = zv::fold_medium_name(p);
    return parts;
}

int image_count(const Array_Patient_Record& records)
{
    int n = 0;
    for (const auto& p : records)
        for (const auto& st : p.studies)
            for (const auto& se : st.series)
                n += int(se.images.size());
    return n;
}

double date_number(int year, int month, int day)
{
    return double(QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

// The patient an image without its patient, study or series record is
// filed under: that of an anonymous picture.
bool under_unknown_patient(const dicom_var& dv)
{
    return dv.patient_name == QLatin1String("Unknown Patient") && dv.patient_id == QLatin1String("1")
        && dv.patient_sex.isEmpty() && dv.birth_date == 0.0;
}

// Every node text of the study tree the catalogue gives, patients first.
QStringList tree_texts(const Array_Patient_Record& records)
{
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    QStringList out;
    for (const auto& p : records) {
        out << zv::patient_node_text(p);
        for (const auto& st : p.studies) {
            out << zv::study_node_text(st, locale);
            for (const auto& se : st.series)
                out << zv::series_node_text(se);
        }
    }
    return out;
}

// No patient without a name and ID, no study shown on day 0.
void check_tree_texts(const Array_Patient_Record& records)
{
    const QString day_zero = QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 .toString(QDate(1899, 12, 30), QLocale::ShortFormat);
    for (const QString& text : tree_texts(records)) {
        QVERIFY2(!text.startsWith(", ID: "), qPrintable(text));
        QVERIFY2(!text.contains(day_zero), qPrintable(text));
    }
}

}  // namespace

class TstDicomdirReader : public QObject {
    Q_OBJECT

    std::unique_ptr<zv_test::IsolatedEnv> env_;
    QString temp_;  // the icons' folder, with a trailing "/"

    Disc make_disc(const QString& name)
    {
        Disc d{env_->root() + "/" + name};
        QDir().mkpath(d.root);
        return d;
    }

private slots:
    void initTestCase() { zv::register_codecs(); }

    void init()
    {
        env_ = std::make_unique<zv_test::IsolatedEnv>();
        temp_ = env_->root() + "/icons/";
        QDir().mkpath(temp_);
    }

    void cleanup()
    {
        zv::DialogSeam::clear_hooks();
        env_.reset();
    }

    // ------------------------------------------------------------ names

    void icon_names_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "di010001.bmp";
        QTest::newRow("123") << 123 << "di010123.bmp";
        QTest::newRow("999") << 999 << "di010999.bmp";
        QTest::newRow("1000") << 1000 << "di011000.bmp";
        QTest::newRow("10000: no zeros from five places on") << 10000 << "di0110000.bmp";
    }
    void icon_names()
    {
        QFETCH(int, counter);
        QFETCH(QString, name);
        QCOMPARE(dicomdir_icon_path("/t/", counter), "/t/" + name);
    }

    // ------------------------------------------------------------ pydicom's file-set

    void real_file_set_agrees_with_its_images_data()
    {
        QTest::addColumn<QString>("dicomdir");
        QTest::addColumn<int>("naming");
        const QList<std::pair<const char*, Naming>> namings = {
            {"as stored", Naming::AsIs}, {"lower case", Naming::Lower}, {"version suffix", Naming::Version}};
        for (const char* file : {"DICOMDIR", "DICOMDIR-bigEnd", "DICOMDIR-implicit", "DICOMDIR-nooffset"})
            for (const auto& [label, naming] : namings)
                QTest::newRow(qPrintable(QString("%1, %2").arg(file, label))) << QString(file) << int(naming);
    }
    // Every image the directory lists is catalogued, in file order, under the
    // file the medium holds; and what the directory's records say of each
    // image agrees with what the image file itself says.
    void real_file_set_agrees_with_its_images()
    {
        QFETCH(QString, dicomdir);
        QFETCH(int, naming);
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        const QString root = env_->root() + "/disc";
        copy_tree(pydicom_dicomdirs(), root, Naming(naming));
        const QString path = root + "/" + medium_name(dicomdir, true, Naming(naming));
        const QList<QStringList> refs = image_references(pydicom_dicomdirs() + "/" + dicomdir);
        QCOMPARE(refs.size(), 31);

        Run run;
        QCOMPARE(run(path, temp_).result, DicomdirReadResult::Read);
        QCOMPARE(run.outcome.catalogued, refs.size());
        QCOMPARE(run.outcome.refused, 0);
        QCOMPARE(run.entries.size(), refs.size());
        QCOMPARE(image_count(run.catalogue), refs.size());
        QSet<QString> patients;  // as the image files name them
        for (int k = 0; k < refs.size(); ++k) {
            const Entry& e = run.entries[k];
            QVERIFY2(QFileInfo(e.path).isFile(), qPrintable(e.path));
            QCOMPARE(folded_relative(root, e.path), folded(refs[k]).join('/'));

            DcmFileFormat file;
            QVERIFY(file.loadFile(QFile::encodeName(e.path).constData()).good());
            DcmDataset* ds = file.getDataset();
            QCOMPARE(e.dv.patient_id, dataset_string(ds, DCM_PatientID));
            QCOMPARE(e.dv.patient_name, zv::format_person_name(dataset_string(ds, DCM_PatientName)));
            QCOMPARE(e.dv.study_instance_uid, dataset_string(ds, DCM_StudyInstanceUID));
            QCOMPARE(e.dv.series_instance_uid, dataset_string(ds, DCM_SeriesInstanceUID));
            QCOMPARE(e.dv.modality, dataset_string(ds, DCM_Modality));
            QCOMPARE(e.dv.instance_number, dataset_string(ds, DCM_InstanceNumber).trimmed().toInt());
            patients.insert(dataset_string(ds, DCM_PatientID) + "|" + dataset_string(ds, DCM_PatientName));
        }
        // Two of the three patient folders hold the same patient. The
        // directory carries no icons.
        QCOMPARE(patients.size(), 2);
        QCOMPARE(run.catalogue.size(), patients.size());
        QCOMPARE(run.half_pixel_range, 0);
        QVERIFY(QDir(temp_).entryList(QDir::Files).isEmpty());
    }

    // The directory whose first records stand in reverse order (IMAGE, SERIES,
    // STUDY, PATIENT): records are read in file order, so the first image
    // comes before any patient, study or series record, and the two after the
    // PATIENT record have no study, since a PATIENT record ends what lay
    // below it. Those three are filed under the unknown patient, with the
    // series read for them; from the next STUDY record on, everything agrees
    // with the ordered directory.
    void reordered_records_are_read_in_file_order()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        const QString root = env_->root() + "/disc";
        copy_tree(pydicom_dicomdirs(), root, Naming::AsIs);
        Run ordered, reordered;
        ordered(root + "/DICOMDIR", temp_);
        reordered(root + "/DICOMDIR-reordered", temp_);
        QCOMPARE(reordered.entries.size(), 31);
        QCOMPARE(ordered.entries.size(), 31);
        for (int k = 0; k < 31; ++k)
            QCOMPARE(reordered.entries[k].path, ordered.entries[k].path);

        const dicom_var& first = reordered.entries[0].dv;
        QVERIFY(under_unknown_patient(first));
        QCOMPARE(first.study_instance_uid, QString("1"));
        QCOMPARE(first.study_id, QString("0"));
        QCOMPARE(first.study_date, 0.0);
        QCOMPARE(first.series_instance_uid, QString("0"));
        QCOMPARE(first.series_number, QString("0"));
        QCOMPARE(first.instance_number, 1);
        for (int k : {1, 2}) {
            const dicom_var& dv = reordered.entries[k].dv;
            QVERIFY(under_unknown_patient(dv));
            QCOMPARE(dv.study_instance_uid, QString("1"));
            QVERIFY(dv.study_description.isEmpty());
            QCOMPARE(dv.series_instance_uid, ordered.entries[k].dv.series_instance_uid);
            QCOMPARE(dv.series_number, ordered.entries[k].dv.series_number);
        }
        for (int k = 3; k < 31; ++k) {
            const dicom_var& a = reordered.entries[k].dv;
            const dicom_var& b = ordered.entries[k].dv;
            QCOMPARE(a.patient_id, b.patient_id);
            QCOMPARE(a.patient_name, b.patient_name);
            QCOMPARE(a.study_instance_uid, b.study_instance_uid);
            QCOMPARE(a.series_instance_uid, b.series_instance_uid);
            QCOMPARE(a.instance_number, b.instance_number);
        }
        // The two patients of the directory and the one unknown patient.
        QCOMPARE(reordered.catalogue.size(), 3);
        QCOMPARE(reordered.catalogue[0].patient_name, QString("Unknown Patient"));
        QCOMPARE(reordered.catalogue[0].studies.size(), 1);
        QCOMPARE(reordered.catalogue[0].studies[0].series.size(), 3);
        check_tree_texts(reordered.catalogue);
        QCOMPARE(reordered.outcome.unplaced, 3);
        QCOMPARE(ordered.outcome.unplaced, 0);
    }

    // pydicom's variant directories: every image is catalogued, each one
    // whose patient, study and series records come before it under the
    // patient, study and series its own file names, each other one under
    // the unknown patient; no patient without name and ID, no study dated
    // day 0 in the tree.
    void pydicom_variants_data()
    {
        QTest::addColumn<QString>("dicomdir");
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("unplaced");
        QTest::addColumn<QStringList>("patients");  // "ID|name" in catalogue order

        const QStringList two = {"77654033|Archibald  Doe", "98890234|Peter  Doe"};
        QTest::newRow("DICOMDIR") << "DICOMDIR" << 31 << 0 << two;
        QTest::newRow("big endian") << "DICOMDIR-bigEnd" << 31 << 0 << two;
        QTest::newRow("implicit") << "DICOMDIR-implicit" << 31 << 0 << two;
        QTest::newRow("no offsets") << "DICOMDIR-nooffset" << 31 << 0 << two;
        QTest::newRow("reordered") << "DICOMDIR-reordered" << 31 << 3 << (QStringList{"1|Unknown Patient"} + two);
        // Its PATIENT records are of type UNKNOWN: no image has a patient record.
        QTest::newRow("no patient") << "DICOMDIR-nopatient" << 31 << 31 << QStringList{"1|Unknown Patient"};
        QTest::newRow("empty") << "DICOMDIR-empty.dcm" << 0 << 0 << QStringList{};
        QTest::newRow("tiny") << "TINY_ALPHA/DICOMDIR" << 50 << 0 << QStringList{"12345678|Jan  Citizen"};
    }
    void pydicom_variants()
    {
        QFETCH(QString, dicomdir);
        QFETCH(int, images);
        QFETCH(int, unplaced);
        QFETCH(QStringList, patients);
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        const QString root = env_->root() + "/disc";
        copy_tree(pydicom_dicomdirs(), root, Naming::AsIs);
        Run run;
        QCOMPARE(run(root + "/" + dicomdir, temp_).result, DicomdirReadResult::Read);
        QCOMPARE(run.entries.size(), images);
        QStringList catalogued;
        for (const auto& p : std::as_const(run.catalogue))
            catalogued << p.patient_id + "|" + p.patient_name;
        QCOMPARE(catalogued, patients);
        check_tree_texts(run.catalogue);
        QCOMPARE(run.outcome.unplaced, unplaced);

        // What the image files say of themselves.
        int unknown = 0;
        for (const Entry& e : std::as_const(run.entries)) {
            DcmFileFormat file;
            QVERIFY2(file.loadFile(QFile::encodeName(e.path).constData()).good(), qPrintable(e.path));
            DcmDataset* ds = file.getDataset();
            if (under_unknown_patient(e.dv)) {
                ++unknown;
            } else {
                QCOMPARE(e.dv.patient_id, dataset_string(ds, DCM_PatientID));
                QCOMPARE(e.dv.patient_name, zv::format_person_name(dataset_string(ds, DCM_PatientName)));
            }
            // A study or series read is the image's own; a missing one is the unknown one.
            if (e.dv.study_instance_uid != "1")
                QCOMPARE(e.dv.study_instance_uid, dataset_string(ds, DCM_StudyInstanceUID));
            if (e.dv.series_instance_uid != "0")
                QCOMPARE(e.dv.series_instance_uid, dataset_string(ds, DCM_SeriesInstanceUID));
        }
        QCOMPARE(unknown, unplaced);
    }

    // pydicom's file-set with a record type no standard knows in place of
    // PATIENT: every image is still catalogued under the file it names.
    void unknown_record_types_still_catalogue_images()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        const QString root = env_->root() + "/disc";
        copy_tree(pydicom_dicomdirs(), root, Naming::Lower);
        Run run;
        QCOMPARE(run(root + "/dicomdir-nopatient", temp_).result, DicomdirReadResult::Read);
        QCOMPARE(run.entries.size(), 31);
        for (const Entry& e : std::as_const(run.entries))
            QVERIFY2(QFileInfo(e.path).isFile(), qPrintable(e.path));
    }

    // A file-set of 50 images in one series, with four-part file IDs.
    void tiny_file_set()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        const QString root = env_->root() + "/tiny";
        copy_tree(pydicom_dicomdirs() + "/TINY_ALPHA", root, Naming::Version);
        Run run;
        QCOMPARE(run(root + "/DICOMDIR;1", temp_).result, DicomdirReadResult::Read);
        QCOMPARE(run.catalogue.size(), 1);
        QCOMPARE(run.catalogue[0].patient_name, QString("Jan  Citizen"));
        QCOMPARE(run.catalogue[0].studies.size(), 1);
        QCOMPARE(run.catalogue[0].studies[0].study_date_time, date_number(2020, 9, 13) + QTime(16, 19).msecsSinceStartOfDay() / 86400000.0);
        QCOMPARE(run.catalogue[0].studies[0].series.size(), 1);
        const auto& images = run.catalogue[0].studies[0].series[0].images;
        QCOMPARE(images.size(), 50);
        QSet<int> numbers;
        for (const auto& im : images) {
            QVERIFY2(QFileInfo(im.file_name).isFile(), qPrintable(im.file_name));
            QVERIFY(im.file_name.endsWith(";1"));
            numbers.insert(im.instance_number);
            // Every image names the icon of the one that opened the series.
            QCOMPARE(im.thumbnail_file, temp_ + "di010001.bmp");
        }
        QCOMPARE(numbers.size(), 50);
        QCOMPARE(*std::min_element(numbers.begin(), numbers.end()), 0);
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 49);
    }

    // ------------------------------------------------------------ written directories

    // One patient, one study, two series of three images with icons: the
    // first image of each series writes its icon, and every image of a series
    // names that icon, so the strip finds it whatever image sorts first.
    void icons_of_the_images_that_open_series()
    {
        const Disc d = make_disc("disc");
        const Icon first{5, 3, 0};
        const Icon fourth{4, 6, 1};
        QList<Record> records = {patient("Doe^Jane", "P1"), study("1.1"), series("1.1.1", "1")};
        for (int i = 1; i <= 3; ++i)
            records << image("S1\\IM" + QByteArray::number(i), QByteArray::number(i),
                             i == 1 ? first : Icon{7, 7, 0});
        records << series("1.1.2", "2");
        // Descending instance numbers: after the sort the series opens with
        // the image listed last.
        for (int i = 4; i <= 6; ++i)
            records << image("S2\\IM" + QByteArray::number(i), QByteArray::number(10 - i),
                             i == 4 ? fourth : Icon{7, 7, 1});
        QVERIFY(write_dicomdir(d.dicomdir(), records));
        for (int i = 1; i <= 6; ++i)
            touch(d.root + QString("/S%1/IM%2").arg(i <= 3 ? 1 : 2).arg(i));

        Run run;
        QCOMPARE(run(d.dicomdir(), temp_).result, DicomdirReadResult::Read);
        QCOMPARE(run.entries.size(), 6);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(run.entries[k].icon, temp_ + (k < 3 ? "di010001.bmp" : "di010004.bmp"));
        QCOMPARE(run.entries[0].new_series, true);
        QCOMPARE(run.entries[1].new_series, false);
        QCOMPARE(run.entries[3].new_series, true);
        QCOMPARE(QDir(temp_).entryList(QDir::Files, QDir::Name), QStringList({"di010001.bmp", "di010004.bmp"}));
        QCOMPARE(run.half_pixel_range, 128);
        // The close removes what this run wrote, whatever the icon's number.
        QVERIFY(zv::temp_files_written().contains(temp_ + "di010001.bmp"));
        QVERIFY(zv::temp_files_written().contains(temp_ + "di010004.bmp"));

        for (const auto& [name, icon] : {std::pair{QString("di010001.bmp"), first}, std::pair{QString("di010004.bmp"), fourth}}) {
            const BmpHeader h = bmp_header(temp_ + name);
            QCOMPARE(h.bits, 24);
            QCOMPARE(h.width, icon.columns);
            QCOMPARE(h.height, icon.rows);
            const QImage img(temp_ + name);
            for (int y = 0; y < icon.rows; ++y)
                for (int x = 0; x < icon.columns; ++x)
                    QCOMPARE(qGray(img.pixel(x, y)), int(icon.at(x, y)));
        }

        Sort_Series_By_Number(run.catalogue);
        for (const auto& se : run.catalogue[0].studies[0].series)
            QVERIFY(QFileInfo::exists(se.images[0].thumbnail_file));
        QCOMPARE(run.catalogue[0].studies[0].series[1].images[0].file_name, d.root + "/S2/IM6");
    }

    // What each image is catalogued with when records leave elements out: a
    // record never shows a value of an earlier record of its level or above.
    void missing_elements_are_not_inherited_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("patient name") << "patient_name" << "Ann  Alpha" << "Bob  Beta";
        QTest::newRow("patient sex") << "patient_sex" << "F" << "";
        QTest::newRow("birth date") << "birth_date" << QString::number(date_number(1970, 1, 2)) << "0";
        QTest::newRow("study date, month and day exchanged") << "study_date" << QString::number(date_number(2004, 5, 13)) << "0";
        QTest::newRow("study time") << "study_time" << QString::number(QTime(12, 34, 56).msecsSinceStartOfDay() / 86400000.0) << "0";
        QTest::newRow("study description") << "study_description" << "Head" << "";
        QTest::newRow("accession number") << "accession_number" << "ACC1" << "";
        QTest::newRow("study id") << "study_id" << "S7" << "";
        QTest::newRow("series number") << "series_number" << "5" << "";
        QTest::newRow("modality") << "modality" << "CT" << "";
        QTest::newRow("instance number, read ahead / missing") << "instance_number" << "7" << "0";
    }
    void missing_elements_are_not_inherited()
    {
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const Disc d = make_disc("disc");
        QVERIFY(write_dicomdir(d.dicomdir(), {
            patient("Alpha^Ann", "1", {{DCM_PatientSex, "F"}, {DCM_PatientBirthDate, "19700102"}}),
            study("1.1", {{DCM_StudyDate, "20041305"}, {DCM_StudyTime, "123456"}, {DCM_StudyDescription, "Head"},
                          {DCM_AccessionNumber, "ACC1"}, {DCM_StudyID, "S7"}}),
            series("1.1.1", "5", {{DCM_Modality, "CT"}}),
            image("A", "7"),
            patient("Beta^Bob", "2"),
            study("2.1", {{DCM_StudyDate, "20041313"}}),
            series("2.1.1", QByteArray()),
            image("B"),
        }));
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.entries.size(), 2);
        auto text = [&](const dicom_var& dv) -> QString {
            if (field == "patient_name") return dv.patient_name;
            if (field == "patient_sex") return dv.patient_sex;
            if (field == "birth_date") return QString::number(dv.birth_date);
            if (field == "study_date") return QString::number(dv.study_date);
            if (field == "study_time") return QString::number(dv.study_time);
            if (field == "study_description") return dv.study_description;
            if (field == "accession_number") return dv.accession_number;
            if (field == "study_id") return dv.study_id;
            if (field == "series_number") return dv.series_number;
            if (field == "modality") return dv.modality;
            if (field == "instance_number") return QString::number(dv.instance_number);
            qFatal("unknown field");
            return {};
        };
        QCOMPARE(text(run.entries[0].dv), first);
        QCOMPARE(text(run.entries[1].dv), second);
        // The catalogue keeps them apart as two patients.
        QCOMPARE(run.catalogue.size(), 2);
        QCOMPARE(run.catalogue[1].patient_sex, QString());
    }

    // Records out of the hierarchy's order: an image before any patient, a
    // series without a study, an image right after a study record. Each has
    // a level above it missing: all three go under the one unknown patient,
    // each with the study and series read for it, or the unknown ones.
    void records_out_of_order()
    {
        const Disc d = make_disc("disc");
        QVERIFY(write_dicomdir(d.dicomdir(), {
            image("A", "1"),
            patient("Pat^Paul", "9", {{DCM_PatientSex, "M"}}),
            series("9.1", "3", {{DCM_Modality, "MR"}}),
            image("B", "2"),
            study("9.2", {{DCM_StudyDescription, "Knee"}, {DCM_StudyDate, "20040105"}}),
            image("C", "3"),
            series("9.3", "4", {{DCM_Modality, "CT"}}),
            image("D", "4"),
        }));
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.entries.size(), 4);
        const dicom_var& a = run.entries[0].dv;
        QVERIFY(under_unknown_patient(a));
        QCOMPARE(a.study_instance_uid, "1");
        QCOMPARE(a.series_instance_uid, "0");
        QCOMPARE(a.modality, "Unknown");
        QCOMPARE(a.instance_number, 1);
        const dicom_var& b = run.entries[1].dv;
        QVERIFY(under_unknown_patient(b));
        QCOMPARE(b.study_instance_uid, "1");
        QCOMPARE(b.series_instance_uid, "9.1");
        QCOMPARE(b.series_number, "3");
        QCOMPARE(b.modality, "MR");
        const dicom_var& c = run.entries[2].dv;
        QVERIFY(under_unknown_patient(c));
        QCOMPARE(c.study_instance_uid, "9.2");
        QCOMPARE(c.study_description, "Knee");
        QCOMPARE(c.study_date, date_number(2004, 1, 5));
        QCOMPARE(c.series_instance_uid, "0");
        QCOMPARE(c.instance_number, 3);
        // Patient, study and series all read: the image is where they put it.
        const dicom_var& dd = run.entries[3].dv;
        QCOMPARE(dd.patient_id, "9");
        QCOMPARE(dd.patient_name, "Paul  Pat");
        QCOMPARE(dd.patient_sex, "M");
        QCOMPARE(dd.study_instance_uid, "9.2");
        QCOMPARE(dd.series_instance_uid, "9.3");

        QCOMPARE(run.catalogue.size(), 2);
        QCOMPARE(run.catalogue[0].patient_name, "Unknown Patient");
        QCOMPARE(run.catalogue[0].studies.size(), 2);  // "1" and 9.2
        QCOMPARE(run.catalogue[1].patient_id, "9");
        check_tree_texts(run.catalogue);
        const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
        QCOMPARE(zv::study_node_text(run.catalogue[0].studies[0], uk), "ST: 0, ");
        QCOMPARE(zv::study_node_text(run.catalogue[0].studies[1], uk), "ST: , " + uk.toString(QDate(2004, 1, 5), QLocale::ShortFormat));
        QCOMPARE(zv::patient_node_text(run.catalogue[0]), "Unknown Patient, ID: 1, ");
        QCOMPARE(run.outcome.unplaced, 3);
    }

    // A directory without any patient record: its images go under the
    // unknown patient with their own study and series; the study without a
    // date shows none.
    void directory_without_patient_record()
    {
        const Disc d = make_disc("disc");
        QVERIFY(write_dicomdir(d.dicomdir(), {
            study("1.1", {{DCM_StudyID, "S1"}, {DCM_StudyDate, "20040105"}}),
            series("1.1.1", "1", {{DCM_Modality, "CT"}}),
            image("IM1", "1", Icon{4, 4, 0}),
            image("IM2", "2"),
            study("1.2", {{DCM_StudyID, "S2"}}),
            series("1.2.1", "1", {{DCM_Modality, "MR"}}),
            image("IM3", "1"),
        }));
        Run run;
        QCOMPARE(run(d.dicomdir(), temp_).result, DicomdirReadResult::Read);
        QCOMPARE(run.entries.size(), 3);
        QCOMPARE(run.catalogue.size(), 1);
        const _Patient_Record& p = run.catalogue[0];
        QCOMPARE(p.patient_name, "Unknown Patient");
        QCOMPARE(p.patient_id, "1");
        QCOMPARE(p.studies.size(), 2);
        QCOMPARE(p.studies[0].study_instance_uid, "1.1");
        QCOMPARE(p.studies[0].study_date_time, date_number(2004, 1, 5));
        QCOMPARE(p.studies[0].series[0].images.size(), 2);
        QCOMPARE(p.studies[1].study_instance_uid, "1.2");
        QCOMPARE(p.studies[1].study_date_time, 0.0);
        // The series' icon is still written and named by its images.
        QCOMPARE(p.studies[0].series[0].images[1].thumbnail_file, temp_ + "di010001.bmp");
        QCOMPARE(bmp_header(temp_ + "di010001.bmp").width, 4);
        const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
        QCOMPARE(tree_texts(run.catalogue),
                 QStringList({"Unknown Patient, ID: 1, ", "ST: S1, " + uk.toString(QDate(2004, 1, 5), QLocale::ShortFormat),
                              "SE: 1, CT (2)", "ST: S2, ", "SE: 1, MR (1)"}));
        QCOMPARE(run.outcome.unplaced, 3);
    }

    void record_type_spelling_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("catalogued");
        QTest::newRow("IMAGE") << QByteArray("IMAGE") << 1;
        QTest::newRow("trailing blank") << QByteArray("IMAGE ") << 1;
        QTest::newRow("two trailing blanks") << QByteArray("IMAGE  ") << 1;
        QTest::newRow("leading blank") << QByteArray(" IMAGE") << 1;
        QTest::newRow("lower case") << QByteArray("image") << 0;
        QTest::newRow("other type") << QByteArray("PRESENTATION") << 0;
        QTest::newRow("no type element") << QByteArray() << 0;
    }
    void record_type_spelling()
    {
        QFETCH(QByteArray, type);
        QFETCH(int, catalogued);
        const Disc d = make_disc("disc");
        Record r = image("IM1", "1");
        r.type = type;
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("X", "1"), study("1"), series("1.1", "1"), r}));
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.outcome.catalogued, catalogued);
        QCOMPARE(run.entries.size(), catalogued);
    }

    // An IMAGE flag ends with its record: a later record of another type that
    // carries a Referenced File ID is not catalogued.
    void image_flag_ends_with_its_record()
    {
        const Disc d = make_disc("disc");
        Record bad = image("IM2");
        bad.values = {{DCM_ReferencedFileID, "IM2"}};
        Record first = image("IM1", "1");
        first.values = {{DCM_InstanceNumber, "1"}};  // an IMAGE record without file reference
        bad.type = "PRIVATE";
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("X", "1"), study("1"), series("1.1", "1"), first, bad}));
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.entries.size(), 0);
    }

    // Only the icon of the image that opened the series is written; the icon
    // of a later record of another level does not replace it.
    void icon_of_a_later_record_is_not_written()
    {
        const Disc d = make_disc("disc");
        Record later_series = series("1.2", QByteArray());
        later_series.icon = Icon{9, 9, 0};
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("X", "1"), study("1"), series("1.1", "1"),
                                              image("IM1", "1", Icon{3, 2, 0}), later_series}));
        Run run;
        run(d.dicomdir(), temp_);
        const BmpHeader h = bmp_header(temp_ + "di010001.bmp");
        QCOMPARE(h.width, 3);
        QCOMPARE(h.height, 2);
    }

    // The record offsets are not followed: a cycle, offsets past the file's
    // end or zero everywhere change nothing of what is read, or in what order.
    void offsets_are_not_followed_data()
    {
        QTest::addColumn<uint32_t>("next");
        QTest::addColumn<uint32_t>("lower");
        QTest::newRow("each record names itself") << uint32_t(396) << uint32_t(396);
        QTest::newRow("past the end") << uint32_t(0xFFFFFFF0u) << uint32_t(0x7FFFFFFFu);
        QTest::newRow("zero") << uint32_t(0) << uint32_t(0);
    }
    void offsets_are_not_followed()
    {
        QFETCH(uint32_t, next);
        QFETCH(uint32_t, lower);
        const Disc d = make_disc("disc");
        QList<Record> records = {patient("X", "1"), study("1"), series("1.1", "1"), image("IM1", "1"),
                                 image("IM2", "2"), series("1.2", "2"), image("IM3", "3")};
        for (Record& r : records) {
            r.next = next;
            r.lower = lower;
        }
        QVERIFY(write_dicomdir(d.dicomdir(), records));
        Run run;
        QCOMPARE(run(d.dicomdir(), temp_).result, DicomdirReadResult::Read);
        QCOMPARE(run.entries.size(), 3);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(run.entries[k].path, d.root + QString("/IM%1").arg(k + 1));
        QCOMPARE(run.outcome.records, 7);
    }

    // A reference refused (out of the folder) or unreadable is not catalogued
    // and does not move the icon counter.
    void refused_references_are_skipped()
    {
        const Disc d = make_disc("disc");
        Record empty_ref = image("");
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("X", "1"), study("1"), series("1.1", "1"),
                                              image("..\\outside", "1", Icon{2, 2, 0}), empty_ref,
                                              image("DIR\\..\\IM1", "3"), image("IM1", "4", Icon{3, 3, 0}),
                                              image("IM2", "5")}));
        touch(d.root + "/IM1");
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.outcome.refused, 3);
        QCOMPARE(run.entries.size(), 2);
        QCOMPARE(run.entries[0].path, d.root + "/IM1");
        QCOMPARE(run.entries[0].icon, temp_ + "di010001.bmp");
        QCOMPARE(run.entries[0].dv.instance_number, 4);
        QCOMPARE(bmp_header(temp_ + "di010001.bmp").width, 3);
        // A missing file is catalogued all the same, under the name written.
        QCOMPARE(run.entries[1].path, d.root + "/IM2");
        QCOMPARE(run.entries[1].icon, temp_ + "di010001.bmp");
    }

    // Many records, each image in a series of its own: the walk's depth does
    // not grow with them, and the counter names icons past 999 by the rule.
    void many_records()
    {
        const Disc d = make_disc("disc");
        QList<Record> records = {patient("X", "1"), study("1")};
        const int n = 1200;
        for (int i = 1; i <= n; ++i) {
            records << series("1." + QByteArray::number(i), QByteArray::number(i));
            records << image("IM" + QByteArray::number(i), QByteArray::number(i));
        }
        QVERIFY(write_dicomdir(d.dicomdir(), records));
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.entries.size(), n);
        QCOMPARE(run.entries[998].icon, temp_ + "di010999.bmp");
        QCOMPARE(run.entries[999].icon, temp_ + "di011000.bmp");
        QCOMPARE(run.entries[n - 1].icon, temp_ + "di011200.bmp");
        QCOMPARE(run.catalogue[0].studies[0].series.size(), n);
    }

    void cancel_data()
    {
        QTest::addColumn<int>("after");
        QTest::newRow("before the first element") << 0;
        QTest::newRow("after the first image") << 1;
        QTest::newRow("after the fourth image") << 4;
        QTest::newRow("never") << 99;
    }
    // Cancelling keeps what was catalogued and stops right after it; the read
    // still sets half the pixel range.
    void cancel()
    {
        QFETCH(int, after);
        const Disc d = make_disc("disc");
        QList<Record> records = {patient("X", "1"), study("1"), series("1.1", "1")};
        for (int i = 1; i <= 6; ++i)
            records << image("IM" + QByteArray::number(i), QByteArray::number(i), Icon{2, 2, 0});
        QVERIFY(write_dicomdir(d.dicomdir(), records));
        Run run;
        int polls_after_stop = 0;
        run.cancel = [&](const Run& r) {
            if (r.entries.size() >= after) {
                ++polls_after_stop;
                return true;
            }
            return false;
        };
        QCOMPARE(run(d.dicomdir(), temp_).result, DicomdirReadResult::Read);
        const int expected = std::min(after, 6);
        QCOMPARE(run.entries.size(), expected);
        QCOMPARE(run.outcome.catalogued, expected);
        QCOMPARE(run.outcome.cancelled, after <= 6);
        QCOMPARE(polls_after_stop, after <= 6 ? 1 : 0);
        // The icon of the first image is written only when the walk reached it.
        QCOMPARE(QFileInfo::exists(temp_ + "di010001.bmp"), after > 1);
        QCOMPARE(run.half_pixel_range, after > 1 ? 128 : 0);
    }

    // Progress counts the records begun against those the directory holds;
    // the pump runs once per element.
    void progress_and_pump()
    {
        const Disc d = make_disc("disc");
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("X", "1"), study("1"), series("1.1", "1"), image("IM1", "1"),
                                              image("IM2", "2")}));
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.progress.size(), 5);
        for (int k = 0; k < 5; ++k)
            QCOMPARE(run.progress[k], std::make_pair(k + 1, 5));
        // Elements: the five top-level ones (File-set ID, two offsets, the
        // consistency flag, the sequence), five items and their elements.
        zv::DicomDataSet ds;
        QCOMPARE(ds.LoadDS(d.dicomdir()), zv::DicomStatus::Success);
        int elements = 0;
        ds.MoveRootElement();
        do {
            ++elements;
        } while (ds.MoveNextElement(false) == zv::DicomStatus::Success);
        QCOMPARE(run.pumps, elements);
    }

    // Icon files of an earlier read are gone before a new one: a disc without
    // icons shows none of another disc's. Series thumbnails and other files stay.
    void earlier_icons_are_deleted()
    {
        for (const char* name : {"di010001.bmp", "DI010002.BMP", "di011000.bmp", "di0110000.bmp", "di1.2.3.bmp",
                                 "di01.bmp", "di01abcd.bmp", "other.txt"})
            touch(temp_ + name);
        const Disc d = make_disc("disc");
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("X", "1"), study("1"), series("1.1", "1"), image("IM1", "1")}));
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.entries.size(), 1);
        QVERIFY(!QFileInfo::exists(run.entries[0].icon));
        QCOMPARE(QDir(temp_).entryList(QDir::Files, QDir::Name),
                 QStringList({"di01.bmp", "di01abcd.bmp", "di1.2.3.bmp", "other.txt"}));
    }

    // Without a temporary folder no icon is named or written anywhere.
    void no_temporary_folder()
    {
        const Disc d = make_disc("disc");
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("X", "1"), study("1"), series("1.1", "1"),
                                              image("IM1", "1", Icon{2, 2, 0})}));
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(d.root);
        Run run;
        run(d.dicomdir(), QString());
        QDir::setCurrent(cwd);
        QCOMPARE(run.entries.size(), 1);
        QVERIFY(run.entries[0].icon.isEmpty());
        QVERIFY(QDir(d.root).entryList({"*.bmp"}, QDir::Files).isEmpty());
    }

    // ------------------------------------------------------------ Referenced File IDs

    void referenced_paths_data()
    {
        QTest::addColumn<QStringList>("on_disc");      // files to create (links: "name -> target")
        QTest::addColumn<QStringList>("components");
        QTest::addColumn<QString>("expected");         // relative to the folder; "refused"
        const QStringList standard = {"DICOM/ST000001/IM000001"};
        QTest::newRow("exact") << standard << QStringList{"DICOM", "ST000001", "IM000001"} << "DICOM/ST000001/IM000001";
        QTest::newRow("lower case on the disc") << QStringList{"dicom/st000001/im000001"}
                                                << QStringList{"DICOM", "ST000001", "IM000001"} << "dicom/st000001/im000001";
        QTest::newRow("version suffix on the disc") << QStringList{"DICOM/ST000001/IM000001;1"}
                                                    << QStringList{"DICOM", "ST000001", "IM000001"} << "DICOM/ST000001/IM000001;1";
        QTest::newRow("dot and version suffix") << QStringList{"DICOM/IM000001.;1"} << QStringList{"DICOM", "IM000001"}
                                                << "DICOM/IM000001.;1";
        QTest::newRow("exact name wins over a case twin") << QStringList{"A/im1", "A/IM1"} << QStringList{"A", "im1"} << "A/im1";
        QTest::newRow("padding blanks") << standard << QStringList{"DICOM ", " ST000001", "IM000001"} << "DICOM/ST000001/IM000001";
        QTest::newRow("missing file") << standard << QStringList{"DICOM", "ST000001", "IM000009"} << "DICOM/ST000001/IM000009";
        QTest::newRow("missing folder") << standard << QStringList{"NOPE", "IM1"} << "NOPE/IM1";
        QTest::newRow("file taken for a folder") << standard << QStringList{"DICOM", "ST000001", "IM000001", "X"}
                                                 << "DICOM/ST000001/IM000001/X";
        QTest::newRow("parent") << standard << QStringList{"..", "outside"} << "refused";
        QTest::newRow("parent inside") << standard << QStringList{"DICOM", "..", "DICOM", "ST000001", "IM000001"} << "refused";
        QTest::newRow("dot") << standard << QStringList{".", "DICOM"} << "refused";
        QTest::newRow("absolute") << standard << QStringList{"/etc", "passwd"} << "refused";
        QTest::newRow("slash inside") << standard << QStringList{"DICOM/ST000001", "IM000001"} << "refused";
        QTest::newRow("empty component") << standard << QStringList{"DICOM", "", "IM000001"} << "refused";
        QTest::newRow("no component") << standard << QStringList{} << "refused";
        QTest::newRow("link out of the folder") << QStringList{"OUT -> /etc"} << QStringList{"OUT", "passwd"} << "refused";
        QTest::newRow("link to a file outside") << QStringList{"EVIL -> /etc/passwd"} << QStringList{"EVIL"} << "refused";
        QTest::newRow("link to itself") << QStringList{"LOOP -> LOOP"} << QStringList{"LOOP", "IM1"} << "refused";
        QTest::newRow("link to nowhere") << QStringList{"GONE -> nowhere"} << QStringList{"GONE"} << "refused";
        QTest::newRow("two links in a circle") << QStringList{"A -> B", "B -> A"} << QStringList{"A", "IM1"} << "refused";
        QTest::newRow("link inside the folder") << QStringList{"DICOM/ST000001/IM000001", "ALIAS -> DICOM"}
                                                << QStringList{"alias", "st000001", "im000001"} << "ALIAS/ST000001/IM000001";
    }
    void referenced_paths()
    {
        QFETCH(QStringList, on_disc);
        QFETCH(QStringList, components);
        QFETCH(QString, expected);
        const QString root = env_->root() + "/disc";
        QDir().mkpath(root);
        for (const QString& entry : on_disc) {
            const int arrow = entry.indexOf(" -> ");
            if (arrow < 0) {
                touch(root + "/" + entry);
            } else {
                const QString link = root + "/" + entry.left(arrow);
                QDir().mkpath(QFileInfo(link).absolutePath());
                QVERIFY(QFile::link(entry.mid(arrow + 4), link));
            }
        }
        zv::ReferencedFileResolver resolver(root);
        const zv::ReferencedFile f = resolver.resolve(components);
        if (expected == "refused") {
            QVERIFY2(f.refused, qPrintable(f.path));
        } else {
            QVERIFY(!f.refused);
            QCOMPARE(f.path, root + "/" + expected);
        }
    }

    // A referenced file is looked up through a link loop in a DICOMDIR read:
    // refused, and the read ends.
    void link_loop_in_a_read()
    {
        const Disc d = make_disc("disc");
        QVERIFY(QFile::link("LOOP", d.root + "/LOOP"));
        QVERIFY(QFile::link(d.root, d.root + "/SELF"));
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("X", "1"), study("1"), series("1.1", "1"),
                                              image("LOOP\\IM1", "1"), image("SELF\\SELF\\SELF\\IM2", "2")}));
        touch(d.root + "/IM2");
        Run run;
        run(d.dicomdir(), temp_);
        QCOMPARE(run.outcome.refused, 1);
        QCOMPARE(run.entries.size(), 1);
        QCOMPARE(run.entries[0].path, d.root + "/SELF/SELF/SELF/IM2");
    }

    // ------------------------------------------------------------ bad input

    void bad_input_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("no file") << "none" << int(DicomdirReadResult::FileNotFound);
        QTest::newRow("a folder named DICOMDIR") << "folder" << int(DicomdirReadResult::FileNotFound);
        QTest::newRow("empty file") << "empty" << int(DicomdirReadResult::NoDataSet);
        QTest::newRow("text file") << "text" << int(DicomdirReadResult::NoDataSet);
        QTest::newRow("random bytes") << "random" << int(DicomdirReadResult::NoDataSet);
        QTest::newRow("directory without records") << "no records" << int(DicomdirReadResult::Read);
        QTest::newRow("an image named DICOMDIR") << "image" << int(DicomdirReadResult::Read);
    }
    void bad_input()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        const Disc d = make_disc("disc");
        touch(temp_ + "di010001.bmp");
        const QString path = d.dicomdir();
        if (kind == "folder") {
            QDir().mkpath(path);
        } else if (kind == "empty") {
            touch(path);
        } else if (kind == "text") {
            QVERIFY(zv_test::write_bytes(path, "This disc holds no DICOM data.\r\nDICM\r\n"));
        } else if (kind == "random") {
            QByteArray bytes;
            for (int i = 0; i < 4096; ++i)
                bytes.append(char((i * 7919 + 13) & 0xFF));
            QVERIFY(zv_test::write_bytes(path, bytes));
        } else if (kind == "no records") {
            QVERIFY(write_dicomdir(path, {}));
        } else if (kind == "image") {
            if (zv_test::pydicom_test_files().isEmpty())
                QSKIP("python3-pydicom's test files are not installed");
            QVERIFY(QFile::copy(zv_test::pydicom_test_files() + "/CT_small.dcm", path));
        }
        Run run;
        QCOMPARE(int(run(path, temp_).result), result);
        QCOMPARE(run.entries.size(), 0);
        QCOMPARE(run.catalogue.size(), 0);
        if (result != int(DicomdirReadResult::Read)) {
            QCOMPARE(run.half_pixel_range, -7);  // untouched
        } else {
            // Earlier icons go with a read that could start.
            QVERIFY(!QFileInfo::exists(temp_ + "di010001.bmp"));
            QCOMPARE(run.half_pixel_range, kind == "image" ? 32768 : 0);
        }
    }

    // Truncated copies of a real directory: whatever reads is catalogued,
    // nothing crashes or hangs, and no image is invented.
    void truncated_directories()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
        const QByteArray whole = zv_test::read_bytes(pydicom_dicomdirs() + "/DICOMDIR");
        QVERIFY(whole.size() > 1000);
        const QString root = env_->root() + "/disc";
        copy_tree(pydicom_dicomdirs(), root, Naming::AsIs);
        Run full;
        full(root + "/DICOMDIR", temp_);
        QCOMPARE(full.entries.size(), 31);
        const QString path = root + "/DICOMDIR-cut";
        for (int cut : {140, 400, 1000, 3000, 6000, 9000, int(whole.size()) - 3}) {
            QVERIFY(zv_test::write_bytes(path, whole.left(cut)));
            Run run;
            const DicomdirReadResult r = run(path, temp_).result;
            QVERIFY(r == DicomdirReadResult::Read || r == DicomdirReadResult::NoDataSet);
            // What was read is the beginning of the whole list, unchanged.
            QVERIFY2(run.entries.size() < 31, qPrintable(QString::number(cut)));
            for (int k = 0; k < run.entries.size(); ++k) {
                QCOMPARE(run.entries[k].path, full.entries[k].path);
                QCOMPARE(run.entries[k].dv.patient_id, full.entries[k].dv.patient_id);
                QCOMPARE(run.entries[k].dv.series_instance_uid, full.entries[k].dv.series_instance_uid);
            }
        }
    }

    // ------------------------------------------------------------ the main window

    void main_window_reads_a_disc()
    {
        zv::DialogSeam::set_modal_hook([](QDialog&) { return int(QMessageBox::Ok); });
        TForm1 form;
        Form1 = &form;
        form.FormCreate(&form);
        Tvtools_message message(&form);
        vtools_message = &message;
        patient_records.clear();

        QVERIFY(!temp_folder.isEmpty());
        const Disc d = make_disc("disc");
        QVERIFY(write_dicomdir(d.dicomdir(), {patient("Doe^Jane", "1"), study("1"), series("1.1", "1"),
                                              image("IM1", "1", Icon{6, 5, 0}), image("IM2", "2"),
                                              series("1.2", "2"), image("IM3", "1")}));
        dicom_var record;
        record.series_number.clear();
        form.Read_Dicomdir_Records(d.dicomdir(), record);
        vtools_message = nullptr;

        QCOMPARE(image_count(patient_records), 3);
        QCOMPARE(patient_records[0].studies[0].series.size(), 2);
        QCOMPARE(patient_records[0].studies[0].series[0].images[1].thumbnail_file, temp_folder + "di010001.bmp");
        QCOMPARE(bmp_header(temp_folder + "di010001.bmp").width, 6);
        QVERIFY(!QFileInfo::exists(temp_folder + "di010003.bmp"));  // IM3 carries no icon
        QCOMPARE(half_pixel_range, 128);
        QCOMPARE(form.progress_gauge->maximum(), 7);
        QCOMPARE(form.progress_gauge->value(), 7);
        QVERIFY(!form.import_session.dicomdir_reading());
        patient_records.clear();
    }

    // The referenced files are looked up below the DICOMDIR folder the
    // caller names (the medium's root), matched whatever the letter case and
    // ";1" suffix; without one, below the folder that holds the DICOMDIR.
    void referenced_files_below_the_dicomdir_folder()
    {
        const Disc d = make_disc("disc");
        touch(d.root + "/dicom/im1;1");
        const QString elsewhere = env_->root() + "/elsewhere/DICOMDIR";
        QDir().mkpath(QFileInfo(elsewhere).absolutePath());
        QVERIFY(write_dicomdir(elsewhere, {patient("X", "1"), study("1"), series("1.1", "1"),
                                           image("DICOM\\IM1", "1")}));
        Run given;
        given.dicomdir_folder = d.root;
        QCOMPARE(given(elsewhere, temp_).result, DicomdirReadResult::Read);
        QCOMPARE(given.entries.size(), 1);
        QCOMPARE(given.entries[0].path, d.root + "/dicom/im1;1");
        Run own;
        QCOMPARE(own(elsewhere, temp_).result, DicomdirReadResult::Read);
        QCOMPARE(own.entries.size(), 1);
        QCOMPARE(own.entries[0].path, QFileInfo(elsewhere).absolutePath() + "/DICOM/IM1");
    }

    // The main window hands its DICOMDIR folder to the reader.
    void main_window_resolves_below_its_dicomdir_folder()
    {
        zv::DialogSeam::set_modal_hook([](QDialog&) { return int(QMessageBox::Ok); });
        TForm1 form;
        Form1 = &form;
        form.FormCreate(&form);
        patient_records.clear();
        const Disc d = make_disc("disc");
        touch(d.root + "/DICOM/IM1");
        const QString elsewhere = env_->root() + "/elsewhere/DICOMDIR";
        QDir().mkpath(QFileInfo(elsewhere).absolutePath());
        QVERIFY(write_dicomdir(elsewhere, {patient("X", "1"), study("1"), series("1.1", "1"),
                                           image("DICOM\\IM1", "1")}));
        form.dicomdir_folder = d.root;
        dicom_var record;
        form.Read_Dicomdir_Records(elsewhere, record);
        QCOMPARE(image_count(patient_records), 1);
        QCOMPARE(patient_records[0].studies[0].series[0].images[0].file_name, d.root + "/DICOM/IM1");
        patient_records.clear();
    }

    void main_window_messages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "Error File [%1] Not Found!";
        QTest::newRow("text file") << "text" << "Error Reading DICOM Data Set! [%1] Not a DICOM File!";
        QTest::newRow("ends early") << "truncated" << "Error Reading DICOM Data Set! [%1] file ends early";
    }
    void main_window_messages()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QStringList shown;
        zv::DialogSeam::set_modal_hook([&](QDialog& dlg) {
            if (auto* box = qobject_cast<QMessageBox*>(&dlg))
                shown << "box:" + box->text();
            else if (auto* own = qobject_cast<Tvtools_message*>(&dlg))
                shown << "own:" + own->message_label->text();
            return int(QMessageBox::Ok);
        });
        TForm1 form;
        Form1 = &form;
        form.FormCreate(&form);
        Tvtools_message dialog(&form);
        vtools_message = &dialog;
        patient_records.clear();
        const Disc d = make_disc("disc");
        if (kind == "text")
            QVERIFY(zv_test::write_bytes(d.dicomdir(), "not a directory\n"));
        if (kind == "truncated")
            QVERIFY(zv_test::write_bytes(d.dicomdir(),
                                         zv_test::read_bytes(zv_test::pydicom_test_files() + "/rtplan_truncated.dcm")));
        dicom_var record;
        form.Read_Dicomdir_Records(d.dicomdir(), record);
        vtools_message = nullptr;
        const QString expected = (kind == "missing" ? "own:" : "box:") + message.arg(d.dicomdir());
        QCOMPARE(shown, QStringList{expected});
        QCOMPARE(patient_records.size(), 0);
    }

    // The read pumps events: "Cancel Loading" pressed meanwhile stops it, and
    // a second read started meanwhile is refused.
    void main_window_pumps_events()
    {
        zv::DialogSeam::set_modal_hook([](QDialog&) { return int(QMessageBox::Ok); });
        TForm1 form;
        Form1 = &form;
        form.FormCreate(&form);
        patient_records.clear();
        const Disc d = make_disc("disc");
        const Disc other = make_disc("other");
        QList<Record> records = {patient("Doe^Jane", "1"), study("1"), series("1.1", "1")};
        for (int i = 1; i <= 5; ++i)
            records << image("IM" + QByteArray::number(i), QByteArray::number(i));
        QVERIFY(write_dicomdir(d.dicomdir(), records));
        QVERIFY(write_dicomdir(other.dicomdir(), {patient("Other^One", "2"), study("2"), series("2.1", "1"),
                                                  image("X1", "1")}));

        // A nested read from the pump.
        bool nested_ran = false;
        QTimer::singleShot(0, &form, [&] {
            dicom_var nested;
            form.Read_Dicomdir_Records(other.dicomdir(), nested);
            nested_ran = true;
        });
        dicom_var record;
        form.Read_Dicomdir_Records(d.dicomdir(), record);
        QVERIFY(nested_ran);
        QCOMPARE(patient_records.size(), 1);
        QCOMPARE(patient_records[0].patient_id, "1");
        QCOMPARE(image_count(patient_records), 5);

        // "Cancel Loading" served by the pump.
        patient_records.clear();
        form.import_session.clear_cancel();
        QTimer::singleShot(0, &form, [&] { form.import_session.cancel(); });
        dicom_var again;
        form.Read_Dicomdir_Records(d.dicomdir(), again);
        QVERIFY(form.import_session.cancelled());
        QCOMPARE(image_count(patient_records), 0);
        patient_records.clear();
    }
};

QTEST_MAIN(TstDicomdirReader)
#include "tst_dicomdir_reader.moc"
