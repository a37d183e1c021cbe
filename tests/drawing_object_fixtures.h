#pragma once
// Drawing objects made by the tests: an object of a kind at given points,
// every kind an object can have, and an object's points as text.
#include "app/global.h"
#include "viewer/operation_codes.h"

#include <QPoint>
#include <QString>
#include <cstdint>

namespace zv_test {

inline constexpr int32_t kAllObjectKinds[] = {
    zv::tool::kAngle,       zv::tool::kDistance,       zv::tool::kRectangleMeasure, zv::tool::kEllipseMeasure,
    zv::tool::kCalibration, zv::tool::kRegionCtNumber, zv::tool::kLine,             zv::tool::kRectangle,
    zv::tool::kEllipse,     zv::tool::kArrow,          zv::tool::kText};

// An object of the kind with its first two points; the text position at the
// second point, as a drawn measurement leaves it.
inline TDrawing_Objects object_of(int32_t kind, QPoint p1, QPoint p2)
{
    TDrawing_Objects o;
    o.kind = kind;
    o.x1 = p1.x();
    o.y1 = p1.y();
    o.x2 = p2.x();
    o.y2 = p2.y();
    o.text_x = p2.x();
    o.text_y = p2.y();
    return o;
}

// An object with all three points and its text position given.
inline TDrawing_Objects object_of(int32_t kind, QPoint p1, QPoint p2, QPoint p3, QPoint text)
{
    TDrawing_Objects o = object_of(kind, p1, p2);
    o.x3 = p3.x();
    o.y3 = p3.y();
    o.text_x = text.x();
    o.text_y = text.y();
    return o;
}

// An object's three points and text position as text, to compare objects
// and to say which one failed.
inline QString points_of(const TDrawing_Objects& o)
{
    return QStringLiteral("(%1,%2) (%3,%4) (%5,%6) text (%7,%8)")
        .arg(o.x1).arg(o.y1).arg(o.x2).arg(o.y2).arg(o.x3).arg(o.y3).arg(o.text_x).arg(o.text_y);
}

}  // namespace zv_test
