/*
 * Paints toolbar and tree icons in code. draw_icon scales a painter so that a 24-unit square fills
 * the device, wraps the painter in a Pen helper holding the line colour, and draw picks the shapes
 * for each Drawn value. Pen switches the painter between stroking (one-unit lines, no brush) and
 * filling (no pen). Any case that fills must call stroke() afterwards so the next shape is
 * outlined again. has_visible_pixels tells whether an image has any pixel that is not fully
 * transparent.
 */
#include "app/drawn_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace zv {

namespace {

// The theme's highlight colour, used sparingly as the theme does.
const QColor kAccent(0x3d, 0xae, 0xe9);

// All pictures are drawn on a 24-unit square; one-unit lines on half units
// stay sharp at 24 and 48 pixels.
constexpr double kUnits = 24.0;

// Holds a reference to a painter it does not own; the painter must outlive the Pen. Construction
// leaves the painter in stroke mode.
class Pen {
public:
    Pen(QPainter& p, QColor lines) : p_(p), lines_(lines) { stroke(); }

    // A default-constructed, invalid colour stands for the line colour.
    void stroke(QColor c = {}) const
    {
        QPen pen(c.isValid() ? c : lines_, 1.0);
        // Flat caps and mitre joins keep line ends at their given coordinates, so lines on half
        // units end exactly where placed.
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
    }
    void fill(QColor c = {}) const
    {
        // Filled shapes get no pen, so they are not widened by half a unit of outline.
        p_.setPen(Qt::NoPen);
        p_.setBrush(c.isValid() ? c : lines_);
    }
    QColor lines() const { return lines_; }
    QColor faint() const
    {
        QColor c = lines_;
        // The line colour at 35 % opacity, used for secondary parts and the unhighlighted grid
        // cells.
        c.setAlphaF(0.35);
        return c;
    }

    void line(double x1, double y1, double x2, double y2) const { p_.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
    void rect(double x, double y, double w, double h) const { p_.drawRect(QRectF(x, y, w, h)); }
    void ellipse(double x, double y, double w, double h) const { p_.drawEllipse(QRectF(x, y, w, h)); }
    void poly(std::initializer_list<QPointF> points, bool closed) const
    {
        const QPolygonF polygon(points);
        if (closed)
            p_.drawPolygon(polygon);
        else
            p_.drawPolyline(polygon);
    }
    void arc(double x, double y, double w, double h, double start_degrees, double span_degrees) const
    {
        // QPainter takes angles in sixteenths of a degree: 150° becomes 2400. Positive spans turn
        // anticlockwise, negative ones clockwise, and the int cast drops fractions.
        p_.drawArc(QRectF(x, y, w, h), int(start_degrees * 16), int(span_degrees * 16));
    }
    // A chevron pointing left (dir -1) or right (dir 1) with its tip at x.
    void chevron(double x, double dir) const { poly({{x - 5 * dir, 5.5}, {x, 12}, {x - 5 * dir, 18.5}}, false); }
    // A filled triangle pointing left or right with its tip at x.
    void triangle(double x, double dir, double half_height = 5.5) const
    {
        fill();
        // The triangle is filled and then the painter goes back to stroke mode, so the shape has
        // no outline. triangle(19, 1, 7) gives the points (11, 5), (19, 12) and (11, 19).
        poly({{x - 8 * dir, 12 - half_height}, {x, 12}, {x - 8 * dir, 12 + half_height}}, true);
        stroke();
    }
    // An arrow head at (x, y) pointing along (dx, dy).
    void head(double x, double y, double dx, double dy) const
    {
        const double nx = -dy, ny = dx;
        // (nx, ny) is the direction turned a quarter. Each barb ends 4 units back and 3 to the
        // side, so head(21, 12, 1, 0) draws (17, 15), (21, 12), (17, 9). The direction should be
        // of unit length.
        poly({{x - 4 * dx + 3 * nx, y - 4 * dy + 3 * ny}, {x, y}, {x - 4 * dx - 3 * nx, y - 4 * dy - 3 * ny}}, false);
    }
    // A page outline with a folded corner.
    void page(double x, double y, double w, double h) const
    {
        // The top-right corner is cut 4 units along each side.
        poly({{x, y}, {x + w - 4, y}, {x + w, y + 4}, {x + w, y + h}, {x, y + h}}, true);
    }
    // Cells of a grid laid over a frame, the first one highlighted.
    void cells(double x, double y, double w, double h, int rows, int columns) const
    {
        const double gap = 1.0;
        // Each cell's size is what remains after one-unit gaps around and between the cells. With
        // w 14 and 2 columns, cw = (14 − 3) / 2 = 5.5; with h 20 and 3 rows, ch = 16 / 3.
        const double cw = (w - gap * (columns + 1)) / columns, ch = (h - gap * (rows + 1)) / rows;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                fill(r == 0 && c == 0 ? kAccent : faint());
                p_.drawRect(QRectF(x + gap + c * (cw + gap), y + gap + r * (ch + gap), cw, ch));
            }
        // Back to stroke mode after the filled cells.
        stroke();
    }
    void magnifier(double cx, double cy, double r) const
    {
        ellipse(cx - r, cy - r, 2 * r, 2 * r);
        // The handle is drawn 2 units wide, and stroke() then restores width 1. It starts at 0.72
        // r along the diagonal, just outside the rim, since cos 45° ≈ 0.707.
        QPen pen = p_.pen();
        pen.setWidthF(2.0);
        p_.setPen(pen);
        line(cx + r * 0.72, cy + r * 0.72, cx + r * 0.72 + 5, cy + r * 0.72 + 5);
        stroke();
    }
    void text(const QRectF& box, const QString& s, int pixels, bool bold) const
    {
        // The font's pixel size is in icon units, so it scales with the device as the lines do.
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(pixels);
        f.setBold(bold);
        p_.setFont(f);
        p_.drawText(box, Qt::AlignCenter, s);
    }

