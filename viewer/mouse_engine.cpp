/*
 * Runs each mouse gesture on viewport n as press, then moves, then release. The engine holds only
 * the gesture's points, while the host holds the tool mode, the engaged flag and the edited
 * object. press may switch the tool and engages the mouse. move turns the movement since last_
 * into a drag step, an object move or a region move. release disengages the mouse, runs the tool's
 * release step and finishes the object. Cursor requests gather in cursor_ and reach the screen at
 * most once per event.
 */
#include "viewer/mouse_engine.h"

#include "imaging/sample_range.h"
#include "viewer/operation_codes.h"
#include "viewer/window_stage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zv {

namespace {

// This relies on the drag tools' codes running without a gap from kPan to kZoom.
bool is_drag_tool(int32_t mode) { return mode >= tool::kPan && mode <= tool::kZoom; }

}  // namespace

WindowDrag drag_window(int32_t width, int32_t level, QPoint step, int bits_stored, bool is_signed)
{
    const int64_t h = half_range_of(bits_stored);
    // The sums are done in 64 bits so that a large step cannot wrap before the clamping. For
    // example, width 400, level 40 and step (3, −2) give w = 415 and c = 50.
    int64_t w = int64_t(width) + int64_t(kDragUnitsPerPixel) * step.x();
    // Moving up raises the level.
    int64_t c = int64_t(level) - int64_t(kDragUnitsPerPixel) * step.y();
    w = std::max<int64_t>(w, 1);
    w = std::min<int64_t>(w, 2 * h);
    // Unsigned pictures may reach twice as far below zero, because the intercept can move their
    // values there.
    const int64_t reach = is_signed ? h : 2 * h;
    c = std::clamp<int64_t>(c, -reach, reach);
    return {int32_t(w), int32_t(c)};
}

std::optional<int32_t> drag_within(int32_t value, int32_t change, int32_t lowest, int32_t highest)
{
    // Adding in 64 bits lets a change near the int32 limits fail the range test instead of
    // wrapping.
    const int64_t v = int64_t(value) + change;
    if (v < lowest || v > highest)
        return std::nullopt;
    return int32_t(v);
}

std::optional<int32_t> drag_zoom(int32_t zoom, int32_t change)
{
    if (const auto z = drag_within(zoom, change, kZoomLeast, kZoomMost))
        return z;
    const int64_t z = int64_t(zoom) + change;
    // From a fitted zoom of 800, a change of −5 gives 795 and is taken, while +5 gives 805 and is
    // dropped. A step from 502 down to 497 has already been taken by drag_within.
    const bool nearer_from_above = zoom > kZoomMost && z > kZoomMost && z < zoom;
    const bool nearer_from_below = zoom < kZoomLeast && z < kZoomLeast && z > zoom;
    if (nearer_from_above || nearer_from_below)
        return int32_t(z);
    return std::nullopt;
}

void MouseEngine::flush_cursor(MouseHost& host)
{
    // Only an event that asked for a cursor changes the screen cursor. The reset makes the next
    // event start with no request.
    if (cursor_) {
        host.set_screen_cursor(*cursor_);
        cursor_.reset();
    }
}

