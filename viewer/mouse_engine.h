#pragma once
// The viewport mouse engine: every press, move and release on a viewport.
// Two families of tools use it. The drag tools (pan, brightness and
// contrast, gamma, window width and level, zoom) compute new display values
// from the pointer's movement and hand them to the dispatcher, which applies
// them to every selected viewport. The object tools draw, grab and move
// drawing objects (object_editing.h). A right press chooses the window or the
// brightness/contrast drag and, on an object, opens the colour menu; a right
// click that hardly moved opens the image menu; a middle press chooses zoom.
//
// The engine keeps only the points of the gesture under way; the tool mode
// and the rest of the state that other tools share belong to the host.
#include "viewer/mouse_host.h"
#include "viewer/object_editing.h"

#include <QPoint>
#include <cstdint>
#include <optional>

namespace zv {

// One pixel of movement changes brightness, contrast, gamma, window width or
// level by five units, the zoom by one percentage point.
constexpr int32_t kDragUnitsPerPixel = 5;
constexpr int32_t kBrightnessContrastLimit = 1000;  // both in -1000 .. 1000
constexpr int32_t kGammaAbove = 10;                 // gamma x 100 in 11 .. 500
constexpr int32_t kGammaMost = 500;
constexpr int32_t kZoomLeast = 1;
constexpr int32_t kZoomMost = 500;
// A right click that moved less than this (client pixels) opens the image menu.
constexpr double kMenuClickRadius = 5.0;

// The new window of one drag step on a picture whose samples have
// bits_stored significant bits (h = 2^(bits_stored - 1)): the width within
// 1 .. 2h; the level within -h .. h for signed samples and -2h .. 2h for
// unsigned ones, whose modality values may lie below zero by the intercept.
struct WindowDrag {
    int32_t width = 1;
    int32_t level = 0;
};
WindowDrag drag_window(int32_t width, int32_t level, QPoint step, int bits_stored, bool is_signed);

// A value moved by a drag step, or none when the result leaves its range
// (the step is dropped, not clamped).
std::optional<int32_t> drag_within(int32_t value, int32_t change, int32_t lowest, int32_t highest);

// The zoom after a zoom drag step, or none when the step is dropped. Within
// kZoomLeast .. kZoomMost every step is taken that stays there. A fit may put
// a small picture above the range (or, in principle, below it): from there a
// step is taken when it moves the zoom toward the range, so the picture can
// be drawn back to the zooms a drag reaches.
std::optional<int32_t> drag_zoom(int32_t zoom, int32_t change);

class MouseEngine {
public:
    void press(MouseHost& host, int n, Qt::MouseButton button, ShiftState keys, QPoint client);
    void move(MouseHost& host, int n, ShiftState keys, QPoint client);
    void release(MouseHost& host, int n, Qt::MouseButton button, ShiftState keys, QPoint client);

    // The bitmap point of the last press (advanced while a text box moves).
    QPoint bitmap_point() const { return edit_.bitmap_point; }

private:
    void drag_step(MouseHost& host, int n, QPoint b, QPoint client, QPoint step);
    void request_cursor(MouseCursor cursor) { cursor_ = cursor; }
    void flush_cursor(MouseHost& host);

    ObjectEditState edit_;
    QPoint last_;
    // The last left press only made its looping viewport the active one.
    bool activation_only_ = false;
    // The info labels the last press hid; its release shows them again.
    unsigned hidden_labels_ = 0;
    // The screen cursor asked for while one event is handled: only the last
    // one counts, so a step that asks twice changes the cursor once.
    std::optional<MouseCursor> cursor_;
};

}  // namespace zv
