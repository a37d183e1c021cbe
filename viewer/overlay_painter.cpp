#include "viewer/overlay_painter.h"


#include "imaging/rounding.h"
#include "imaging/tcolor.h"
#include "viewer/operation_codes.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace zv {

namespace {

// The arrow head's constants are the ones the head has always been drawn
// with; they are not pi / 2, 2 pi and 20 degrees, and the barb ends depend on
// the difference.
constexpr double kArrowQuarter = 1.57;
constexpr double kArrowFull = 6.28;
constexpr double kArrowBarbAngle = 0.34888;
constexpr double kArrowBarbLength = 10.0;

// Distances of the display texts and letters from the edges, pixels.
constexpr int kTextMargin = 10;
constexpr int kBottomLetterRise = 20;
constexpr int kZoomTextRise = 12;
constexpr int kWindowTextRowsDivisor = 12;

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
// The outline around texts and shapes is this many pixels wide on each side.
constexpr int kOutline = 1;
// The right edge's letters, outline included, end at least this many pixels
// before the edge (the outline's own pixel, then one of the picture).
constexpr int kRightLettersEnd = 3;
// Rec. 601 luma in thousandths; a colour at least half bright gets a black outline.
constexpr int kLumaRed = 299, kLumaGreen = 587, kLumaBlue = 114, kLumaScale = 1000;
constexpr int kHalfBright = 128;

// Colours (0x00BBGGRR).
constexpr int32_t kOverlayTextColor = 0xFFFFFF;      // display texts and letters: white
constexpr int32_t kSelectedHandleColor = 0x0000FF;   // red

// Top-left corners of the display texts on a W x H viewport.
struct DisplayTextPlaces {
    QPoint ww_wl;  // (10, H - H div 12)
    QPoint zoom;   // 12 pixels above the window text
};

DisplayTextPlaces display_text_places(QSize area)
{
    const int h = area.height();
    const int y = h - h / kWindowTextRowsDivisor;
    return {QPoint(kTextMargin, y), QPoint(kTextMargin, y - kZoomTextRise)};
}

// Top-left corners of the four orientation texts on a W x H area.
struct LetterPlaces {
    QPoint right;   // (W - 10, H div 2)
    QPoint bottom;  // (W div 2, H - 20)
    QPoint left;    // (10, H div 2)
    QPoint top;     // (W div 2, 10)
};

LetterPlaces orientation_letter_places(QSize area)
{
    const int w = area.width();
    const int h = area.height();
    return {QPoint(w - kTextMargin, h / 2), QPoint(w / 2, h - kBottomLetterRise), QPoint(kTextMargin, h / 2),
            QPoint(w / 2, kTextMargin)};
}

// Texts clipped to the box between corners a and b keep the pixels [min, max)
// along each axis, as the desktop's drawing library clips them.
QRect gdi_clip_rect(QPoint a, QPoint b)
{
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), btm = std::max(a.y(), b.y());
    return QRect(l, t, r - l, btm - t);
}

// A rectangle or ellipse between corners a and b covers the columns
// min .. max - 1 and the rows min .. max - 1 (its right and bottom edges lie
// inside the box), as the desktop's drawing library draws it. This is the
// rectangle QPainter::drawRect and drawEllipse take for that outline: they
// stroke the columns x .. x + w of QRect(x, y, w, h). Null when a and b share
// a column or row.
QRect gdi_shape_rect(QPoint a, QPoint b)
{
    const QRect box = gdi_clip_rect(a, b);
    return box.isEmpty() ? QRect() : box.adjusted(0, 0, -1, -1);
}

