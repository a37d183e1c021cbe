// Measurement values and texts, CT numbers and the calibration dialogue, on
// the plain classes: lengths, areas, perimeters and angles with their exact
// texts (millimetres and inches, the locale's decimal separator), CT numbers
// of unsigned and signed samples with a real rescale, the region mean, and
// the calibration questions with their refusals.
#include "app/global.h"
#include "imaging/bitmap.h"
#include "imaging/view_transform.h"
#include "records/dicom_var.h"
#include "tests/bitmap_fixtures.h"
#include "tests/drawing_object_fixtures.h"
#include "viewer/calibration.h"
#include "viewer/drawing_objects.h"
#include "viewer/measurement.h"
#include "viewer/operation_codes.h"

#include <QLocale>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>

// Registering these two types lets the data tables carry view transforms and optional answers in
// their columns; QTest::addColumn and QFETCH accept only declared metatypes.
Q_DECLARE_METATYPE(zv::ViewTransform)
Q_DECLARE_METATYPE(std::optional<QString>)

using zv_test::grey16;

namespace {

// The inch mark that inch texts end with, after a space, kept as a string so that the rows can
// append it to their numbers.
const QString kInch = QStringLiteral("\"");

// A record as the reader leaves it for an image with this spacing (rows\columns).
dicom_var with_spacing(double row, double col)
{
    dicom_var dv;
    dv.pixel_spacing_row = row;
    dv.pixel_spacing_col = col;
    // The flag is set only when one spacing differs from 1.0. So with_spacing(1.0, 1.0) stands for
    // a picture without spacing, and the has_pixel_spacing rows show that 1.0\1.0 counts as none
    // even when flagged.
    dv.calibrated = (row != 1.0 || col != 1.0) ? 1 : 0;
    return dv;
}

// A picture of w x h bitmap pixels shown at zoom percent with its view's
// top-left corner at (left, top) of the client.
zv::ViewTransform shown_at(int w, int h, double zoom, int left = 0, int top = 0)
{
    // The client rectangle is the bitmap scaled by zoom and rounded, placed at (left, top), and
    // the second rectangle is the whole bitmap. For example, 512 pixels at 200 % with a pan of
    // (-37, 4) gives a 1024 x 1024 client rectangle starting at (-37, 4).
    return {QRect(left, top, int(std::lround(w * zoom / 100.0)), int(std::lround(h * zoom / 100.0))),
            QRect(0, 0, w, h)};
}

TDrawing_Objects object_between(int kind, const zv::ViewTransform& view, QPoint c1, QPoint c2)
{
    // Both client points are mapped to bitmap pixels before the object is built, so expected
    // values follow the bitmap distance. At 200 %, 100 client pixels become 50 bitmap pixels, and
    // the pan offset cancels out of the difference.
    return zv_test::object_of(kind, view.client_to_bitmap(c1), view.client_to_bitmap(c2));
}

// By default the unit is millimetres (0), the separator is '.', and value and measured are both 1,
// so their ratio leaves every value unscaled. The spacing is the record's own as filed, because
// the aspect passed is built from its row and column spacing in order.
zv::MeasureContext context_for(const dicom_var& dv, int unit = 0, QChar dp = QLatin1Char('.'), double value = 1.0,
                               double measured = 1.0)
{
    zv::MeasureContext c;
    // Only the address is kept, so the record must outlive the context. A temporary such as
    // dicom_var{} works only within the single expression that uses the context.
    c.record = &dv;
    c.scale.spacing = zv::spacing_as_shown(dv, zv::pixel_aspect(dv.pixel_spacing_row, dv.pixel_spacing_col));
    c.scale.calibration_value = value;
    c.scale.calibration_measured = measured;
    c.texts = {unit, dp};
    return c;
}

dicom_var ct_record(int bits, int representation, double slope, double intercept)
{
    dicom_var dv;
    dv.bits_stored = uint8_t(bits);
    dv.pixel_representation = representation;
    // Set from the representation here, though ct_numbers clears it again so that only the
    // representation and the bitmap decide the sign.
    dv.signed_pixels = representation == 1 ? 1 : 0;
    dv.rescale_slope = slope;
    dv.rescale_intercept = intercept;
    return dv;
}

// Answers the calibration questions as a user would, and records them.
struct ScriptedUser {
    bool yes = true;
    std::optional<QString> answer = QStringLiteral("10");
    QStringList confirmations;
    QStringList prompts;
    QStringList messages;

    // Each lambda captures this, so the ScriptedUser must stay alive and in place for as long as
    // the returned prompts are called.
    zv::CalibrationPrompts prompts_seam()
    {
        zv::CalibrationPrompts p;
        p.confirm = [this](const QString& t) {
            confirmations << t;
            return yes;
        };
        p.input = [this](const QString& caption, const QString& prompt, const QString& def) {
            // Caption, prompt and default are joined with '|' so that a whole request can be
            // compared with one expected string, as in the calibrate_line prompts.
            prompts << caption + "|" + prompt + "|" + def;
            return answer;
        };
        p.message = [this](const QString& t) { messages << t; };
        return p;
    }
};

}  // namespace

class TestMeasurement : public QObject {
    Q_OBJECT

private slots:
    // Resets the default locale after each test, because locale_separator changes it.
    // calibrated_lengths parses answers and builds texts with the default locale, so it relies on
    // this reset to get '.'.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // ---- lengths ------------------------------------------------------------

