// The overlay painter drawn onto plain pictures: where the display texts and
// the letters sit on a 600 x 480 viewport, the arrow head's barb ends, the
// annotation font at several zooms, captions with and without background,
// text lines cut at their box, handles, and the view transform on screen
// against the identity used for burning.
#include "imaging/tcolor.h"
#include "imaging/view_transform.h"
#include "tests/bitmap_fixtures.h"
#include "tests/drawing_object_fixtures.h"
#include "tests/outline_fixtures.h"
#include "viewer/operation_codes.h"
#include "viewer/overlay_painter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace tool = zv::tool;
using zv::OverlayPainter;
using zv::OverlayScene;
using zv::OverlayStyle;
using zv::OverlayTarget;
using zv_test::count_pixels;

namespace {

constexpr int32_t kBlue = 0xFF0000;   // 0x00BBGGRR
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kRed = 0x0000FF;
const QRgb kBlack = qRgb(0, 0, 0);
// Capitals of the largest readable font (28 pixels) stand no higher than this.
constexpr int kMaxCapHeight = 24;

OverlayStyle style(int line_width = 0, int font_points = 12)
{
    OverlayStyle s;
    s.line_width = line_width;
    s.line_color = kBlue;
    s.font_points = font_points;
    return s;
}

QImage black(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBlack);
    return image;
}

TDrawing_Objects object(int32_t kind, QPoint a, QPoint b)
{
    TDrawing_Objects o = zv_test::object_of(kind, a, b);
    o.font_color = kGreen;
    return o;
}

QImage paint(const zv::DrawingObjectList& list, QSize size, OverlayTarget target = OverlayTarget::screen,
             const zv::ViewTransform& view = {}, int zoom = 100, OverlayStyle s = style())
{
    QImage image = black(size);
    QPainter p(&image);
    OverlayScene scene;
    scene.area = size;
    scene.objects = &list;
    scene.zoom = zoom;
    const zv::ViewTransform v = view.empty() ? zv::ViewTransform::identity(size) : view;
    OverlayPainter(target, s).paint(p, v, scene);
    return image;
}

// Rows covered by pixels of colour inside area: (first, last), or (-1, -1).
QPair<int, int> rows_of(const QImage& image, QRgb colour, const QRect& area)
{
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

QRgb rgb(int32_t tcolor) { return zv::tcolor_to_qrgb(tcolor); }

}  // namespace

class TestOverlayPainter : public QObject {
    Q_OBJECT

private slots:
    // Barb ends worked out by hand from the head's rule: straight down, the
    // barbs end 9 pixels above the tip and 3 to either side; straight up, 9
    // below; pointing right, 9 to the left; a shaft without length is headed
    // like one pointing up.
    void arrow_head_points_data()
    {
        QTest::addColumn<QPoint>("tail");
        QTest::addColumn<QPoint>("tip");
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<QPoint>("q");
        QTest::newRow("vertical, down the screen") << QPoint(50, 20) << QPoint(50, 80) << QPoint(47, 71) << QPoint(53, 71);
        QTest::newRow("reversed, up the screen") << QPoint(50, 80) << QPoint(50, 20) << QPoint(53, 29) << QPoint(47, 29);
        QTest::newRow("horizontal, to the right") << QPoint(20, 50) << QPoint(80, 50) << QPoint(71, 53) << QPoint(71, 47);
        QTest::newRow("horizontal, to the left") << QPoint(80, 50) << QPoint(20, 50) << QPoint(29, 47) << QPoint(29, 53);
        QTest::newRow("zero length") << QPoint(50, 50) << QPoint(50, 50) << QPoint(53, 59) << QPoint(47, 59);
    }
    void arrow_head_points()
    {
        QFETCH(QPoint, tail);
        QFETCH(QPoint, tip);
        QFETCH(QPoint, p);
        QFETCH(QPoint, q);
        QCOMPARE(zv::arrow_head(tail, tip), (zv::ArrowHead{p, q}));

        // Drawn, the head joins the tip to both barb ends and the ends to each other.
        const QImage image = paint({object(tool::kArrow, tail, tip)}, QSize(100, 100), OverlayTarget::burn);
        const QRgb line = rgb(kBlue);
        QCOMPARE(image.pixel(p), line);
        QCOMPARE(image.pixel(q), line);
        QCOMPARE(image.pixel((p + q) / 2), line);
        QCOMPARE(image.pixel(tip), line);
    }