    QPainter& painter() const { return p_; }

private:
    QPainter& p_;
    QColor lines_;
};

void draw(const Pen& d, Drawn what)
{
    QPainter& p = d.painter();
    switch (what) {
    case Drawn::none:
        break;
    case Drawn::copy:
        // The back page is outlined, then the front sheet is filled faint (dimming the back page's
        // lines under it) and outlined over that fill.
        d.page(3.5, 2.5, 11, 14);
        d.fill(d.faint());
        d.rect(8.5, 7.5, 12, 14);
        d.stroke();
        d.page(8.5, 7.5, 12, 14);
        break;
    case Drawn::save:
        d.poly({{3.5, 3.5}, {17.5, 3.5}, {20.5, 6.5}, {20.5, 20.5}, {3.5, 20.5}}, true);
        d.rect(7.5, 3.5, 8, 5);
        d.rect(6.5, 12.5, 11, 8);
        break;
    case Drawn::zoom_original:
        // One picture pixel to one screen pixel: a single square cell under the glass.
        d.magnifier(10, 10, 6.5);
        // A filled 4-unit square centred under the glass.
        d.fill();
        d.rect(8, 8, 4, 4);
        d.stroke();
        break;
    case Drawn::zoom_fit:
        // A centre box, with diagonals and bracket corners pointing out to the four corners.
        d.rect(7.5, 7.5, 9, 9);
        d.line(3.5, 3.5, 6.5, 6.5), d.line(20.5, 3.5, 17.5, 6.5);
        d.line(3.5, 20.5, 6.5, 17.5), d.line(20.5, 20.5, 17.5, 17.5);
        d.poly({{3.5, 7.5}, {3.5, 3.5}, {7.5, 3.5}}, false), d.poly({{16.5, 3.5}, {20.5, 3.5}, {20.5, 7.5}}, false);
        d.poly({{3.5, 16.5}, {3.5, 20.5}, {7.5, 20.5}}, false), d.poly({{16.5, 20.5}, {20.5, 20.5}, {20.5, 16.5}}, false);
        break;
    case Drawn::contrast: {
        d.ellipse(4.5, 4.5, 15, 15);
        // The path starts at the top of the circle and sweeps 180° anticlockwise from 90°, so the
        // left half is filled.
        QPainterPath half;
        half.moveTo(12, 4.5);
        half.arcTo(QRectF(4.5, 4.5, 15, 15), 90, 180);
        half.closeSubpath();
        d.fill();
        p.drawPath(half);
        d.stroke();
        break;
    }
    case Drawn::curve: {
        d.poly({{3.5, 3.5}, {3.5, 20.5}, {20.5, 20.5}}, false);
        QPainterPath curve;
        curve.moveTo(4, 20);
        curve.cubicTo(6, 8, 12, 5, 20, 4);
        // The curve is drawn in the accent colour, and stroke() returns to the line colour before
        // the letter is drawn.
        d.stroke(kAccent);
        p.drawPath(curve);
        d.stroke();
        d.text(QRectF(10, 10, 11, 10), QStringLiteral("\u03b3"), 10, true);
        break;
    }
    case Drawn::levels:
        // Three slider tracks, with a filled knob on each.
        for (double y : {6.5, 12.5, 18.5})
            d.line(3.5, y, 20.5, y);
        d.fill();
        d.ellipse(6, 4, 5, 5), d.ellipse(14, 10, 5, 5), d.ellipse(9, 16, 5, 5);
        d.stroke();
        break;
    case Drawn::invert:
        d.rect(3.5, 3.5, 17, 17);
        d.fill();
        // The filled lower-right half stands for the inverted part.
        d.poly({{20.5, 3.5}, {20.5, 20.5}, {3.5, 20.5}}, true);
        d.stroke();
        break;
    case Drawn::flip_horizontal:
        d.line(12, 2, 12, 22);
        // The left half is an outline; the mirrored right half is filled faint, then outlined
        // again because the fill has no pen.
        d.poly({{9.5, 5.5}, {9.5, 18.5}, {2.5, 18.5}}, true);
        d.fill(d.faint());
        d.poly({{14.5, 5.5}, {14.5, 18.5}, {21.5, 18.5}}, true);
        d.stroke();
        d.poly({{14.5, 5.5}, {14.5, 18.5}, {21.5, 18.5}}, true);
        break;
    case Drawn::flip_vertical:
        d.line(2, 12, 22, 12);
        d.poly({{5.5, 9.5}, {18.5, 9.5}, {18.5, 2.5}}, true);
        d.fill(d.faint());
        d.poly({{5.5, 14.5}, {18.5, 14.5}, {18.5, 21.5}}, true);
        d.stroke();
        d.poly({{5.5, 14.5}, {18.5, 14.5}, {18.5, 21.5}}, true);
        break;
    case Drawn::rotate:
        // The picture, and a quarter turn to the right over it.
        d.rect(3.5, 10.5, 10, 10);
        // The arc's centre is (13, 10) with radius 7; it starts at 150° and turns 120° clockwise
        // to 30°. There x = 13 + 7 cos 30° ≈ 19.06 and y = 10 − 3.5 = 6.5, so the head, pointing
        // along the clockwise tangent (0.5, 0.866), sits at the arc's end.
        d.arc(6, 3, 14, 14, 150, -120);
        d.head(19.06, 6.5, 0.5, 0.866);
        break;
    case Drawn::emboss: {
        // A raised tile: lit on the upper left edges, shaded on the lower right.
        d.stroke();
        // The outer and inner tiles both use full lines on the upper left and faint ones on the
        // lower right; the two diagonals join their corners.
        d.poly({{3.5, 20.5}, {3.5, 3.5}, {20.5, 3.5}}, false);
        d.stroke(d.faint());
        d.poly({{20.5, 3.5}, {20.5, 20.5}, {3.5, 20.5}}, false);
        d.stroke();
        d.poly({{8.5, 16.5}, {8.5, 8.5}, {16.5, 8.5}}, false);
        d.stroke(d.faint());
        d.poly({{16.5, 8.5}, {16.5, 16.5}, {8.5, 16.5}}, false);
        d.stroke();
        d.line(3.5, 3.5, 8.5, 8.5), d.line(20.5, 20.5, 16.5, 16.5);
        break;
    }
    case Drawn::inset:
        d.rect(2.5, 3.5, 19, 17);
        d.poly({{4.5, 15.5}, {8.5, 9.5}, {11.5, 13.5}}, false);
        // The accent box in the lower right stands for the inset picture.
        d.fill(kAccent);
        d.rect(13, 13, 8, 7);
        d.stroke();
        break;
    case Drawn::about:
        d.ellipse(3.5, 3.5, 17, 17);
        d.fill();
        // A filled stem and dot inside the circle.
        d.rect(11, 10, 2, 7), d.rect(11, 7, 2, 2);
        d.stroke();
        break;
    case Drawn::settings:
    case Drawn::gear:
        for (int i = 0; i < 8; ++i) {
            // Each tooth is drawn in a frame turned 45° further about the centre (12, 12); save
            // and restore reset the transform for every tooth.
            p.save();
            p.translate(12, 12);
            p.rotate(45.0 * i);
            d.fill();
            p.drawRect(QRectF(-1.5, -10.5, 3, 4));
            p.restore();
        }
        d.stroke();
        d.ellipse(5.5, 5.5, 13, 13);
        d.ellipse(9.5, 9.5, 5, 5);
        break;
    case Drawn::region:
        // The dashed pen is set on the painter directly, and stroke() restores the solid one.
        p.setPen(QPen(d.lines(), 1.0, Qt::DashLine));
        p.drawRect(QRectF(2.5, 4.5, 19, 15));
        d.stroke();
        break;
    case Drawn::magnifier:
        d.magnifier(9.5, 9.5, 6.5);
        break;
    case Drawn::exit:
        d.poly({{13.5, 6.5}, {13.5, 3.5}, {3.5, 3.5}, {3.5, 20.5}, {13.5, 20.5}, {13.5, 17.5}}, false);
        // The arrow and its head use another fixed colour; stroke() then returns to the line
        // colour.
        d.stroke(QColor(0xda, 0x44, 0x53));
        d.line(8, 12, 21, 12);
        d.head(21, 12, 1, 0);
        d.stroke();
        break;
    case Drawn::arrow:
        d.line(4, 20, 19.5, 4.5);
        // (0.707, −0.707) is the unit vector pointing up and to the right, along the shaft.
        d.head(19.5, 4.5, 0.707, -0.707);
        break;
    case Drawn::ellipse:
        d.ellipse(2.5, 5.5, 19, 13);
        break;
    case Drawn::line:
        d.line(5, 19, 19, 5);
        d.fill();
        d.rect(3, 17, 4, 4), d.rect(17, 3, 4, 4);
        d.stroke();
        break;
    case Drawn::rectangle:
        d.rect(3.5, 5.5, 17, 13);
        break;
    case Drawn::text:
        d.fill();
        d.rect(5, 4, 14, 2), d.rect(11, 4, 2, 16), d.rect(9, 19, 6, 1);
        d.stroke();
        break;
    case Drawn::ruler:
        d.rect(2.5, 7.5, 19, 9);
        for (double x : {5.5, 9.5, 13.5, 17.5})
            d.line(x, 7.5, x, x == 9.5 || x == 17.5 ? 13 : 11);
        break;
    case Drawn::angle:
        d.poly({{20.5, 3.5}, {3.5, 19.5}, {21.5, 19.5}}, false);
        d.stroke(kAccent);
        // The arc is centred at (4, 19.5) and spans 43°, close to the slant of the upper line:
        // atan(16 / 17) ≈ 43.3°.
        d.arc(-2.5, 13.5, 13, 12, 0, 43);
        d.stroke();
        break;
    case Drawn::picker:
        d.line(12, 4, 12, 9), d.line(12, 15, 12, 20), d.line(4, 12, 9, 12), d.line(15, 12, 20, 12);
        d.ellipse(6.5, 6.5, 11, 11);
        d.fill(kAccent);
        d.rect(11, 11, 2, 2);
        d.stroke();
        break;
    case Drawn::statistics:
        d.fill();
        d.rect(4, 14, 4, 7), d.rect(10, 9, 4, 12), d.rect(16, 4, 4, 17);
        d.stroke();
        break;
    case Drawn::bin:
        d.line(3, 5.5, 21, 5.5);
        d.rect(9.5, 2.5, 5, 3);
        d.poly({{5.5, 5.5}, {6.5, 21.5}, {17.5, 21.5}, {18.5, 5.5}}, false);
        d.line(10.5, 9, 10.5, 18), d.line(13.5, 9, 13.5, 18);
        break;
    case Drawn::clear_all:
        for (double y : {5.5, 10.5, 15.5})
            d.line(3, y, 12, y);
        d.stroke(QColor(0xda, 0x44, 0x53));
        d.line(14, 12, 21, 19), d.line(21, 12, 14, 19);
        d.stroke();
        break;
    case Drawn::plus:
        d.fill();
        d.rect(11, 4, 2, 16), d.rect(4, 11, 16, 2);
        d.stroke();
        break;
    case Drawn::minus:
        d.fill();
        d.rect(4, 11, 16, 2);
        d.stroke();
        break;
    case Drawn::printer:
        d.rect(6.5, 2.5, 11, 6);
        d.rect(2.5, 8.5, 19, 9);
        d.rect(6.5, 14.5, 11, 7);
        break;
    case Drawn::page_1:
    case Drawn::page_2:
    case Drawn::page_4:
    case Drawn::page_6: {
        // A portrait sheet with the film layout: rows x columns 1x1, 2x1, 2x2, 3x2.
        const int rows = what == Drawn::page_1 ? 1 : what == Drawn::page_6 ? 3 : 2;
        const int columns = what == Drawn::page_4 || what == Drawn::page_6 ? 2 : 1;
        d.rect(4.5, 1.5, 15, 21);
        // The cells start half a unit inside the frame line, so they do not cover it.
        d.cells(5, 2, 14, 20, rows, columns);
        break;
    }
    case Drawn::view_1:
    case Drawn::view_2:
    case Drawn::view_4: {
        // A landscape screen with the viewport layout: one, two side by side, four.
        const int rows = what == Drawn::view_4 ? 2 : 1;
        const int columns = what == Drawn::view_1 ? 1 : 2;
        d.rect(1.5, 4.5, 21, 15);
        d.cells(2, 5, 20, 14, rows, columns);
        break;
    }
    case Drawn::disc:
        d.ellipse(2.5, 2.5, 19, 19);
        d.ellipse(9.5, 9.5, 5, 5);
        d.stroke(d.faint());
        // A short faint arc inside the rim.
        d.arc(5.5, 5.5, 13, 13, 100, 70);
        d.stroke();
        break;
    case Drawn::folder:
        d.poly({{2.5, 5.5}, {9.5, 5.5}, {11.5, 7.5}, {21.5, 7.5}, {21.5, 19.5}, {2.5, 19.5}}, true);
        d.line(2.5, 10.5, 21.5, 10.5);
        break;
    case Drawn::zoom_in:
        d.magnifier(10, 10, 6.5);
        d.line(7, 10, 13, 10), d.line(10, 7, 10, 13);
        break;
    case Drawn::open_file:
        d.page(5.5, 2.5, 13, 19);
        d.line(8, 13, 16, 13);
        d.head(16, 13, 1, 0);
        break;
    case Drawn::stop:
        d.stroke(QColor(0xda, 0x44, 0x53));
        d.ellipse(3.5, 3.5, 17, 17);
        d.fill(QColor(0xda, 0x44, 0x53));
        d.rect(7, 11, 10, 2);
        d.stroke();
        break;
    case Drawn::loop:
        d.poly({{4.5, 13}, {4.5, 7.5}, {19.5, 7.5}}, false);
        d.head(19.5, 7.5, 1, 0);
        d.poly({{19.5, 11}, {19.5, 16.5}, {4.5, 16.5}}, false);
        d.head(4.5, 16.5, -1, 0);
        break;
    case Drawn::first:
        d.line(5.5, 5, 5.5, 19);
        d.chevron(9, -1), d.chevron(15, -1);
        break;
    case Drawn::last:
        d.line(18.5, 5, 18.5, 19);
        d.chevron(15, 1), d.chevron(9, 1);
        break;
    case Drawn::double_left:
        d.chevron(6, -1), d.chevron(12, -1);
        break;
    case Drawn::double_right:
        d.chevron(12, 1), d.chevron(18, 1);
        break;
    case Drawn::left:
        d.chevron(9, -1);
        break;
    case Drawn::right:
        d.chevron(15, 1);
        break;
    case Drawn::grid:
        for (double x : {3.5, 13.5})
            for (double y : {3.5, 13.5})
                d.rect(x, y, 7, 7);
        break;
    case Drawn::jump:
        // The arc is centred at (12, 13.5) with radius 8.5; it runs clockwise over the top from
        // 180°, and its right end (20.5, 13.5) carries a head pointing down.
        d.arc(3.5, 6.5, 17, 14, 180, -180);
        d.head(20.5, 13.5, 0, 1);
        d.fill();
        d.ellipse(10, 17, 4, 4);
        d.stroke();
        break;
    case Drawn::info:
        d.fill(kAccent);
        d.ellipse(2, 2, 20, 20);
        // White marks drawn on the accent disc.
        d.fill(Qt::white);
        d.rect(11, 10, 2, 8), d.rect(11, 6, 2, 2);
        d.stroke();
        break;
    case Drawn::reload:
        d.arc(4.5, 4.5, 15, 15, 60, 280);
        // The head sits at the arc's start, at 60°: x = 12 + 7.5 × 0.5 ≈ 16 and y = 12 − 7.5 ×
        // 0.866 = 5.5.
        d.head(16, 5.5, 1, 0.3);
        break;
    case Drawn::skip_back:
        d.fill();
        d.rect(4, 6.5, 2, 11);
        d.stroke();
        // A bar followed by two left-pointing triangles with their tips at 6 and 13.
        d.triangle(6, -1);
        d.triangle(13, -1);
        break;
    case Drawn::pause:
        d.fill();
        d.rect(6, 5, 4, 14), d.rect(14, 5, 4, 14);
        d.stroke();
        break;
    case Drawn::play:
        d.triangle(19, 1, 7);
        break;
    case Drawn::skip_forward:
        d.fill();
        d.rect(18, 6.5, 2, 11);
        d.stroke();
        d.triangle(18, 1);
        d.triangle(11, 1);
        break;
    case Drawn::patient:
        d.ellipse(8.5, 3.5, 7, 7);
        // The upper half of an ellipse forms the shoulders, and the line closes them off.
        d.arc(4.5, 12.5, 15, 16, 0, 180);
        d.line(4.5, 20.5, 19.5, 20.5);
        break;
    case Drawn::study:
        d.rect(3.5, 5.5, 17, 15);
        d.line(3.5, 9.5, 20.5, 9.5);
        d.line(7.5, 3, 7.5, 7), d.line(16.5, 3, 16.5, 7);
        d.fill();
        d.rect(7, 12, 3, 3), d.rect(11, 12, 3, 3), d.rect(15, 12, 3, 3), d.rect(7, 16, 3, 3);
        d.stroke();
        break;
    case Drawn::series:
        d.rect(6.5, 6.5, 15, 13);
        d.poly({{3.5, 16.5}, {3.5, 3.5}, {18.5, 3.5}}, false);
        d.poly({{8.5, 17.5}, {12.5, 11.5}, {15.5, 15.5}, {17.5, 13.5}, {19.5, 17.5}}, false);
        break;
    case Drawn::undo:
        // The arc starts at its top, (13, 6.5), and runs 200° clockwise; the head just left of
        // that point points left.
        d.arc(5.5, 6.5, 15, 13, 90, -200);
        d.head(12.5, 6.5, -1, 0);
        break;
    case Drawn::lock:
    case Drawn::unlock:
        d.fill();
        d.rect(4, 11, 16, 11);
        d.stroke();
        // The locked shackle comes down to the body on both sides; the unlocked one's right leg
        // stops at 7, leaving a gap.
        if (what == Drawn::lock)
            d.poly({{7.5, 11}, {7.5, 5.5}, {9.5, 3.5}, {14.5, 3.5}, {16.5, 5.5}, {16.5, 11}}, false);
        else
            d.poly({{7.5, 11}, {7.5, 5.5}, {9.5, 3.5}, {14.5, 3.5}, {16.5, 5.5}, {16.5, 7}}, false);
        break;
    case Drawn::plug:
        d.line(3, 21, 8, 16);
        d.rect(7.5, 9.5, 7, 7);
        d.line(12, 9, 16, 5), d.line(15, 12, 19, 8);
        break;
    }
}

}  // namespace

void draw_icon(QPaintDevice& device, Drawn what, QColor lines)
{
    QPainter p(&device);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A 48-pixel device scales by 2, so one-unit lines become 2 pixels wide; a device that is not
    // square stretches the picture.
    p.scale(device.width() / kUnits, device.height() / kUnits);
    // The Pen is made after scaling, and its pens are not cosmetic, so line widths scale along
    // with the shapes.
    const Pen pen(p, lines);
    draw(pen, what);
}

bool has_visible_pixels(const QImage& image)
{
    // Converting to ARGB32 lets every row be read as 32-bit QRgb values whatever the source
    // format; an empty image gives false.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return true;
    }
    return false;
}

}  // namespace zv
