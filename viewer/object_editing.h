#pragma once
// Creating and editing drawing objects with the mouse. With an object tool
// chosen, a left press beside every object starts a new one, the drag shapes
// it and the release finishes it; a press on an object, with any tool, grabs
// it, and the drag moves the point or the text box it was grabbed by. An
// angle takes two gestures: the first stroke places its first point and its
// vertex, then the third point follows the pointer until the next release.
//
// These are steps of the viewport mouse engine, run at the places it names;
// "the list" is the list of the viewport under the pointer.
#include "viewer/drawing_objects.h"
#include "viewer/mouse_host.h"

#include <QPoint>
#include <cstdint>

namespace zv {

// What the object steps remember between events of one gesture.
struct ObjectEditState {
    // The bitmap point of the press; while a text box is moved, that of the last step.
    QPoint bitmap_point;
    // The client point of the press.
    QPoint press_client;
    // The outline last drawn while a text annotation's box is dragged, as two
    // client corners (first point, second point).
    QPoint text_box_a;
    QPoint text_box_b;
};

// Kinds whose value texts follow their points.
bool is_measurement_kind(int32_t kind);

// Press step at bitmap point b. True when it placed an angle's third point:
// the press ends there and engages no drag.
bool object_press(MouseHost& host, int n, ShiftState keys, QPoint b, ObjectEditState& state);

// Move step of an engaged drag: b is the pointer's bitmap point, client its
// client point and previous_client the client point of the step before.
void object_move(MouseHost& host, int n, QPoint b, QPoint client, QPoint previous_client, ObjectEditState& state);

// Whether a move on viewport n is an angle's third point following the
// pointer (with or without a button held).
bool angle_follows(MouseHost& host, int n);
void angle_follow(MouseHost& host, int n, QPoint b);

// Finish of every release, at bitmap point b: an angle's first stroke goes on
// into its second stage (or is dropped when it has no length); anything else
// is done with.
void object_finish(MouseHost& host, int n, QPoint b);

}  // namespace zv