QPen line_pen(int width, int32_t colour)
{
    QPen pen(tcolor_to_qcolor(colour), gdi_pen_width(width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

// Strokes with pen what draw draws, wrapped in a one-pixel outline: first
// drawn once at each of its eight neighbours with the pen in the outline
// colour, then with the pen itself on top. Without anti-aliasing, a shape
// moved by whole pixels covers the same pixels moved, so the outline is
// exactly the pixels that touch the stroke.
template <class Draw>
void stroke_outlined(QPainter& painter, const QPen& pen, Draw draw)
{
    QPen halo = pen;
    halo.setColor(outline_colour(pen.color()));
    painter.setPen(halo);
    for (int dy = -kOutline; dy <= kOutline; ++dy)
        for (int dx = -kOutline; dx <= kOutline; ++dx)
            if (dx != 0 || dy != 0) {
                painter.translate(dx, dy);
                draw();
                painter.translate(-dx, -dy);
            }
    painter.setPen(pen);
    draw();
}

// The text with its top-left corner at p.
void draw_text_at(QPainter& painter, QPoint p, int ascent, const QString& text)
{
    painter.drawText(QPoint(p.x(), p.y() + ascent), text);
}

// Wraps the ink of a picture (transparent elsewhere, with a free pixel round
// the ink) in a one-pixel outline: every transparent pixel that touches ink,
// one of its eight neighbours, takes the outline colour.
void add_outline(QImage& sprite, const QColor& outline)
{
    const int w = sprite.width(), h = sprite.height();
    const QRgb halo = qPremultiply(outline.rgba());
    std::vector<uint8_t> ink(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(sprite.constScanLine(y));
        for (int x = 0; x < w; ++x)
            ink[size_t(y) * size_t(w) + size_t(x)] = qAlpha(row[x]) != 0 ? 1 : 0;
    }
    const auto inked = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && ink[size_t(y) * size_t(w) + size_t(x)] != 0;
    };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(sprite.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (inked(x, y))
                continue;
            bool touches = false;
            for (int dy = -kOutline; dy <= kOutline && !touches; ++dy)
                for (int dx = -kOutline; dx <= kOutline && !touches; ++dx)
                    touches = inked(x + dx, y + dy);
            if (touches)
                row[x] = halo;
        }
    }
}

// A text's glyphs in ink wrapped in their outline, and where that picture
// lies from the text's baseline origin.
struct OutlinedText {
    QImage sprite;
    QPoint offset;
};

// Most texts are painted again and again unchanged (the letters, the values
// of objects not being dragged), so their outlined pictures are kept; a
// full store is emptied and filled anew.
constexpr int kKeptTexts = 512;

OutlinedText outlined_text(const QFont& font, const QString& text, const QColor& ink)
{
    thread_local QHash<QString, OutlinedText> kept;
    const QString key = font.key() + QChar(0) + QString::number(ink.rgba(), 16) + QChar(0) + text;
    if (const auto it = kept.constFind(key); it != kept.cend())
        return *it;
    const QFontMetrics metrics(font);
    // Room for glyphs that reach past their measured box, and for the outline.
    constexpr int kSpare = kOutline + 2;
    const QRect area = metrics.boundingRect(text).adjusted(-kSpare, -kSpare, kSpare, kSpare);
    OutlinedText t{QImage(area.size(), QImage::Format_ARGB32_Premultiplied), area.topLeft()};
    t.sprite.fill(Qt::transparent);
    {
        QPainter glyphs(&t.sprite);
        glyphs.setRenderHint(QPainter::TextAntialiasing, false);
        glyphs.setFont(font);
        glyphs.setPen(ink);
        glyphs.drawText(-area.topLeft(), text);  // the baseline's origin
    }
    add_outline(t.sprite, outline_colour(ink));
    if (kept.size() >= kKeptTexts)
        kept.clear();
    kept.insert(key, t);
    return t;
}

// The text with its top-left corner at p in ink, wrapped in a one-pixel
// outline of the pixels that touch its glyphs: the same pixels as drawing
// the text at each of its eight neighbours in the outline colour and once in
// ink on top, copied from a picture made once.
void draw_outlined_text_at(QPainter& painter, QPoint p, int ascent, const QString& text, const QColor& ink)
{
    if (text.isEmpty())
        return;
    const OutlinedText t = outlined_text(painter.font(), text, ink);
    painter.drawImage(QPoint(p.x(), p.y() + ascent) + t.offset, t.sprite);
}

// Pixels from a text's left side to the right end of its glyphs or of its
// advance, whichever reaches further (bold and italic glyphs overhang).
int text_extent(const QFontMetrics& metrics, const QString& text)
{
    if (text.isEmpty())
        return 0;
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

// A picture of ink on transparent pixels, wrapped in its one-pixel outline
// (the picture needs a free pixel round its ink).
QImage outlined_sprite(const QImage& ink, const QColor& outline)
{
    QImage halo = ink;
    {
        QPainter p(&halo);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(halo.rect(), outline);
    }
    QImage out(ink.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    for (int dy = -kOutline; dy <= kOutline; ++dy)
        for (int dx = -kOutline; dx <= kOutline; ++dx)
            if (dx != 0 || dy != 0)
                p.drawImage(QPoint(dx, dy), halo);
    p.drawImage(QPoint(0, 0), ink);
    return out;
}

// The shape of one object (none for text annotations and unknown kinds) with
// the painter's pen, from its client points.
void stroke_shape(QPainter& painter, int32_t kind, QPoint s1, QPoint s2, const std::optional<QPoint>& s3)
{
    switch (kind) {
    case tool::kAngle:
        painter.drawLine(s1, s2);
        if (s3)
            painter.drawLine(*s3, s2);  // the vertex is the second point
        break;
    case tool::kDistance:
    case tool::kCalibration:
    case tool::kLine:
        painter.drawLine(s1, s2);
        break;
    case tool::kRectangleMeasure:
    case tool::kRectangle:
        if (const QRect r = gdi_shape_rect(s1, s2); !r.isNull())
            painter.drawRect(r);
        break;
    case tool::kEllipseMeasure:
    case tool::kRegionCtNumber:
    case tool::kEllipse:
        if (const QRect r = gdi_shape_rect(s1, s2); !r.isNull())
            painter.drawEllipse(r);
        break;
    case tool::kArrow: {
        painter.drawLine(s1, s2);
        const ArrowHead head = arrow_head(s1, s2);
        painter.drawLine(s2, head.p);
        painter.drawLine(s2, head.q);
        painter.drawLine(head.p, head.q);
        break;
    }
    default:
        break;
    }
}

bool draws_shape_and_first_handle(int32_t kind) { return kind != tool::kText; }
bool has_second_handle(int32_t kind) { return kind != tool::kText && kind != tool::kArrow; }

}  // namespace

int font_pixel_size(double points)
{
    return std::max(1, round_half_even(points * kLogicalDpi / 72.0));
}

QColor outline_colour(const QColor& ink)
{
    const int luma = (kLumaRed * ink.red() + kLumaGreen * ink.green() + kLumaBlue * ink.blue()) / kLumaScale;
    return luma >= kHalfBright ? QColor(Qt::black) : QColor(Qt::white);
}

int readable_text_pixels(int points, int zoom_percent)
{
    const int own = font_pixel_size(points);
    const int zoomed = font_pixel_size(zoomed_point_size(points, zoom_percent));
    return std::clamp(zoomed, std::min(own, kMinReadableTextPixels), std::max(own, kMaxReadableTextPixels));
}

int right_letters_left(int area_width, int extent)
{
    return std::min(area_width - kTextMargin, area_width - kRightLettersEnd - extent);
}

QPoint caption_place(QPoint st, QSize text, QSize area)
{
    if (!QRect(QPoint(0, 0), area).contains(st))
        return st;
    return QPoint(std::max(0, std::min(st.x(), area.width() - kRightLettersEnd - text.width())),
                  std::max(0, std::min(st.y(), area.height() - kRightLettersEnd - text.height())));
}

QRect annotation_text_box(QPoint s1, QPoint s2, QPoint st, const QStringList& lines, const QFontMetrics& metrics)
{
    const QRect box = gdi_clip_rect(s1, s2);
    if (lines.isEmpty())
        return box;
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, text_extent(metrics, line));
    // The outline's pixel right of and below the last glyphs belongs to the
    // text, and one more keeps a selection frame off that outline.
    const QRect text(st, QSize(width + 2 * kOutline, int(lines.size()) * metrics.height() + 2 * kOutline));
    return box | text;
}

int zoomed_point_size(int points, int zoom_percent)
{
    // points x zoom / 100 in one division: the same value as points / 100 x
    // zoom, without the error of 1/100 in binary.
    return round_half_even(double(points) * double(zoom_percent) / 100.0);
}

QFont overlay_font(int pixel_size, bool bold, bool italic)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, pixel_size));
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(false);
    // Drawn as the desktop draws its bitmap fonts: every pixel in the text's colour or untouched.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

