// The orientation letters a viewport shows for real files nobody here wrote
// (pydicom's CT, MR, CR and oblique MR files), checked against the DICOM rule
// worked out here from the file's own values read with DCMTK; and the letters
// after the picture is flipped and turned, checked against the edges moving.
#include "tests/orientation_fixtures.h"
#include "tests/viewer_test_form.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <QImage>
#include <QtTest>
#include <algorithm>
#include <cmath>

using zv_test::Edges;
using zv_test::ViewerForm;
using zv_test::edges_moved;
using zv_test::shown;
using zv_test::text_of;

namespace {

QString opposite(QChar c)
{
    switch (c.unicode()) {
    case 'L': return "R";
    case 'R': return "L";
    case 'A': return "P";
    case 'P': return "A";
    case 'H': return "F";
    case 'F': return "H";
    }
    return "?";
}

QString opposites(const QString& letters)
{
    QString out;
    for (QChar c : letters)
        out += opposite(c);
    return out;
}

// DICOM patient axes: +x toward the patient's left, +y posterior, +z head. An
// edge names every axis the direction leans along (beyond 0.0001), strongest first.
QString direction_letters(const double v[3])
{
    static const char positive[3] = {'L', 'P', 'H'};
    static const char negative[3] = {'R', 'A', 'F'};
    std::vector<int> axes;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(v[i]) > 0.0001)
            axes.push_back(i);
    std::stable_sort(axes.begin(), axes.end(), [&](int a, int b) { return std::fabs(v[a]) > std::fabs(v[b]); });
    QString out;
    for (int i : axes)
        out += QLatin1Char(v[i] > 0 ? positive[i] : negative[i]);
    return out;
}

// The file's edges as DICOM defines them: from Image Orientation (Patient)
// when present, else from the two values of Patient Orientation, which name
// the row direction (toward the right edge) and the column direction (toward
// the bottom edge).
Edges reference_edges(const QString& path)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return {"?", "?", "?", "?"};
    DcmDataset* ds = file.getDataset();
    double v[6] = {};
    bool have_orientation = true;
    for (unsigned long i = 0; i < 6; ++i)
        if (ds->findAndGetFloat64(DCM_ImageOrientationPatient, v[i], i).bad())
            have_orientation = false;
    if (have_orientation) {
        const QString right = direction_letters(v);
        const QString bottom = direction_letters(v + 3);
        return {right, bottom, opposites(right), opposites(bottom)};
    }
    OFString row, column;
    ds->findAndGetOFString(DCM_PatientOrientation, row, 0);
    ds->findAndGetOFString(DCM_PatientOrientation, column, 1);
    const QString r = QString::fromLatin1(row.c_str());
    const QString c = QString::fromLatin1(column.c_str());
    return {r, c, opposites(r), opposites(c)};
}

bool has_image_position(const QString& path)
{
    DcmFileFormat file;
    if (file.loadFile(QFile::encodeName(path).constData()).bad())
        return false;
    return file.getDataset()->tagExistsWithValue(DCM_ImagePositionPatient);
}

}  // namespace

