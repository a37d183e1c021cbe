#pragma once
// The region inset: a rectangle of a viewport's picture set apart with a
// display setting of its own, its own window width and level for grey
// pictures of 9 to 16 bits, its own brightness and contrast for the others.
//
// The inset has no view of its own. It keeps its rectangle in bitmap
// coordinates of the viewport's picture and a copy of those pixels at the
// picture's own depth; the viewport's view transform places it, so it stays
// over the pixels it was cut from through pans and zooms, and the same
// painting burns it into an exported picture through the identity transform.
// While the user drags, the rectangle lives in client coordinates of the
// viewport (RegionEdges) and becomes bitmap coordinates at the release.
#include "imaging/view_transform.h"
#include "viewer/window_stage.h"  // apply_document_window: the inset windows through it

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>

class QPainter;

namespace zv {

class ImageDocument;

// A press this close to the inset's top-left or bottom-right corner (inset
// client pixels, both axes) grabs that corner.
constexpr int32_t kRegionCornerZone = 5;

// What a left press on an inset drags.
enum class RegionGrab : uint8_t { move = 0, top_left = 1, bottom_right = 2 };

// The rectangle while it is dragged: its edges in client coordinates of the
// viewport, in either order until the release puts them in order.
struct RegionEdges {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    static RegionEdges at(QPoint p) { return {p.x(), p.x(), p.y(), p.y()}; }
    // The edges of a client rectangle: right and bottom lie just beyond it.
    static RegionEdges of(const QRect& r) { return {r.left(), r.left() + r.width(), r.top(), r.top() + r.height()}; }
    RegionEdges normalised() const;
    // What the rubber band outlines: the pixels from the left and top edges up
    // to, not including, the right and bottom ones.
    QRect outline() const;
    friend bool operator==(const RegionEdges&, const RegionEdges&) = default;
};

// Where a rectangle's corners fall in the picture. The corners c0 (top-left)
// and c1 (bottom-right) are client points; (x0, y0) is the bitmap point of
// c0, and the width and height reach the bitmap point of c1.
struct RegionCrop {
    QPoint c0;
    QPoint c1;
    QPoint origin;
    int32_t width = 0;
    int32_t height = 0;
    QRect bitmap_rect() const { return {origin, QSize(width, height)}; }
};

// The client edges an inset showed when a drag on it began, with the bitmap
// rectangle they stand for. An edge the drag leaves where it was keeps its
// bitmap edge: at a zoom that is no whole number, converting a rounded client
// edge back could land one pixel off, and the inset would creep at every click.
struct KnownEdges {
    RegionEdges client;
    QRect bitmap;
};

// The rectangle normalised, its corners in client and bitmap coordinates
// through the viewport's view (bitmap x = Trunc((x - view left) x source width
// / view width + source left), the same for y).
RegionCrop region_crop(const ViewTransform& view, const RegionEdges& edges,
                       const std::optional<KnownEdges>& known = std::nullopt);

// A drag on an inset: from the press on it until every button is up, the
// mouse over its viewport belongs to the inset, wherever the pointer goes. A
// left press also keeps where the inset stood, so that the edges the drag
// leaves alone keep their bitmap edges at the release.
class RegionDrag {
public:
    void begin(int viewport) { viewport_ = viewport; }
    void begin_left(int viewport, const KnownEdges& start)
    {
        viewport_ = viewport;
        start_ = start;
    }
    // A release with buttons still held goes on with the drag.
    void release(bool buttons_held)
    {
        if (!buttons_held)
            viewport_ = -1;
    }
    void end() { viewport_ = -1; }
    bool on(int viewport) const { return viewport_ >= 0 && viewport == viewport_; }
    int viewport() const { return viewport_; }
    const KnownEdges& start() const { return start_; }

private:
    int viewport_ = -1;
    KnownEdges start_;
};

// What a left press at p (inset client coordinates) on an inset of the given
// size grabs: the top-left corner within 5 pixels of (0, 0), else the
// bottom-right one within 5 pixels of (width, height), else the whole inset.
RegionGrab region_grab_at(QPoint p, QSize inset);
// The pointer is in one of the two corner zones: the resize cursor shows.
bool region_corner_zone(QPoint p, QSize inset);

// One move of a left drag on an inset. `viewport` is the viewport's client
// rectangle, `pointer` the pointer there and `step` its movement since the
// last move. A corner follows the pointer while the pointer and the fixed
// corner lie on the viewport; a move takes the shifted rectangle when both of
// its corners lie on the viewport. Otherwise the edges stay.
RegionEdges region_drag_step(const RegionEdges& edges, RegionGrab grab, QPoint pointer, QPoint step,
                             const QRect& viewport);

// A right drag step on an inset with a window of its own: the width follows
// the horizontal movement and stays at least 1, the level follows the
// vertical movement (down raises it), five units a pixel, no other bounds.
struct InsetWindow {
    int32_t width = 1;
    int32_t level = 0;
};
InsetWindow region_window_step(int32_t width, int32_t level, QPoint step);
// A right drag step on any other inset: brightness and contrast both follow
// the horizontal movement, five units a pixel; a value that would leave
// -1000 .. 1000 stays as it was.
struct InsetLook {
    int32_t brightness = 0;
    int32_t contrast = 0;
};
InsetLook region_look_step(int32_t brightness, int32_t contrast, int32_t dx);

// How an inset is painted: the screen shows its one-pixel white frame and
// smooths it as the viewport smooths its picture; a burnt copy has neither.
struct InsetPaint {
    bool frame = true;
    bool smooth = false;
};

// The inset slot of one viewport.
class RegionInset {
public:
    // The viewport's zoom when the inset was made (kept, not read), and the
    // inset's own window and brightness/contrast.
    int32_t zoom = 0;
    int32_t ww = 0;
    int32_t wl = 0;
    int32_t brightness = 0;
    int32_t contrast = 0;
    // The rectangle while it is dragged (client coordinates of the viewport).
    RegionEdges edges;

