// The imports (DICOM disc on request and on arrival, DICOMDIR, folder,
// single file), the disc removal and the start-up load.
#include "app/command_line.h"
#include "app/multi_choises_form.h"
#include "app/vtools_message.h"
#include "catalogue/catalogue.h"
#include "catalogue/folder_search.h"
#include "catalogue/referenced_file_path.h"
#include "catalogue/thumbnail_writer.h"
#include "catalogue/tree_and_strip_roles.h"
#include "system/disc_watcher.h"
#include "system/drive_list.h"
#include "system/temp_files.h"
#include "tests/address_space_limit.h"
#include "tests/clip_fixtures.h"
#include "tests/dicom_var_fields.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/thumbnail_reference.h"
#include "tests/viewer_test_form.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <unistd.h>

using zv_test::ViewerForm;

namespace {

// The main window with its message dialog, every dialog answered: plain
// message boxes and the viewer's own messages are collected; the drive
// chooser picks `choose` (or is cancelled when it is empty).
struct ImportViewer : ViewerForm {
    QStringList own_messages;
    QString choose;
    bool chooser_shown = false;

    ImportViewer()
    {
        vtools_message = new Tvtools_message;
        patient_records.clear();
        zv::DialogSeam::set_modal_hook([this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                messages << box->text();
                return int(QMessageBox::Ok);
            }
            if (auto* m = qobject_cast<Tvtools_message*>(&d)) {
                own_messages << (m->message_label->isVisibleTo(m) ? m->message_label->text()
                                                                    : m->message_memo->toPlainText());
                return 1;
            }
            if (auto* c = qobject_cast<Tmulti_choises_form1*>(&d)) {
                chooser_shown = true;
                if (choose.isEmpty())
                    return 2;
                c->Drives_cbx->setCurrentText(choose);
                return 1;
            }
            return 0;
        });
    }
    ~ImportViewer()
    {
        zv::DriveList::clear_source();
        TForm1::current_volume_root = nullptr;
        delete vtools_message;
        vtools_message = nullptr;
        patient_records.clear();
    }

    int images_catalogued() const
    {
        int n = 0;
        for (const auto& p : patient_records)
            for (const auto& s : p.studies)
                for (const auto& se : s.series)
                    n += int(se.images.size());
        return n;
    }
    QStringList patient_names() const
    {
        QStringList names;
        for (const auto& p : patient_records)
            names << p.patient_name;
        return names;
    }
};

QString pydicom(const QString& name)
{
    return zv_test::pydicom_test_files() + "/" + name;
}

// A small grey DICOM image of the given patient and series.
QString write_image(const QString& path, const QString& patient, const QString& series_uid, int instance)
{
    zv_test::GreyImageSpec spec;
    spec.bits_stored = 12;
    spec.sample = [instance](int, int x, int y) { return instance * 10 + x + y; };
    spec.extra = [=](DcmDataset& ds) {
        ds.putAndInsertString(DCM_PatientName, patient.toLatin1().constData());
        ds.putAndInsertString(DCM_PatientID, patient.toLatin1().constData());
        ds.putAndInsertString(DCM_SeriesInstanceUID, series_uid.toLatin1().constData());
        ds.putAndInsertString(DCM_InstanceNumber, QByteArray::number(instance).constData());
    };
    QDir().mkpath(QFileInfo(path).path());
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

void write_text(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A copy of one of pydicom's files with elements taken out and put in.
bool copy_edited(const QString& from, const QString& to, const QList<DcmTagKey>& remove,
                 const QList<std::pair<DcmTagKey, QByteArray>>& put)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(from).constData()).bad())
        return false;
    DcmDataset* ds = file.getDataset();
    for (const DcmTagKey& key : remove)
        if (ds->findAndDeleteElement(key).bad())
            return false;
    for (const auto& [key, value] : put)
        if (ds->putAndInsertString(key, value.constData()).bad())
            return false;
    QDir().mkpath(QFileInfo(to).path());
    return file.saveFile(QFile::encodeName(to).constData(), ds->getOriginalXfer()).good();
}

// The two patients of the "one file only" cases: pydicom's CT with a Frame
// Time and a Patient Orientation of its own, and pydicom's MR that keeps its
// Patient's Name and ID but lacks every other element that names its
// patient, study, series and image, which the CT has.
QString write_full_ct(const QString& to)
{
    return copy_edited(pydicom("CT_small.dcm"), to, {},
                       {{DCM_FrameTime, "100"}, {DCM_PatientOrientation, "L\\P"}})
        ? to
        : QString();
}
QString write_sparse_mr(const QString& to)
{
    return copy_edited(pydicom("MR_small.dcm"), to,
                       {DCM_PatientSex, DCM_StudyID, DCM_StudyDate, DCM_StudyTime, DCM_SeriesNumber,
                        DCM_InstanceNumber, DCM_ImagePositionPatient},
                       {})
        ? to
        : QString();
}

// Writes the files into `folder` under names that the folder search reports
// in the order given, whatever order the file system keeps.
bool write_in_search_order(const QString& folder, const QList<std::function<QString(const QString&)>>& writers)
{
    QStringList names;
    for (int i = 0; i < writers.size(); ++i) {
        names << folder + "/f" + QString::number(i) + ".dcm";
        if (!zv_test::write_bytes(names.last(), "placeholder"))
            return false;
    }
    QStringList found;
    zv::search_folder_files(folder, [&](const QString& path) { found << path; }, [] { return true; });
    if (found.size() != writers.size())
        return false;
    for (int i = 0; i < writers.size(); ++i)
        if (!QFile::remove(found[i]) || writers[i](found[i]).isEmpty())
            return false;
    return true;
}

// What the catalogue and the tree hold of one patient, field by field.
QStringList catalogued_patient(const TForm1& f, const QString& patient_id)
{
    QStringList out;
    for (int p = 0; p < int(patient_records.size()); ++p) {
        const _Patient_Record& patient = patient_records[size_t(p)];
        if (patient.patient_id != patient_id)
            continue;
        out << "patient=" + patient.patient_name + "|" + patient.patient_id + "|" + patient.patient_sex + "|"
                + zv_test::num(patient.birth_date);
        for (const _Study_Record& study : patient.studies) {
            out << "study=" + study.study_instance_uid + "|" + zv_test::num(study.study_date_time) + "|"
                    + study.accession_number + "|" + study.study_id + "|" + study.study_description;
            for (const _Series_Record& series : study.series) {
                out << "series=" + series.series_instance_uid + "|" + series.series_number + "|" + series.modality;
                for (const _Image_Record& image : series.images)
                    out << "image=" + QString::number(image.instance_number);
            }
        }
        // The patient's node and those below it, as the tree shows them.
        const std::function<void(const QTreeWidgetItem*)> add_nodes = [&](const QTreeWidgetItem* node) {
            out << "node=" + node->text(0);
            for (int c = 0; c < node->childCount(); ++c)
                add_nodes(node->child(c));
        };
        if (const QTreeWidgetItem* node = f.fcTreeView1->topLevelItem(p))
            add_nodes(node);
    }
    return out;
}

