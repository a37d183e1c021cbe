/*
 * Turns drawing objects into measured values and texts. A pixel spacing in millimetres, multiplied
 * by the viewport's calibration ratio, gives lengths and areas; three points give an angle; and a
 * bitmap's modality values give CT numbers. measurement_texts dispatches on the object's kind and
 * formats each result with the settings' unit and decimal point. Nothing is kept between calls.
 */
#include "viewer/measurement.h"

#include "imaging/view_transform.h"
#include "viewer/drawing_objects.h"
#include "viewer/operation_codes.h"

#include <QLocale>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

namespace zv {

namespace {

// A CT number as shown: rounded, halves to even, within int32.
int32_t rounded(double v)
{
    // Clamping before rounding keeps the result within int32; for example, 2.5 gives 2, -3.5 gives
    // -4, and 1e12 gives INT32_MAX.
    return round_half_even(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

bool usable_spacing(double s) { return std::isfinite(s) && s > 0.0; }

// The text of a value in square units: the unit followed by "2".
QString squared(const QString& unit) { return unit + QLatin1Char('2'); }

}  // namespace

bool has_pixel_spacing(const dicom_var& dv)
{
    // A spacing of exactly 1 by 1 counts as none, as do an unset calibrated flag and a NaN,
    // infinite, zero or negative value.
    return dv.calibrated != 0 && (dv.pixel_spacing_row != 1.0 || dv.pixel_spacing_col != 1.0) &&
           usable_spacing(dv.pixel_spacing_row) && usable_spacing(dv.pixel_spacing_col);
}

PixelSpacing spacing_as_shown(const dicom_var& dv, double pixel_aspect_shown)
{
    if (!has_pixel_spacing(dv))
        return {};
    PixelSpacing s{dv.pixel_spacing_row, dv.pixel_spacing_col};
    // Square pixels, or a shown aspect that is zero, negative, NaN or infinite, keep the spacing
    // as filed.
    if (s.row == s.col || !(pixel_aspect_shown > 0.0) || !std::isfinite(pixel_aspect_shown))
        return s;
    // Which of the two shapes the control shows the pixels in is nearer.
    const double shown = std::log(pixel_aspect_shown);
    const double as_filed = std::log(pixel_aspect(s.row, s.col));
    const double turned = std::log(pixel_aspect(s.col, s.row));
    // Logarithms compare the aspects as ratios, so 2 and 0.5 are equally far from 1. The
    // comparison is strict, so a tie keeps the filed order.
    if (std::fabs(shown - turned) < std::fabs(shown - as_filed))
        std::swap(s.row, s.col);
    return s;
}

double MeasureScale::length_factor() const
{
    // For example, 10 mm entered on a line that measured 8 mm gives 1.25. A measured length of 0
    // gives 0, so every measurement then reads 0.
    return calibration_measured != 0.0 ? calibration_value / calibration_measured : 0.0;
}

double spaced_distance(const PixelSpacing& s, QPoint a, QPoint b)
{
    // Steps in x take the column spacing and steps in y the row spacing; for example, (0,0) to
    // (3,4) with 0.5 mm columns and 0.25 mm rows gives sqrt(1.5² + 1²) ≈ 1.80.
    const double dx = double(b.x() - a.x()) * s.col;
    const double dy = double(b.y() - a.y()) * s.row;
    return std::sqrt(dx * dx + dy * dy);
}

double measure_distance(const MeasureScale& scale, QPoint a, QPoint b)
{
    return spaced_distance(scale.spacing, a, b) * scale.length_factor();
}

AreaPerimeter measure_rectangle(const MeasureScale& scale, QPoint a, QPoint b)
{
    const double w = std::fabs(double(b.x() - a.x())) * scale.spacing.col;
    const double h = std::fabs(double(b.y() - a.y())) * scale.spacing.row;
    const double f = scale.length_factor();
    // The area takes the factor squared and the perimeter takes it once; for example, a 4 x 3 mm
    // box with factor 2 gives an area of 48 and a perimeter of 28.
    return {w * h * f * f, 2.0 * (w + h) * f};
}

AreaPerimeter measure_ellipse(const MeasureScale& scale, QPoint a, QPoint b)
{
    const double w = std::fabs(double(b.x() - a.x())) * scale.spacing.col;
    const double h = std::fabs(double(b.y() - a.y())) * scale.spacing.row;
    const double f = scale.length_factor();
    const double pi = std::numbers::pi;
    // The points span the bounding box, so the semi-axes are w/2 and h/2. The perimeter is the
    // approximation 2π·sqrt((a² + b²)/2), which is exact only for a circle.
    return {pi * w * h / 4.0 * f * f, 2.0 * pi * std::sqrt((w * w + h * h) / 8.0) * f};
}

// The products are taken in 64 bits, so large int32 coordinates cannot overflow them.
int64_t Dot_Product_2D(QPoint a, QPoint b) { return int64_t(a.x()) * b.x() + int64_t(a.y()) * b.y(); }

double Length_2D(QPoint a) { return std::hypot(double(a.x()), double(a.y())); }

int64_t Cross_Product_2D(QPoint a, QPoint b) { return int64_t(a.x()) * b.y() - int64_t(a.y()) * b.x(); }

// For example, vertex (0,0), p3 (1,0) and p1 (0,1) give a dot product of 0, hence π/2, and the
// cross product 1 > 0 makes the result -π/2. A zero-length leg gives 0.
double vertex_angle(QPoint vertex, QPoint p3, QPoint p1)
{
    const QPoint v = p3 - vertex;
    const QPoint u = p1 - vertex;
    const double l = Length_2D(v) * Length_2D(u);
    if (l == 0.0)
        return 0.0;
    // Clamping keeps acos from receiving a rounding error just past ±1, which would give NaN.
    const double c = std::clamp(double(Dot_Product_2D(v, u)) / l, -1.0, 1.0);
    const double theta = std::acos(c);
    return Cross_Product_2D(v, u) > 0 ? -theta : theta;
}

double angle_degrees(QPoint vertex, QPoint p3, QPoint p1)
{
    // The sign only tells on which side the second leg lies; the angle the
    // user measures is the one between the legs.
    return std::fabs(vertex_angle(vertex, p3, p1)) * 180.0 / std::numbers::pi;
}

std::optional<ModalityValues> ct_values(const Bitmap* bitmap, const dicom_var& dv, std::optional<double> shown_slope)
{
    // Only pixel representations 0 and 1 yield values. A caller's shown slope replaces the
    // record's rescale slope.
    if (!bitmap || (dv.pixel_representation != 0 && dv.pixel_representation != 1))
        return std::nullopt;
    return modality_values(*bitmap, shown_slope.value_or(dv.rescale_slope), dv.rescale_intercept);
}

int32_t pixel_to_ct_number(const Bitmap* bitmap, const dicom_var& dv, int x, int y, std::optional<double> shown_slope)
{
    const auto values = ct_values(bitmap, dv, shown_slope);
    if (!values)
        return 0;
    const auto v = values->at(*bitmap, x, y);
    return v ? rounded(*v) : 0;
}

int32_t mean_ct_in_ellipse(const Bitmap* bitmap, const dicom_var& dv, int x1, int y1, int x2, int y2,
                           std::optional<double> shown_slope)
{
    const auto values = ct_values(bitmap, dv, shown_slope);
    const int w = x2 - x1;
    const int h = y2 - y1;
    if (!values || bitmap->format != Bitmap::Format::Gray16 || w == 0 || h == 0)
        return 0;
    // The centre is rounded half to even while the semi-axes stay fractional; for example, x1 10
    // and x2 15 give a centre of 12 (from 12.5) and a semi-axis of 2.5. Reversed corners give
    // negative semi-axes, which the squaring below cancels.
    const double cx = round_half_even(w / 2.0 + x1);
    const double cy = round_half_even(h / 2.0 + y1);
    const double ax = w / 2.0;
    const double ay = h / 2.0;
    // Pixels outside the picture have no value and do not count.
    const int col0 = std::max(std::min(x1, x2), 0);
    const int col1 = std::min(std::max(x1, x2), bitmap->width - 1);
    const int row0 = std::max(std::min(y1, y2), 0);
    const int row1 = std::min(std::max(y1, y2), bitmap->height - 1);
    double sum = 0.0;
    int64_t count = 0;
    for (int row = row0; row <= row1; ++row) {
        const double ry = (row - cy) / ay;
        for (int col = col0; col <= col1; ++col) {
            const double rx = (col - cx) / ax;
            // A pixel counts when its normalised radius squared is below 1.001; the small
            // tolerance admits pixels lying on the rim.
            if (rx * rx + ry * ry - 1.0 >= 0.001)
                continue;
            if (const auto v = values->at(*bitmap, col, row)) {
                sum += *v;
                ++count;
            }
        }
    }
    if (count == 0)
        return 0;
    return rounded(sum / double(count));
}

QString format_fixed(double v, int decimals, QChar decimal_point)
{
    // QString::number always writes '.' without grouping, and that '.' is then replaced by the
    // given separator.
    QString s = QString::number(v, 'f', decimals);
    s.replace(QLatin1Char('.'), decimal_point);
    return s;
}

QChar locale_decimal_point()
{
    const QString p = QLocale().decimalPoint();
    // An empty decimal point falls back to '.', and one of several characters is cut to its first.
    return p.isEmpty() ? QLatin1Char('.') : p.front();
}

QString TextSettings::unit() const { return inches() ? QStringLiteral("\"") : QStringLiteral("mm"); }

std::optional<ValueTexts> measurement_texts(const TDrawing_Objects& o, const MeasureContext& c)
{
    const QPoint p1(o.x1, o.y1);
    const QPoint p2(o.x2, o.y2);
    const TextSettings& t = c.texts;
    const QChar dp = t.decimal_point;
    const QString unit = QLatin1Char(' ') + t.unit();
    switch (o.kind) {
    case tool::kAngle: {
        if (o.x3 == kPointNotPlaced)
            return std::nullopt;
        // The second point is the vertex. The text is the unsigned angle with one decimal and a
        // degree sign as suffix, with no numeric value.
        return ValueTexts{format_fixed(angle_degrees(p2, QPoint(o.x3, o.y3), p1), 1, dp), QStringLiteral("\u00B0"),
                          std::nullopt};
    }
    case tool::kDistance: {
        const double d = measure_distance(c.scale, p1, p2);
        // Inches get three decimals after conversion and millimetres get two; the returned value d
        // stays in millimetres either way.
        const QString text = t.inches() ? format_fixed(d / kMillimetresPerInch, 3, dp) + unit
                                        : format_fixed(d, 2, dp) + unit;
        return ValueTexts{text, QString(), d};
    }
    case tool::kRectangleMeasure:
    case tool::kEllipseMeasure: {
        const AreaPerimeter ap = o.kind == tool::kRectangleMeasure ? measure_rectangle(c.scale, p1, p2)
                                                                  : measure_ellipse(c.scale, p1, p2);
        // Areas are divided by the square-inch factor and perimeters by the inch factor; the
        // returned value is always the area in square millimetres.
        if (t.inches())
            return ValueTexts{"A: " + format_fixed(ap.area / kSquareMillimetresPerSquareInch, 3, dp) + squared(unit),
                              ", L: " + format_fixed(ap.perimeter / kMillimetresPerInch, 3, dp) + unit, ap.area};
        return ValueTexts{"A: " + format_fixed(ap.area, 1, dp) + squared(unit),
                          ", L: " + format_fixed(ap.perimeter, 1, dp) + unit, ap.area};
    }
    case tool::kRegionCtNumber: {
        const int32_t mean =
            c.record ? mean_ct_in_ellipse(c.bitmap, *c.record, o.x1, o.y1, o.x2, o.y2, c.shown_slope) : 0;
        return ValueTexts{QString::number(mean), QStringLiteral(" HU"), std::nullopt};
    }
    default:
        return std::nullopt;
    }
}

}  // namespace zv