class TestOrientationReal : public QObject {
    Q_OBJECT

private:
    static void add_files()
    {
        QTest::addColumn<QString>("file");
        for (const char* name :
             {"CT_small.dcm", "MR_small.dcm", "MR_small_bigendian.dcm", "693_J2KI.dcm", "J2K_pixelrep_mismatch.dcm",
              "dicomdirtests/98892001/CT2N/6293", "dicomdirtests/98892001/CT2N/6924",
              "dicomdirtests/98892003/MR1/4919", "dicomdirtests/98892003/MR2/4950",
              "dicomdirtests/98892003/MR700/4467", "dicomdirtests/98892003/MR700/4528",
              "dicomdirtests/98892003/MR700/4558", "dicomdirtests/98892003/MR700/4648",
              "dicomdirtests/77654033/CR1/6154"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    QString path_of(const QString& file)
    {
        const QString folder = zv_test::pydicom_test_files();
        if (folder.isEmpty())
            return {};
        return folder + "/" + file;
    }

private slots:
    void letters_of_real_files_data() { add_files(); }
    void letters_of_real_files()
    {
        QFETCH(QString, file);
        const QString path = path_of(file);
        if (path.isEmpty() || !QFileInfo::exists(path))
            QSKIP("pydicom's test files are not installed");
        const Edges expected = reference_edges(path);
        QVERIFY(!expected[0].isEmpty() || !expected[1].isEmpty());

        ViewerForm v;
        v.load(0, path);
        QVERIFY2(v.image(0)->Bitmap(), qPrintable(v.messages.join("; ")));
        QCOMPARE(text_of(shown(v.f(), 0)), text_of(expected));
    }

    // Turns and mirrors move the letters with the edges, for images with
    // Image Orientation and for projection images that only have Patient
    // Orientation and no position.
    void letters_follow_turns_and_flips_data() { add_files(); }
    void letters_follow_turns_and_flips()
    {
        QFETCH(QString, file);
        const QString path = path_of(file);
        if (path.isEmpty() || !QFileInfo::exists(path))
            QSKIP("pydicom's test files are not installed");
        Edges expected = reference_edges(path);

        ViewerForm v;
        v.load(0, path);
        zv::ImageControl* im = v.image(0);
        QVERIFY(im->Bitmap());
        TForm1& f = v.f();
        struct Step {
            const char* name;
            std::function<void()> act;
            int code;  // the viewport operation that moves the edges alike
        };
        const std::vector<Step> steps = {
            {"turn 90", [&] { f.turn_orientation(im, 90); }, zv::op::kRotate90},
            {"flip left-right", [&] { f.flip_orientation(im, 0); }, zv::op::kFlipHorizontal},
            {"turn 180", [&] { f.turn_orientation(im, 180); }, zv::op::kRotate180},
            {"flip top-bottom", [&] { f.flip_orientation(im, 1); }, zv::op::kFlipVertical},
            {"turn 270", [&] { f.turn_orientation(im, 270); }, zv::op::kRotate270},
            {"turn 360", [&] { f.turn_orientation(im, 360); }, zv::op::kRotate360},
        };
        for (const Step& s : steps) {
            expected = edges_moved(s.code, expected);
            s.act();
            QCOMPARE(text_of(shown(f, 0)) + " after " + s.name, text_of(expected) + " after " + s.name);
        }
    }

    // The projection images have no position: their letters follow all the same.
    void projection_image_has_no_position()
    {
        const QString path = path_of("dicomdirtests/77654033/CR1/6154");
        if (path.isEmpty() || !QFileInfo::exists(path))
            QSKIP("pydicom's test files are not installed");
        QVERIFY(!has_image_position(path));
        ViewerForm v;
        v.load(0, path);
        QCOMPARE(text_of(shown(v.f(), 0)), QStringLiteral("L/F/R/H"));
        v.f().turn_orientation(v.image(0), 90);
        QCOMPARE(text_of(shown(v.f(), 0)), QStringLiteral("H/L/F/R"));
    }

    // A top-bottom mirror reverses the column direction, so a turn after it
    // starts from the mirrored picture: axial L/P/R/A, mirrored L/A/R/P,
    // turned P/L/A/R (a turn of the unmirrored cosines would give A/L/P/R).
    void vertical_flip_then_turn()
    {
        const QString path = path_of("CT_small.dcm");
        if (path.isEmpty() || !QFileInfo::exists(path))
            QSKIP("pydicom's test files are not installed");
        ViewerForm v;
        v.load(0, path);
        TForm1& f = v.f();
        QCOMPARE(text_of(shown(f, 0)), QStringLiteral("L/P/R/A"));
        f.flip_orientation(v.image(0), 1);
        QCOMPARE(text_of(shown(f, 0)), QStringLiteral("L/A/R/P"));
        const std::array<double, 6> c = f.image_forms.orientation_cosines[0];
        QVERIFY(std::fabs(c[4] + 1.0) < 1e-12);  // the column now runs anterior
        f.turn_orientation(v.image(0), 90);
        QCOMPARE(text_of(shown(f, 0)), QStringLiteral("P/L/A/R"));
    }

    // Without orientation there is nothing to turn; a picture load clears the
    // letters of the DICOM file before; an empty viewport is left alone.
    void no_orientation_stays_empty()
    {
        const QString with = path_of("CT_small.dcm");
        const QString without = path_of("JPEG2000.dcm");
        if (with.isEmpty() || !QFileInfo::exists(with) || !QFileInfo::exists(without))
            QSKIP("pydicom's test files are not installed");
        ViewerForm v;
        TForm1& f = v.f();
        v.load(0, without);
        QVERIFY(v.image(0)->Bitmap());
        QCOMPARE(text_of(shown(f, 0)), QStringLiteral("///"));
        f.turn_orientation(v.image(0), 90);
        f.flip_orientation(v.image(0), 0);
        f.flip_orientation(v.image(0), 1);
        QCOMPARE(text_of(shown(f, 0)), QStringLiteral("///"));
        QCOMPARE(f.image_forms.orientation_cosines[0], (std::array<double, 6>{}));

        v.load(0, with);
        QCOMPARE(text_of(shown(f, 0)), QStringLiteral("L/P/R/A"));
        QImage picture(16, 8, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const QString png = v.env->tmp() + "/picture.png";
        QVERIFY(picture.save(png));
        v.load_picture(0, png);
        QVERIFY(v.image(0)->Bitmap());
        QCOMPARE(text_of(shown(f, 0)), QStringLiteral("///"));

        // Viewport 1 never had a picture: its letters do not move.
        f.image_forms.orientation_cosines[1] = {1, 0, 0, 0, 1, 0};
        f.turn_orientation(v.image(1), 90);
        QCOMPARE(f.image_forms.orientation_cosines[1], (std::array<double, 6>{1, 0, 0, 0, 1, 0}));
    }

    void hide_and_show()
    {
        ViewerForm v;
        TForm1& f = v.f();
        QVERIFY(f.show_orientation);
        QCOMPARE(f.HideOrientation1->text(), QStringLiteral("Hide Orientation"));
        f.HideOrientation1->trigger();
        QVERIFY(!f.show_orientation);
        QCOMPARE(f.HideOrientation1->text(), QStringLiteral("Show Orientation"));
        f.HideOrientation1->trigger();
        QVERIFY(f.show_orientation);
        QCOMPARE(f.HideOrientation1->text(), QStringLiteral("Hide Orientation"));
    }
};

QTEST_MAIN(TestOrientationReal)
#include "tst_orientation_real.moc"