    void distance_text_data()
    {
        QTest::addColumn<double>("row_spacing");
        QTest::addColumn<double>("col_spacing");
        QTest::addColumn<zv::ViewTransform>("view");
        QTest::addColumn<QPoint>("c1");
        QTest::addColumn<QPoint>("c2");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("text");

        const QPoint a(10, 20);
        // 100 client pixels at 100 % are 100 bitmap pixels; at 0.5 mm each that is 50 mm.
        // Millimetre lengths have two decimals.
        QTest::newRow("0.5 mm, 100 client px at 100 %") << 0.5 << 0.5 << shown_at(512, 512, 100) << a
                                                       << QPoint(110, 20) << 0 << "." << "50.00 mm";
        // At 200 % the same 100 client pixels are 50 bitmap pixels, which gives 25 mm however the
        // view is panned.
        QTest::newRow("0.5 mm, 100 client px at 200 %, panned left")
            << 0.5 << 0.5 << shown_at(512, 512, 200, -37, 4) << a << QPoint(110, 20) << 0 << "." << "25.00 mm";
        // 50 mm / 25.4 = 1.9685 inches, which shows as 1.969. Inch lengths have three decimals.
        QTest::newRow("0.5 mm, inches") << 0.5 << 0.5 << shown_at(512, 512, 100) << a << QPoint(110, 20) << 1 << "."
                                        << "1.969 " + kInch;
        // A horizontal line uses the column spacing: 10 pixels x 0.8 = 8 mm. The next row is
        // vertical and uses the row spacing: 10 x 0.4 = 4 mm.
        QTest::newRow("0.4\\0.8, horizontal 10 px: column spacing")
            << 0.4 << 0.8 << shown_at(64, 64, 100) << a << QPoint(20, 20) << 0 << "." << "8.00 mm";
        QTest::newRow("0.4\\0.8, vertical 10 px: row spacing")
            << 0.4 << 0.8 << shown_at(64, 64, 100) << a << QPoint(10, 30) << 0 << "." << "4.00 mm";
        // Only the separator changes; the digits are the same as in the first row.
        QTest::newRow("comma locale") << 0.5 << 0.5 << shown_at(512, 512, 100) << a << QPoint(110, 20) << 0 << ","
                                      << "50,00 mm";
        // 20000 pixels x 1.5 mm = 30000 mm, and 30000 / 25.4 = 1181.102 inches, written without a
        // thousands separator.
        QTest::newRow("comma locale, inches, no grouping")
            << 1.5 << 1.5 << shown_at(30000, 10, 100) << QPoint(0, 0) << QPoint(20000, 0) << 1 << ","
            << "1181,102 " + kInch;
        // 12345 mm keeps its five digits ungrouped, even with a comma as the decimal separator.
        QTest::newRow("no grouping") << 1.0 << 1.0 << shown_at(30000, 10, 100) << QPoint(0, 0) << QPoint(12345, 0) << 0
                                     << "," << "12345,00 mm";
        // A fit zoom of 136.71875 % (512 pixels in 700): 400 bitmap pixels are
        // 400 mm whatever the screen; the client distance times 100 / 137 would
        // read 399.27.
        QTest::newRow("fit zoom that is no whole percent")
            << 1.0 << 1.0 << zv::ViewTransform(QRect(0, 0, 700, 700), QRect(0, 0, 512, 512))
            << zv::ViewTransform(QRect(0, 0, 700, 700), QRect(0, 0, 512, 512)).bitmap_to_client(QPoint(50, 7))
            << zv::ViewTransform(QRect(0, 0, 700, 700), QRect(0, 0, 512, 512)).bitmap_to_client(QPoint(450, 7)) << 0
            << "." << "400.00 mm";
    }
    // For a distance the whole value is in text, the suffix stays empty, and last_measure holds
    // the number.
    void distance_text()
    {
        QFETCH(double, row_spacing);
        QFETCH(double, col_spacing);
        QFETCH(zv::ViewTransform, view);
        QFETCH(QPoint, c1);
        QFETCH(QPoint, c2);
        QFETCH(int, unit);
        QFETCH(QString, decimal);
        QFETCH(QString, text);
        const TDrawing_Objects o = object_between(zv::tool::kDistance, view, c1, c2);
        // The separator column is a string, and only its first character is passed on.
        const auto t = zv::measurement_texts(o, context_for(with_spacing(row_spacing, col_spacing), unit, decimal[0]));
        QVERIFY(t);
        QCOMPARE(t->text, text);
        QCOMPARE(t->suffix, QString());
        QVERIFY(t->last_measure);
    }

    // The texts use the user's locale's decimal separator.
    void locale_separator()
    {
        // locale_decimal_point follows the default locale set here, not the system locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(zv::locale_decimal_point(), QLatin1Char(','));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(zv::locale_decimal_point(), QLatin1Char('.'));
    }

    // The area column is the raw value left in last_measure, in square millimetres.
    void area_texts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<zv::ViewTransform>("view");
        QTest::addColumn<QPoint>("c1");
        QTest::addColumn<QPoint>("c2");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<double>("area");