// A copy of pydicom's DICOMDIR tree with every name in lower case, as some
// discs show them.
QString copy_dicomdir_tree(const QString& to, bool lower_case)
{
    const QString from = pydicom("dicomdirtests");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        QString rel = QDir(from).relativeFilePath(src);
        if (rel.startsWith("DICOMDIR") || rel.startsWith("README"))
            continue;  // the directory itself is put in place by each test
        if (lower_case)
            rel = rel.toLower();
        QDir().mkpath(QFileInfo(to + "/" + rel).path());
        QFile::copy(src, to + "/" + rel);
    }
    return to;
}

}  // namespace

class TestImports : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (zv_test::pydicom_test_files().isEmpty())
            QSKIP("python3-pydicom's test files are not installed");
    }

    void folder_of_dicom_picture_and_other_files()
    {
        ImportViewer v;
        const QString dir = v.env->root() + "/case";
        QVERIFY(!write_image(dir + "/a.dcm", "Alpha", "1.2.3.1", 1).isEmpty());
        QImage pic(8, 8, QImage::Format_RGB32);
        pic.fill(Qt::blue);
        QVERIFY(pic.save(dir + "/b.jpg"));
        write_text(dir + "/c.txt", "not a picture");
        write_text(dir + "/ignored.tum", "left out");
        v.f().Load_Folder(dir);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(v.images_catalogued(), 2);
        QStringList names = v.patient_names();
        QVERIFY(names.contains("Alpha"));
        // The picture is a patient of its own, named after its place in the list.
        const auto picture = std::find_if(patient_records.begin(), patient_records.end(),
                                          [](const _Patient_Record& p) { return p.patient_name.startsWith("Anonymous "); });
        QVERIFY(picture != patient_records.end());
        QCOMPARE(picture->patient_name, "Anonymous " + picture->patient_id);
        QCOMPARE(picture->studies[0].study_instance_uid, picture->patient_id);
        QCOMPARE(picture->studies[0].series[0].modality, QStringLiteral("OT"));
        // Three files counted (the .tum one is not found): the bar ends at 2.
        QCOMPARE(v.f().progress_gauge->value(), 2);
        QVERIFY(v.f().fcPanel4->isEnabled());
        QVERIFY(v.f().fcPanel2->isEnabled());
        QVERIFY(!v.f().Cancel_Loading_Act->isEnabled());
        QCOMPARE(v.f().fcTreeView1->topLevelItemCount(), 2);
        QVERIFY(v.f().import_session.found_files.isEmpty());
        QVERIFY(!v.f().import_session.running());
    }

    // A clip that does not decode, met before a picture in a folder: the
    // tree and the strip stand on the clip's entry, and the first viewport
    // shows nothing, not the picture the import looked at last; the
    // picture's own entry shows it.
    void clip_that_does_not_decode_met_first_in_a_folder()
    {
        ImportViewer v;
        QString log;
        const QString whole = v.env->root() + "/whole.avi";
        QVERIFY2(zv_test::make_grey_clip(whole, {"-c:v", "mjpeg", "-q:v", "2"}, 10, zv_test::kClipWidth,
                                         zv_test::kClipHeight, &log),
                 qPrintable(log));
        const QByteArray bytes = zv_test::read_bytes(whole);
        const int frames_at = bytes.indexOf("movi");
        QVERIFY(frames_at > 0);
        QImage pic(8, 8, QImage::Format_RGB32);
        pic.fill(Qt::blue);
        // The search reports files in the file system's order: names are
        // tried until it meets the clip first.
        const QString dir = v.env->root() + "/clip-first";
        QString clip;
        for (int attempt = 0; attempt < 64 && clip.isEmpty(); ++attempt) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
            const QString avi = dir + QStringLiteral("/scan%1.avi").arg(attempt);
            QVERIFY(zv_test::write_bytes(avi, bytes.left(frames_at + 4)));  // the header, no frame
            QVERIFY(pic.save(dir + QStringLiteral("/photo%1.png").arg(attempt)));
            QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            if (it.hasNext() && it.next() == avi)
                clip = avi;
        }
        QVERIFY2(!clip.isEmpty(), "no names that the search meets in the order wanted");

        v.f().Load_Folder(dir);

        QCOMPARE(v.images_catalogued(), 2);
        QCOMPARE(patient_records[0].patient_name, QStringLiteral("Anonymous 0"));
        QCOMPARE(v.f().current_patient, 0);
        QCOMPARE(v.f().ImageEnMView1->count(), 1);
        QCOMPARE(patient_records[0].studies[0].series[0].images[0].file_name, clip);
        QVERIFY2(!v.image(0)->Bitmap(), "the first viewport shows a picture under the clip's entry");
        QVERIFY(v.f().image_forms.file_name[0].isEmpty());

        // The picture's entry shows the picture.
        v.f().Show_Tree_Node(v.f().fcTreeView1->topLevelItem(1));
        v.f().Load_Page(true);
        QVERIFY(v.image(0)->Bitmap());
        QCOMPARE(v.image(0)->ImageWidth(), 8);
        QCOMPARE(v.f().image_forms.file_name[0], patient_records[1].studies[0].series[0].images[0].file_name);
    }

    void folder_edge_cases()
    {
        ImportViewer v;
        const QString dir = v.env->root() + "/edge";
        write_text(dir + "/only.tum", "x");
        v.f().Load_Folder(dir);
        QCOMPARE(v.images_catalogued(), 0);
        QCOMPARE(v.f().fcTreeView1->topLevelItemCount(), 0);
        QVERIFY(v.f().fcPanel4->isEnabled());
        QCOMPARE(v.messages, QStringList{"Nothing to show: the folder [" + dir + "] holds no files"});
        v.messages.clear();

        // A clip is catalogued without being opened; a DICOM-kind file that
        // does not load is reported by name; a hidden file and a file in a
        // sub-folder are found; a link loop does not trap the search.
        const QString dir2 = v.env->root() + "/mixed";
        write_text(dir2 + "/scan.avi", "not even a clip");
        write_text(dir2 + "/noext", "plain text without an extension");
        QVERIFY(!write_image(dir2 + "/.hidden.dcm", "Hidden", "1.2.3.9", 1).isEmpty());
        QVERIFY(!write_image(dir2 + "/deeper/more/x.dcm", "Deep", "1.2.3.8", 1).isEmpty());
        QVERIFY(QFile::link(dir2, dir2 + "/deeper/loop"));
        v.f().Load_Folder(dir2);
        QCOMPARE(v.messages, QStringList{"Error loading file [" + dir2 + "/noext] Not a DICOM File!"});
        QCOMPARE(v.images_catalogued(), 3);
        QVERIFY(v.patient_names().contains("Hidden"));
        QVERIFY(v.patient_names().contains("Deep"));
    }

    // Files that look like DICOM files (no extension) and are not: one message
    // at the end of the import with their number and the first five paths,
    // not one modal message per file.
    void stray_files_give_one_message_data()
    {
        QTest::addColumn<int>("strays");
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
        QTest::newRow("twelve") << 12;
    }
    void stray_files_give_one_message()
    {
        QFETCH(int, strays);
        ImportViewer v;
        const QString dir = v.env->root() + "/strays";
        QVERIFY(!write_image(dir + "/good.dcm", "Good", "1.2.3.1", 1).isEmpty());
        QStringList paths;
        for (int i = 0; i < strays; ++i) {
            paths << dir + QStringLiteral("/sub%1/README").arg(i % 3) + QString(i < 3 ? "" : QString::number(i));
            write_text(paths.last(), "notes on the disc, not a data set");
        }
        v.f().Load_Folder(dir);
        QCOMPARE(v.messages.size(), 1);
        const QStringList lines = v.messages.first().split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Error loading %1 files, Not DICOM Files!").arg(strays));
        const int named = std::min(strays, 5);
        QCOMPARE(lines.size(), 1 + named + (strays > 5 ? 1 : 0));
        QStringList shown;
        for (int k = 1; k <= named; ++k) {
            QVERIFY2(lines[k].startsWith('[') && lines[k].endsWith(']'), qPrintable(lines[k]));
            shown << lines[k].mid(1, lines[k].size() - 2);
        }
        shown.removeDuplicates();
        QCOMPARE(shown.size(), named);
        for (const QString& p : shown)
            QVERIFY2(paths.contains(p), qPrintable(p));
        if (strays > 5)
            QCOMPARE(lines.last(), QStringLiteral("... and %1 more").arg(strays - 5));
        // The rest of the folder is imported as usual.
        QCOMPARE(v.patient_names(), QStringList{"Good"});
        QVERIFY(!v.f().Cancel_Loading_Act->isEnabled());
    }

    void unreadable_folder_is_skipped()
    {
        if (geteuid() == 0)
            QSKIP("root reads every folder");
        ImportViewer v;
        const QString dir = v.env->root() + "/locked";
        QVERIFY(!write_image(dir + "/open/a.dcm", "Open", "1.2.3.1", 1).isEmpty());
        QVERIFY(!write_image(dir + "/shut/b.dcm", "Shut", "1.2.3.2", 1).isEmpty());
        QFile::setPermissions(dir + "/shut", QFileDevice::Permissions());
        v.f().Load_Folder(dir);
        QFile::setPermissions(dir + "/shut", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(v.patient_names(), QStringList{"Open"});
    }

    void cancel_after_three_files()
    {
        ImportViewer v;
        const QString dir = v.env->root() + "/many";
        for (int i = 0; i < 8; ++i)
            QVERIFY(!write_image(dir + QStringLiteral("/f%1.dcm").arg(i), "Many", "1.2.3.7", i).isEmpty());
        // The user presses "Cancel Loading" once the third file is in.
        connect(v.f().progress_gauge, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 2)
                v.f().Cancel_Loading_Act->Execute();
        });
        v.f().Load_Folder(dir);
        QCOMPARE(v.images_catalogued(), 3);
        QCOMPARE(v.f().progress_gauge->value(), 2);
        QCOMPARE(v.f().fcTreeView1->topLevelItemCount(), 1);
        QVERIFY(v.f().fcPanel2->isEnabled());
    }

    // The thumbnails of a folder's series are made on worker threads; when
    // the import returns every one is in place, byte for byte the file the
    // scratch image wrote when they were made one after the other. A single
    // file still writes its own at once, the same file.
    void every_series_thumbnail_is_written_as_before()
    {
        ImportViewer v;
        const QString dir = v.env->root() + "/series";
        const QStringList names{"CT_small.dcm", "MR_small.dcm", "SC_rgb_rle.dcm", "JPEG2000.dcm", "693_J2KI.dcm"};
        QDir().mkpath(dir);
        for (const QString& name : names)
            QVERIFY(QFile::copy(pydicom(name), dir + "/" + name));
        // A second image of the first series: its thumbnail is not made twice.
        QVERIFY(QFile::copy(pydicom("CT_small.dcm"), dir + "/CT_small_again.dcm"));
        v.f().Load_Folder(dir);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(v.images_catalogued(), 6);
        QCOMPARE(zv::ThumbnailWriter::jobs_running(), 0);
        QVERIFY(!v.f().import_session.thumbnail_writer);
        int series = 0;
        for (const auto& p : patient_records)
            for (const auto& st : p.studies)
                for (const auto& se : st.series) {
                    ++series;
                    const QString thumbnail = se.images.front().thumbnail_file;
                    for (const auto& image : se.images)
                        QCOMPARE(image.thumbnail_file, thumbnail);
                    QVERIFY2(QFileInfo::exists(thumbnail), qPrintable(thumbnail));
                    const QByteArray expected = zv_test::thumbnail_written_at_once(
                        se.images.front().file_name, v.env->root() + "/reference.bmp");
                    QVERIFY(!expected.isEmpty());
                    QVERIFY2(zv_test::read_bytes(thumbnail) == expected, qPrintable(thumbnail));
                    QVERIFY(zv::temp_files_written().contains(thumbnail));
                }
        QCOMPARE(series, 5);
        QVERIFY(QDir(temp_folder).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(v.f().ImageEnMView1->count() > 0);

        v.f().Load_Single_File(pydicom("MR_small.dcm"));
        const QString single = patient_records[0].studies[0].series[0].images[0].thumbnail_file;
        QVERIFY(QFile::remove(single));
        v.f().Load_Single_File(pydicom("MR_small.dcm"));
        QCOMPARE(zv_test::read_bytes(single),
                 zv_test::thumbnail_written_at_once(pydicom("MR_small.dcm"), v.env->root() + "/reference.bmp"));
    }

    // Two series of one study whose UIDs differ only in a character that is
    // no digit or dot: each has a thumbnail of its own, made from its own
    // image, and the strip shows both.
    void series_uids_that_differ_in_one_character()
    {
        ImportViewer v;
        const QString dir = v.env->root() + "/series";
        const auto write = [&](const QString& from, const QString& to, const QByteArray& series_uid) {
            return copy_edited(pydicom(from), dir + "/" + to, {},
                               {{DCM_PatientName, "Same^Patient"},
                                {DCM_PatientID, "SAME"},
                                {DCM_StudyInstanceUID, "1.2.3"},
                                {DCM_SeriesInstanceUID, series_uid}});
        };
        QVERIFY(write("CT_small.dcm", "ct.dcm", "1.2.3/9"));
        QVERIFY(write("MR_small.dcm", "mr.dcm", "1.2.3_9"));
        v.f().Load_Folder(dir);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(patient_records.size(), size_t(1));
        QCOMPARE(patient_records[0].studies.size(), size_t(1));
        const auto& series = patient_records[0].studies[0].series;
        QCOMPARE(series.size(), size_t(2));
        QVERIFY(series[0].images.front().thumbnail_file != series[1].images.front().thumbnail_file);
        for (const auto& se : series) {
            const QString thumbnail = se.images.front().thumbnail_file;
            QCOMPARE(QFileInfo(thumbnail).absolutePath(), QFileInfo(temp_folder + "/x").absolutePath());
            const QByteArray own = zv_test::thumbnail_written_at_once(se.images.front().file_name,
                                                                      v.env->root() + "/reference.bmp");
            QVERIFY(!own.isEmpty());
            QVERIFY2(zv_test::read_bytes(thumbnail) == own, qPrintable(se.series_instance_uid));
        }
        QCOMPARE(v.f().ImageEnMView1->count(), 2);
    }

    // "Cancel Loading" while thumbnails are being made: the import returns
    // with no job running, no half-written file, and no thumbnail of a job
    // that had not put its file in place (those series show the placeholder).
    void cancel_leaves_no_partial_thumbnail()
    {
        ImportViewer v;
        const QString dir = v.env->root() + "/cancelled";
        for (int i = 0; i < 10; ++i)
            QVERIFY(!write_image(dir + QStringLiteral("/f%1.dcm").arg(i), "Cancelled",
                                 QStringLiteral("1.2.3.40.%1").arg(i), 1)
                         .isEmpty());
        // Every job holds its complete picture until the writer is stopped.
        std::atomic<int> held{0};
        zv::ThumbnailWriter::set_before_rename_hook([&](const QString&, const zv::ThumbnailWriter* w, uint64_t) {
            held.fetch_add(1);
            for (int k = 0; k < 10000 && w && !w->stopping(); ++k)
                QThread::msleep(1);
        });
        const auto unhook = qScopeGuard([] { zv::ThumbnailWriter::set_before_rename_hook({}); });
        bool pressed = false;
        connect(v.f().progress_gauge, &QProgressBar::valueChanged, this, [&](int value) {
            if (value != 3 || pressed)
                return;
            pressed = true;
            // The user presses "Cancel Loading" once a thumbnail is under way.
            for (int k = 0; k < 5000 && held.load() == 0; ++k)
                QThread::msleep(1);
            v.f().Cancel_Loading_Act->Execute();
        });
        v.f().Load_Folder(dir);
        QVERIFY(pressed);
        QVERIFY(held.load() >= 1);
        QCOMPARE(zv::ThumbnailWriter::jobs_running(), 0);
        QCOMPARE(v.images_catalogued(), 4);
        const QStringList left = QDir(temp_folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : left) {
            QVERIFY2(!name.endsWith(".part"), qPrintable(name));
            QVERIFY2(!name.startsWith("di1.2.3.40."), qPrintable(name));
        }
        // What was catalogued before the cancel is shown.
        QCOMPARE(v.f().fcTreeView1->topLevelItemCount(), 1);
        QVERIFY(v.f().ImageEnMView1->count() > 0);
        QVERIFY(!v.f().import_session.running());
        QVERIFY(!v.f().Cancel_Loading_Act->isEnabled());
    }

    void one_import_at_a_time_and_close_cancels()
    {
        ImportViewer v;
        const QString dir = v.env->root() + "/busy";
        for (int i = 0; i < 4; ++i)
            QVERIFY(!write_image(dir + QStringLiteral("/f%1.dcm").arg(i), "Busy", "1.2.3.6", i).isEmpty());
        const QString other = write_image(v.env->root() + "/other.dcm", "Other", "1.2.3.5", 1);
        bool tried = false, browse_tools_rested = false;
        connect(v.f().progress_gauge, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 1 && !tried) {
                tried = true;
                browse_tools_rested = !v.f().fcPanel2->isEnabled() && !v.f().fcTreeView1->isEnabled();
                v.f().Load_Single_File(other);  // refused while the folder import runs
                v.f().close();                  // cancels the import first
            }
        });
        v.f().Load_Folder(dir);
        QVERIFY(tried);
        QVERIFY(browse_tools_rested);
        QVERIFY(!v.patient_names().contains("Other"));
        QCOMPARE(v.patient_names(), QStringList{"Busy"});
        QVERIFY(v.images_catalogued() < 4);
        // The window closes once the import has ended.
        QTRY_VERIFY(!v.f().isVisible());
    }

    void single_files()
    {
        ImportViewer v;
        v.f().Load_Single_File(pydicom("CT_small.dcm"));
        QCOMPARE(v.images_catalogued(), 1);
        QCOMPARE(v.f().fcTreeView1->topLevelItemCount(), 1);
        QVERIFY(v.image(0)->Bitmap());  // the first page is shown

        const QString bad = v.env->root() + "/bad.dcm";
        write_text(bad, "text");
        v.f().Load_Single_File(bad);
        QCOMPARE(v.messages, QStringList{"Error loading file [" + bad + "] Not a DICOM File!"});
        QCOMPARE(v.images_catalogued(), 0);
        QCOMPARE(v.f().fcTreeView1->topLevelItemCount(), 0);
        QVERIFY(!v.image(0)->Bitmap());
        QVERIFY(v.f().fcPanel4->isEnabled());

        QImage pic(4, 4, QImage::Format_RGB32);
        pic.fill(Qt::red);
        QVERIFY(pic.save(v.env->root() + "/p.png"));
        v.f().Load_Single_File(v.env->root() + "/p.png");
        QCOMPARE(v.patient_names(), QStringList{"Anonymous 1"});
        QCOMPARE(patient_records[0].patient_id, QStringLiteral("1"));
    }

    // Two real files of two patients read one after the other, through each
    // path that reads a data set: whichever comes second shows what it shows
    // when read alone, its own values or empty ones, never the other
    // patient's; the film and network settings stay.
    void fields_of_one_file_only_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("mr_second");
        for (const char* path : {"reader", "folder import", "viewport load"})
            for (const bool mr_second : {true, false})
                QTest::newRow(qPrintable(QString(path) + (mr_second ? ", CT then MR" : ", MR then CT")))
                    << QString(path) << mr_second;
    }
    void fields_of_one_file_only()
    {
        QFETCH(QString, path);
        QFETCH(bool, mr_second);
        using Writer = std::function<QString(const QString&)>;
        const Writer ct = write_full_ct, mr = write_sparse_mr;
        const QList<Writer> both = mr_second ? QList<Writer>{ct, mr} : QList<Writer>{mr, ct};
        const QString second_id = mr_second ? "4MR1" : "1CT1";

        // What the second file shows after `files` were read in turn.
        const auto read = [&](const QList<Writer>& files) {
            ImportViewer v;
            TForm1& f = v.f();
            // Settings that no image may change.
            global_dicom_var.film_rows = 3;
            global_dicom_var.remote_aet = "FILMS";
            QStringList shown;
            if (path == "folder import") {
                const QString folder = v.env->root() + "/case";
                if (!write_in_search_order(folder, files))
                    return QStringList{"fixture not written"};
                f.Load_Folder(folder);
                shown = catalogued_patient(f, second_id);
            } else {
                for (int i = 0; i < files.size(); ++i) {
                    const QString file = files[i](v.env->root() + "/file" + QString::number(i) + ".dcm");
                    if (file.isEmpty())
                        return QStringList{"fixture not written"};
                    if (path == "viewport load") {
                        v.load(0, file);
                    } else {
                        f.Dicom1->LoadDS(file);
                        f.Read_Dataset_Attributes(nullptr, false, file);
                    }
                }
                const dicom_var& dv = path == "viewport load" ? f.image_forms.dicom[0] : global_dicom_var;
                shown = zv_test::snapshot(dv);
                shown << "half_pixel_range=" + QString::number(half_pixel_range);
                if (path == "viewport load")
                    shown << "label=" + f.viewport_label(0)->text() << "image information=" + f.image_info_text;
                // The speed follows the file read last (after a folder
                // import, the one its first page shows).
                shown << "cine speed=" + zv_test::num(f.cine_fps) << "speed shown=" + f.Edit1->text();
            }
            return shown;
        };

        const QStringList alone = read({both[1]});
        const QStringList after = read(both);
        QVERIFY(!alone.contains("fixture not written"));
        QVERIFY(alone.size() > 5);
        // Line by line, so that a failure names the field.
        for (int i = 0; i < std::min(alone.size(), after.size()); ++i)
            QCOMPARE(after[i], alone[i]);
        QCOMPARE(after.size(), alone.size());

        // What the MR lacks is empty, or at its default, in its own right.
        if (mr_second) {
            const QStringList empty = path == "folder import"
                ? QStringList{"patient=MR1  CompressedSamples|4MR1||0", "series=1.3.6.1.4.1.5962.1.3.4.1.20040826185059.5457|1|MR",
                              "image=0", "node=MR1  CompressedSamples, ID: 4MR1, ", "node=ST: , "}
                : QStringList{"patient_sex=", "study_id=", "study_date=0", "study_time=0", "series_number=1",
                              "instance_number=0", "patient_orientation=\\", "image_position=0\\0\\0",
                              "frame_rate=25", "film_rows=3", "remote_aet=FILMS", "cine speed=25"};
            for (const QString& line : empty)
                QVERIFY2(after.contains(line), qPrintable(line + " not in\n" + after.join('\n')));
        }
    }

    // A picture of thousands of large pages (written here in a few
    // megabytes) is catalogued by a folder or file import at once, under an
    // address space that could not hold its pages: the import's trial load
    // reads its first page only, and the viewport then plays it.
    void long_multi_page_pictures_import_at_once_in_bounded_memory_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("folder");
        QTest::newRow("GIF of 5,000 frames of 1024 x 1024, folder") << "long.gif" << true;
        QTest::newRow("GIF of 5,000 frames of 1024 x 1024, file") << "long.gif" << false;
        QTest::newRow("TIFF of 65,535 pages of 2000 x 2000, folder") << "long.tif" << true;
        QTest::newRow("TIFF of 65,535 pages of 2000 x 2000, file") << "long.tif" << false;
    }
    void long_multi_page_pictures_import_at_once_in_bounded_memory()
    {
        QFETCH(QString, file);
        QFETCH(bool, folder);
        ImportViewer v;
        const QString dir = v.env->root() + "/pictures";
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + "/" + file;
        const bool gif = file.endsWith(".gif");
        const int pages = gif ? 5000 : 65535;
        QVERIFY(gif ? zv_test::write_flat_gif(path, pages, 1024, 1024)
                    : zv_test::write_tiff_of_many_pages(path, pages, 2000, 2000, 2));
        {
            const zv_test::AddressSpaceCap cap(uint64_t(1536) << 20);
            QVERIFY(cap.is_set());
            QElapsedTimer clock;
            clock.start();
            if (folder)
                v.f().Load_Folder(dir);
            else
                v.f().Load_Single_File(path);
            QVERIFY2(clock.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        }
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QCOMPARE(v.images_catalogued(), 1);
        QCOMPARE(v.f().Cine1->SourceFile(), path);
        QCOMPARE(v.f().Cine1->FrameCount(), pages);
    }

    // Every data set an import catalogues first deletes the DICOMDIR icons
    // numbered 1 to 999 ("di010*.bmp", letter case ignored) and nothing else;
    // a viewport load catalogues nothing and deletes nothing.
    void cataloguing_clears_earlier_dicomdir_icons_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("folder import") << "folder" << true;
        QTest::newRow("single file import") << "file" << true;
        QTest::newRow("viewport load") << "viewport" << false;
        QTest::newRow("file that is no DICOM") << "text" << false;
    }

    void cataloguing_clears_earlier_dicomdir_icons()
    {
        QFETCH(QString, how);
        QFETCH(bool, deleted);
        ImportViewer v;
        const QStringList matching = {"di010001.bmp", "di010999.bmp", "DI010042.BMP", "Di010007.bMp", "di010.bmp"};
        const QStringList others = {"di011000.bmp", "di019999.bmp", "di1.2.3.bmp", "di010001.png",
                                    "xdi010001.bmp", "di010001.bmp.bak", "di.bmp"};
        QVERIFY(!temp_folder.isEmpty());
        for (const QString& n : matching + others)
            write_text(temp_folder + n, "x");
        write_text(temp_folder + "sub/di010003.bmp", "x");  // another folder: never touched

        const QString folder = v.env->root() + "/in";
        const QString image = write_image(folder + "/a.dcm", "Icons", "1.2.3", 1);
        QVERIFY(!image.isEmpty());
        if (how == "folder") {
            v.f().Load_Folder(folder);
        } else if (how == "file") {
            v.f().Load_Single_File(image);
        } else if (how == "viewport") {
            v.load(0, image);
            QVERIFY(v.image(0)->Bitmap());
        } else {
            write_text(folder + "/b.dcm", "no DICOM");
            v.f().Load_Single_File(folder + "/b.dcm");
        }
        for (const QString& n : matching)
            QVERIFY2(QFile::exists(temp_folder + n) != deleted, qPrintable(n));
        for (const QString& n : others)
            QVERIFY2(QFile::exists(temp_folder + n), qPrintable(n));
        QVERIFY(QFile::exists(temp_folder + "sub/di010003.bmp"));
    }

    // A series whose UID begins with 010 (a leading zero: no valid UID) would
    // have its thumbnail named like a DICOMDIR icon, and the next data set
    // of the folder would tidy it away; it gets a name of its own and stays.
    void own_thumbnail_of_a_uid_with_a_leading_zero_stays()
    {
        ImportViewer v;
        const QString folder = v.env->root() + "/odd";
        QVERIFY(!write_image(folder + "/a.dcm", "Odd", "010.7", 1).isEmpty());
        QVERIFY(!write_image(folder + "/b.dcm", "Odd", "010.7", 2).isEmpty());
        v.f().Load_Folder(folder);
        QCOMPARE(v.images_catalogued(), 2);
        const QString thumbnail = patient_records[0].studies[0].series[0].images[0].thumbnail_file;
        QCOMPARE(QFileInfo(thumbnail).absolutePath() + "/", temp_folder);
        QVERIFY2(!QDir::match(QStringLiteral("di010*.bmp"), QFileInfo(thumbnail).fileName()), qPrintable(thumbnail));
        QVERIFY2(QFile::exists(thumbnail), qPrintable(thumbnail));
        QCOMPARE(QImage(thumbnail).size(), QSize(150, 150));
    }

    void dicomdir_of_a_disc_in_lower_case()
    {
        ImportViewer v;
        const QString disc = copy_dicomdir_tree(v.env->root() + "/disc", true);
        QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), disc + "/dicomdir"));
        QCOMPARE(zv::find_dicomdir(disc), disc + "/dicomdir");
        v.f().dicomdir_folder = disc;
        v.f().Load_DICOMDIR(disc + "/dicomdir");
        QVERIFY(v.own_messages.isEmpty());
        QVERIFY(v.images_catalogued() > 0);
        QVERIFY(v.f().fcTreeView1->topLevelItemCount() > 0);
        QVERIFY(v.f().ImageEnMView1->count() > 0);
        // The references resolve below the disc, whatever case it shows.
        const QString first = patient_records[0].studies[0].series[0].images[0].file_name;
        QVERIFY2(QFileInfo::exists(first), qPrintable(first));
        QVERIFY(first.startsWith(disc));
    }

    void the_cd_action_data()
    {
        QTest::addColumn<int>("drives");
        QTest::addColumn<bool>("with_dicomdir");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("imported");
        QTest::newRow("no drive") << 0 << false << "" << "No CD\\DVD Drives Exist!!" << false;
        QTest::newRow("one drive, no DICOMDIR") << 1 << false << "" << "Invalid DICOM CD,DICOMDIR File is missing!!"
                                                 << false;
        QTest::newRow("one drive with DICOMDIR") << 1 << true << "" << "" << true;
        QTest::newRow("two drives, second chosen") << 2 << true << "second" << "" << true;
        QTest::newRow("two drives, chooser cancelled") << 2 << true << "" << "" << false;
    }
    void the_cd_action()
    {
        QFETCH(int, drives);
        QFETCH(bool, with_dicomdir);
        QFETCH(QString, choose);
        QFETCH(QString, message);
        QFETCH(bool, imported);
        ImportViewer v;
        // Something catalogued before: kept unless an import runs.
        v.f().Load_Single_File(pydicom("CT_small.dcm"));
        const QString first = v.env->root() + "/first", second = v.env->root() + "/second";
        QDir().mkpath(first);
        QDir().mkpath(second);
        const QString disc = drives == 2 ? second : first;
        if (with_dicomdir) {
            copy_dicomdir_tree(disc, false);
            QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), disc + "/DICOMDIR"));
        }
        QStringList list;
        if (drives >= 1)
            list << first;
        if (drives >= 2)
            list << second;
        zv::DriveList::set_source([list] { return list; });
        if (!choose.isEmpty())
            v.choose = choose == "second" ? second : first;
        v.f().Load_DICOM_CD_Act->Execute();
        QCOMPARE(v.chooser_shown, drives >= 2);
        QCOMPARE(v.own_messages, message.isEmpty() ? QStringList{} : QStringList{message});
        if (imported) {
            QCOMPARE(v.f().dicomdir_folder, disc);
            QVERIFY(v.images_catalogued() > 1);
        } else {
            QCOMPARE(v.patient_names(), QStringList{QStringLiteral("CT1  CompressedSamples")});
        }
    }

    void disc_arrival_and_removal()
    {
        ImportViewer v;
        v.f().Load_Single_File(pydicom("CT_small.dcm"));
        QStringList mounted;
        v.f().CDEvents1->set_volume_source([&mounted] { return mounted; });
        v.f().CDEvents1->start();

        // A disc without a DICOMDIR changes nothing and says nothing.
        const QString audio = v.env->root() + "/audio";
        write_text(audio + "/track01.cda", "x");
        mounted << audio;
        v.f().CDEvents1->poll();
        QCOMPARE(v.images_catalogued(), 1);
        QVERIFY(v.own_messages.isEmpty() && v.messages.isEmpty());

        // A DICOM disc is imported by itself.
        const QString disc = copy_dicomdir_tree(v.env->root() + "/dicomdisc", false);
        QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), disc + "/DICOMDIR"));
        mounted << disc;
        v.f().CDEvents1->poll();
        QCOMPARE(v.f().dicomdir_folder, disc);
        const int images = v.images_catalogued();
        QVERIFY(images > 1);
        const int tree = v.f().fcTreeView1->topLevelItemCount();

        // Removal: viewports and strip emptied, catalogue and tree kept.
        mounted.removeAll(disc);
        v.f().CDEvents1->poll();
        QVERIFY(!v.image(0)->Bitmap());
        QCOMPARE(v.f().ImageEnMView1->count(), 0);
        QCOMPARE(v.images_catalogued(), images);
        QCOMPARE(v.f().fcTreeView1->topLevelItemCount(), tree);
    }

    // A disc taken out while its own import runs: once the import has ended
    // the removal is carried out, so the strip does not keep the vanished
    // disc's series.
    void disc_removed_during_its_import()
    {
        ImportViewer v;
        QStringList mounted;
        v.f().CDEvents1->set_volume_source([&mounted] { return mounted; });
        v.f().CDEvents1->start();
        const QString disc = copy_dicomdir_tree(v.env->root() + "/dicomdisc", false);
        QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), disc + "/DICOMDIR"));
        bool taken_out = false;
        connect(v.f().progress_gauge, &QProgressBar::valueChanged, this, [&] {
            if (v.f().import_session.running() && !taken_out) {
                taken_out = true;
                mounted.removeAll(disc);
                v.f().CDEvents1->poll();  // the watcher's timer looks meanwhile
                QVERIFY(v.f().import_session.running());
            }
        });
        mounted << disc;
        v.f().CDEvents1->poll();
        QVERIFY(taken_out);
        QVERIFY(!v.f().import_session.running());
        QCOMPARE(v.f().dicomdir_folder, disc);
        // Removed: viewports and strip empty, catalogue and tree kept.
        QCOMPARE(v.f().ImageEnMView1->count(), 0);
        QVERIFY(!v.image(0)->Bitmap());
        QVERIFY(v.images_catalogued() > 1);
        QVERIFY(v.f().fcTreeView1->topLevelItemCount() > 0);
    }

    // A disc arriving while a folder import runs is imported once the folder
    // import has ended.
    void disc_arriving_during_an_import()
    {
        ImportViewer v;
        QStringList mounted;
        v.f().CDEvents1->set_volume_source([&mounted] { return mounted; });
        v.f().CDEvents1->start();
        const QString disc = copy_dicomdir_tree(v.env->root() + "/dicomdisc", false);
        QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), disc + "/DICOMDIR"));
        const QString dir = v.env->root() + "/busy";
        for (int i = 0; i < 4; ++i)
            QVERIFY(!write_image(dir + QStringLiteral("/f%1.dcm").arg(i), "Busy", "1.2.3.6", i).isEmpty());
        bool arrived = false, folder_went_on = false;
        connect(v.f().progress_gauge, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 1 && !arrived && v.f().dicomdir_folder.isEmpty()) {
                arrived = true;
                mounted << disc;
                v.f().CDEvents1->poll();
                folder_went_on = v.f().import_session.running() && v.f().dicomdir_folder.isEmpty();
            }
        });
        v.f().Load_Folder(dir);
        QVERIFY(arrived);
        QVERIFY(folder_went_on);  // the folder import was not cut short
        QCOMPARE(v.f().dicomdir_folder, disc);
        QVERIFY(!v.patient_names().contains("Busy"));
        QVERIFY(v.images_catalogued() > 4);
        QVERIFY(v.f().ImageEnMView1->count() > 0);
        QVERIFY(!v.f().import_session.running());
    }

    // A file opened at start-up hides the strip; the next import shows it.
    void import_after_a_start_up_file_shows_the_strip()
    {
        const QStringList args{"zentavue", pydicom("CT_small.dcm")};
        TForm1::set_arguments(args);
        TForm1::set_command_line(join_command_line(args));
        TForm1::current_volume_root = [] { return QStringLiteral("/nonexistent volume"); };
        ImportViewer v;
        v.f().SynchroFunc1();
        TForm1::set_arguments({});
        TForm1::set_command_line(QString());
        QVERIFY(v.image(0)->Bitmap());
        QVERIFY(!v.f().ImageEnMView1->isVisibleTo(&v.f()));
        v.f().Load_Single_File(pydicom("MR_small.dcm"));
        QVERIFY(v.f().ImageEnMView1->isVisibleTo(&v.f()));
        QCOMPARE(v.f().ImageEnMView1->count(), 1);
    }

    // A start-up file that does not load: its loader's message, an empty
    // viewport, and the load ends as an import does, "Cancel Loading" off.
    void start_up_file_that_does_not_load_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");  // "<path>" stands for the file
        QTest::newRow("no extension, text") << "notes" << QByteArray("hello")
                                            << "Error loading file [<path>] Not a DICOM File!";
        QTest::newRow("empty .dcm") << "x.dcm" << QByteArray() << "Error loading file [<path>] Not a DICOM File!";
        QTest::newRow("damaged picture") << "x.jpg" << QByteArray("not a picture") << "Error Loading file";
        QTest::newRow("a file that loads") << "" << QByteArray() << "";
        QTest::newRow("no start-up file") << "-" << QByteArray() << "";
    }
    void start_up_file_that_does_not_load()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        zv_test::IsolatedEnv env;
        const QString file = name.isEmpty() ? pydicom("CT_small.dcm") : env.root() + "/" + name;
        if (!name.isEmpty() && name != "-")
            write_text(file, content);
        const QStringList args = name == "-" ? QStringList{"zentavue"} : QStringList{"zentavue", file};
        TForm1::set_arguments(args);
        TForm1::set_command_line(join_command_line(args));
        TForm1::current_volume_root = [&env] { return env.root() + "/no volume"; };
        ImportViewer v;
        v.f().SynchroFunc1();
        TForm1::set_arguments({});
        TForm1::set_command_line(QString());
        message.replace("<path>", file);
        QCOMPARE(v.messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QVERIFY(!v.f().Cancel_Loading_Act->isEnabled());
        QVERIFY(!v.f().import_session.running());
        QCOMPARE(bool(v.image(0)->Bitmap()), name.isEmpty());
    }

    void start_up_load_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("expect");
        QTest::newRow("folder, quoted") << "folder quoted" << "folder";
        QTest::newRow("folder, one argument") << "folder argument" << "folder";
        QTest::newRow("folder missing, DICOMDIR at the root") << "missing folder" << "dicomdir";
        QTest::newRow("DICOMDIR at the root") << "dicomdir" << "dicomdir";
        QTest::newRow("a file") << "file" << "file";
        QTest::newRow("a picture") << "picture" << "picture";
        QTest::newRow("nothing") << "nothing" << "nothing";
    }
    void start_up_load()
    {
        QFETCH(QString, case_);
        QFETCH(QString, expect);
        zv_test::IsolatedEnv env;
        const QString root = env.root();
        const QString folder = root + "/My Cases";
        QVERIFY(!write_image(folder + "/a.dcm", "Folder", "1.2.3.4", 1).isEmpty());
        const QString volume = root + "/volume";
        QDir().mkpath(volume);
        if (case_ == "dicomdir" || case_ == "missing folder") {
            copy_dicomdir_tree(volume, false);
            QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), volume + "/DICOMDIR"));
        }
        QImage pic(6, 6, QImage::Format_RGB32);
        pic.fill(Qt::green);
        QVERIFY(pic.save(root + "/pic.png"));
        QStringList args{"zentavue"};
        if (case_ == "folder quoted")
            args << "_OpenDir=\"" + folder + "\"";
        else if (case_ == "folder argument")
            args << "_OpenDir=" + folder;
        else if (case_ == "missing folder")
            args << "_OpenDir=\"" + root + "/nowhere\"";
        else if (case_ == "file")
            args << pydicom("CT_small.dcm");
        else if (case_ == "picture")
            args << root + "/pic.png";
        TForm1::set_arguments(args);
        TForm1::set_command_line(join_command_line(args));
        TForm1::current_volume_root = [volume] { return volume; };

        ImportViewer v;
        v.f().View_Four_Images_ActExecute(nullptr);
        v.f().SynchroFunc1();
        QCOMPARE(v.f().image_forms.images_count, 1);  // the one-viewport layout first
        if (expect == "folder") {
            QCOMPARE(v.patient_names(), QStringList{"Folder"});
        } else if (expect == "dicomdir") {
            QVERIFY(v.images_catalogued() > 1);
            QCOMPARE(v.f().dicomdir_folder, volume);
        } else if (expect == "file" || expect == "picture") {
            // Shown in the first viewport, not catalogued; the strip is hidden.
            QCOMPARE(v.images_catalogued(), 0);
            QVERIFY(v.image(0)->Bitmap());
            QVERIFY(!v.f().ImageEnMView1->isVisibleTo(&v.f()));
            QVERIFY(v.f().fcPanel4->isEnabled());
        } else {
            QCOMPARE(v.images_catalogued(), 0);
            QVERIFY(!v.image(0)->Bitmap());
        }
        TForm1::set_arguments({});
        TForm1::set_command_line(QString());
    }

    // A DICOMDIR is known by its name, whatever letter case or version suffix
    // the medium shows, or by its header under another name.
    void dicomdir_files_are_known_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");  // a pydicom file, "text", or "folder"
        QTest::addColumn<bool>("dicomdir");
        QTest::newRow("DICOMDIR") << "DICOMDIR" << "dicomdirtests/DICOMDIR" << true;
        QTest::newRow("by name alone") << "DICOMDIR" << "text" << true;
        QTest::newRow("lower case, version suffix") << "dicomdir;1" << "text" << true;
        QTest::newRow("by its header") << "index.dcm" << "dicomdirtests/DICOMDIR" << true;
        QTest::newRow("big endian, by its header") << "big" << "dicomdirtests/DICOMDIR-bigEnd" << true;
        QTest::newRow("an image") << "CT_small.dcm" << "CT_small.dcm" << false;
        QTest::newRow("a plan") << "DICOMDIR.dcm" << "rtplan.dcm" << false;
        QTest::newRow("text") << "notes" << "text" << false;
        QTest::newRow("a folder of that name") << "DICOMDIR" << "folder" << false;
    }
    void dicomdir_files_are_known()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(bool, dicomdir);
        zv_test::IsolatedEnv env;
        const QString path = env.root() + "/" + name;
        if (content == "text")
            write_text(path, "not a data set");
        else if (content == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::copy(pydicom(content), path));
        QCOMPARE(zv::is_dicomdir_file(path), dicomdir);
    }

    // A DICOMDIR outside a disc - chosen with "File" (under its own name or
    // another), found at the top of a folder chosen with "Dir", or named on
    // the command line - is read through the directory, its images below its
    // own folder, exactly as the same directory on a disc.
    void dicomdir_outside_a_disc_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("chosen as a file") << "file";
        QTest::newRow("chosen as a file under another name") << "renamed";
        QTest::newRow("at the top of a folder") << "folder";
        QTest::newRow("on the command line") << "command line";
    }
    void dicomdir_outside_a_disc()
    {
        QFETCH(QString, way);
        zv_test::IsolatedEnv env;
        const QString stick = copy_dicomdir_tree(env.root() + "/stick", false);
        QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), stick + "/DICOMDIR"));
        QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), stick + "/index.dcm"));

        // What the directory gives when read as a disc's.
        int on_disc = 0;
        QStringList disc_files;
        {
            ImportViewer d;
            d.f().dicomdir_folder = stick;
            d.f().Load_DICOMDIR(stick + "/DICOMDIR");
            on_disc = d.images_catalogued();
            for (const auto& p : patient_records)
                for (const auto& st : p.studies)
                    for (const auto& se : st.series)
                        for (const auto& im : se.images)
                            disc_files << im.file_name;
        }
        QVERIFY(on_disc > 1);

        const QStringList args{"zentavue", stick + "/DICOMDIR"};
        if (way == "command line") {
            TForm1::set_arguments(args);
            TForm1::set_command_line(join_command_line(args));
            TForm1::current_volume_root = [&env] { return env.root() + "/no volume"; };
        }
        ImportViewer v;
        v.f().dicomdir_folder = QStringLiteral("/elsewhere");
        if (way == "file")
            v.f().Load_Single_File(stick + "/DICOMDIR");
        else if (way == "renamed")
            v.f().Load_Single_File(stick + "/index.dcm");
        else if (way == "folder")
            v.f().Load_Folder(stick);
        else
            v.f().SynchroFunc1();
        TForm1::set_arguments({});
        TForm1::set_command_line(QString());

        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QVERIFY2(v.own_messages.isEmpty(), qPrintable(v.own_messages.join('|')));
        QCOMPARE(v.images_catalogued(), on_disc);
        QCOMPARE(v.f().dicomdir_folder, stick);
        QStringList files;
        for (const auto& p : patient_records)
            for (const auto& st : p.studies)
                for (const auto& se : st.series)
                    for (const auto& im : se.images)
                        files << im.file_name;
        QCOMPARE(files, disc_files);
        for (const QString& f : files)
            QVERIFY2(f.startsWith(stick + "/") && QFileInfo(f).isFile(), qPrintable(f));
        QVERIFY(v.f().fcTreeView1->topLevelItemCount() > 0);
        QVERIFY(v.f().ImageEnMView1->count() > 0);
        QVERIFY(v.image(0)->Bitmap());  // the first page is shown
        QVERIFY(v.f().fcPanel4->isEnabled());
    }

    // A series whose directory record carries no icon shows the thumbnail a
    // folder import makes of its first image, not the placeholder; every
    // image of the series names it.
    void dicomdir_series_without_icons_get_thumbnails()
    {
        ImportViewer v;
        const QString disc = copy_dicomdir_tree(v.env->root() + "/disc", false);
        QVERIFY(QFile::copy(pydicom("dicomdirtests/DICOMDIR"), disc + "/DICOMDIR"));
        v.f().dicomdir_folder = disc;
        v.f().Load_DICOMDIR(disc + "/DICOMDIR");
        QVERIFY(v.f().ImageEnMView1->count() > 0);
        QCOMPARE(v.f().current_patient, 0);
        QCOMPARE(v.f().current_study, 0);
        const _Study_Record& study = patient_records[0].studies[0];
        QCOMPARE(v.f().ImageEnMView1->count(), int(study.series.size()));
        int checked = 0;
        for (int n = 0; n < v.f().ImageEnMView1->count(); ++n) {
            const _Series_Record& series = study.series[v.f().thumbnails_map[n].series_index];
            const QString shown = v.f().ImageEnMView1->item(n)->data(kStripFileRole).toString();
            QVERIFY2(shown != v.f().unavailable_picture, qPrintable(series.series_number));
            QCOMPARE(shown, series.images.first().thumbnail_file);
            for (const _Image_Record& image : series.images)
                QCOMPARE(image.thumbnail_file, shown);
            // Exactly the thumbnail of the series' first image.
            const QByteArray expected =
                zv_test::thumbnail_written_at_once(series.images.first().file_name, v.env->root() + "/expected.bmp");
            QVERIFY(!expected.isEmpty());
            QCOMPARE(zv_test::read_bytes(shown), expected);
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    // An import that shows nothing says what it found and why.
    void imports_that_find_nothing_say_why_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("message");  // "<path>" stands for the folder or file
        QTest::newRow("empty folder") << "empty folder" << "Nothing to show: the folder [<path>] holds no files";
        QTest::newRow("folder of files left out") << "only tum" << "Nothing to show: the folder [<path>] holds no files";
        QTest::newRow("missing folder") << "missing folder" << "Error reading folder [<path>] folder not found";
        QTest::newRow("a file for a folder") << "file as folder" << "Error reading folder [<path>] is not a folder";
        QTest::newRow("locked folder") << "locked folder" << "Error reading folder [<path>] permission denied";
        QTest::newRow("folder of a plan and notes")
            << "plan and notes"
            << "Nothing to show from the folder [<path>]: it holds 1 DICOM file without images, 1 file that is "
               "neither a DICOM file nor a picture.";
        QTest::newRow("folder of damaged files")
            << "damaged"
            << "Nothing to show from the folder [<path>]: it holds 2 files that do not load as DICOM files.\n"
               "Error loading 2 files:\n[<path>/notes] Not a DICOM File!\n[<path>/plan.dcm] file ends early";
        QTest::newRow("plan chosen as a file") << "plan file" << "Error loading file [<path>] File does not contain images!";
        QTest::newRow("truncated file") << "truncated file" << "Error loading file [<path>] file ends early";
        QTest::newRow("damaged picture") << "picture file"
                                         << "Error loading file [<path>] neither a DICOM file nor a picture that can "
                                            "be read";
        QTest::newRow("empty DICOMDIR") << "empty dicomdir" << "Nothing to show: the DICOMDIR [<path>] lists no images";
    }
    void imports_that_find_nothing_say_why()
    {
        QFETCH(QString, case_);
        QFETCH(QString, message);
        if (case_ == "locked folder" && geteuid() == 0)
            QSKIP("root reads every folder");
        ImportViewer v;
        const QString root = v.env->root();
        QString path = root + "/case";
        bool folder = true;
        if (case_ == "empty folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (case_ == "only tum") {
            write_text(path + "/only.tum", "x");
        } else if (case_ == "file as folder") {
            write_text(path, "a file");
        } else if (case_ == "locked folder") {
            QVERIFY(!write_image(path + "/a.dcm", "Shut", "1.2.3.2", 1).isEmpty());
            QFile::setPermissions(path, QFileDevice::Permissions());
        } else if (case_ == "plan and notes") {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(QFile::copy(pydicom("rtplan.dcm"), path + "/plan.dcm"));
            write_text(path + "/notes.txt", "not a picture");
        } else if (case_ == "damaged") {
            QVERIFY(QDir().mkpath(path));
            QVERIFY(QFile::copy(pydicom("rtplan_truncated.dcm"), path + "/plan.dcm"));
            write_text(path + "/notes", "no extension, not a data set");
        } else if (case_ == "plan file") {
            path = pydicom("rtplan.dcm");
            folder = false;
        } else if (case_ == "truncated file") {
            path = pydicom("rtplan_truncated.dcm");
            folder = false;
        } else if (case_ == "picture file") {
            path = root + "/x.png";
            write_text(path, "not a picture");
            folder = false;
        } else if (case_ == "empty dicomdir") {
            path = pydicom("dicomdirtests/DICOMDIR-empty.dcm");
            folder = false;
        }
        if (folder)
            v.f().Load_Folder(path);
        else
            v.f().Load_Single_File(path);
        if (case_ == "locked folder")
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // One message; the files it lists come in the order the search
        // found them, which is the file system's.
        QCOMPARE(v.messages.size(), 1);
        QStringList shown = v.messages.first().split('\n');
        QStringList expected = message.replace("<path>", path).split('\n');
        QCOMPARE(shown.first(), expected.first());
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
        QVERIFY(v.own_messages.isEmpty());
        QCOMPARE(v.images_catalogued(), 0);
        QVERIFY(v.f().fcPanel4->isEnabled());
        QVERIFY(!v.f().Cancel_Loading_Act->isEnabled());
    }
};

QTEST_MAIN(TestImports)
#include "tst_imports.moc"
