#pragma once
// A viewport's list of drawing objects as the mouse works on it: which object
// and which part of it lies under a bitmap point, selecting, and removing the
// selected ones. The list keeps the order of creation; an earlier object wins
// a hit and is drawn underneath a later one.
#include "records/global_records.h"

#include <QPoint>
#include <QVector>
#include <cstdint>

namespace zv {

using DrawingObjectList = QVector<TDrawing_Objects>;

// x3 and y3 of an object whose third point is not placed (only angles place one).
constexpr int32_t kPointNotPlaced = -1000;

// back_color of an object whose text has no background.
constexpr int32_t kTransparentBack = -1;

// The part of an object a hit test found (TDrawing_Objects::handle).
namespace handle {
constexpr int32_t kNone = 0;
constexpr int32_t kFirstPoint = 1;
constexpr int32_t kSecondPoint = 2;
constexpr int32_t kThirdPoint = 3;
constexpr int32_t kTextBox = 4;
}  // namespace handle

// A point's handle reaches this many bitmap pixels each way: the box
// [x - 10, x + 10) x [y - 10, y + 10). On screen it grows with the zoom.
constexpr int32_t kHandleReach = 10;

inline bool valid_object_index(const DrawingObjectList& list, int32_t index)
{
    return index >= 0 && index < list.size();
}

// The part of the object under the bitmap point: a point's handle box, else
// the text box (anchored at the text position, as large as the box the first
// two points span), else none.
int32_t object_part_at(const TDrawing_Objects& object, QPoint bitmap);

// Index of the first object (from index 0) that has a part under the bitmap
// point, or -1. Every object examined gets its handle written; the ones after
// the hit keep theirs.
int32_t hit_test_objects(DrawingObjectList& list, QPoint bitmap);

// Selects the object at index; unless add, every other object is deselected
// first. An index outside the list changes nothing.
void select_object(DrawingObjectList& list, int32_t index, bool add);

// Removes the selected objects, keeping the others in their order. True when any went.
bool remove_selected_objects(DrawingObjectList& list);

}  // namespace zv