    // On a 600 x 480 viewport the window text's top-left corner is at
    // (10, 440), the zoom text 12 pixels higher, and the letters at (590, 240)
    // right, (300, 460) bottom, (10, 240) left and (300, 10) top. The
    // reference draws each text with Qt's own top-left alignment at those
    // corners.
    void text_and_letter_positions()
    {
        const QSize size(600, 480);
        OverlayScene scene;
        scene.area = size;
        scene.ww_wl_text = QStringLiteral("WW/WL: 400/40");
        scene.zoom_text = QStringLiteral("Zoom: 100 %");
        scene.show_orientation = true;
        scene.letters = {QStringLiteral("L"), QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("A")};
        const OverlayPainter painter(OverlayTarget::screen, style());
        QImage image = black(size);
        {
            QPainter p(&image);
            painter.paint(p, zv::ViewTransform::identity(size), scene);
        }

        QImage reference = black(size);
        {
            QPainter p(&reference);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setPen(Qt::white);
            const auto put = [&](const QFont& font, QPoint corner, const QString& text) {
                p.setFont(font);
                p.drawText(QRect(corner, QSize(300, 60)), Qt::AlignLeft | Qt::AlignTop, text);
            };
            put(painter.display_font(), QPoint(10, 440), scene.ww_wl_text);
            put(painter.display_font(), QPoint(10, 428), scene.zoom_text);
            put(painter.letter_font(), QPoint(590, 240), QStringLiteral("L"));
            put(painter.letter_font(), QPoint(300, 460), QStringLiteral("P"));
            put(painter.letter_font(), QPoint(10, 240), QStringLiteral("R"));
            put(painter.letter_font(), QPoint(300, 10), QStringLiteral("A"));
        }
        QVERIFY(count_pixels(image, qRgb(255, 255, 255), image.rect()) > 0);
        QCOMPARE(image, reference);
        // The display font is the viewport's 8 points: 11 pixels.
        QCOMPARE(painter.display_font().pixelSize(), 11);
    }

    // Hidden letters are not drawn while the display texts stay; a burnt
    // picture gets no display texts, only the letters, at the same places.
    void letters_hidden_and_burnt()
    {
        const QSize size(600, 480);
        OverlayScene scene;
        scene.area = size;
        scene.ww_wl_text = QStringLiteral("WW/WL: 400/40");
        scene.zoom_text = QStringLiteral("Zoom: 100 %");
        scene.letters = {QStringLiteral("L"), QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("A")};
        const QRgb white = qRgb(255, 255, 255);
        const QRect top_letter(300, 10, 30, 30);
        const QRect texts(0, 420, 200, 60);

        QImage screen = black(size);
        {
            QPainter p(&screen);
            OverlayPainter(OverlayTarget::screen, style()).paint(p, zv::ViewTransform::identity(size), scene);
        }
        QCOMPARE(count_pixels(screen, white, top_letter), 0);
        QVERIFY(count_pixels(screen, white, texts) > 0);

        scene.show_orientation = true;
        QImage burnt = black(size);
        {
            QPainter p(&burnt);
            OverlayPainter(OverlayTarget::burn, style()).paint(p, zv::ViewTransform::identity(size), scene);
        }
        QCOMPARE(count_pixels(burnt, white, texts), 0);
        QVERIFY(count_pixels(burnt, white, top_letter) > 0);
        QCOMPARE(rows_of(burnt, white, QRect(300, 0, 30, 40)).first >= 10, true);
    }

