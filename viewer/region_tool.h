#pragma once
// The region tool: the viewport steps that draw a new inset's rectangle, the
// inset's own mouse steps (move, resize by a corner, a window of its own),
// and what the tool keeps while the user drags: the drag on an inset, the
// rubber band that outlines a rectangle, and the watch that routes the mouse
// over a shown inset and paints the insets over their viewports. The insets
// themselves are the viewports' (image_forms.region); the main window's
// handlers forward here.
#include "system/shift_state.h"
#include "viewer/region_inset.h"

#include <QPointer>
#include <QRect>
#include <memory>

class QObject;
class QPainter;
class QRubberBand;
class TForm1;

namespace zv {

class ImageControl;

class RegionTool {
public:
    explicit RegionTool(TForm1& form);
    ~RegionTool();
    RegionTool(const RegionTool&) = delete;
    RegionTool& operator=(const RegionTool&) = delete;

    // Routes the inset's mouse and paints the insets over the four viewports;
    // once, after the viewports' own overlay paint.
    void install();
    // The viewport's inset, when one shows, over what the viewport painted.
    void paint(ImageControl* viewport, QPainter* canvas);
    // The tool goes off: no drag goes on and no band shows.
    void end();

    // Tool 325 on a viewport: press, move with the left button, release.
    void press(ImageControl* viewport, int X, int Y);
    void move(ImageControl* viewport, ShiftState Shift, int X, int Y);
    void release(ImageControl* viewport);

    // The inset's own press, move and release (client coordinates of its viewport).
    void inset_down(ImageControl* viewport, Qt::MouseButton Button, int X, int Y);
    void inset_move(ImageControl* viewport, ShiftState Shift, int X, int Y);
    void inset_up(ImageControl* viewport, Qt::MouseButton Button, ShiftState Shift);

    bool dragging(int viewport) const { return drag_.on(viewport); }
    // The band, made at the first rectangle; null before.
    QRubberBand* rubber_band() const;

private:
    void show_band(ImageControl* viewport, const QRect& outline);
    void hide_band();

    TForm1& f_;
    RegionDrag drag_;
    QPointer<QRubberBand> band_;
    std::unique_ptr<QObject> watch_;
};

}  // namespace zv
