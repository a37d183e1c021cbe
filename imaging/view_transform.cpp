/*
 * Maps between client and bitmap points through the linear map that takes source onto view along
 * each axis. The integer forms truncate toward the bitmap and round halves to even toward the
 * client. The floating forms keep fractions, and painter_transform hands the same map to a
 * QPainter.
 */
#include "imaging/view_transform.h"

#include "imaging/view_geometry.h"

#include <cmath>

namespace zv {

double ViewTransform::scale_x() const
{
    // Falls back to 1 when either size is not positive, so no division by zero.
    return source_.width() > 0 && view_.width() > 0 ? double(view_.width()) / source_.width() : 1.0;
}

double ViewTransform::scale_y() const
{
    return source_.height() > 0 && view_.height() > 0 ? double(view_.height()) / source_.height() : 1.0;
}

QPoint ViewTransform::client_to_bitmap(QPoint client) const
{
    if (view_.width() <= 0 || view_.height() <= 0)
        return client;
    const double x = double(client.x() - view_.left()) * source_.width() / view_.width() + source_.left();
    const double y = double(client.y() - view_.top()) * source_.height() / view_.height() + source_.top();
    // trunc goes toward zero, not down: with source left 0, a point half a bitmap pixel left of
    // the view still maps to column 0.
    return {int(std::trunc(x)), int(std::trunc(y))};
}

QPoint ViewTransform::bitmap_to_client(QPoint bitmap) const
{
    if (source_.width() <= 0 || source_.height() <= 0)
        return bitmap;
    const double sx = double(view_.width()) / source_.width();
    const double sy = double(view_.height()) / source_.height();
    // A view 300 wide over a source 200 wide gives sx 1.5, so bitmap x 3 gives 4.5, which rounds
    // to 4.
    return {round_half_even(sx * (bitmap.x() - source_.left())) + view_.left(),
            round_half_even(sy * (bitmap.y() - source_.top())) + view_.top()};
}

QPointF ViewTransform::client_to_bitmap_f(QPointF client) const
{
    if (view_.width() <= 0 || view_.height() <= 0)
        return client;
    return {(client.x() - view_.left()) * source_.width() / view_.width() + source_.left(),
            (client.y() - view_.top()) * source_.height() / view_.height() + source_.top()};
}

QPointF ViewTransform::bitmap_to_client_f(QPointF bitmap) const
{
    if (source_.width() <= 0 || source_.height() <= 0)
        return bitmap;
    return {(bitmap.x() - source_.left()) * view_.width() / source_.width() + view_.left(),
            (bitmap.y() - source_.top()) * view_.height() / source_.height() + view_.top()};
}

QRect ViewTransform::bitmap_to_client(const QRect& bitmap) const
{
    const QPoint a = bitmap_to_client(bitmap.topLeft());
    // The far corner is mapped from left + width, so rectangles that share an edge round it to the
    // same client coordinate and meet without a gap.
    const QPoint b = bitmap_to_client(QPoint(bitmap.left() + bitmap.width(), bitmap.top() + bitmap.height()));
    return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

QTransform ViewTransform::painter_transform() const
{
    if (empty())
        return {};
    const double sx = scale_x();
    const double sy = scale_y();
    // The translation puts the source's top-left on the view's top-left: x' = sx x + view left -
    // sx x source left.
    return QTransform(sx, 0, 0, sy, view_.left() - sx * source_.left(), view_.top() - sy * source_.top());
}

double pixel_aspect(double vertical, double horizontal)
{
    if (!(vertical > 0.0) || !(horizontal > 0.0) || !std::isfinite(vertical) || !std::isfinite(horizontal))
        return 1.0;
    // Vertical 0.5 over horizontal 0.25 gives 2.
    const double a = vertical / horizontal;
    // Ratios beyond 1:16 are damaged values, not pixels anyone scanned.
    if (!std::isfinite(a) || a < 1.0 / 16.0 || a > 16.0)
        return 1.0;
    return a;
}

}  // namespace zv