    // The viewport holds an inset, shown or not yet.
    bool exists() const { return doc_ != nullptr; }
    bool shown() const { return doc_ != nullptr && visible_; }

    // A new inset, not shown, with the viewport's values; any earlier one goes.
    void make(int32_t zoom_now, int32_t ww_now, int32_t wl_now, int32_t brightness_now, int32_t contrast_now);
    // The inset goes; the values stay until the next inset overwrites them.
    void free();

    // Copies the pixels of crop (bitmap coordinates of `picture`, which may
    // reach beyond it: that part shows black) at the picture's own depth. The
    // first copy also takes the picture's level table and paint settings, so
    // the new inset looks like what it covers; later copies keep the inset's own.
    void take_pixels(const ImageDocument& picture, const QRect& crop);
    void show() { visible_ = doc_ != nullptr; }

    // The inset's rectangle in bitmap coordinates of the picture.
    QRect rect() const { return crop_; }
    // The part of rect() inside the picture, and what it shows there at one
    // screen pixel a bitmap pixel with the inset's own setting (8-bit grey
    // or 32-bit colour; null when the rectangle lies beyond the picture).
    QRect picture_rect() const { return part_; }
    const QImage& picture();
    // The pixels themselves, at the picture's depth; null without an inset.
    ImageDocument* document() const { return doc_.get(); }
    bool has_own_window() const;

    // The inset's own window (grey of 9 to 16 bits; others stay) and its own
    // brightness and contrast, from the values above.
    void apply_window(double intercept, double slope, int32_t low_colour, int32_t high_colour);
    void apply_look();

    // Draws the inset: `view` maps the picture's bitmap coordinates onto the
    // painter's coordinates (the viewport's view transform on screen;
    // ViewTransform::identity(picture size) to burn it into the picture).
    // Only the part on the painter's window is drawn.
    void paint(QPainter& painter, const ViewTransform& view, InsetPaint how = {});

private:
    std::shared_ptr<ImageDocument> doc_;
    bool visible_ = false;
    bool filled_ = false;
    QRect crop_;
    QRect part_;

    // The inset as the last paint drew it, reused while nothing changed.
    struct Drawn {
        qint64 picture_key = 0;
        ViewTransform view;
        QRect crop;
        QRect part;
        bool smooth = false;
        QRect area;
        QImage image;
    };
    Drawn drawn_;
};

}  // namespace zv
