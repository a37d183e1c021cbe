// Flipping and turning a viewport through the dispatcher, on a written
// non-square DICOM file: the drawing objects stay on the picture content they
// were drawn on, a fitted picture is fitted and centred again after a turn,
// four turns leave picture and objects where they were, and the orientation
// letters move with the edges through a vertical flip and a turn.
#include "tests/drawing_object_fixtures.h"
#include "tests/grey_dicom_fixture.h"
#include "tests/orientation_fixtures.h"
#include "tests/viewer_test_form.h"
#include "viewer/drawing_objects.h"
#include "viewer/operation_codes.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <QtTest>
#include <cmath>

using zv_test::Edges;
using zv_test::ViewerForm;
using zv_test::edges_moved;
using zv_test::kAllObjectKinds;
using zv_test::object_of;
using zv_test::points_of;
using zv_test::shown;
using zv_test::text_of;

namespace {

constexpr int kColumns = 400;
constexpr int kRows = 200;

// A 400 x 200 12-bit picture with the given Image Orientation (Patient) and,
// when asked, an Image Position (Patient).
QString write_wide_file(const QString& folder, const char* name, const char* orientation, bool with_position)
{
    zv_test::GreyImageSpec spec;
    spec.rows = kRows;
    spec.columns = kColumns;
    spec.bits_stored = 12;
    spec.sample = [](int, int x, int y) { return (x * 7 + y * 13) & 0xFFF; };
    spec.extra = [=](DcmDataset& ds) {
        ds.putAndInsertString(DCM_ImageOrientationPatient, orientation);
        if (with_position)
            ds.putAndInsertString(DCM_ImagePositionPatient, "-120\\-80\\35");
    };
    const QString path = folder + "/" + QLatin1String(name);
    return zv_test::write_grey_dicom(path, spec) ? path : QString();
}

// Loads the file fitted into the one-viewport layout.
bool load_fitted(ViewerForm& v, const QString& path)
{
    auto_fit_on_load = true;
    v.f().View_One_Image_ActExecute(nullptr);
    v.load(0, path);
    QCoreApplication::processEvents();
    return v.image(0)->Bitmap() && v.image(0)->PaintSizeMode() == zv::smFit;
}

// One object of every kind on the picture; the angle's third point is placed,
// the other kinds leave theirs unplaced, as drawing them does.
QVector<TDrawing_Objects> objects_on_the_picture()
{
    QVector<TDrawing_Objects> list;
    int k = 0;
    for (int32_t kind : kAllObjectKinds) {
        const QPoint a(10 + 30 * k, 20 + 7 * k);
        const QPoint b(60 + 25 * k, 150 - 9 * k);
        TDrawing_Objects o;
        if (kind == zv::tool::kText) {
            // Its box as the editor leaves it: top-left corner first, the lines written from there.
            const QPoint tl(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
            const QPoint br(std::max(a.x(), b.x()), std::max(a.y(), b.y()));
            o = object_of(kind, tl, br, {}, tl);
            o.lines = QStringList{QStringLiteral("note")};
        } else {
            o = object_of(kind, a, b, {}, b);
        }
        if (kind == zv::tool::kAngle) {
            o.x3 = 300;
            o.y3 = 40;
        } else {
            o.x3 = o.y3 = zv::kPointNotPlaced;
        }
        list.push_back(o);
        ++k;
    }
    return list;
}

// Where a spot lies on the picture, as fractions of its width and height.
QPointF fraction_of_picture(const zv::ImageControl* im, QPoint bitmap)
{
    return {double(bitmap.x()) / im->ImageWidth(), double(bitmap.y()) / im->ImageHeight()};
}

// Where a spot of the picture sits in the view, as fractions of the view's
// width and height.
QPointF fraction_in_view(const zv::ImageControl* im, QPoint bitmap)
{
    const QRect view = im->view_rect();
    const QPoint c = im->view_transform().bitmap_to_client(bitmap);
    return {double(c.x() - view.left()) / view.width(), double(c.y() - view.top()) / view.height()};
}

// How a spot's fractions move when the picture is mirrored or turned clockwise.
QPointF moved_fraction(int code, QPointF f)
{
    switch (code) {
    case zv::op::kFlipHorizontal: return {1 - f.x(), f.y()};
    case zv::op::kFlipVertical: return {f.x(), 1 - f.y()};
    case zv::op::kRotate90: return {1 - f.y(), f.x()};
    case zv::op::kRotate180: return {1 - f.x(), 1 - f.y()};
    case zv::op::kRotate270: return {f.y(), 1 - f.x()};
    default: return f;
    }
}

// The placed points of an object and its text position.
QVector<QPoint> placed_points(const TDrawing_Objects& o)
{
    QVector<QPoint> p{{o.x1, o.y1}, {o.x2, o.y2}, {o.text_x, o.text_y}};
    if (o.x3 != zv::kPointNotPlaced)
        p.push_back({o.x3, o.y3});
    return p;
}

// ---- orientation letters, worked out here from the edges

// The letter of an axis-aligned direction in the DICOM patient axes (+x the
// patient's left, +y posterior, +z head).
QString letter_of(double x, double y, double z)
{
    if (x > 0.5) return "L";
    if (x < -0.5) return "R";
    if (y > 0.5) return "P";
    if (y < -0.5) return "A";
    if (z > 0.5) return "H";
    if (z < -0.5) return "F";
    return "?";
}

Edges edges_of(const double c[6])
{
    return {letter_of(c[0], c[1], c[2]), letter_of(c[3], c[4], c[5]), letter_of(-c[0], -c[1], -c[2]),
            letter_of(-c[3], -c[4], -c[5])};
}

}  // namespace

class TestRotation : public QObject {
    Q_OBJECT

private:
    QString wide_file(ViewerForm& v)
    {
        return write_wide_file(v.env->root(), "wide.dcm", "1\\0\\0\\0\\1\\0", true);
    }

private slots:
    void operations_data()
    {
        QTest::addColumn<int>("code");
        for (int code = zv::op::kFlipHorizontal; code <= zv::op::kRotate360; ++code)
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    // Every placed point and text position of every kind shows on the same
    // spot of the picture after the operation as before it; the unplaced third
    // points stay unplaced; a text annotation's lines start at its box's
    // top-left corner.
    void objects_stay_on_the_picture_data() { operations_data(); }
    void objects_stay_on_the_picture()
    {
        QFETCH(int, code);
        ViewerForm v;
        const QString path = wide_file(v);
        QVERIFY(!path.isEmpty());
        QVERIFY2(load_fitted(v, path), qPrintable(v.messages.join("; ")));
        TForm1& f = v.f();
        zv::ImageControl* im = v.image(0);
        f.drawing_objects[0] = objects_on_the_picture();
        const QVector<TDrawing_Objects> before = f.drawing_objects[0];
        QVector<QVector<QPointF>> spots;
        for (const TDrawing_Objects& o : before) {
            QVector<QPointF> s;
            // The spot on the picture itself: the half pixel to which the
            // screen rounded it before the operation, in another scale than
            // after a quarter turn, is no part of where it belongs.
            for (QPoint p : placed_points(o))
                s.push_back(moved_fraction(code, fraction_of_picture(im, p)));
            spots.push_back(s);
        }

        f.Apply_Viewport_Operation(code);

        const bool quarter = code == zv::op::kRotate90 || code == zv::op::kRotate270;
        QCOMPARE(QSize(im->ImageWidth(), im->ImageHeight()), quarter ? QSize(kRows, kColumns) : QSize(kColumns, kRows));
        const QVector<TDrawing_Objects>& after = f.drawing_objects[0];
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            const TDrawing_Objects& o = after[i];
            const QString where = QStringLiteral("kind %1: %2").arg(o.kind).arg(points_of(o));
            QCOMPARE(o.x3 == zv::kPointNotPlaced, before[i].x3 == zv::kPointNotPlaced);
            QCOMPARE(o.y3 == zv::kPointNotPlaced, before[i].y3 == zv::kPointNotPlaced);
            if (o.kind == zv::tool::kText) {
                QVERIFY2(o.text_x == std::min(o.x1, o.x2) && o.text_y == std::min(o.y1, o.y2), qPrintable(where));
                continue;  // its text position is a corner of the box, checked just above
            }
            const QVector<QPoint> points = placed_points(o);
            QCOMPARE(points.size(), spots[i].size());
            for (int k = 0; k < points.size(); ++k) {
                const QPointF got = fraction_in_view(im, points[k]);
                // Within a screen pixel of the spot.
                const QRect view = im->view_rect();
                QVERIFY2(std::abs(got.x() - spots[i][k].x()) * view.width() <= 1.0 &&
                             std::abs(got.y() - spots[i][k].y()) * view.height() <= 1.0,
                         qPrintable(where + QStringLiteral(" point %1").arg(k)));
            }
        }
    }