void MouseEngine::press(MouseHost& host, int n, Qt::MouseButton button, ShiftState keys, QPoint client)
{
    // Buttons other than these three are ignored.
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton)
        return;
    if (!host.has_picture(n))
        return;
    const ViewTransform view = host.view_transform(n);
    if (view.empty())
        return;
    // A left click that makes a looping viewport the active one does only
    // that. The loop rests every move of the cross tools, so whatever such a
    // press began would be a dot that nothing shapes and that stays after
    // Pause; it neither grabs an object nor changes the tool.
    activation_only_ = button == Qt::LeftButton && host.cine_playing() && n != host.active_viewport() &&
                       host.tool_mode() >= tool::kSelect;
    if (activation_only_)
        return;
    const QPoint b = view.client_to_bitmap(client);
    edit_.bitmap_point = b;

    // A press on an object is for the object, whatever the tool.
    const int32_t hit = hit_test_objects(host.objects(n), b);
    int32_t& mode = host.tool_mode();
    // mode refers to the host's tool mode, so this write lasts beyond the press.
    if (hit != -1)
        mode = tool::kSelect;

    switch (button) {
    case Qt::LeftButton:
        // mode is a reference, so if the dispatched tool choice sets the tool mode, the checks
        // below see the pan tool.
        if (mode == tool::kNone || mode == tool::kBrightnessContrast || mode == tool::kWindowLevel ||
            mode == tool::kZoom || (mode == tool::kSelect && hit == -1))
            host.dispatch(Operation(op::kPanTool));
        break;
    case Qt::RightButton: {
        const PictureFacts p = host.picture(n);
        // A picture that takes a window gets the width and level drag; any other picture gets
        // brightness and contrast.
        host.dispatch(
            Operation(takes_window(p.bit_depth, p.grey) ? op::kWindowLevelTool : op::kBrightnessContrastTool));
        host.object_under_edit() = hit;
        if (hit != -1) {
            host.open_menu(n, ViewportMenu::object_colours, client);
            // The menu took the rest of the gesture: its release went to the
            // menu, not to the viewport. The press ends as a release would
            // end it, so the info labels stay shown and no drag is left
            // engaged without a button.
            host.object_under_edit() = -1;
            host.mouse_engaged() = false;
            edit_.press_client = client;
            last_ = client;
            return;
        }
        break;
    }
    default:
        // Only the middle button reaches this branch.
        host.dispatch(Operation(op::kZoomTool));
        break;
    }

    // A playing loop lets no press without a tool through.
    if (host.cine_playing() && mode < tool::kPan)
        return;
    // The hidden bits are ORed in and kept until a release shows those labels again.
    hidden_labels_ |= host.hide_info_labels();
    edit_.press_client = client;
    last_ = client;

    if (tool::is_object_tool(mode)) {
        if (object_press(host, n, keys, b, edit_))
            return;  // an angle's third point placed: no drag follows
    } else if (mode == tool::kRegion) {
        host.region_press(n, client);
    }
    // A negative mode leaves the mouse disengaged, so the moves that follow make no step.
    host.mouse_engaged() = mode >= 0;
}

void MouseEngine::move(MouseHost& host, int n, ShiftState keys, QPoint client)
{
    if (!host.has_picture(n))
        return;
    const QPoint b = host.view_transform(n).client_to_bitmap(client);

    if (angle_follows(host, n)) {
        angle_follow(host, n, b);
        return;
    }
    if (host.object_under_edit() == -1)
        request_cursor(hit_test_objects(host.objects(n), b) == -1 ? MouseCursor::standard : MouseCursor::hand_point);

    const int32_t mode = host.tool_mode();
    // With an empty key state, a playing loop under a selection or object tool, or a disengaged
    // mouse, only the hover cursor is applied.
    if (keys == ShiftState() || (host.cine_playing() && mode >= tool::kSelect) || !host.mouse_engaged()) {
        flush_cursor(host);
        return;
    }
    // last_ advances before the step, so each step is the movement since the previous move, not
    // since the press.
    const QPoint previous = last_;
    const QPoint step = client - last_;
    last_ = client;

    if (is_drag_tool(mode) || mode == tool::kTrackCtNumber)
        drag_step(host, n, b, client, step);
    else if (tool::is_object_tool(mode))
        object_move(host, n, b, client, previous, edit_);
    else if (mode == tool::kRegion)
        host.region_move(n, keys, client);
    flush_cursor(host);
}