ArrowHead arrow_head(QPoint tail, QPoint tip)
{
    const int x1 = tail.x(), y1 = tail.y();
    const int x2 = tip.x(), y2 = tip.y();
    double theta = x1 == x2 ? kArrowQuarter : std::fabs(std::atan2(double(y2 - y1), double(x2 - x1)));
    if (y1 < y2)
        theta = kArrowFull - theta;
    const double a = kArrowQuarter - theta - kArrowBarbAngle;
    const double b = theta - kArrowBarbAngle;
    const double l = kArrowBarbLength;
    const QPoint p(x2 - round_half_even(l * std::sin(a)), y2 + round_half_even(l * std::cos(a)));
    const QPoint q(x2 - round_half_even(l * std::cos(b)), y2 + round_half_even(l * std::sin(b)));
    return {p, q};
}

int gdi_pen_width(int width) { return std::max(1, width); }

namespace {

// A handle: a round dot of the wide pen (the point of a round-capped pen). It is
// drawn once into a small picture and copied to each point, which paints the
// same pixels as drawing it there and costs a fraction of stroking it anew.
class HandleDot {
public:
    HandleDot(int width, int32_t colour) : reach_(width + 1 + kOutline)
    {
        QImage dot(2 * reach_ + 1, 2 * reach_ + 1, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        {
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(line_pen(width, colour));
            p.drawPoint(reach_, reach_);
        }
        sprite_ = outlined_sprite(dot, outline_colour(tcolor_to_qcolor(colour)));
    }
    void draw(QPainter& painter, QPoint centre) const
    {
        painter.drawImage(centre - QPoint(reach_, reach_), sprite_);
    }

private:
    int reach_;
    QImage sprite_;
};

}  // namespace

struct OverlayPainter::ObjectPens {
    QPen line;
    HandleDot handle;
    HandleDot selected_handle;
    QPen frame;
};

OverlayPainter::OverlayPainter(OverlayTarget target, OverlayStyle style) : target_(target), style_(style) {}

QFont OverlayPainter::annotation_font(int zoom) const
{
    const int pixels = target_ == OverlayTarget::screen ? readable_text_pixels(style_.font_points, zoom)
                                                        : font_pixel_size(style_.font_points);
    return overlay_font(pixels, style_.font_bold, style_.font_italic);
}

QFont OverlayPainter::display_font() const { return overlay_font(font_pixel_size(kViewportFontPoints)); }

QFont OverlayPainter::letter_font() const
{
    return target_ == OverlayTarget::screen ? display_font() : overlay_font(kBurnLetterPixels, true);
}

void OverlayPainter::paint(QPainter& painter, const ViewTransform& view, const OverlayScene& scene) const
{
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setBackgroundMode(Qt::TransparentMode);
    if (target_ == OverlayTarget::screen)
        paint_display_texts(painter, scene.area, scene.ww_wl_text, scene.zoom_text);
    if (scene.show_orientation)
        paint_orientation_letters(painter, scene.area, scene.letters);
    if (scene.objects && !scene.objects->isEmpty())
        paint_objects(painter, view, *scene.objects, scene.zoom, scene.area);
    painter.restore();
}

void OverlayPainter::paint_display_texts(QPainter& painter, QSize area, const QString& ww_wl_text,
                                         const QString& zoom_text) const
{
    const QFont font = display_font();
    const int ascent = QFontMetrics(font).ascent();
    const DisplayTextPlaces places = display_text_places(area);
    const QColor ink = tcolor_to_qcolor(kOverlayTextColor);
    painter.setFont(font);
    draw_outlined_text_at(painter, places.ww_wl, ascent, ww_wl_text, ink);
    draw_outlined_text_at(painter, places.zoom, ascent, zoom_text, ink);
}

void OverlayPainter::paint_orientation_letters(QPainter& painter, QSize area,
                                               const std::array<QString, 4>& letters) const
{
    const QFont font = letter_font();
    const QFontMetrics metrics(font);
    const int ascent = metrics.ascent();
    const LetterPlaces places = orientation_letter_places(area);
    // Up to three letters at the right edge: they must end inside it.
    const QPoint right(right_letters_left(area.width(), text_extent(metrics, letters[0])), places.right.y());
    const QColor ink = tcolor_to_qcolor(kOverlayTextColor);
    painter.setFont(font);
    draw_outlined_text_at(painter, right, ascent, letters[0], ink);
    draw_outlined_text_at(painter, places.bottom, ascent, letters[1], ink);
    draw_outlined_text_at(painter, places.left, ascent, letters[2], ink);
    draw_outlined_text_at(painter, places.top, ascent, letters[3], ink);
}

void OverlayPainter::paint_objects(QPainter& painter, const ViewTransform& view, const DrawingObjectList& objects,
                                   int zoom, QSize area) const
{
    const int dot = gdi_pen_width(style_.line_width) + kHandleExtraWidth;
    const ObjectPens pens{line_pen(style_.line_width, style_.line_color), HandleDot(dot, style_.line_color),
                          HandleDot(dot, kSelectedHandleColor),
                          QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)};
    const QFont font = annotation_font(zoom);
    const QFontMetrics metrics(font);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (const TDrawing_Objects& o : objects)
        paint_object(painter, view, o, pens, font, metrics, area);
}

