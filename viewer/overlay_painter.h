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
#include "imaging/view_transform.h"
#include "records/global_records.h"
#include "viewer/drawing_objects.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QFontMetrics;
class QPainter;

namespace zv {

enum class OverlayTarget {
    screen,  // a viewport: display texts, handles, selection frames, fonts follow the zoom within a readable band
    burn,    // the picture's own pixels: letters and objects only, fonts at their own size
};

// The pixel size of a font of this many points, at least 1.
int font_pixel_size(double points);

// Every text, letter and shape over a picture is wrapped in a one-pixel
// outline of this colour, so that it reads on any grey the picture shows:
// black around light colours, white around dark ones.
QColor outline_colour(const QColor& ink);

// Texts of objects on screen follow the zoom, but a picture zoomed far in or
// out must not blow them up past the viewport or shrink them to specks: the
// zoomed pixel size is kept within this band, widened to hold the font's own
// size so that 100 % always shows that size.
inline constexpr int kMinReadableTextPixels = 9;
inline constexpr int kMaxReadableTextPixels = 28;
int readable_text_pixels(int points, int zoom_percent);

// The left side of the right edge's letters on an area w pixels wide, for a
// text extent pixels wide: 10 pixels before the edge when the text ends
// inside there with its outline, else far enough left that it does.
int right_letters_left(int area_width, int extent);

// Where a value text anchored at st is drawn on a viewport: at st, or, when
// st lies on the area but a text of this size (outline included) would run
// past its right or bottom edge, moved left and up just enough to end
// inside, never past the left or top edge.
QPoint caption_place(QPoint st, QSize text, QSize area);

// What a text annotation's box shows on screen or in a burnt picture: the
// box between the client corners s1 and s2, grown right and down where the
// lines, drawn from st, need more room, so that the whole text shows.
QRect annotation_text_box(QPoint s1, QPoint s2, QPoint st, const QStringList& lines, const QFontMetrics& metrics);
// An annotation font of this many points shown at zoom percent: R(points / 100 x zoom).
int zoomed_point_size(int points, int zoom_percent);
// The sans face the overlays use, at a pixel size.
QFont overlay_font(int pixel_size, bool bold = false, bool italic = false);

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
// a burnt picture cover the same pixels: a pen of width 0 or 1 is one pixel wide.
int gdi_pen_width(int width);

// Pens and fonts of the drawing objects.
struct OverlayStyle {
    int line_width = 0;       // "Draw Line Width"
    int32_t line_color = 0;   // "Draw Line Color"
    int font_points = 12;     // the annotation font's size, bold and italic
    bool font_bold = false;
    bool font_italic = false;

    // The settings as they are now (line_width, line_color, draw_font).
    // Defined with the main window's overlay code (viewer/tform1_overlay.cpp),
    // which may read the settings of unit "global"; plain logic is given a
    // style.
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
    // The viewport's zoom, percent: scales the annotation font on screen, within a readable band.
    int zoom = 100;
};

class OverlayPainter {
public:
    explicit OverlayPainter(OverlayTarget target, OverlayStyle style = OverlayStyle::from_settings());

    // Everything, in this order: display texts (screen only), letters (when
    // shown), the objects in list order, each as shape, handles, caption,
    // selection frame (screen only) and lines, so a later object covers an
    // earlier one; each of them wrapped in its one-pixel outline. The
    // painter's state is left as it was.
    void paint(QPainter& painter, const ViewTransform& view, const OverlayScene& scene) const;

    // The font of the objects' texts: on screen scaled by zoom within the
    // readable band, burnt at its own size.
    QFont annotation_font(int zoom) const;
    // The font of the display texts, and of the letters.
    QFont display_font() const;
    QFont letter_font() const;

private:
    struct ObjectPens;
    void paint_display_texts(QPainter& painter, QSize area, const QString& ww_wl_text,
                             const QString& zoom_text) const;
    void paint_orientation_letters(QPainter& painter, QSize area, const std::array<QString, 4>& letters) const;
    void paint_objects(QPainter& painter, const ViewTransform& view, const DrawingObjectList& objects, int zoom,
                       QSize area) const;
    void paint_object(QPainter& painter, const ViewTransform& view, const TDrawing_Objects& o,
                      const ObjectPens& pens, const QFont& font, const QFontMetrics& metrics, QSize area) const;

    OverlayTarget target_;
    OverlayStyle style_;
};

}  // namespace zv
