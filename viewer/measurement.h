#pragma once
// What the measuring tools compute, without a widget: lengths, areas and
// perimeters from bitmap points times the pixel spacing and the viewport's
// calibration, the angle at a vertex, CT numbers from a picture's stored
// samples, and the value texts that measurement objects carry.
//
// Everything works on bitmap points: a value follows the picture, whatever
// the zoom, pan or pixel aspect on screen. Lengths are millimetres and areas
// square millimetres; inches exist only in the texts.
#include "imaging/bitmap.h"
#include "imaging/rounding.h"
#include "records/dicom_var.h"
#include "records/global_records.h"
#include "viewer/modality_values.h"

#include <QChar>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

namespace zv {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kSquareMillimetresPerSquareInch = 645.16;
// The measurement unit setting: 0 millimetres, anything else inches.
constexpr int32_t kMeasureUnitMillimetres = 0;

// The image gives a usable pixel spacing: its record says so and the values
// are positive numbers, not both 1.0.
bool has_pixel_spacing(const dicom_var& dv);

// Millimetres between adjacent rows (a pixel's height) and adjacent columns
// (its width) of the bitmap as shown. 1.0 each when the image gives none.
struct PixelSpacing {
    double row = 1.0;
    double col = 1.0;
};

// The record's spacing; after a quarter turn the control shows the pixels
// turned (their height over width, pixel_aspect_shown, is the inverse of the
// file's), and rows and columns change places.
PixelSpacing spacing_as_shown(const dicom_var& dv, double pixel_aspect_shown);

// How one viewport measures: its spacing and calibration (entered length and
// the length measured for it by the spacing, both millimetres).
struct MeasureScale {
    PixelSpacing spacing;
    double calibration_value = 1.0;
    double calibration_measured = 1.0;

    // Multiplies every length; 0 when the calibration line had no length.
    double length_factor() const;
};

// Length by the spacing alone, without calibration.
double spaced_distance(const PixelSpacing& s, QPoint a, QPoint b);
double measure_distance(const MeasureScale& scale, QPoint a, QPoint b);

struct AreaPerimeter {
    double area = 0.0;
    double perimeter = 0.0;
};
// The box spanned by two corner points.
AreaPerimeter measure_rectangle(const MeasureScale& scale, QPoint a, QPoint b);
// The ellipse inscribed in that box; its perimeter is that of the circle whose
// radius is the root mean square of the two semi-axes.
AreaPerimeter measure_ellipse(const MeasureScale& scale, QPoint a, QPoint b);

int64_t Dot_Product_2D(QPoint a, QPoint b);
double Length_2D(QPoint a);
int64_t Cross_Product_2D(QPoint a, QPoint b);
// Radians in [-pi, pi]: the angle at the vertex between the leg to p1 and the
// leg to p3, negative when the leg to p3 lies counter-clockwise on screen (y
// down) of the leg to p1; 0 when a leg has no length.
double vertex_angle(QPoint vertex, QPoint p3, QPoint p1);
// The angle between the two legs in degrees, 0 to 180, whichever way round
// the legs were drawn: two perpendicular legs read 90.
double angle_degrees(QPoint vertex, QPoint p3, QPoint p1);

// How the samples of a picture shown with the record `dv` become CT numbers:
// the picture's own sample layout (as its window reads it) with the record's
// intercept and the slope of the samples as they are shown. A viewport keeps
// that slope with its window (it differs from the file's where the decoder
// shifted deep samples); without one the record's own slope is taken. None
// without a picture, or for a pixel representation other than 0 and 1,
// which no rule is known for.
std::optional<ModalityValues> ct_values(const Bitmap* bitmap, const dicom_var& dv,
                                        std::optional<double> shown_slope = std::nullopt);

// The CT number at bitmap column x, row y, rounded; 0 when there is none
// (no 9- to 16-bit grey picture, or a point outside it).
int32_t pixel_to_ct_number(const Bitmap* bitmap, const dicom_var& dv, int x, int y,
                           std::optional<double> shown_slope = std::nullopt);
// Mean over the pixels of the ellipse inscribed in the box (x1, y1)-(x2, y2),
// edges included with a tolerance of 0.001; rounded once, so a fractional
// slope loses nothing per pixel. 0 for a box without width or height or a
// picture without CT numbers.
int32_t mean_ct_in_ellipse(const Bitmap* bitmap, const dicom_var& dv, int x1, int y1, int x2, int y2,
                           std::optional<double> shown_slope = std::nullopt);

// Fixed point with so many decimals, the given decimal separator, no grouping.
QString format_fixed(double v, int decimals, QChar decimal_point);
// The user's locale's decimal separator.
QChar locale_decimal_point();

// What the texts of a viewport's objects are written with.
struct TextSettings {
    int32_t measure_unit = kMeasureUnitMillimetres;
    QChar decimal_point = QLatin1Char('.');
    bool inches() const { return measure_unit != kMeasureUnitMillimetres; }
    // "mm", or the inch sign.
    QString unit() const;
};

// What a measurement object of one viewport is measured against.
struct MeasureContext {
    MeasureScale scale;
    TextSettings texts;
    const Bitmap* bitmap = nullptr;  // the picture region CT numbers are read from
    // The viewport's own image description, whose rescale turns samples into
    // CT numbers; none reads no CT numbers. Pointed to, not copied: the texts
    // are made again on every move of a drag.
    const dicom_var* record = nullptr;
    // The slope of the samples as the viewport shows them (ct_values).
    std::optional<double> shown_slope;
};

// The result a value text was made from: the distance or area, for the
// viewport's "last measure".
struct ValueTexts {
    QString text;
    QString suffix;
    std::optional<double> last_measure;
};

// text and suffix for an object of kind 304 (third point placed), 306, 308,
// 309 or 312; none for other kinds and for an angle still without its third
// point.
std::optional<ValueTexts> measurement_texts(const TDrawing_Objects& object, const MeasureContext& context);

}  // namespace zv
