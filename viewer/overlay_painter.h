#pragma once
// Everything that lies over a viewport's picture: the display texts (window
// and zoom), the patient orientation letters, and the drawing objects with
// their handles, value texts and the lines of text annotations.
//
// Objects keep bitmap coordinates. The painter maps each point through a view
// transform and draws in the painter's own pixels, so pens, handles and texts
// keep their pixel sizes whatever the zoom. The screen paints with the
// viewport's transform onto the viewport; export burns with the same code onto
// a painter on the picture's pixels, with ViewTransform::identity(picture size)
// and OverlayTarget::burn, which leaves out what only the screen shows (the
// display texts, selection handles and frames) and draws annotation texts at
// their own size instead of the viewport's zoom.
#include "app/global.h"
#include "platform/view_transform.h"
#include "viewer/drawing_objects.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>

class QFontMetrics;
class QPainter;

namespace zv {

enum class OverlayTarget {
    screen,  // a viewport: display texts, handles, selection frames, fonts scaled by the zoom
    burn,    // the picture's own pixels: letters and objects only, fonts at their own size
};

// Point sizes are those of a 96-dpi display; texts are drawn at the pixel
// size that gives, so the same text covers the same pixels on any screen and
// in any burnt picture.
constexpr double kLogicalDpi = 96.0;
// The viewport's own font (display texts and letters on screen), points.
constexpr int kViewportFontPoints = 8;
// Letters burnt into a picture use the drawing context's default font, which
// is this many pixels high and bold.
constexpr int kBurnLetterPixels = 16;
// A handle dot is this much wider than the line pen.
constexpr int kHandleExtraWidth = 3;
// Half the side of the squares that mark a selected text annotation's corners.
constexpr int kTextBoxCornerReach = 4;

// Colours (0x00BBGGRR).
constexpr int32_t kOverlayTextColor = 0xFFFFFF;      // display texts and letters: white
constexpr int32_t kSelectedHandleColor = 0x0000FF;   // red
constexpr int32_t kTransparentBack = -1;             // TDrawing_Objects::back_color: no background

// The pixel size of a font of this many points, at least 1.
int font_pixel_size(double points);
// An annotation font of this many points shown at zoom percent: R(points / 100 x zoom).
int zoomed_point_size(int points, int zoom_percent);
// The sans face the overlays use, at a pixel size.
QFont overlay_font(int pixel_size, bool bold = false, bool italic = false);

// Top-left corners of the display texts on a W x H viewport.
struct DisplayTextPlaces {
    QPoint ww_wl;  // (10, H - H div 12)
    QPoint zoom;   // 12 pixels above the window text
};
DisplayTextPlaces display_text_places(QSize area);

// Top-left corners of the four orientation texts on a W x H area.
struct LetterPlaces {
    QPoint right;   // (W - 10, H div 2)
    QPoint bottom;  // (W div 2, H - 20)
    QPoint left;    // (10, H div 2)
    QPoint top;     // (W div 2, 10)
};
LetterPlaces orientation_letter_places(QSize area);

// The barb ends of an arrow head at tip for the shaft tail-tip; the head is
// the triangle tip-p-q with barbs about 10 pixels long. A shaft without
// length gets the head of an arrow pointing up.
struct ArrowHead {
    QPoint p;
    QPoint q;
    friend bool operator==(const ArrowHead&, const ArrowHead&) = default;
};
ArrowHead arrow_head(QPoint tail, QPoint tip);

// The drawing rules of the desktop's drawing library, kept so the screen and
// a burnt picture cover the same pixels:
// - a pen of width 0 or 1 is one pixel wide;
int gdi_pen_width(int width);
// - a rectangle or ellipse between corners a and b covers the columns
//   min .. max - 1 and the rows min .. max - 1 (its right and bottom edges
//   lie inside the box); this is the rectangle QPainter::drawRect and
//   drawEllipse take for that outline (empty when a and b share a column or row);
QRect gdi_shape_rect(QPoint a, QPoint b);
// - texts clipped to the box between corners a and b keep the pixels
//   [min, max) along each axis.
QRect gdi_clip_rect(QPoint a, QPoint b);

// Pens and fonts of the drawing objects.
struct OverlayStyle {
    int line_width = 0;       // "Draw Line Width"
    int32_t line_color = 0;   // "Draw Line Color"
    int font_points = 12;     // the annotation font's size, bold and italic
    bool font_bold = false;
    bool font_italic = false;

    // The settings as they are now (line_width, line_color, draw_font).
    static OverlayStyle from_settings();
};

// What one viewport shows over its picture.
struct OverlayScene {
    // Width and height of the area the texts and letters are placed on: the
    // viewport's client size on screen, the picture's size when burning.
    QSize area;
    QString ww_wl_text;
    QString zoom_text;
    bool show_orientation = false;
    // Right, bottom, left, top.
    std::array<QString, 4> letters;
    const DrawingObjectList* objects = nullptr;
    // The viewport's zoom, percent: scales the annotation font on screen.
    int zoom = 100;
};

class OverlayPainter {
public:
    explicit OverlayPainter(OverlayTarget target, OverlayStyle style = OverlayStyle::from_settings());

    // Everything, in this order: display texts (screen only), letters (when
    // shown), the objects in list order, each as shape, handles, caption and
    // lines, so a later object covers an earlier one. The painter's state is
    // left as it was.
    void paint(QPainter& painter, const ViewTransform& view, const OverlayScene& scene) const;

    void paint_display_texts(QPainter& painter, QSize area, const QString& ww_wl_text,
                             const QString& zoom_text) const;
    void paint_orientation_letters(QPainter& painter, QSize area, const std::array<QString, 4>& letters) const;
    void paint_objects(QPainter& painter, const ViewTransform& view, const DrawingObjectList& objects,
                       int zoom) const;

    // The font of the objects' texts: on screen scaled by zoom, burnt at its own size.
    QFont annotation_font(int zoom) const;
    // The font of the display texts, and of the letters.
    QFont display_font() const;
    QFont letter_font() const;

    OverlayTarget target() const { return target_; }
    const OverlayStyle& style() const { return style_; }

private:
    struct ObjectPens;
    void paint_object(QPainter& painter, const ViewTransform& view, const TDrawing_Objects& o,
                      const ObjectPens& pens, const QFont& font, const QFontMetrics& metrics) const;

    OverlayTarget target_;
    OverlayStyle style_;
};

}  // namespace zv