    // The quarter turn of a 400 x 200 picture takes the object point (10, 20)
    // to (180, 10) of the 200 x 400 picture.
    void quarter_turn_of_a_wide_picture()
    {
        ViewerForm v;
        QVERIFY(load_fitted(v, wide_file(v)));
        TForm1& f = v.f();
        TDrawing_Objects line = object_of(zv::tool::kLine, {10, 20}, {390, 180}, {}, {390, 180});
        line.x3 = line.y3 = zv::kPointNotPlaced;
        f.drawing_objects[0] = {line};
        f.Rotate_ActExecute(nullptr);
        const TDrawing_Objects& o = f.drawing_objects[0][0];
        QCOMPARE(QPoint(o.x1, o.y1), QPoint(180, 10));
        QCOMPARE(QPoint(o.x2, o.y2), QPoint(20, 390));
        QCOMPARE(QPoint(o.text_x, o.text_y), QPoint(20, 390));
        QCOMPARE(o.x3, zv::kPointNotPlaced);
    }

    // A fitted picture stays fitted and centred when its shape changes with
    // a turn: wholly inside the viewport, touching two opposite edges.
    void turned_picture_is_fitted_and_centred_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("90") << QList<int>{202};
        QTest::newRow("270") << QList<int>{204};
        QTest::newRow("180") << QList<int>{203};
        QTest::newRow("90, 90, 90") << QList<int>{202, 202, 202};
        QTest::newRow("flip, 90") << QList<int>{201, 202};
    }
    void turned_picture_is_fitted_and_centred()
    {
        QFETCH(QList<int>, codes);
        ViewerForm v;
        QVERIFY(load_fitted(v, wide_file(v)));
        TForm1& f = v.f();
        zv::ImageControl* im = v.image(0);
        const QRect client = zv_test::fit_room(im);
        QVERIFY(client.width() > 0 && client.height() > 0);
        for (int code : codes)
            f.Apply_Viewport_Operation(code);
        QCoreApplication::processEvents();

        QCOMPARE(im->PaintSizeMode(), int(zv::smFit));
        const QRect view = im->view_rect();
        const QSize picture(im->ImageWidth(), im->ImageHeight());
        QVERIFY2(client.contains(view), qPrintable(QStringLiteral("view %1,%2 %3x%4 in %5x%6")
                                                       .arg(view.left()).arg(view.top()).arg(view.width())
                                                       .arg(view.height()).arg(client.width()).arg(client.height())));
        // Centred: equal margins, to a pixel.
        QVERIFY(std::abs((view.left() - client.left()) - (client.right() - view.right())) <= 1);
        QVERIFY(std::abs((view.top() - client.top()) - (client.bottom() - view.bottom())) <= 1);
        // Fitted: as large as the viewport lets the picture's shape be.
        const double scale = std::min(double(client.width()) / picture.width(),
                                      double(client.height()) / picture.height());
        QVERIFY(std::abs(view.width() - scale * picture.width()) <= 1.5);
        QVERIFY(std::abs(view.height() - scale * picture.height()) <= 1.5);
        QCOMPARE(f.image_forms.zoom[0], im->PaintZoomFactor());
        // The view transform shows the picture's corners at the view's corners.
        const zv::ViewTransform t = im->view_transform();
        QCOMPARE(t.bitmap_to_client(QPoint(0, 0)), view.topLeft());
        QCOMPARE(t.bitmap_to_client(QPoint(picture.width(), picture.height())), view.bottomRight() + QPoint(1, 1));
    }

