#include "viewer/object_editing.h"

#include "viewer/operation_codes.h"

namespace zv {

namespace {

void set_point(int32_t& x, int32_t& y, QPoint p)
{
    x = p.x();
    y = p.y();
}

// A grabbed text annotation follows the drag as an inverted outline only:
// the outline of the step before is drawn again (which takes it away) and the
// box as it is now drawn. The picture is repainted at the release.
void drag_text_box(MouseHost& host, int n, TDrawing_Objects& o, QPoint b, ObjectEditState& state)
{
    if (o.handle == handle::kTextBox) {
        // Inside the box the whole box moves, its text anchored at its first point.
        const QPoint e = b - state.bitmap_point;
        o.x1 += e.x();
        o.y1 += e.y();
        o.x2 += e.x();
        o.y2 += e.y();
        o.text_x = o.x1;
        o.text_y = o.y1;
    }
    host.draw_inverted_outline(n, state.text_box_a, state.text_box_b);
    const ViewTransform view = host.view_transform(n);
    state.text_box_a = view.bitmap_to_client(QPoint(o.x1, o.y1));
    state.text_box_b = view.bitmap_to_client(QPoint(o.x2, o.y2));
    host.draw_inverted_outline(n, state.text_box_a, state.text_box_b);
    state.bitmap_point = b;
}

}  // namespace

bool is_measurement_kind(int32_t kind)
{
    switch (kind) {
    case tool::kAngle: case tool::kDistance: case tool::kRectangleMeasure: case tool::kEllipseMeasure:
    case tool::kRegionCtNumber:
        return true;
    default:
        return false;
    }
}

bool object_press(MouseHost& host, int n, ShiftState keys, QPoint b, ObjectEditState& state)
{
    DrawingObjectList& list = host.objects(n);
    int32_t& mode = host.tool_mode();
    int32_t& edit = host.object_under_edit();

    // An angle whose first stroke is done: this press fixes its third point.
    if (mode == tool::kAngle && valid_object_index(list, edit) && list[edit].x3 == kPointNotPlaced) {
        set_point(list[edit].x3, list[edit].y3, b);
        host.measurement_texts(n, list[edit]);
        host.repaint(n);
        return true;
    }

    const int32_t hit = hit_test_objects(list, b);
    edit = hit;
    if (hit == -1) {
        if (mode == tool::kSelect)
            return false;
        TDrawing_Objects o;
        o.kind = mode;
        const NewObjectColours colours = host.new_object_colours();
        o.font_color = colours.font_color;
        o.back_color = colours.transparent_back ? kTransparentBack : colours.back_color;
        set_point(o.x1, o.y1, b);
        set_point(o.x2, o.y2, b);
        set_point(o.text_x, o.text_y, b);
        o.x3 = o.y3 = kPointNotPlaced;
        o.selected = 1;
        o.moving = 0;
        o.handle = handle::kNone;
        o.second_stage = 0;
        for (TDrawing_Objects& other : list)
            other.selected = 0;
        list.append(std::move(o));
        edit = int32_t(list.size() - 1);
        return false;
    }

    select_object(list, hit, keys.testFlag(ssShift));
    TDrawing_Objects& o = list[hit];
    o.moving = 1;
    // The grabbed object's kind becomes the tool: the next press beside every
    // object draws one of its kind.
    mode = o.kind;
    if (o.kind == tool::kText) {
        const ViewTransform view = host.view_transform(n);
        state.text_box_a = view.bitmap_to_client(QPoint(o.x1, o.y1));
        state.text_box_b = view.bitmap_to_client(QPoint(o.x2, o.y2));
    }
    return false;
}

void object_move(MouseHost& host, int n, QPoint b, QPoint client, QPoint previous_client, ObjectEditState& state)
{
    DrawingObjectList& list = host.objects(n);
    const int32_t edit = host.object_under_edit();
    if (!valid_object_index(list, edit))
        return;
    TDrawing_Objects& o = list[edit];

    if (o.moving) {
        // A calibration line keeps its points: the length entered belongs to them.
        if (o.kind != tool::kCalibration) {
            switch (o.handle) {
            case handle::kFirstPoint: set_point(o.x1, o.y1, b); break;
            case handle::kSecondPoint: set_point(o.x2, o.y2, b); break;
            case handle::kThirdPoint: set_point(o.x3, o.y3, b); break;
            case handle::kTextBox: set_point(o.text_x, o.text_y, b); break;
            default: break;
            }
            if (o.kind == tool::kText) {
                drag_text_box(host, n, o, b, state);
                return;
            }
        }
    } else {
        set_point(o.x2, o.y2, b);
        // A measurement's value rides on its second point while it is drawn.
        if (host.tool_mode() != tool::kText)
            set_point(o.text_x, o.text_y, b);
    }

    if (o.kind == tool::kText) {
        // A new text box is spanned as an inverted outline from the press point.
        host.draw_inverted_outline(n, state.press_client, previous_client);
        host.draw_inverted_outline(n, state.press_client, client);
        set_point(o.x2, o.y2, host.view_transform(n).client_to_bitmap(client));
        return;
    }
    if (is_measurement_kind(o.kind) && (o.kind != tool::kAngle || o.x3 != kPointNotPlaced))
        host.measurement_texts(n, o);
    host.repaint(n);
}

bool angle_follows(MouseHost& host, int n)
{
    if (host.tool_mode() != tool::kAngle)
        return false;
    const DrawingObjectList& list = host.objects(n);
    const int32_t edit = host.object_under_edit();
    return valid_object_index(list, edit) && list[edit].second_stage != 0;
}

void angle_follow(MouseHost& host, int n, QPoint b)
{
    DrawingObjectList& list = host.objects(n);
    const int32_t edit = host.object_under_edit();
    if (!valid_object_index(list, edit))
        return;
    set_point(list[edit].x3, list[edit].y3, b);
    host.measurement_texts(n, list[edit]);
    host.repaint(n);
}

void object_finish(MouseHost& host, int n, QPoint b)
{
    int32_t& edit = host.object_under_edit();
    if (edit == -1)
        return;
    DrawingObjectList& list = host.objects(n);
    if (host.tool_mode() == tool::kAngle && valid_object_index(list, edit) && list[edit].x3 == kPointNotPlaced) {
        TDrawing_Objects& angle = list[edit];
        set_point(angle.x2, angle.y2, b);
        if (angle.x1 == angle.x2 && angle.y1 == angle.y2) {
            // A click without movement leaves no angle behind.
            list.removeAt(edit);
            edit = -1;
        } else {
            angle.second_stage = 1;  // the third point follows the pointer until the next release
        }
        return;
    }
    if (valid_object_index(list, edit))
        list[edit].second_stage = 0;
    edit = -1;
}

}  // namespace zv
