// Moving drawing objects with a mirrored or turned picture.
#include "viewer/object_transform.h"

#include "viewer/operation_codes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zv {

namespace {

// Applies move to every placed point and to the text position. A third point
// that was never placed stays unplaced: moving the marker would make it a
// real point somewhere on the picture.
template <typename Move>
void move_object(TDrawing_Objects& o, const Move& move)
{
    const QPoint p1 = move(QPoint(o.x1, o.y1));
    const QPoint p2 = move(QPoint(o.x2, o.y2));
    o.x1 = p1.x();
    o.y1 = p1.y();
    o.x2 = p2.x();
    o.y2 = p2.y();
    if (o.x3 != kPointNotPlaced) {
        const QPoint p3 = move(QPoint(o.x3, o.y3));
        o.x3 = p3.x();
        o.y3 = p3.y();
    }
    if (o.kind == tool::kText) {
        // A text annotation's lines start at the top-left corner of its box,
        // which after a mirror or a turn is another corner than before.
        o.text_x = std::min(o.x1, o.x2);
        o.text_y = std::min(o.y1, o.y2);
    } else {
        const QPoint t = move(QPoint(o.text_x, o.text_y));
        o.text_x = t.x();
        o.text_y = t.y();
    }
}

int32_t nearest(double v)
{
    return int32_t(std::lround(v));
}

}  // namespace

QPoint rotate_point(QPoint p, int32_t degrees)
{
    const double theta = double(degrees) * std::numbers::pi / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return {nearest(c * p.x() - s * p.y()), nearest(s * p.x() + c * p.y())};
}

QPoint rotate_point_about(QPoint p, QPoint from_centre, QPoint to_centre, int32_t degrees)
{
    return rotate_point(p - from_centre, degrees) + to_centre;
}

QPoint picture_centre(QSize picture)
{
    return {picture.width() / 2, picture.height() / 2};
}

void mirror_objects(DrawingObjectList& objects, QSize picture, int32_t mode)
{
    if (mode != kMirrorLeftRight && mode != kMirrorTopBottom)
        return;
    const QPoint c = picture_centre(picture);
    for (TDrawing_Objects& o : objects) {
        move_object(o, [&](QPoint p) {
            if (mode == kMirrorLeftRight)
                return QPoint(2 * c.x() - p.x(), p.y());
            return QPoint(p.x(), 2 * c.y() - p.y());
        });
    }
}

void turn_objects(DrawingObjectList& objects, QSize before, QSize after, int32_t degrees)
{
    const QPoint from = picture_centre(before);
    const QPoint to = picture_centre(after);
    for (TDrawing_Objects& o : objects)
        move_object(o, [&](QPoint p) { return rotate_point_about(p, from, to, degrees); });
}

}  // namespace zv
