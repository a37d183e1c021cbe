#pragma once
// What the viewport mouse engine and the object steps need of the main
// window: its shared state, how each viewport shows its picture now, and the
// things only the window can do (the dispatcher, menus, cursors, painting,
// and the steps of the measuring, text and region tools). The main window
// implements it over its widgets; tests implement it with plain values.
#include "imaging/view_transform.h"
#include "records/global_records.h"
#include "system/shift_state.h"
#include "viewer/timage_forms.h"

#include <QPoint>
#include <QVector>
#include <cstdint>

namespace zv {

// The picture of a viewport as the drag tools judge it.
struct PictureFacts {
    int bit_depth = 0;       // bits per pixel of the bitmap
    bool grey = false;       // a grey picture
    bool is_signed = false;  // its samples are stored signed
    int bits_stored = 0;     // significant bits of a sample
};

// An operation for the dispatcher with the values it applies to every
// selected viewport: zoom (op::kZoom) in a; window width and level
// (op::kWindowLevel), brightness and contrast (op::kBrightnessContrast) in a
// and b; gamma (op::kGamma) in a; the view's left and top (op::kPan) in a and
// b, with the pointer's movement that made them in step. The tool choices
// (op::kPanTool ... op::kZoomTool) carry no values.
struct Operation {
    int32_t code = 0;
    int32_t a = 0;
    int32_t b = 0;
    QPoint step;

    Operation() = default;
    explicit Operation(int32_t code_, int32_t a_ = 0, int32_t b_ = 0, QPoint step_ = {})
        : code(code_), a(a_), b(b_), step(step_)
    {
    }
    friend bool operator==(const Operation&, const Operation&) = default;
};

// The screen cursor the engine asks for.
enum class MouseCursor {
    standard,             // the arrow
    hand_point,           // over a drawing object
    pan,                  // the "CR_HAND_MOVE" cursor
    brightness_contrast,  // "CR_B_C"
    window_level,         // "CR_WW_WL"
    zoom,                 // north-south sizing
};

// The two pop-up menus of a viewport.
enum class ViewportMenu {
    object_colours,  // "Change Background Color", "Change Font Color"
    image,           // "Image Information", "Hide Orientation"
};

// The colours a new drawing object takes from the annotation settings.
struct NewObjectColours {
    int32_t font_color = 0;
    int32_t back_color = 0;
    bool transparent_back = true;  // "TransparentAnnotationBackColor": no background
};

class MouseHost {
public:
    virtual ~MouseHost() = default;

    // ---- the main window's shared state
    virtual int32_t& tool_mode() = 0;
    virtual bool& mouse_engaged() = 0;
    virtual int32_t& object_under_edit() = 0;
    virtual bool cine_playing() const = 0;
    // The viewport the panel and the actions address now.
    virtual int active_viewport() const = 0;
    virtual Timage_forms& forms() = 0;
    // Viewport n's drawing objects (n 0..3).
    virtual QVector<TDrawing_Objects>& objects(int n) = 0;
    virtual NewObjectColours new_object_colours() const = 0;

    // ---- viewport n as it shows now
    virtual bool has_picture(int n) const = 0;
    virtual ViewTransform view_transform(int n) const = 0;
    virtual PictureFacts picture(int n) const = 0;
    // The zoom the picture is painted at, percent.
    virtual int zoom(int n) const = 0;
    virtual bool has_region_inset(int n) const = 0;

    // ---- what the engine has done
    // Stores the operation's values in the main window's fields and runs it on
    // every viewport it reaches; a tool choice sets the tool mode.
    virtual void dispatch(const Operation& op) = 0;
    // Pops a menu up at the client point of viewport n and returns when it closed.
    virtual void open_menu(int n, ViewportMenu menu, QPoint client) = 0;
    virtual void set_screen_cursor(MouseCursor cursor) = 0;
    virtual void reset_viewport_cursor(int n) = 0;
    // Hides the viewports' info labels; returns a bit per label it hid.
    virtual unsigned hide_info_labels() = 0;
    virtual void show_info_labels(unsigned labels) = 0;
    virtual void repaint(int n) = 0;
    // The end of every release: the scratch image takes the picture, and the
    // picture is smoothed again unless it has several pages.
    virtual void release_done(int n) = 0;
    // An outline from corner a to corner b (client points) drawn inverted on
    // the picture as it shows, until the next repaint; drawn twice it is gone.
    virtual void draw_inverted_outline(int n, QPoint a, QPoint b) = 0;

    // ---- steps of the measuring, text and region tools
    // The value texts of a measurement object from its points.
    virtual void measurement_texts(int n, TDrawing_Objects& object) = 0;
    // The calibration line at index was released; false when the object
    // finish is to be skipped (the answer could not be used).
    virtual bool calibration_release(int n, int32_t index) = 0;
    // The text tool was released: the annotation's editor opens or is refilled.
    virtual void text_editor_release(int n) = 0;
    virtual void region_press(int n, QPoint client) = 0;
    virtual void region_move(int n, ShiftState keys, QPoint client) = 0;
    virtual void region_release(int n, Qt::MouseButton button, QPoint client) = 0;
    // The CT number under the bitmap point written beside the client point.
    virtual void show_ct_number(int n, QPoint bitmap, QPoint client) = 0;
};

}  // namespace zv