void MouseEngine::drag_step(MouseHost& host, int n, QPoint b, QPoint client, QPoint step)
{
    Timage_forms& f = host.forms();
    // n & 3 keeps the index within the four per-viewport slots of the forms.
    const size_t i = size_t(n & 3);
    switch (host.tool_mode()) {
    case tool::kPan: {
        request_cursor(MouseCursor::pan);
        const QRect view = host.view_transform(n).view();
        // The new view origin is the present one moved by the step.
        host.dispatch(Operation(op::kPan, view.left() + step.x(), view.top() + step.y(), step));
        break;
    }
    case tool::kBrightnessContrast: {
        request_cursor(MouseCursor::brightness_contrast);
        const int32_t lowest = -kBrightnessContrastLimit, highest = kBrightnessContrastLimit;
        // Each axis is tested on its own, so when brightness 998 gets a step of 5 only that axis
        // is dropped; contrast may still move.
        if (const auto v = drag_within(f.brightness[i], kDragUnitsPerPixel * step.x(), lowest, highest))
            f.brightness[i] = *v;
        if (const auto v = drag_within(f.contrast[i], kDragUnitsPerPixel * step.y(), lowest, highest))
            f.contrast[i] = *v;
        host.dispatch(Operation(op::kBrightnessContrast, f.brightness[i], f.contrast[i]));
        break;
    }
    case tool::kGamma:
        // The lowest gamma allowed is kGammaAbove + 1 = 11.
        if (const auto v = drag_within(f.gamma[i], kDragUnitsPerPixel * step.x(), kGammaAbove + 1, kGammaMost))
            f.gamma[i] = *v;
        host.dispatch(Operation(op::kGamma, f.gamma[i]));
        break;
    case tool::kWindowLevel: {
        request_cursor(MouseCursor::window_level);
        const PictureFacts p = host.picture(n);
        // A picture without a window ignores the drag, although the cursor has already been
        // requested.
        if (!takes_window(p.bit_depth, p.grey))
            break;
        const WindowDrag w = drag_window(f.ww[i], f.wl[i], step, p.bits_stored, p.is_signed);
        f.ww[i] = w.width;
        f.wl[i] = w.level;
        host.dispatch(Operation(op::kWindowLevel, w.width, w.level));
        break;
    }
    case tool::kZoom:
        request_cursor(MouseCursor::zoom);
        // An inset covers the rectangle it was cut from only at its own zoom.
        if (host.has_region_inset(n))
            break;
        // Dragging up raises the zoom: a step.y of −3 gives a change of +3.
        if (const auto z = drag_zoom(host.zoom(n), -step.y())) {
            f.zoom[i] = *z;
            host.dispatch(Operation(op::kZoom, *z));
        }
        break;
    case tool::kTrackCtNumber:
        host.show_ct_number(n, b, client);
        break;
    default:
        break;
    }
}

void MouseEngine::release(MouseHost& host, int n, Qt::MouseButton button, ShiftState /*keys*/, QPoint client)
{
    if (!host.has_picture(n))
        return;
    // The release of an activating click ends a gesture that never began.
    if (std::exchange(activation_only_, false))
        return;
    // Any pending request is dropped, because the standard cursor is set directly.
    cursor_.reset();
    host.set_screen_cursor(MouseCursor::standard);
    host.reset_viewport_cursor(n);
    host.mouse_engaged() = false;
    last_ = client;
    const QPoint b = host.view_transform(n).client_to_bitmap(client);

    const QPoint moved = client - edit_.press_client;
    // A movement of (3, 4) has length 5, which is not below the radius, so no menu opens.
    if (button == Qt::RightButton && std::hypot(double(moved.x()), double(moved.y())) < kMenuClickRadius)
        host.open_menu(n, ViewportMenu::image, client);

    bool finish = true;
    switch (host.tool_mode()) {
    case tool::kCalibration:
        // The calibration step may answer false, and then the object finish is skipped.
        finish = host.calibration_release(n, host.object_under_edit());
        break;
    case tool::kText:
        host.text_editor_release(n);
        // After the text tool's release, the tool goes back to selection.
        host.tool_mode() = tool::kSelect;
        break;
    case tool::kRegion:
        host.region_release(n, button, client);
        break;
    default:
        break;
    }
    if (finish)
        object_finish(host, n, b);

    // release_done runs before the labels reappear and the viewport is repainted.
    host.release_done(n);
    host.show_info_labels(hidden_labels_);
    hidden_labels_ = 0;
    host.repaint(n);
}

}  // namespace zv