void OverlayPainter::paint_object(QPainter& painter, const ViewTransform& view, const TDrawing_Objects& o,
                                  const ObjectPens& pens, const QFont& font, const QFontMetrics& metrics,
                                  QSize area) const
{
    const int ascent = metrics.ascent();
    const int line_height = metrics.height();
    const QPoint s1 = view.bitmap_to_client(QPoint(o.x1, o.y1));
    const QPoint s2 = view.bitmap_to_client(QPoint(o.x2, o.y2));
    const QPoint st = view.bitmap_to_client(QPoint(o.text_x, o.text_y));
    const bool third_placed = o.x3 != kPointNotPlaced;
    const QPoint s3 = third_placed ? view.bitmap_to_client(QPoint(o.x3, o.y3)) : QPoint();

    // Shape: its outline first, then the shape itself over it.
    const std::optional<QPoint> third = third_placed ? std::optional<QPoint>(s3) : std::nullopt;
    stroke_outlined(painter, pens.line, [&] { stroke_shape(painter, o.kind, s1, s2, third); });

    // Handles: round dots of the wide pen, red while selected.
    if (target_ == OverlayTarget::screen) {
        const HandleDot& dot = o.selected ? pens.selected_handle : pens.handle;
        if (draws_shape_and_first_handle(o.kind))
            dot.draw(painter, s1);
        if (has_second_handle(o.kind))
            dot.draw(painter, s2);
        if (o.kind == tool::kAngle && third_placed)
            dot.draw(painter, s3);
    }

    // Caption and lines.
    const QString caption = o.text + o.suffix;
    if (caption.isEmpty() && !o.lines)
        return;
    painter.setFont(font);
    const QColor ink = tcolor_to_qcolor(o.font_color);
    if (o.kind != tool::kText && !caption.isEmpty()) {
        // On screen a value riding on a point by the viewport's edge stays
        // readable: it is pulled inside. A burnt value keeps its own place in
        // the picture, as the picture's pixels have it.
        const QPoint at = target_ == OverlayTarget::screen
                              ? caption_place(st, QSize(text_extent(metrics, caption) + kOutline, line_height + kOutline),
                                              area)
                              : st;
        if (o.back_color != kTransparentBack) {
            // The field in its chosen colour is what the text stands out from.
            painter.fillRect(QRect(at, QSize(metrics.horizontalAdvance(caption), line_height)),
                             tcolor_to_qcolor(o.back_color));
            painter.setPen(ink);
            draw_text_at(painter, at, ascent, caption);
        } else {
            draw_outlined_text_at(painter, at, ascent, caption, ink);
        }
    }
    if (o.lines) {
        // The box grows to hold the text: at a zoom that shrinks the box more
        // than the text, or a box drawn too small, no word is cut away.
        const QRect box = annotation_text_box(s1, s2, st, *o.lines, metrics);
        // The frame of a selected annotation goes under its text: the text
        // starts at the box's edge, and its first glyphs stay whole.
        if (target_ == OverlayTarget::screen && o.selected) {
            const QPoint corner(kTextBoxCornerReach, kTextBoxCornerReach);
            const QRect frames[] = {gdi_shape_rect(s1 - corner, s1 + corner), gdi_shape_rect(s2 - corner, s2 + corner),
                                    gdi_shape_rect(box.topLeft(), box.topLeft() + QPoint(box.width(), box.height()))};
            stroke_outlined(painter, pens.frame, [&] {
                for (const QRect& r : frames)
                    if (!r.isNull())
                        painter.drawRect(r);
            });
        }
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
        int y = st.y();
        for (const QString& line : *o.lines) {
            draw_outlined_text_at(painter, QPoint(st.x(), y), ascent, line, ink);
            y += line_height;
        }
        painter.restore();
    }
}

}  // namespace zv