    // Four quarter turns leave the picture, its place and the objects as they
    // were, fitted or at a zoom of its own.
    void four_turns_leave_everything_data()
    {
        QTest::addColumn<int>("zoom");  // 0: fitted
        QTest::newRow("fitted") << 0;
        QTest::newRow("zoom 150, panned") << 150;
        QTest::newRow("zoom 37") << 37;
    }
    void four_turns_leave_everything()
    {
        QFETCH(int, zoom);
        ViewerForm v;
        QVERIFY(load_fitted(v, wide_file(v)));
        TForm1& f = v.f();
        zv::ImageControl* im = v.image(0);
        if (zoom) {
            f.Set_Zoom(im, zoom, false);
            f.Set_Pan_Offset(im, im->ViewLeft() + 33, im->ViewTop() - 21);
        }
        f.drawing_objects[0] = objects_on_the_picture();
        const QVector<TDrawing_Objects> objects = f.drawing_objects[0];
        const QRect view = im->view_rect();
        const int mode = im->PaintSizeMode();
        for (int turn = 0; turn < 4; ++turn) {
            const QPoint centre = im->view_rect().center();
            f.Apply_Viewport_Operation(zv::op::kRotate90);
            // At a zoom of its own the picture turns about the middle of its view.
            if (zoom) {
                QVERIFY(std::abs(im->view_rect().center().x() - centre.x()) <= 1);
                QVERIFY(std::abs(im->view_rect().center().y() - centre.y()) <= 1);
            }
        }
        QCOMPARE(im->PaintSizeMode(), mode);
        QCOMPARE(im->view_rect(), view);
        for (int i = 0; i < objects.size(); ++i)
            QCOMPARE(points_of(f.drawing_objects[0][i]), points_of(objects[i]));
    }