        // 40 x 20 client pixels at 200 % are 20 x 10 bitmap pixels at 1 mm: an area of 200 mm2 and
        // a perimeter of 2 x (20 + 10) = 60 mm. Area texts have one decimal in millimetres.
        QTest::newRow("rectangle 40 x 20 client px at 200 %")
            << zv::tool::kRectangleMeasure << 1.0 << shown_at(100, 100, 200) << QPoint(20, 30) << QPoint(60, 50) << 0
            << "A: 200.0 mm2" << ", L: 60.0 mm" << 200.0;
        // Drawn from the bottom-right to the top-left, the box gives the same values, so the size
        // is taken from the corners in either order.
        QTest::newRow("rectangle drawn up and left") << zv::tool::kRectangleMeasure << 1.0 << shown_at(100, 100, 200)
                                                     << QPoint(60, 50) << QPoint(20, 30) << 0 << "A: 200.0 mm2"
                                                     << ", L: 60.0 mm" << 200.0;
        // A 40 x 40 box holds a circle of radius 20: an area of 400 x pi = 1256.6 mm2 and a
        // perimeter of 2 x pi x 20 = 125.7 mm.
        QTest::newRow("ellipse in 40 x 40 at 100 %") << zv::tool::kEllipseMeasure << 1.0 << shown_at(100, 100, 100)
                                                     << QPoint(10, 10) << QPoint(50, 50) << 0 << "A: 1256.6 mm2"
                                                     << ", L: 125.7 mm" << 400.0 * std::numbers::pi;
        // 50 x 25 mm: 1250 mm2 and 150 mm around.
        QTest::newRow("rectangle in inches") << zv::tool::kRectangleMeasure << 0.5 << shown_at(200, 200, 100)
                                             << QPoint(0, 0) << QPoint(100, 50) << 1 << "A: 1.938 " + kInch + "2"
                                             << ", L: 5.906 " + kInch << 1250.0;
        // Semi-axes 25 and 12.5 mm.
        QTest::newRow("ellipse in inches") << zv::tool::kEllipseMeasure << 0.5 << shown_at(200, 200, 100)
                                           << QPoint(0, 0) << QPoint(100, 50) << 1 << "A: 1.522 " + kInch + "2"
                                           << ", L: 4.889 " + kInch << std::numbers::pi * 25.0 * 12.5;
    }
    void area_texts()
    {
        QFETCH(int, kind);
        QFETCH(double, spacing);
        QFETCH(zv::ViewTransform, view);
        QFETCH(QPoint, c1);
        QFETCH(QPoint, c2);
        QFETCH(int, unit);
        QFETCH(QString, text);
        QFETCH(QString, suffix);
        QFETCH(double, area);
        const TDrawing_Objects o = object_between(kind, view, c1, c2);
        const auto t = zv::measurement_texts(o, context_for(with_spacing(spacing, spacing), unit));
        QVERIFY(t);
        QCOMPARE(t->text, text);
        QCOMPARE(t->suffix, suffix);
        QVERIFY(t->last_measure);
        // Even in the inch rows last_measure stays in square millimetres: the rectangle whose text
        // reads 1.938 inch2 (1250 / 645.16) keeps 1250.
        QVERIFY(std::fabs(*t->last_measure - area) < 1e-9);
    }

    // A calibrated viewport scales every length by entered / measured and
    // every area by its square.
    void calibration_scales_values()
    {
        const dicom_var picture;  // no spacing
        // Entered 50 for a measured 200 gives a factor of 0.25. Since the picture has no spacing,
        // each pixel counts as 1 mm before scaling.
        const zv::MeasureContext c = context_for(picture, 0, QLatin1Char('.'), 50.0, 200.0);
        TDrawing_Objects line;
        line.kind = zv::tool::kDistance;
        // 100 pixels x 1 mm x 0.25 = 25 mm.
        line.x2 = 100;
        QCOMPARE(zv::measurement_texts(line, c)->text, QStringLiteral("25.00 mm"));
        TDrawing_Objects box = line;
        box.kind = zv::tool::kRectangleMeasure;
        box.y2 = 40;
        const auto t = zv::measurement_texts(box, c);
        QCOMPARE(t->text, QStringLiteral("A: 250.0 mm2"));  // 25 x 10 mm
        // The perimeter is scaled linearly: 2 x (25 + 10) = 70 mm, while the area uses the squared
        // factor.
        QCOMPARE(t->suffix, QStringLiteral(", L: 70.0 mm"));
        // A calibration whose line had no length gives 0 rather than infinity.
        const zv::MeasureContext broken = context_for(picture, 0, QLatin1Char('.'), 50.0, 0.0);
        QCOMPARE(zv::measurement_texts(line, broken)->text, QStringLiteral("0.00 mm"));
    }

    // A quarter turn shows the pixels turned: rows and columns change places.
    void spacing_follows_a_quarter_turn()
    {
        const dicom_var dv = with_spacing(0.4, 0.8);
        // With the aspect built from the spacing in filed order, row and column come back
        // unchanged. With an aspect built from the swapped spacing, as a quarter turn shows the
        // pixels, they change places.
        const zv::PixelSpacing filed = zv::spacing_as_shown(dv, zv::pixel_aspect(0.4, 0.8));
        QCOMPARE(filed.row, 0.4);
        QCOMPARE(filed.col, 0.8);
        const zv::PixelSpacing turned = zv::spacing_as_shown(dv, zv::pixel_aspect(0.8, 0.4));
        QCOMPARE(turned.row, 0.8);
        QCOMPARE(turned.col, 0.4);
    }

    // Spacing counts only when it is flagged, both values are positive, and they are not both 1.0;
    // one value differing from 1.0, as in 1.0\0.8, is enough.
    void has_pixel_spacing_data()
    {
        QTest::addColumn<double>("row");
        QTest::addColumn<double>("col");
        QTest::addColumn<int>("flag");
        QTest::addColumn<bool>("has");
        QTest::newRow("0.5\\0.5") << 0.5 << 0.5 << 1 << true;
        QTest::newRow("1.0\\0.8") << 1.0 << 0.8 << 1 << true;
        QTest::newRow("1.0\\1.0") << 1.0 << 1.0 << 1 << false;
        QTest::newRow("not flagged") << 0.5 << 0.5 << 0 << false;
        QTest::newRow("zero") << 0.0 << 0.0 << 1 << false;
        QTest::newRow("negative") << -0.5 << 0.5 << 1 << false;
    }
    void has_pixel_spacing()
    {
        QFETCH(double, row);
        QFETCH(double, col);
        QFETCH(int, flag);
        QFETCH(bool, has);
        dicom_var dv;
        dv.pixel_spacing_row = row;
        dv.pixel_spacing_col = col;
        dv.calibrated = uint8_t(flag);
        QCOMPARE(zv::has_pixel_spacing(dv), has);
        // Without usable spacing a pixel counts as 1 mm both ways.
        if (!has) {
            // An aspect of 1.0 is passed because the fallback spacing is square.
            const zv::PixelSpacing s = zv::spacing_as_shown(dv, 1.0);
            QCOMPARE(s.row, 1.0);
            QCOMPARE(s.col, 1.0);
        }
    }

    // ---- angles -------------------------------------------------------------

    void angle_texts_data()
    {
        // radians is the signed value of vertex_angle. The text shows its size in degrees, with
        // one decimal and no sign.
        QTest::addColumn<QPoint>("p1");
        QTest::addColumn<QPoint>("vertex");
        QTest::addColumn<QPoint>("p3");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("radians");
        // A right angle reads 90.0 on whichever side the second leg lies.
        QTest::newRow("right angle, third point below") << QPoint(10, 10) << QPoint(50, 10) << QPoint(50, 50) << "90.0"
                                                        << -std::numbers::pi / 2;
        // With the second leg mirrored, the angle has the same size and the opposite sign.
        QTest::newRow("right angle, third point above") << QPoint(10, 10) << QPoint(50, 10) << QPoint(50, -30)
                                                        << "90.0" << std::numbers::pi / 2;
        // Collinear legs that point away from each other give pi, which shows as 180.0.
        QTest::newRow("straight") << QPoint(10, 10) << QPoint(50, 10) << QPoint(90, 10) << "180.0" << std::numbers::pi;
        // The first leg runs along +x and the second at 45 degrees towards +y. The next row swaps
        // them and flips the sign.
        QTest::newRow("45 degrees clockwise") << QPoint(60, 10) << QPoint(10, 10) << QPoint(50, 50) << "45.0"
                                              << std::numbers::pi / 4;
        QTest::newRow("45 degrees counter-clockwise") << QPoint(50, 50) << QPoint(10, 10) << QPoint(60, 10) << "45.0"
                                                      << -std::numbers::pi / 4;
        // Legs along +x and along (-40, -40) form 135 degrees; the sign is negative in this order
        // of points.
        QTest::newRow("135 degrees counter-clockwise") << QPoint(50, 10) << QPoint(10, 10) << QPoint(-30, -30)
                                                       << "135.0" << -3 * std::numbers::pi / 4;
        // When the first point lies on the vertex, the angle is 0 rather than undefined.
        QTest::newRow("leg without length") << QPoint(50, 10) << QPoint(50, 10) << QPoint(90, 40) << "0.0" << 0.0;
    }
    void angle_texts()
    {
        QFETCH(QPoint, p1);
        QFETCH(QPoint, vertex);
        QFETCH(QPoint, p3);
        QFETCH(QString, text);
        QFETCH(double, radians);
        // vertex_angle takes the vertex first, then the third point, then the first point.
        QVERIFY(std::fabs(zv::vertex_angle(vertex, p3, p1) - radians) < 1e-12);
        // The object carries four points: the first point, the vertex, the third point, and the
        // vertex again as the fourth.
        const TDrawing_Objects o = zv_test::object_of(zv::tool::kAngle, p1, vertex, p3, vertex);
        const auto t = zv::measurement_texts(o, context_for(dicom_var{}));
        QVERIFY(t);
        QCOMPARE(t->text, text);
        // Angles put the degree sign in the suffix and leave last_measure empty.
        QCOMPARE(t->suffix, QStringLiteral("\u00B0"));
        QVERIFY(!t->last_measure);
    }

    // An angle without its third point, and annotations, have no value texts.
    void no_texts_without_a_value()
    {
        TDrawing_Objects o;
        o.kind = zv::tool::kAngle;
        o.x2 = 40;
        // Both coordinates of the third point carry the not-placed marker, as for an angle still
        // being drawn.
        o.x3 = o.y3 = zv::kPointNotPlaced;
        QVERIFY(!zv::measurement_texts(o, context_for(dicom_var{})));
        for (int kind : {zv::tool::kCalibration, zv::tool::kLine, zv::tool::kRectangle, zv::tool::kText}) {
            o.kind = kind;
            QVERIFY(!zv::measurement_texts(o, context_for(dicom_var{})));
        }
    }

    // ---- CT numbers ---------------------------------------------------------

    void ct_numbers_data()
    {
        // bitmap_signed is whether the bitmap itself marks its samples as signed. header_bits of 0
        // means the record's Bits Stored matches the picture's bits.
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("representation");
        QTest::addColumn<bool>("bitmap_signed");
        QTest::addColumn<int>("sample");  // as the bitmap keeps it (16 bits)
        QTest::addColumn<double>("slope");
        QTest::addColumn<double>("intercept");
        QTest::addColumn<int>("ct");
        QTest::addColumn<int>("header_bits");  // the record's Bits Stored when it is not the picture's

        // 1000 + (-1024) = -24.
        QTest::newRow("unsigned 12-bit") << 12 << 0 << false << 1000 << 1.0 << -1024.0 << -24 << 0;
        // The top unsigned 16-bit sample stays positive at slope 1.
        QTest::newRow("unsigned 16-bit top") << 16 << 0 << false << 65535 << 1.0 << 0.0 << 65535 << 0;
        QTest::newRow("signed 12-bit negative") << 12 << 1 << true << -1000 << 1.0 << 0.0 << -1000 << 0;
        QTest::newRow("signed 12-bit positive") << 12 << 1 << true << 500 << 1.0 << -24.0 << 476 << 0;
        // The lowest and highest rows mark the ends of the signed 12-bit range, -2048 to 2047.
        QTest::newRow("signed 12-bit lowest") << 12 << 1 << true << -2048 << 1.0 << 0.0 << -2048 << 0;
        QTest::newRow("signed 12-bit highest") << 12 << 1 << true << 2047 << 1.0 << 0.0 << 2047 << 0;
        // The same sample kept in its 12 bits without the sign extended.
        QTest::newRow("signed 12-bit, not sign-extended") << 12 << 1 << true << 0x0C18 << 1.0 << 0.0 << -1000 << 0;
        // 0 x 1 - 3 = -3.
        QTest::newRow("signed 12-bit zero") << 12 << 1 << true << 0 << 1.0 << -3.0 << -3 << 0;
        QTest::newRow("signed 16-bit lowest") << 16 << 1 << true << -32768 << 1.0 << 0.0 << -32768 << 0;
        // 32767 + 1 = 32768: the result is not held to 16 bits.
        QTest::newRow("signed 16-bit highest") << 16 << 1 << true << 32767 << 1.0 << 1.0 << 32768 << 0;
        // The slope applies to negative samples as well: -1 x 2 = -2.
        QTest::newRow("signed 16-bit -1") << 16 << 1 << true << -1 << 2.0 << 0.0 << -2 << 0;
        // A real slope: 1001 x 0.5 - 1024 = -523.5, halves to even.
        QTest::newRow("slope 0.5, half to even down") << 12 << 0 << false << 1001 << 0.5 << -1024.0 << -524 << 0;
        // 1003 x 0.5 - 1024 = -522.5, which rounds half to even to -522.
        QTest::newRow("slope 0.5, half to even up") << 12 << 0 << false << 1003 << 0.5 << -1024.0 << -522 << 0;
        // 2000 x 0.5 - 1024 = -24: the slope multiplies the sample, and the intercept is added
        // afterwards.
        QTest::newRow("slope 0.5 is not the intercept") << 12 << 0 << false << 2000 << 0.5 << -1024.0 << -24 << 0;
        // 100 - 1024.25 = -924.25, which rounds to -924.
        QTest::newRow("real intercept") << 12 << 0 << false << 100 << 1.0 << -1024.25 << -924 << 0;
        // The picture's own layout, as its window reads it, whatever the
        // header says: a decoder keeps a JPEG 2000 codestream's precision and
        // signedness where the header's Bits Stored or Pixel Representation
        // disagree with them.
        QTest::newRow("picture signed, record unsigned") << 16 << 0 << true << -1000 << 1.0 << 0.0 << -1000 << 0;
        // -2054 lies below the signed 12-bit range, yet it reads as -2054 - 1024 = -3078. So the
        // picture's 16 bits are used, not the header's 12.
        QTest::newRow("picture 16-bit, header Bits Stored 12")
            << 16 << 1 << true << -2054 << 1.0 << -1024.0 << -3078 << 12;
        // A pixel representation that is neither 0 nor 1 gives 0, whatever the sample.
        QTest::newRow("unknown pixel representation") << 12 << 2 << false << 1000 << 1.0 << 0.0 << 0 << 0;
    }
    void ct_numbers()
    {
        QFETCH(int, bits);
        QFETCH(int, representation);
        QFETCH(bool, bitmap_signed);
        QFETCH(int, sample);
        QFETCH(double, slope);
        QFETCH(double, intercept);
        QFETCH(int, ct);
        QFETCH(int, header_bits);
        // Only the pixel at (2, 1) holds the sample and every other pixel holds 7, so reading the
        // wrong pixel would show up as a different number.
        const zv::BitmapPtr b = grey16(4, 3, bits, bitmap_signed, [&](int x, int y) { return x == 2 && y == 1 ? sample : 7; });
        dicom_var dv = ct_record(header_bits ? header_bits : bits, representation, slope, intercept);
        // Clearing this flag means a signed result can come only from the representation or from
        // the bitmap.
        dv.signed_pixels = 0;  // the pixel representation alone says it
        QCOMPARE(zv::pixel_to_ct_number(b.get(), dv, 2, 1), ct);
    }

    // Pictures without stored samples, and points outside, give 0.
    void ct_number_refusals()
    {
        // With slope 1 and intercept -1000, a stored sample of 1500 reads 500.
        const dicom_var dv = ct_record(12, 0, 1.0, -1000.0);
        auto grey8 = std::make_shared<zv::Bitmap>();
        grey8->format = zv::Bitmap::Format::Gray8;
        grey8->width = grey8->height = 2;
        grey8->data.assign(4, 200);
        // An 8-bit grey picture gives 0 even though every byte is 200.
        QCOMPARE(zv::pixel_to_ct_number(grey8.get(), dv, 1, 1), 0);
        // A copy of the grey picture with its format changed to 24-bit colour and 2 x 2 x 3 bytes
        // of data.
        auto rgb = std::make_shared<zv::Bitmap>(*grey8);
        rgb->format = zv::Bitmap::Format::Rgb24;
        rgb->data.assign(12, 200);
        QCOMPARE(zv::pixel_to_ct_number(rgb.get(), dv, 1, 1), 0);
        QCOMPARE(zv::pixel_to_ct_number(nullptr, dv, 0, 0), 0);
        const zv::BitmapPtr b = grey16(3, 3, 12, false, [](int, int) { return 1500; });
        // The bottom-right pixel (2, 2) still lies inside a 3 x 3 picture and is read.
        QCOMPARE(zv::pixel_to_ct_number(b.get(), dv, 2, 2), 500);
        // x = 3 equals the width, so it is already outside; a negative y is outside too.
        QCOMPARE(zv::pixel_to_ct_number(b.get(), dv, 3, 0), 0);
        QCOMPARE(zv::pixel_to_ct_number(b.get(), dv, 0, -1), 0);
    }

    // QRect(QPoint, QPoint) keeps the corners as given, so a box drawn backwards passes left 12
    // and right 10 on to the functions under test.
    void region_mean_data()
    {
        QTest::addColumn<QRect>("box");  // from (left, top) to (right, bottom) as points
        QTest::addColumn<double>("slope");
        QTest::addColumn<int>("mean");
        // Inside the cross of five pixels around (11, 11) the samples are 100,
        // the box's corners 1000: the mean of the inscribed ellipse is 100,
        // that of the whole box would be 500.
        QTest::newRow("box (10,10)-(12,12): five pixels") << QRect(QPoint(10, 10), QPoint(12, 12)) << 1.0 << 100;
        // The corners arrive swapped, yet the mean is the same, so mean_ct_in_ellipse orders them
        // itself.
        QTest::newRow("the same box drawn backwards") << QRect(QPoint(12, 12), QPoint(10, 10)) << 1.0 << 100;
        // Samples of 25 at slope 0.5: every CT number is 12.5, the mean too.
        QTest::newRow("mean 12.5 halves to 12") << QRect(QPoint(30, 30), QPoint(32, 32)) << 0.5 << 12;
        // Samples of 27: 13.5 halves to 14.
        QTest::newRow("mean 13.5 halves to 14") << QRect(QPoint(40, 40), QPoint(42, 42)) << 0.5 << 14;
        // Equal left and right give 0 rather than the mean of one column; the next row does the
        // same for height.
        QTest::newRow("no width") << QRect(QPoint(10, 10), QPoint(10, 12)) << 1.0 << 0;
        QTest::newRow("no height") << QRect(QPoint(10, 10), QPoint(12, 10)) << 1.0 << 0;
        // Only the pixels of the picture count: the box hangs over the top-left
        // corner, where the samples are 50.
        QTest::newRow("over the picture's edge") << QRect(QPoint(-4, -4), QPoint(4, 4)) << 1.0 << 50;
    }
    void region_mean()
    {
        QFETCH(QRect, box);
        QFETCH(double, slope);
        QFETCH(int, mean);
        // The tests are checked in order, so the 25 and 27 blocks come first. The top-left 6 x 6
        // pixels hold 50, the cross around (11, 11) holds 100, and every other pixel holds 1000.
        const zv::BitmapPtr b = grey16(64, 64, 12, false, [](int x, int y) {
            if (x >= 30 && x <= 32 && y >= 30 && y <= 32)
                return 25;
            if (x >= 40 && x <= 42 && y >= 40 && y <= 42)
                return 27;
            // This block covers x and y from 0 to 5, so the part of the box (-4, -4)-(4, 4) that
            // lies inside the picture reads 50 only.
            if (x < 6 && y < 6)
                return 50;
            const bool cross = (x == 11 && y >= 10 && y <= 12) || (y == 11 && x >= 10 && x <= 12);
            return cross ? 100 : 1000;
        });
        // The intercept is 0, so a CT number is just sample x slope; at slope 0.5, 25 gives 12.5
        // and 27 gives 13.5.
        const dicom_var dv = ct_record(12, 0, slope, 0.0);
        // The corners are passed as inclusive points, in the order left, top, right, bottom.
        QCOMPARE(zv::mean_ct_in_ellipse(b.get(), dv, box.left(), box.top(), box.right(), box.bottom()), mean);
        const TDrawing_Objects o = zv_test::object_of(zv::tool::kRegionCtNumber, box.topLeft(), box.bottomRight());
        zv::MeasureContext c = context_for(dv);
        // context_for leaves the bitmap unset, and a region mean needs the pixels, so it is set
        // here.
        c.bitmap = b.get();
        const auto t = zv::measurement_texts(o, c);
        // The region text is the rounded mean as a plain integer, with " HU" in the suffix.
        QCOMPARE(t->text, QString::number(mean));
        QCOMPARE(t->suffix, QStringLiteral(" HU"));
        // Without an image description there are no CT numbers to read.
        c.record = nullptr;
        // measurement_texts still returns texts without a record, with the value 0, rather than
        // returning none.
        QCOMPARE(zv::measurement_texts(o, c)->text, QStringLiteral("0"));
    }

    // ---- calibration --------------------------------------------------------

    void measuring_tool_start_data()
    {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<bool>("calibrated");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("asked");
        // Pixel spacing alone, or an existing calibration alone, lets measuring start without a
        // question. With neither, the user's answer chooses between calibrating and doing nothing.
        QTest::newRow("spacing: at once") << 0.5 << false << false << int(zv::ToolStart::measuring_tool) << false;
        QTest::newRow("calibrated: at once") << 1.0 << true << false << int(zv::ToolStart::measuring_tool) << false;
        QTest::newRow("neither, Yes: calibrate") << 1.0 << false << true << int(zv::ToolStart::calibration_tool) << true;
        QTest::newRow("neither, No: nothing") << 1.0 << false << false << int(zv::ToolStart::nothing) << true;
    }
    void measuring_tool_start()
    {
        QFETCH(double, spacing);
        QFETCH(bool, calibrated);
        QFETCH(bool, yes);
        QFETCH(int, start);
        QFETCH(bool, asked);
        ScriptedUser user;
        user.yes = yes;
        zv::CalibrationState c;
        if (calibrated)
            c = {50.0, 200.0, true};
        // ToolStart is compared as int, because the data column holds ints.
        QCOMPARE(int(zv::measuring_tool_start(with_spacing(spacing, spacing), c, user.prompts_seam())), start);
        QCOMPARE(user.confirmations, asked ? QStringList{zv::kNotCalibratedQuestion} : QStringList{});
        // The question is checked word for word, including its trailing space.
        QCOMPARE(zv::kNotCalibratedQuestion, QStringLiteral("This image is not calibrated. Calibrate it now? "));
    }

    void calibration_tool_start_data()
    {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<bool>("calibrated");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("asked");
        // With no scale of any kind, calibration starts without asking. If spacing or a
        // calibration is already present, the user must confirm first, and No refuses the start.
        QTest::newRow("no scale: at once") << 1.0 << false << false << true << false;
        QTest::newRow("spacing, Yes") << 0.5 << false << true << true << true;
        QTest::newRow("spacing, No") << 0.5 << false << false << false << true;
        QTest::newRow("calibrated, No") << 1.0 << true << false << false << true;
    }
    void calibration_tool_start()
    {
        QFETCH(double, spacing);
        QFETCH(bool, calibrated);
        QFETCH(bool, yes);
        QFETCH(bool, start);
        QFETCH(bool, asked);
        ScriptedUser user;
        user.yes = yes;
        zv::CalibrationState c;
        if (calibrated)
            c = {50.0, 200.0, true};
        // calibration_tool_start returns only whether to start.
        QCOMPARE(zv::calibration_tool_start(with_spacing(spacing, spacing), c, user.prompts_seam()), start);
        QCOMPARE(user.confirmations, asked ? QStringList{QStringLiteral(
                                                 "This image is already calibrated, are you sure you want to proceed "
                                                 "with Calibration?")}
                                           : QStringList{});
    }

    void calibrate_line_data()
    {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QPoint>("end");  // the line runs from (10, 10)
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("value");  // millimetres
        QTest::addColumn<double>("measured");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("prompt");

        using R = zv::CalibrationResult;
        // The caption, the prompt, and the default of 10 that the input request offers in
        // millimetres.
        const QString mm_prompt = QStringLiteral("Calibrate Image|Please Enter Calibration Value In Millimeters (mm)|10");
        const QString inch_prompt = QStringLiteral("Calibrate Image|Please Enter Calibration Value In Inch \" |10");
        const QString c = QStringLiteral("C");
        // The German locale makes the comma the separator for both the answer and the label.
        const QString de = QStringLiteral("de_DE");
        const QStringList none;
        // measured is the line's length in millimetres: 200 pixels at spacing 1 give 200.
        QTest::newRow("50 on a 200-pixel line") << 1.0 << QPoint(210, 10) << 0 << c << std::optional<QString>("50")
                                                << int(R::calibrated) << 50.0 << 200.0 << "Calibration Line: 50"
                                                << " mm" << none << mm_prompt;
        // A vertical line of 100 pixels at 0.5 mm measures 50 mm. The blanks around the answer are
        // dropped, both in the value and in the label.
        QTest::newRow("12.5 with spacing 0.5") << 0.5 << QPoint(10, 110) << 0 << c
                                               << std::optional<QString>(" 12.5 ") << int(R::calibrated) << 12.5
                                               << 50.0 << "Calibration Line: 12.5" << " mm" << none << mm_prompt;
        // "1,5" parses in the German locale, and the label repeats it with its comma.
        QTest::newRow("comma locale") << 1.0 << QPoint(210, 10) << 0 << de << std::optional<QString>("1,5")
                                      << int(R::calibrated) << 1.5 << 200.0 << "Calibration Line: 1,5" << " mm"
                                      << none << mm_prompt;
        // Inches are asked for, kept as millimetres and labelled as inches.
        QTest::newRow("2 inches") << 1.0 << QPoint(210, 10) << 1 << c << std::optional<QString>("2")
                                  << int(R::calibrated) << 50.8 << 200.0 << "Calibration Line: 2" << " " + kInch
                                  << none << inch_prompt;
        // Cancel gives cancelled: no message, no texts, and no calibrated state.
        QTest::newRow("cancelled") << 1.0 << QPoint(210, 10) << 0 << c << std::optional<QString>() << int(R::cancelled)
                                   << 1.0 << 1.0 << "" << "" << none << mm_prompt;
        QTest::newRow("no number") << 1.0 << QPoint(210, 10) << 0 << c << std::optional<QString>("ten")
                                   << int(R::invalid_value) << 1.0 << 1.0 << "" << ""
                                   << QStringList{"Invalid Calibration value!"} << mm_prompt;
        // The answer is parsed with the given locale, so a point in the German locale is refused
        // like any other non-number.
        QTest::newRow("point in a comma locale") << 1.0 << QPoint(210, 10) << 0 << de
                                                 << std::optional<QString>("1.5") << int(R::invalid_value) << 1.0
                                                 << 1.0 << "" << "" << QStringList{"Invalid Calibration value!"}
                                                 << mm_prompt;
        // Zero and negative values are refused with the same message as text that is not a number.
        QTest::newRow("zero") << 1.0 << QPoint(210, 10) << 0 << c << std::optional<QString>("0")
                              << int(R::invalid_value) << 1.0 << 1.0 << "" << ""
                              << QStringList{"Invalid Calibration value!"} << mm_prompt;
        QTest::newRow("negative") << 1.0 << QPoint(210, 10) << 0 << c << std::optional<QString>("-5")
                                  << int(R::invalid_value) << 1.0 << 1.0 << "" << ""
                                  << QStringList{"Invalid Calibration value!"} << mm_prompt;
        // A click: refused with a message before anything is asked.
        QTest::newRow("line without length") << 1.0 << QPoint(10, 10) << 0 << c << std::optional<QString>("50")
                                             << int(R::no_length) << 1.0 << 1.0 << "" << ""
                                             << QStringList{zv::kCalibrationLineWithoutLength} << QString();
    }
    void calibrate_line()
    {
        QFETCH(double, spacing);
        QFETCH(QPoint, end);
        QFETCH(int, unit);
        QFETCH(QString, locale);
        QFETCH(std::optional<QString>, answer);
        QFETCH(int, result);
        QFETCH(double, value);
        QFETCH(double, measured);
        QFETCH(QString, text);
        QFETCH(QString, suffix);
        QFETCH(QStringList, messages);
        QFETCH(QString, prompt);
        ScriptedUser user;
        user.answer = answer;
        const QLocale loc(locale);
        // The decimal point of the row's locale goes into the text settings, so the label and the
        // parsed answer agree.
        const zv::TextSettings texts{unit, loc.decimalPoint().front()};
        const zv::CalibrationOutcome out = zv::calibrate_line(zv::PixelSpacing{spacing, spacing}, QPoint(10, 10), end,
                                                              texts, user.prompts_seam(), loc);
        QCOMPARE(int(out.result), result);
        // An empty prompt column means the input request must never be made.
        QCOMPARE(user.prompts, prompt.isEmpty() ? QStringList{} : QStringList{prompt});
        QCOMPARE(user.messages, messages);
        QCOMPARE(out.text, text);
        QCOMPARE(out.suffix, suffix);
        // The values are checked only after success; every refusal leaves the state uncalibrated.
        if (out.result == zv::CalibrationResult::calibrated) {
            QVERIFY(out.state.calibrated);
            QVERIFY(std::fabs(out.state.value - value) < 1e-12);
            QVERIFY(std::fabs(out.state.measured - measured) < 1e-12);
        } else {
            QVERIFY(!out.state.calibrated);
        }
    }

    // After a calibration line of 200 pixels entered as 50, a line of 100
    // pixels measures 25.00 mm; in inches a line as long as the calibration
    // line reads what was entered, not that divided by 25.4 again.
    void calibrated_lengths_data()
    {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("length");  // of the measured line, pixels
        QTest::addColumn<QString>("text");
        // The factor is 50 / 200, so 100 pixels read 25 mm.
        QTest::newRow("picture, 50 mm for 200 px") << 1.0 << 0 << "50" << 100 << "25.00 mm";
        // 2 inches are kept as 50.8 mm for 200 mm, so a 200-pixel line reads 50.8 mm, which is
        // 2.000 inches.
        QTest::newRow("picture, 2 inches for 200 px") << 1.0 << 1 << "2" << 200 << "2.000 " + kInch;
        // The 200-pixel calibration line measures 100 mm at 0.5 mm. A 100-pixel line is 50 mm x
        // 50.8 / 100 = 25.4 mm, which is 1.000 inch.
        QTest::newRow("CT 0.5 mm, 2 inches for 200 px") << 0.5 << 1 << "2" << 100 << "1.000 " + kInch;
        // 200 pixels at 0.5 mm measure 100 mm; entered as 120, the same length reads 120 mm.
        QTest::newRow("CT 0.5 mm, recalibrated to 120 mm") << 0.5 << 0 << "120" << 200 << "120.00 mm";
    }
    void calibrated_lengths()
    {
        QFETCH(double, spacing);
        QFETCH(int, unit);
        QFETCH(QString, answer);
        QFETCH(int, length);
        QFETCH(QString, text);
        ScriptedUser user;
        user.answer = answer;
        const dicom_var dv = with_spacing(spacing, spacing);
        zv::MeasureContext c = context_for(dv, unit);
        // No locale is passed, so the answer is parsed under the default locale, which cleanup
        // keeps at C.
        const zv::CalibrationOutcome out =
            zv::calibrate_line(c.scale.spacing, QPoint(0, 5), QPoint(200, 5), c.texts, user.prompts_seam());
        QCOMPARE(int(out.result), int(zv::CalibrationResult::calibrated));
        // measurement_texts reads the calibration only from the context's scale, so the outcome is
        // copied into it here.
        c.scale.calibration_value = out.state.value;
        c.scale.calibration_measured = out.state.measured;
        TDrawing_Objects line;
        line.kind = zv::tool::kDistance;
        line.x1 = 3;
        line.y1 = 9;
        line.x2 = 3;
        // A vertical line of length pixels; since both spacings are equal, its direction does not
        // change the result.
        line.y2 = 9 + length;
        QCOMPARE(zv::measurement_texts(line, c)->text, text);
    }
};

// Runs the tests with a QCoreApplication only, without a GUI application.
QTEST_GUILESS_MAIN(TestMeasurement)
#include "tst_measurement.moc"