    // Annotation fonts: R(points / 100 x zoom) points, halves to even, at 96
    // pixels an inch, shown on screen within the readable band of 9 to 28
    // pixels (widened to the font's own size); burning keeps the font's own size.
    void font_scaling_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("scaled_points");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("shown");
        QTest::newRow("12 pt at 50 %") << 12 << 50 << 6 << 8 << 9;
        QTest::newRow("12 pt at 100 %") << 12 << 100 << 12 << 16 << 16;
        QTest::newRow("12 pt at 125 %") << 12 << 125 << 15 << 20 << 20;
        QTest::newRow("12 pt at 135 %") << 12 << 135 << 16 << 21 << 21;
        QTest::newRow("12 pt at 200 %") << 12 << 200 << 24 << 32 << 28;
        QTest::newRow("10 pt at 125 %: 12.5 to even") << 10 << 125 << 12 << 16 << 16;
        QTest::newRow("10 pt at 135 %: 13.5 to even") << 10 << 135 << 14 << 19 << 19;
        QTest::newRow("6 pt at 50 %: its own 8 px is the floor") << 6 << 50 << 3 << 4 << 8;
        QTest::newRow("24 pt at 300 %: its own 32 px is the ceiling") << 24 << 300 << 72 << 96 << 32;
        QTest::newRow("24 pt at 50 %") << 24 << 50 << 12 << 16 << 16;
    }
    void font_scaling()
    {
        QFETCH(int, points);
        QFETCH(int, zoom);
        QFETCH(int, scaled_points);
        QFETCH(int, pixels);
        QFETCH(int, shown);
        QCOMPARE(zv::zoomed_point_size(points, zoom), scaled_points);
        QCOMPARE(zv::font_pixel_size(scaled_points), pixels);
        QCOMPARE(zv::readable_text_pixels(points, zoom), shown);
        QCOMPARE(OverlayPainter(OverlayTarget::screen, style(0, points)).annotation_font(zoom).pixelSize(), shown);
        QCOMPARE(OverlayPainter(OverlayTarget::burn, style(0, points)).annotation_font(zoom).pixelSize(),
                 zv::font_pixel_size(points));
    }

    // The caption of a measurement is drawn at the zoomed size while that
    // lies in the readable band: its capital letters stand about one and a
    // half times as high at 150 % as at 100 %.
    void caption_height_follows_the_zoom()
    {
        TDrawing_Objects o = object(tool::kRectangleMeasure, QPoint(5, 5), QPoint(6, 6));
        o.text = QStringLiteral("HHH");
        o.text_x = 20;
        o.text_y = 20;
        const QRect area(0, 15, 200, 100);
        const auto height_at = [&](int zoom) {
            const QImage image = paint({o}, QSize(200, 120), OverlayTarget::screen, {}, zoom);
            const auto rows = rows_of(image, rgb(kGreen), area);
            return rows.second - rows.first + 1;
        };
        const int at100 = height_at(100);
        const int at150 = height_at(150);
        QVERIFY(at100 >= 8);
        QVERIFY2(2 * at150 >= 3 * at100 - 3 && 2 * at150 <= 3 * at100 + 3,
                 qPrintable(QStringLiteral("%1 px at 100 %, %2 px at 150 %").arg(at100).arg(at150)));
    }

    // Caption of a distance: without a back colour only the glyphs are drawn;
    // with one, the text's cell is filled in it.
    void transparent_and_opaque_captions()
    {
        TDrawing_Objects o = object(tool::kDistance, QPoint(10, 80), QPoint(150, 80));
        o.text = QStringLiteral("12.50");
        o.suffix = QStringLiteral(" mm");
        o.text_x = 30;
        o.text_y = 20;
        const OverlayPainter painter(OverlayTarget::screen, style());
        const QFontMetrics metrics(painter.annotation_font(100));
        const QRect cell(QPoint(30, 20), QSize(metrics.horizontalAdvance(o.text + o.suffix), metrics.height()));

        const QImage transparent = paint({o}, QSize(200, 100));
        QCOMPARE(count_pixels(transparent, rgb(kRed), transparent.rect()), 0);
        QVERIFY(count_pixels(transparent, rgb(kGreen), cell) > 0);
        QCOMPARE(transparent.pixel(cell.topLeft()), kBlack);

        o.back_color = kRed;
        const QImage opaque = paint({o}, QSize(200, 100));
        const int red = count_pixels(opaque, rgb(kRed), cell);
        const int green = count_pixels(opaque, rgb(kGreen), cell);
        QCOMPARE(red + green, cell.width() * cell.height());  // every pixel of the cell is text or background
        QVERIFY(green > 0);
        QCOMPARE(count_pixels(opaque, rgb(kRed), opaque.rect()), red);  // nothing outside the cell
    }

    // A text annotation's lines stack down from its text position, each a
    // line height below the last. A box too small for them grows right and
    // down to hold them all: nothing of them is cut, and the text reaches
    // past the box as drawn.
    void line_lists_grow_their_box()
    {
        TDrawing_Objects o = object(tool::kText, QPoint(20, 20), QPoint(90, 60));
        o.text_x = 20;
        o.text_y = 20;
        o.lines = QStringList{QStringLiteral("HHHHHHHHHHHH"), QStringLiteral("H"), QStringLiteral("H"),
                              QStringLiteral("H"), QStringLiteral("H"), QStringLiteral("H")};
        const QRgb green = rgb(kGreen);
        const QImage image = paint({o}, QSize(200, 200));
        const OverlayPainter painter(OverlayTarget::screen, style());
        const QFontMetrics metrics(painter.annotation_font(100));
        const QRect grown = zv::annotation_text_box(QPoint(20, 20), QPoint(90, 60), QPoint(20, 20), *o.lines, metrics);
        QCOMPARE(grown.topLeft(), QPoint(20, 20));
        QVERIFY(grown.right() > 90 && grown.bottom() > 60);
        QVERIFY(count_pixels(image, green, image.rect()) > 0);
        QCOMPARE(count_pixels(image, green, image.rect()), count_pixels(image, green, grown));
        QVERIFY(count_pixels(image, green, QRect(91, 20, 100, 16)) > 0);  // the long line runs on past the box
        QVERIFY(count_pixels(image, green, QRect(20, 61, 70, 100)) > 0);  // the lines below it show

        // As with a box far larger; the second line starts one line height below the first.
        o.x2 = o.y2 = 190;
        const QImage open = paint({o}, QSize(200, 200));
        QCOMPARE(open, image);
        const int line_height = metrics.height();
        const int first = rows_of(open, green, QRect(20, 20, 20, line_height)).first;
        const int second = rows_of(open, green, QRect(20, 20 + line_height, 20, line_height)).first;
        QCOMPARE(second - first, line_height);
        // A box large enough keeps its size.
        QCOMPARE(zv::annotation_text_box(QPoint(20, 20), QPoint(190, 190), QPoint(20, 20), *o.lines, metrics),
                 QRect(20, 20, 170, 170));
        // No selection, no frame; no caption for a text annotation.
        QCOMPARE(count_pixels(open, qRgb(255, 255, 255), open.rect()), 0);
    }

    // A selected text annotation is framed in white: its box and a square
    // around each corner, the box covering the columns and rows of the box
    // up to its far edge exclusive.
    void selected_text_frame()
    {
        TDrawing_Objects o = object(tool::kText, QPoint(20, 20), QPoint(80, 50));
        o.lines = QStringList{};
        o.selected = 1;
        const QImage image = paint({o}, QSize(120, 100));
        const QRgb white = qRgb(255, 255, 255);
        QCOMPARE(image.pixel(50, 20), white);
        QCOMPARE(image.pixel(79, 35), white);
        QCOMPARE(image.pixel(50, 49), white);
        QCOMPARE(image.pixel(80, 35), kBlack);
        QCOMPARE(image.pixel(16, 18), white);  // the square about the first corner
        QCOMPARE(image.pixel(83, 52), white);  // and about the second
        // Burnt pictures get no frame.
        QCOMPARE(count_pixels(paint({o}, QSize(120, 100), OverlayTarget::burn), white, QRect(0, 0, 120, 100)), 0);
        // Without any line yet there is neither text nor frame.
        o.lines.reset();
        QCOMPARE(count_pixels(paint({o}, QSize(120, 100)), white, QRect(0, 0, 120, 100)), 0);
    }

    // Handles: red dots on the points of a selected object, dots in the line
    // colour otherwise; an angle shows its third point's handle only once
    // placed; an arrow has none at its tip; burning draws none.
    void handles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("third_placed");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("expected");  // colours at the first, second and third point: r(ed), l(ine), b(lack)
        QTest::newRow("selected angle, three points") << tool::kAngle << true << true << 0 << "rrr";
        QTest::newRow("unselected angle") << tool::kAngle << false << true << 0 << "lll";
        QTest::newRow("angle, third point not placed") << tool::kAngle << true << false << 0 << "rrb";
        QTest::newRow("selected arrow") << tool::kArrow << true << false << 0 << "rlb";
        QTest::newRow("selected line") << tool::kLine << true << false << 0 << "rrb";
        QTest::newRow("selected angle, burnt") << tool::kAngle << true << true << 1 << "lll";
    }
    void handles()
    {
        QFETCH(int, kind);
        QFETCH(bool, selected);
        QFETCH(bool, third_placed);
        QFETCH(int, target);
        QFETCH(QString, expected);
        TDrawing_Objects o = object(kind, QPoint(20, 60), QPoint(60, 60));
        o.selected = selected ? 1 : 0;
        const QPoint third(60, 20);
        if (third_placed) {
            o.x3 = third.x();
            o.y3 = third.y();
        }
        const QImage image = paint({o}, QSize(100, 100), target ? OverlayTarget::burn : OverlayTarget::screen);
        const auto name = [&](QPoint p) {
            const QRgb c = image.pixel(p);
            if (c == rgb(kRed))
                return QLatin1Char('r');
            if (c == rgb(kBlue))
                return QLatin1Char('l');
            return c == kBlack ? QLatin1Char('b') : QLatin1Char('?');
        };
        const QString seen = QString(name(QPoint(20, 60))) + name(QPoint(60, 60)) + name(third);
        QCOMPARE(seen, expected);
        // A handle is a dot wider than the line: red reaches past the line's own row.
        if (expected.startsWith(QLatin1Char('r')))
            QCOMPARE(image.pixel(20, 61), rgb(kRed));
    }

    // A handle is a round dot as wide as a pen three pixels wider than the
    // line pen (Qt draws nothing for a line of length zero; its round-capped
    // point is that dot): an object of a kind without a shape shows just its
    // two dots.
    void handle_dots_are_round_pen_dots()
    {
        TDrawing_Objects o = object(0, QPoint(20, 20), QPoint(47, 33));
        o.selected = 1;
        const QImage image = paint({o}, QSize(70, 50), OverlayTarget::screen, {}, 100, style(3));
        QImage dots = black(QSize(70, 50));
        {
            QPainter p(&dots);
            p.setPen(QPen(QColor(255, 0, 0), 6, Qt::SolidLine, Qt::RoundCap));
            p.drawPoint(QPoint(20, 20));
            p.drawPoint(QPoint(47, 33));
        }
        QVERIFY(count_pixels(dots, rgb(kRed), dots.rect()) > 40);
        // Each dot wrapped in its one-pixel white outline: the pixels that touch it.
        QImage reference = dots;
        for (int y = 0; y < dots.height(); ++y)
            for (int x = 0; x < dots.width(); ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dots.pixel(x, y) != rgb(kRed) && dots.valid(x + dx, y + dy) &&
                            dots.pixel(x + dx, y + dy) == rgb(kRed))
                            reference.setPixel(x, y, qRgb(255, 255, 255));
        QCOMPARE(image, reference);
    }

    // Rectangles and ellipses cover the columns and rows of their box up to
    // the far corner exclusive, whichever corner comes first.
    void rectangle_rule_data()
    {
        QTest::addColumn<QPoint>("a");
        QTest::addColumn<QPoint>("b");
        QTest::newRow("top-left first") << QPoint(20, 20) << QPoint(30, 30);
        QTest::newRow("bottom-right first") << QPoint(30, 30) << QPoint(20, 20);
    }
    void rectangle_rule()
    {
        QFETCH(QPoint, a);
        QFETCH(QPoint, b);
        const QImage image = paint({object(tool::kRectangle, a, b)}, QSize(50, 50), OverlayTarget::burn);
        const QRgb line = rgb(kBlue);
        QCOMPARE(image.pixel(20, 20), line);
        QCOMPARE(image.pixel(29, 29), line);
        QCOMPARE(image.pixel(25, 29), line);
        // Beyond it, its one-pixel white outline, then the picture.
        QCOMPARE(image.pixel(30, 25), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(25, 30), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(31, 25), kBlack);
        QCOMPARE(image.pixel(25, 31), kBlack);
        QCOMPARE(count_pixels(image, line, QRect(21, 21, 8, 8)), 0);  // an outline only
        QCOMPARE(image.pixel(21, 25), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(22, 25), kBlack);
        QCOMPARE(zv::gdi_pen_width(0), 1);
        QCOMPARE(zv::gdi_pen_width(3), 3);
    }

    // On screen every point goes through the viewport's transform: at 200 %
    // with the picture's corner at (10, 20), bitmap (10, 10) - (40, 10) shows
    // from client (30, 40) to (90, 40). Burnt, the same object lies at its
    // bitmap points.
    void screen_transform_against_burning()
    {
        TDrawing_Objects o = object(tool::kLine, QPoint(10, 10), QPoint(40, 10));
        o.selected = 1;
        const zv::ViewTransform view(QRect(10, 20, 200, 200), QRect(0, 0, 100, 100));
        const QImage screen = paint({o}, QSize(220, 230), OverlayTarget::screen, view, 200);
        QCOMPARE(screen.pixel(60, 40), rgb(kBlue));
        QCOMPARE(screen.pixel(30, 40), rgb(kRed));
        QCOMPARE(screen.pixel(90, 40), rgb(kRed));
        QCOMPARE(count_pixels(screen, rgb(kBlue), QRect(0, 0, 220, 30)), 0);

        const QImage burnt = paint({o}, QSize(100, 100), OverlayTarget::burn);
        QCOMPARE(burnt.pixel(25, 10), rgb(kBlue));
        QCOMPARE(burnt.pixel(10, 10), rgb(kBlue));
        QCOMPARE(count_pixels(burnt, rgb(kRed), burnt.rect()), 0);
    }

    // Every text, letter and shape is wrapped in a one-pixel outline of the
    // colour that stands out from its own (black around light colours, white
    // around dark ones), so a white letter reads on a white picture and a
    // black line on a black one, on screen and burnt alike; the picture
    // keeps its pixels everywhere else.
    void outlined_on_any_grey_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("target");  // 0 screen, 1 burn
        QTest::addColumn<int>("ink");     // 0x00BBGGRR
        QTest::addColumn<int>("grey");    // the picture's grey level
        QTest::addColumn<int>("halo");    // 0x00BBGGRR
        const int white = 0xFFFFFF, black = 0x000000;
        QTest::newRow("white letters on a bright picture") << "letters" << 0 << white << 250 << black;
        QTest::newRow("white letters burnt into a bright picture") << "letters" << 1 << white << 250 << black;
        QTest::newRow("white display texts on a bright picture") << "display texts" << 0 << white << 250 << black;
        QTest::newRow("white caption on a bright picture") << "caption" << 0 << white << 250 << black;
        QTest::newRow("black caption burnt into a dark picture") << "caption" << 1 << black << 5 << white;
        QTest::newRow("green annotation lines burnt") << "lines" << 1 << int(kGreen) << 240 << black;
        QTest::newRow("blue annotation lines on a dark picture") << "lines" << 0 << int(kBlue) << 5 << white;
        QTest::newRow("black line with its handles on a dark picture") << "line" << 0 << black << 5 << white;
        QTest::newRow("black line burnt into a dark picture") << "line" << 1 << black << 5 << white;
        QTest::newRow("black rectangle burnt") << "rectangle" << 1 << black << 5 << white;
        QTest::newRow("black ellipse burnt") << "ellipse" << 1 << black << 5 << white;
        QTest::newRow("black arrow burnt") << "arrow" << 1 << black << 5 << white;
        QTest::newRow("black angle burnt") << "angle" << 1 << black << 5 << white;
        QTest::newRow("red handles of a selected object") << "handles" << 0 << int(kRed) << 5 << white;
        QTest::newRow("white frame of a selected annotation") << "frame" << 0 << white << 250 << black;
    }
    void outlined_on_any_grey()
    {
        QFETCH(QString, element);
        QFETCH(int, target);
        QFETCH(int, ink);
        QFETCH(int, grey);
        QFETCH(int, halo);
        const QSize size(160, 120);
        OverlayScene scene;
        scene.area = size;
        zv::DrawingObjectList list;
        OverlayStyle s = style();
        s.line_color = ink;
        const auto add = [&](int32_t kind, QPoint a, QPoint b) -> TDrawing_Objects& {
            list << object(kind, a, b);
            list.back().font_color = ink;
            return list.back();
        };
        if (element == "letters") {
            scene.show_orientation = true;
            scene.letters = {QStringLiteral("LAH"), QStringLiteral("P"), QStringLiteral("RPF"), QStringLiteral("A")};
        } else if (element == "display texts") {
            scene.ww_wl_text = QStringLiteral("WW/WL: 400/40");
            scene.zoom_text = QStringLiteral("Zoom: 703 %");
        } else if (element == "caption") {
            TDrawing_Objects& o = add(0, QPoint(30, 30), QPoint(30, 30));
            o.text = QStringLiteral("12.50");
            o.suffix = QStringLiteral(" mm");
            s.line_color = ink;  // its handles, on screen, in the same colour
        } else if (element == "lines") {
            TDrawing_Objects& o = add(tool::kText, QPoint(20, 20), QPoint(140, 100));
            o.text_x = 20;
            o.text_y = 20;
            o.lines = QStringList{QStringLiteral("liver"), QStringLiteral("lesion 2")};
        } else if (element == "line") {
            add(tool::kLine, QPoint(20, 30), QPoint(130, 90));
        } else if (element == "rectangle") {
            add(tool::kRectangle, QPoint(20, 30), QPoint(130, 90));
        } else if (element == "ellipse") {
            add(tool::kEllipse, QPoint(20, 30), QPoint(130, 90));
        } else if (element == "arrow") {
            add(tool::kArrow, QPoint(20, 90), QPoint(130, 30));
        } else if (element == "angle") {
            TDrawing_Objects& o = add(tool::kAngle, QPoint(20, 90), QPoint(80, 30));
            o.x3 = 140;
            o.y3 = 90;
        } else if (element == "handles") {
            add(0, QPoint(30, 30), QPoint(100, 80)).selected = 1;
        } else if (element == "frame") {
            TDrawing_Objects& o = add(tool::kText, QPoint(30, 30), QPoint(100, 80));
            o.lines = QStringList{};
            o.selected = 1;
        }
        scene.objects = &list;
        const QRgb picture = qRgb(grey, grey, grey);
        QImage image(size, QImage::Format_RGB32);
        image.fill(picture);
        {
            QPainter p(&image);
            OverlayPainter(target ? OverlayTarget::burn : OverlayTarget::screen, s)
                .paint(p, zv::ViewTransform::identity(size), scene);
        }
        const QString fault = zv_test::outline_fault(image, rgb(ink), rgb(halo), picture);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(zv::outline_colour(zv::tcolor_to_qcolor(ink)).rgb(), rgb(halo));
    }

    // The right edge's letters end inside the area, their outline too, and
    // show whole: as many pixels of them as where nothing cuts them. One
    // letter that fits keeps its place 10 pixels before the edge.
    void right_letters_end_inside_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("target");
        QTest::addColumn<QSize>("area");
        QTest::newRow("three letters on a viewport") << "LAH" << 0 << QSize(600, 480);
        QTest::newRow("three wide letters on a viewport") << "RPF" << 0 << QSize(421, 300);
        QTest::newRow("one letter on a viewport") << "L" << 0 << QSize(600, 480);
        QTest::newRow("three letters burnt") << "LAH" << 1 << QSize(101, 75);
        QTest::newRow("one letter burnt") << "R" << 1 << QSize(101, 75);
    }
    void right_letters_end_inside()
    {
        QFETCH(QString, label);
        QFETCH(int, target);
        QFETCH(QSize, area);
        const OverlayPainter painter(target ? OverlayTarget::burn : OverlayTarget::screen, style());
        OverlayScene scene;
        scene.area = area;
        scene.show_orientation = true;
        scene.letters = {label, QString(), QString(), QString()};
        QImage image = black(area);
        {
            QPainter p(&image);
            painter.paint(p, zv::ViewTransform::identity(area), scene);
        }
        const QRgb white = qRgb(255, 255, 255);
        QRect inked;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if (image.pixel(x, y) == white)
                    inked |= QRect(x, y, 1, 1);
        QVERIFY(!inked.isEmpty());
        QVERIFY2(inked.right() <= area.width() - 3,
                 qPrintable(QStringLiteral("ends at %1 of %2").arg(inked.right()).arg(area.width())));
        QVERIFY(inked.left() <= area.width() - 10);
        QVERIFY(inked.top() >= area.height() / 2);

        // The same text drawn where nothing cuts it.
        QImage whole = black(QSize(200, 60));
        {
            QPainter p(&whole);
            p.setFont(painter.letter_font());
            p.setPen(Qt::white);
            p.drawText(QRect(20, 10, 160, 40), Qt::AlignLeft | Qt::AlignTop, label);
        }
        QCOMPARE(count_pixels(image, white, image.rect()), count_pixels(whole, white, whole.rect()));
        if (label.size() == 1 && target == 0)
            QCOMPARE(inked.left() < area.width() - 10 - 2, false);  // the letter's own place
    }

    // Value and annotation texts on screen keep the font's own size at 100 %
    // and follow the zoom within a readable band: a 12-point caption is 16
    // pixels at 100 %, never less than 9 nor more than 28, so at 703 % it
    // stands about 20 pixels high, not 80, and at 22 % about 7, not 3.
    void annotation_text_readable_at_every_zoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("pixels");
        QTest::newRow("22 %") << 22 << 9;
        QTest::newRow("50 %") << 50 << 9;
        QTest::newRow("100 %") << 100 << 16;
        QTest::newRow("150 %") << 150 << 24;
        QTest::newRow("703 %") << 703 << 28;
        QTest::newRow("2000 %") << 2000 << 28;
    }
    void annotation_text_readable_at_every_zoom()
    {
        QFETCH(int, zoom);
        QFETCH(int, pixels);
        const OverlayPainter painter(OverlayTarget::screen, style());
        QCOMPARE(painter.annotation_font(zoom).pixelSize(), pixels);
        // The burnt font is the font's own size whatever the zoom.
        QCOMPARE(OverlayPainter(OverlayTarget::burn, style()).annotation_font(zoom).pixelSize(), 16);

        TDrawing_Objects o = object(tool::kDistance, QPoint(5, 5), QPoint(5, 5));
        o.text = QStringLiteral("HHH");
        o.text_x = 20;
        o.text_y = 20;
        const QImage image = paint({o}, QSize(400, 200), OverlayTarget::screen, {}, zoom);
        const auto rows = rows_of(image, rgb(kGreen), QRect(0, 15, 400, 185));
        const int height = rows.second - rows.first + 1;
        QVERIFY2(rows.first >= 0 && height >= 6 && height <= kMaxCapHeight,
                 qPrintable(QStringLiteral("capitals %1 pixels high at %2 %").arg(height).arg(zoom)));
    }

    // A text annotation's box shows its whole text at any zoom: drawn at
    // 703 % in a box too low for two lines, and at 22 % where its box is a
    // few pixels wide, every pixel of its lines shows (as many as with a box
    // far larger), and a selected annotation's frame goes round them all.
    void annotation_box_shows_its_whole_text_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QRect>("box");  // bitmap corners
        QTest::newRow("703 %, a low box") << 703 << QRect(QPoint(4, 4), QPoint(40, 10));
        QTest::newRow("22 %, a small box") << 22 << QRect(QPoint(40, 40), QPoint(200, 90));
    }
    void annotation_box_shows_its_whole_text()
    {
        QFETCH(int, zoom);
        QFETCH(QRect, box);
        const QSize size(700, 400);
        const zv::ViewTransform view(QRect(0, 0, 1000 * zoom / 100, 1000 * zoom / 100), QRect(0, 0, 1000, 1000));
        TDrawing_Objects o = object(tool::kText, box.topLeft(), box.bottomRight());
        o.text_x = box.left();
        o.text_y = box.top();
        o.lines = QStringList{QStringLiteral("liver"), QStringLiteral("lesion 2")};
        o.selected = 1;
        const QRgb green = rgb(kGreen);
        const QImage image = paint({o}, size, OverlayTarget::screen, view, zoom);
        TDrawing_Objects roomy = o;
        roomy.x2 = roomy.y2 = 5000;
        roomy.selected = 0;
        const QImage whole = paint({roomy}, size, OverlayTarget::screen, view, zoom);
        const int shown = count_pixels(image, green, image.rect());
        QVERIFY(shown > 0);
        QCOMPARE(shown, count_pixels(whole, green, whole.rect()));

        QRect inked, framed;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (c == green)
                    inked |= QRect(x, y, 1, 1);
                else if (c == qRgb(255, 255, 255))
                    framed |= QRect(x, y, 1, 1);
            }
        QVERIFY2(framed.adjusted(1, 1, -1, -1).contains(inked),
                 qPrintable(QStringLiteral("text %1,%2 %3x%4 outside the frame %5,%6 %7x%8")
                                .arg(inked.x()).arg(inked.y()).arg(inked.width()).arg(inked.height())
                                .arg(framed.x()).arg(framed.y()).arg(framed.width()).arg(framed.height())));
        QVERIFY(inked.height() <= 2 * kMaxCapHeight + 20);
    }

    // On screen a value riding on a point by the viewport's edge is pulled
    // inside, so all of it shows at any zoom: as many pixels of it as in the
    // open, none on the outermost pixels. A value whose point lies off the
    // viewport stays where it is, and a burnt value keeps its place in the
    // picture, cut at its edge.
    void captions_pulled_inside_data()
    {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("target");
        QTest::newRow("by the right edge at 703 %") << QPoint(390, 100) << 703 << 0;
        QTest::newRow("in the bottom-right corner") << QPoint(395, 195) << 100 << 0;
        QTest::newRow("by the right edge, burnt: left in place") << QPoint(380, 40) << 100 << 1;
    }
    void captions_pulled_inside()
    {
        QFETCH(QPoint, anchor);
        QFETCH(int, zoom);
        QFETCH(int, target);
        const QSize area(400, 200);
        TDrawing_Objects o = object(tool::kRectangleMeasure, QPoint(5, 5), QPoint(5, 5));
        o.text = QStringLiteral("A: 9.7 mm2");
        o.suffix = QStringLiteral(", L: 12.5 mm");
        o.text_x = anchor.x();
        o.text_y = anchor.y();
        const OverlayTarget t = target ? OverlayTarget::burn : OverlayTarget::screen;
        const QImage image = paint({o}, area, t, {}, zoom);
        TDrawing_Objects open = o;
        open.text_x = 10;
        open.text_y = 10;
        const QImage reference = paint({open}, area, t, {}, zoom);
        const QRgb green = rgb(kGreen);
        const int whole = count_pixels(reference, green, reference.rect());
        QVERIFY(whole > 0);
        if (t == OverlayTarget::burn) {
            QRect inked;
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x)
                    if (image.pixel(x, y) == green)
                        inked |= QRect(x, y, 1, 1);
            QVERIFY(inked.left() >= anchor.x() && inked.left() <= anchor.x() + 2);
            QVERIFY(count_pixels(image, green, image.rect()) < whole);
            return;
        }
        QCOMPARE(count_pixels(image, green, image.rect()), whole);
        QCOMPARE(count_pixels(image, green, QRect(area.width() - 2, 0, 2, area.height())), 0);
        QCOMPARE(count_pixels(image, green, QRect(0, area.height() - 2, area.width(), 2)), 0);
        // Off the viewport, nothing is moved in.
        QCOMPARE(zv::caption_place(QPoint(450, 100), QSize(80, 20), area), QPoint(450, 100));
        QCOMPARE(zv::caption_place(QPoint(20, 30), QSize(80, 20), area), QPoint(20, 30));
    }

    // Objects are drawn in list order, so a later one covers an earlier one:
    // where two opaque captions overlap, the second one's background shows.
    void list_order()
    {
        TDrawing_Objects first = object(tool::kRectangleMeasure, QPoint(1, 1), QPoint(2, 2));
        first.text = QStringLiteral("    ");
        first.text_x = 10;
        first.text_y = 10;
        first.back_color = kRed;
        TDrawing_Objects second = first;
        second.text_x = 14;
        second.back_color = kGreen;
        const QImage image = paint({first, second}, QSize(100, 60));
        QCOMPARE(image.pixel(12, 12), rgb(kRed));
        QCOMPARE(image.pixel(16, 12), rgb(kGreen));
    }
};

QTEST_MAIN(TestOverlayPainter)
#include "tst_overlay_painter.moc"
