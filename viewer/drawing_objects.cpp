/*
 * Hit-tests and edits a viewport's drawing-object list. box_contains and handle_contains test
 * half-open boxes in 64-bit arithmetic. object_part_at tries the first point, the second, the
 * placed third and then the text box, in that order. hit_test_objects walks the list from index 0
 * and writes each examined object's handle as it goes.
 */
#include "viewer/drawing_objects.h"

#include <algorithm>
#include <cstdlib>

namespace zv {

namespace {

// Half-open: l <= x < r and t <= y < b.
bool box_contains(int64_t l, int64_t t, int64_t r, int64_t b, QPoint p)
{
    return l <= p.x() && p.x() < r && t <= p.y() && p.y() < b;
}

bool handle_contains(int32_t x, int32_t y, QPoint p)
{
    // 64-bit sums: a damaged point near the int32 ends must not wrap into a hit.
    return box_contains(int64_t(x) - kHandleReach, int64_t(y) - kHandleReach, int64_t(x) + kHandleReach,
                        int64_t(y) + kHandleReach, p);
}

}  // namespace

int32_t object_part_at(const TDrawing_Objects& o, QPoint p)
{
    if (handle_contains(o.x1, o.y1, p))
        return handle::kFirstPoint;
    if (handle_contains(o.x2, o.y2, p))
        return handle::kSecondPoint;
    // The third point is skipped while x3 holds the not-placed mark, so an angle still being drawn
    // cannot be hit there.
    if (o.x3 != kPointNotPlaced && handle_contains(o.x3, o.y3, p))
        return handle::kThirdPoint;
    // Width and height are the absolute spans of the first two points; for example, points (10,5)
    // and (40,25) give a 30 x 20 box whose top left is the text position.
    const int64_t w = std::llabs(int64_t(o.x1) - o.x2);
    const int64_t h = std::llabs(int64_t(o.y1) - o.y2);
    if (box_contains(o.text_x, o.text_y, int64_t(o.text_x) + w, int64_t(o.text_y) + h, p))
        return handle::kTextBox;
    return handle::kNone;
}

int32_t hit_test_objects(DrawingObjectList& list, QPoint bitmap)
{
    for (int32_t i = 0; i < list.size(); ++i) {
        TDrawing_Objects& o = list[i];
        o.handle = object_part_at(o, bitmap);
        if (o.handle > handle::kNone)
            return i;
    }
    return -1;
}

void select_object(DrawingObjectList& list, int32_t index, bool add)
{
    if (!valid_object_index(list, index))
        return;
    if (!add)
        for (TDrawing_Objects& o : list)
            o.selected = 0;
    list[index].selected = 1;
}

bool remove_selected_objects(DrawingObjectList& list)
{
    const qsizetype before = list.size();
    list.removeIf([](const TDrawing_Objects& o) { return o.selected != 0; });
    return list.size() != before;
}

}  // namespace zv
