#pragma once
// How a bitmap shows in a client area: the rectangle of the bitmap that is
// shown (source) and the client rectangle it fills (view). Hit testing,
// overlay painting, the region inset's placement and export burning all map
// points through a transform, so what is drawn, what is hit and what is
// burnt agree to the pixel. Export uses the identity at bitmap scale.
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QTransform>

namespace zv {

class ViewTransform {
public:
    ViewTransform() = default;
    ViewTransform(const QRect& view, const QRect& source) : view_(view), source_(source) {}
    // Bitmap coordinates are client coordinates: for drawing into the picture itself.
    static ViewTransform identity(QSize bitmap) { return {QRect(QPoint(0, 0), bitmap), QRect(QPoint(0, 0), bitmap)}; }

    const QRect& view() const { return view_; }
    const QRect& source() const { return source_; }
    bool empty() const { return view_.isEmpty() || source_.isEmpty(); }

    // Client pixels per bitmap pixel along each axis (1 when empty).
    double scale_x() const;
    double scale_y() const;

    // bitmap x = Trunc((client x - view left) x source width / view width + source left),
    // the same for y; the point unchanged when the view is empty.
    QPoint client_to_bitmap(QPoint client) const;
    // client x = R(view width / source width x (bitmap x - source left)) + view left,
    // R halves to even; the point unchanged when the source is empty.
    QPoint bitmap_to_client(QPoint bitmap) const;
    // The same mappings without rounding, for painting at sub-pixel precision.
    QPointF client_to_bitmap_f(QPointF client) const;
    QPointF bitmap_to_client_f(QPointF bitmap) const;
    // A bitmap rectangle in client coordinates (corners mapped as points).
    QRect bitmap_to_client(const QRect& bitmap) const;
    // Maps bitmap coordinates onto client coordinates for a QPainter.
    QTransform painter_transform() const;

    friend bool operator==(const ViewTransform&, const ViewTransform&) = default;

private:
    QRect view_;
    QRect source_;
};

// Height of a pixel over its width: row spacing over column spacing (DICOM
// Pixel Spacing is "row\column"), or the Pixel Aspect Ratio's vertical over
// horizontal. 1 for square pixels and for values that make no sense.
double pixel_aspect(double vertical, double horizontal);

}  // namespace zv