    // The letters move with the edges of the picture: a vertical flip swaps
    // the top and bottom edges before the turn carries them round, with or
    // without an image position.
    void letters_follow_flips_and_turns_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<bool>("position");
        QTest::addColumn<QList<int>>("codes");
        const QList<QList<int>> sequences{{201, 202}, {201, 204}, {200, 202}, {202, 201}, {201, 203, 200}};
        for (const QList<int>& seq : sequences) {
            QString name;
            for (int c : seq)
                name += QString::number(c) + " ";
            QTest::newRow(qPrintable("axial " + name)) << QStringLiteral("1\\0\\0\\0\\1\\0") << true << seq;
            QTest::newRow(qPrintable("coronal, no position " + name))
                << QStringLiteral("1\\0\\0\\0\\0\\-1") << false << seq;
            QTest::newRow(qPrintable("sagittal " + name)) << QStringLiteral("0\\1\\0\\0\\0\\-1") << true << seq;
        }
    }
    void letters_follow_flips_and_turns()
    {
        QFETCH(QString, orientation);
        QFETCH(bool, position);
        QFETCH(QList<int>, codes);
        ViewerForm v;
        const QString path = write_wide_file(v.env->root(), "oriented.dcm", qPrintable(orientation), position);
        QVERIFY(load_fitted(v, path));
        TForm1& f = v.f();

        // The file's own cosines, read back with DCMTK.
        DcmFileFormat file;
        QVERIFY(file.loadFile(QFile::encodeName(path).constData()).good());
        double c[6] = {};
        for (unsigned long i = 0; i < 6; ++i)
            QVERIFY(file.getDataset()->findAndGetFloat64(DCM_ImageOrientationPatient, c[i], i).good());
        Edges expected = edges_of(c);
        QCOMPARE(text_of(shown(f, 0)), text_of(expected));

        for (int code : codes) {
            f.Apply_Viewport_Operation(code);
            expected = edges_moved(code, expected);
            QCOMPARE(text_of(shown(f, 0)), text_of(expected));
        }
    }

    // A file may write its Image Orientation neither of unit length nor
    // quite perpendicular (here 0.8, -0.6, 0.05 and 0, 0, -1): the letters
    // it shows still move with the picture's edges under every flip and turn.
    void oblique_letters_follow_flips_and_turns_data()
    {
        QTest::addColumn<QList<int>>("codes");
        const QList<QList<int>> sequences{{201}, {200}, {202}, {203}, {204}, {201, 202}, {202, 201}, {201, 203, 200}};
        for (const QList<int>& seq : sequences) {
            QString name;
            for (int c : seq)
                name += QString::number(c) + " ";
            QTest::newRow(qPrintable(name)) << seq;
        }
    }
    void oblique_letters_follow_flips_and_turns()
    {
        QFETCH(QList<int>, codes);
        ViewerForm v;
        const QString path = write_wide_file(v.env->root(), "oblique.dcm", "0.8\\-0.6\\0.05\\0\\0\\-1", true);
        QVERIFY(load_fitted(v, path));
        TForm1& f = v.f();
        Edges expected = shown(f, 0);
        QCOMPARE(text_of(expected), QStringLiteral("LAH/F/RPF/H"));
        for (int code : codes) {
            f.Apply_Viewport_Operation(code);
            expected = edges_moved(code, expected);
            QCOMPARE(text_of(shown(f, 0)), text_of(expected));
        }
    }

    // An empty viewport keeps its objects.
    void nothing_without_a_picture()
    {
        ViewerForm v;
        TForm1& f = v.f();
        f.drawing_objects[1] = objects_on_the_picture();
        const QVector<TDrawing_Objects> objects = f.drawing_objects[1];
        f.Rotate_Viewport(v.image(1), 90);
        f.Flip_Viewport(v.image(1), 0);
        for (int i = 0; i < objects.size(); ++i)
            QCOMPARE(points_of(f.drawing_objects[1][i]), points_of(objects[i]));
    }
};

QTEST_MAIN(TestRotation)
#include "tst_rotation.moc"
