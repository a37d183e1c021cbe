// What a folder import shows as it ends: the strip's pictures of the series
// thumbnails it has just written, and the progress bar over a folder of many
// files, to its end or to the file a cancel stopped at.
#include "catalogue/strip_pictures.h"
#include "catalogue/tree_and_strip_roles.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/viewer_test_form.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using zv_test::ViewerForm;

namespace {

// A small grey image of series `series` (its own picture) of one patient.
QString write_image(const QString& folder, int file, int series)
{
    zv_test::GreyImageSpec spec;
    spec.rows = spec.columns = 16;
    spec.bits_stored = 12;
    spec.sample = [series](int, int x, int y) { return (series * 700 + x * 40 + y * (series + 1) * 13) & 0x0FFF; };
    spec.extra = [=](DcmDataset& ds) {
        ds.putAndInsertString(DCM_PatientName, "Feedback^Strip");
        ds.putAndInsertString(DCM_PatientID, "FEEDBACK-1");
        ds.putAndInsertString(DCM_StudyInstanceUID, "1.2.3.77");
        ds.putAndInsertString(DCM_SeriesInstanceUID, QByteArray("1.2.3.77.") + QByteArray::number(series));
        ds.putAndInsertString(DCM_SeriesNumber, QByteArray::number(series + 1));
        ds.putAndInsertString(DCM_InstanceNumber, QByteArray::number(file + 1));
    };
    QDir().mkpath(folder);
    const QString path = QStringLiteral("%1/f%2.dcm").arg(folder).arg(file, 4, 10, QChar('0'));
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

int images_catalogued()
{
    int n = 0;
    for (const auto& p : patient_records)
        for (const auto& s : p.studies)
            for (const auto& se : s.series)
                n += int(se.images.size());
    return n;
}

QImage shown(const QListWidgetItem* item)
{
    return item->icon().pixmap(QSize(zv::kStripPictureSide, zv::kStripPictureSide)).toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The picture the strip shows for a file: the file read and scaled as ever.
QImage read_and_scaled(const QString& file)
{
    return zv::strip_picture(QImage(file)).convertToFormat(QImage::Format_RGB32);
}

// Changes the pixels of a picture file where it is, and gives it back its
// modification time: to a look at its directory entry it is the file it was.
bool scribble_in_place(const QString& file)
{
    struct stat before {};
    const QByteArray name = QFile::encodeName(file);
    if (::stat(name.constData(), &before) != 0)
        return false;
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    for (qsizetype i = 54; i < bytes.size(); ++i)  // past the BMP headers
        bytes[i] = char(~bytes[i]);
    if (!f.seek(0) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

}  // namespace

class TestImportFeedback : public QObject {
    Q_OBJECT
private slots:
    void init() { patient_records.clear(); }
    void cleanup() { patient_records.clear(); }

    // The strip shows each series' thumbnail as the import wrote it, pixel for
    // pixel what reading the file gives, without reading the files back: a
    // thumbnail scribbled over where it lies, its time kept, goes unseen. A
    // thumbnail replaced by another file is read again.
    void strip_shows_the_thumbnails_the_import_wrote()
    {
        ViewerForm v;
        const QString dir = v.env->root() + "/series";
        for (int i = 0; i < 6; ++i)
            QVERIFY(!write_image(dir, i, i % 3).isEmpty());
        v.f().Load_Folder(dir);
        QVERIFY2(v.messages.isEmpty(), qPrintable(v.messages.join('|')));
        QListWidget& strip = *v.f().ImageEnMView1;
        QCOMPARE(strip.count(), 3);
        QStringList files;
        QList<QImage> pictures;
        for (int i = 0; i < strip.count(); ++i) {
            const QString file = strip.item(i)->data(kStripFileRole).toString();
            QVERIFY2(file.endsWith(QStringLiteral("1.2.3.77.%1.bmp").arg(i)), qPrintable(file));
            const QImage expected = read_and_scaled(file);
            QVERIFY(!expected.isNull());
            QCOMPARE(shown(strip.item(i)), expected);
            files << file;
            pictures << expected;
        }
        QVERIFY(pictures[0] != pictures[1] && pictures[1] != pictures[2]);

        for (const QString& file : files)
            QVERIFY(scribble_in_place(file));
        QVERIFY(read_and_scaled(files[0]) != pictures[0]);
        v.f().Show_Tree_Node(v.f().fcTreeView1->topLevelItem(0));
        QCOMPARE(strip.count(), 3);
        for (int i = 0; i < strip.count(); ++i)
            QCOMPARE(shown(strip.item(i)), pictures[i]);

        // Another picture put in the first one's place is the one shown.
        const QString other = v.env->root() + "/other.bmp";
        QVERIFY(QFile::copy(files[1], other));
        QVERIFY(QFile::remove(files[0]));
        QVERIFY(QFile::rename(other, files[0]));
        v.f().Show_Tree_Node(v.f().fcTreeView1->topLevelItem(0));
        QCOMPARE(shown(strip.item(0)), read_and_scaled(files[1]));
        QVERIFY(shown(strip.item(0)) != pictures[0]);
    }

    // Over a folder of many files the bar does not move for every file, and
    // it reaches its end.
    void progress_reaches_its_end_over_many_files()
    {
        ViewerForm v;
        const QString dir = v.env->root() + "/many";
        constexpr int kFiles = 250;
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(!write_image(dir, i, 0).isEmpty());
        int moves = 0;
        connect(v.f().progress_gauge, &QProgressBar::valueChanged, this, [&moves] { ++moves; });
        v.f().Load_Folder(dir);
        QCOMPARE(images_catalogued(), kFiles);
        QCOMPARE(v.f().progress_gauge->maximum(), kFiles - 1);
        QCOMPARE(v.f().progress_gauge->value(), kFiles - 1);
        QVERIFY2(moves <= zv::kProgressSteps + 1, qPrintable(QString::number(moves)));
    }

    // "Cancel Loading" between two values the bar was told: the import stops
    // at once, and the bar shows the last file read.
    void cancel_leaves_the_bar_at_the_last_file_read()
    {
        ViewerForm v;
        const QString dir = v.env->root() + "/cancelled";
        constexpr int kFiles = 250, kStopAt = 157;
        for (int i = 0; i < kFiles; ++i)
            QVERIFY(!write_image(dir, i, 0).isEmpty());
        // The user presses "Cancel Loading" once 157 files are read; the
        // press is served with the events the loop serves before each file.
        QTimer press;
        press.setInterval(0);
        int read_at_press = -1;
        connect(&press, &QTimer::timeout, this, [&] {
            if (images_catalogued() >= kStopAt) {
                press.stop();
                read_at_press = images_catalogued();
                v.f().Cancel_Loading_Act->Execute();
            }
        });
        press.start();
        v.f().Load_Folder(dir);
        QVERIFY(read_at_press >= kStopAt && read_at_press < kFiles);
        QCOMPARE(images_catalogued(), read_at_press);
        QCOMPARE(v.f().progress_gauge->value(), read_at_press - 1);
        QCOMPARE(v.f().fcTreeView1->topLevelItemCount(), 1);
        QVERIFY(!v.f().import_session.running());
    }
};

QTEST_MAIN(TestImportFeedback)
#include "tst_import_feedback.moc"
