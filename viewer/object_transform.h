#pragma once
// Drawing objects follow their picture when it is mirrored or turned: every
// placed point and the text position move with the pixels under them, so a
// measurement or annotation stays on the content it was drawn on.
//
// Points are bitmap coordinates, x to the right and y downward. The picture's
// centre is (width div 2, height div 2).
#include "viewer/drawing_objects.h"

#include <QPoint>
#include <QSize>
#include <cstdint>

namespace zv {

// Mirror modes, as the flip operations name them.
constexpr int32_t kMirrorLeftRight = 0;
constexpr int32_t kMirrorTopBottom = 1;

// The point turned about (0, 0) by degrees, clockwise on the screen (y points
// down), to the nearest pixel: 90 gives (-y, x), 180 (-x, -y), 270 (y, -x).
QPoint rotate_point(QPoint p, int32_t degrees);

// The point turned about one centre by degrees and carried to another: the
// picture's old centre becomes its new one. With both centres equal this is
// the plain turn about that centre.
QPoint rotate_point_about(QPoint p, QPoint from_centre, QPoint to_centre, int32_t degrees);

// (width div 2, height div 2).
QPoint picture_centre(QSize picture);

// Mirrors every object of a picture of that size (the same before and after):
// mode kMirrorLeftRight sets x := 2 cx - x, kMirrorTopBottom y := 2 cy - y.
// Other modes change nothing.
void mirror_objects(DrawingObjectList& objects, QSize picture, int32_t mode);

// Turns every object with a picture that was `before` in size and, turned
// clockwise by degrees, became `after`: each point turns about the old centre
// and lands about the new one.
void turn_objects(DrawingObjectList& objects, QSize before, QSize after, int32_t degrees);

}  // namespace zv
