// Burning a viewport's overlays into a 101 x 75 picture at bitmap scale: the
// arrow heads' barb ends, the orientation letters at their fixed distances
// from the edges, an angle without its third point, a text annotation cut at
// its box, captions with and without background, the outline rule of
// rectangles, a deep grey picture made 24-bit through its window, and the
// region inset pasted where it lies (only one that shows, of at least a pixel).
#include "imaging/bitmap_io.h"
#include "imaging/image_document.h"
#include "imaging/image_error.h"
#include "imaging/tcolor.h"
#include "imaging/view_transform.h"
#include "output/overlay_burning.h"
#include "tests/bitmap_fixtures.h"
#include "tests/drawing_object_fixtures.h"
#include "tests/outline_fixtures.h"
#include "viewer/operation_codes.h"
#include "viewer/region_inset.h"

#include <QImage>
#include <QtTest>
#include <memory>

namespace tool = zv::tool;
using zv_test::count_pixels;

namespace {

constexpr int kWidth = 101;
constexpr int kHeight = 75;
constexpr int kBackground = 60;
constexpr int32_t kLineColour = 0x0000FF;  // 0x00BBGGRR: red
constexpr int32_t kInk = 0x00FF00;         // green
constexpr int32_t kBack = 0x800000;        // navy

QRgb rgb(int32_t tcolor) { return zv::tcolor_to_qrgb(tcolor) | 0xFF000000u; }
const QRgb kGrey = qRgb(kBackground, kBackground, kBackground);
const QRgb kWhite = qRgb(255, 255, 255);

zv::OverlayStyle style(int line_width = 1)
{
    zv::OverlayStyle s;
    s.line_width = line_width;
    s.line_color = kLineColour;
    s.font_points = 12;
    return s;
}

zv::BitmapPtr grey8(int w, int h, int value)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray8;
    b->width = w;
    b->height = h;
    b->bits_stored = 8;
    b->data.assign(size_t(w) * size_t(h), uint8_t(value));
    return b;
}

// A 12-bit ramp: sample 30 x + 13 y.
zv::BitmapPtr grey12_ramp(int w, int h)
{
    return zv_test::grey16(w, h, 12, false, [](int x, int y) { return 30 * x + 13 * y; });
}

TDrawing_Objects object(int32_t kind, QPoint a, QPoint b)
{
    TDrawing_Objects o = zv_test::object_of(kind, a, b);
    o.font_color = kInk;
    return o;
}

// The picture after burning, as a QImage of its 24-bit pixels.
QImage burnt(const zv::DrawingObjectList& objects, bool letters = false, zv::OverlayStyle s = style(),
             zv::BitmapPtr picture = grey8(kWidth, kHeight, kBackground))
{
    zv::ImageDocument doc;
    doc.SetBitmap(std::move(picture));
    zv::OverlayScene scene;
    scene.show_orientation = letters;
    scene.letters = {QStringLiteral("R"), QStringLiteral("F"), QStringLiteral("L"), QStringLiteral("H")};
    scene.objects = &objects;
    if (zv::burn_overlays(doc, scene, s) != zv::kSuccess || !doc.Bitmap() ||
        doc.Bitmap()->format != zv::Bitmap::Format::Rgb24)
        return {};
    return zv::qimage_from_bitmap(*doc.Bitmap()).convertToFormat(QImage::Format_RGB32);
}

// Bounding box of the pixels of one colour inside area.
QRect box_of(const QImage& image, QRgb colour, const QRect& area)
{
    QRect box;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

class TestOverlayBurning : public QObject {
    Q_OBJECT

private slots:
    // Barb ends of the arrow head: straight down they lie 9 pixels above the
    // tip and 3 to either side, straight up 9 below it, an arrow without
    // length is headed as one pointing up, one to the right has them 9 to the
    // left of its tip.
    void arrow_heads_data()
    {
        QTest::addColumn<QPoint>("tail");
        QTest::addColumn<QPoint>("tip");
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<QPoint>("q");
        QTest::addColumn<QPoint>("beyond");
        QTest::newRow("down") << QPoint(50, 10) << QPoint(50, 60) << QPoint(47, 51) << QPoint(53, 51) << QPoint(50, 64);
        QTest::newRow("up") << QPoint(50, 60) << QPoint(50, 10) << QPoint(47, 19) << QPoint(53, 19) << QPoint(50, 6);
        QTest::newRow("no length") << QPoint(50, 40) << QPoint(50, 40) << QPoint(53, 49) << QPoint(47, 49)
                                   << QPoint(50, 36);
        QTest::newRow("right") << QPoint(10, 30) << QPoint(60, 30) << QPoint(51, 33) << QPoint(51, 27)
                               << QPoint(64, 30);
    }
    void arrow_heads()
    {
        QFETCH(QPoint, tail);
        QFETCH(QPoint, tip);
        QFETCH(QPoint, p);
        QFETCH(QPoint, q);
        QFETCH(QPoint, beyond);
        const QImage image = burnt({object(tool::kArrow, tail, tip)});
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(kWidth, kHeight));
        const QRgb line = rgb(kLineColour);
        QCOMPARE(image.pixel(tip), line);
        QCOMPARE(image.pixel(p), line);
        QCOMPARE(image.pixel(q), line);
        // The barbs end there: one more step out along the base of the head is
        // their white outline, the next one the picture.
        const QPoint step = (p - q) / std::max(1, std::abs((p - q).x()) + std::abs((p - q).y()));
        QCOMPARE(image.pixel(p + step), kWhite);
        QCOMPARE(image.pixel(p + 2 * step), kGrey);
        QCOMPARE(image.pixel((p + q) / 2), line);  // the base of the triangle
        QCOMPARE(image.pixel(beyond), kGrey);
    }

    // Letters sit by their top-left corner 10 pixels in from the left and
    // top and 20 above the bottom edge, in white; the right edge's letter
    // starts at most 10 pixels before that edge and ends inside it, outline
    // included. With the letters off nothing is drawn.
    void letters_at_bitmap_scale()
    {
        const QImage image = burnt({}, true);
        QVERIFY(!image.isNull());
        const int w = kWidth, h = kHeight;
        const QList<QPoint> anchors{{w - 10, h / 2}, {w / 2, h - 20}, {10, h / 2}, {w / 2, 10}};
        QCOMPARE(anchors, (QList<QPoint>{{91, 37}, {50, 55}, {10, 37}, {50, 10}}));
        // The right edge's letter, whole and inside the picture.
        const QRect right_area(60, 34, w - 60, 23);
        const QRect right = box_of(image, kWhite, right_area);
        QVERIFY(!right.isEmpty());
        QVERIFY2(right.left() <= w - 10 && right.right() <= w - 3,
                 qPrintable(QStringLiteral("right letter from %1 to %2").arg(right.left()).arg(right.right())));
        QVERIFY(right.top() >= h / 2 && right.top() <= h / 2 + 6);
        for (const QPoint& a : anchors.mid(1)) {
            const QRect letter = box_of(image, kWhite, QRect(a - QPoint(3, 3), QSize(22, 23)));
            QVERIFY2(!letter.isEmpty(), qPrintable(QStringLiteral("no letter at %1,%2").arg(a.x()).arg(a.y())));
            QVERIFY2(letter.left() >= a.x() && letter.left() <= a.x() + 3,
                     qPrintable(QStringLiteral("left %1 for %2").arg(letter.left()).arg(a.x())));
            QVERIFY2(letter.top() >= a.y() && letter.top() <= a.y() + 6,
                     qPrintable(QStringLiteral("top %1 for %2").arg(letter.top()).arg(a.y())));
        }
        // Every white pixel belongs to one of the four letters.
        int in_letters = count_pixels(image, kWhite, right_area);
        for (const QPoint& a : anchors.mid(1))
            in_letters += count_pixels(image, kWhite, QRect(a - QPoint(3, 3), QSize(22, 23)));
        QCOMPARE(count_pixels(image, kWhite), in_letters);

        QCOMPARE(count_pixels(burnt({}, false), kWhite), 0);
    }

    // An angle whose third point is not placed burns as its first leg only;
    // once placed, the second leg joins it at the vertex (x2, y2).
    void angle_legs_data()
    {
        QTest::addColumn<bool>("placed");
        QTest::newRow("third point not placed") << false;
        QTest::newRow("third point placed") << true;
    }
    void angle_legs()
    {
        QFETCH(bool, placed);
        TDrawing_Objects angle = object(tool::kAngle, QPoint(20, 60), QPoint(60, 20));
        if (placed) {
            angle.x3 = 20;
            angle.y3 = 20;
        }
        const QImage image = burnt({angle});
        const QRgb line = rgb(kLineColour);
        QCOMPARE(image.pixel(40, 40), line);
        QCOMPARE(image.pixel(40, 20), placed ? line : kGrey);
        // Where a leg from (-1000, -1000) to the vertex would cross the picture.
        QCOMPARE(image.pixel(50, 10), kGrey);
        QCOMPARE(image.pixel(40, 1), kGrey);
        QCOMPARE(count_pixels(image, line, QRect(0, 0, kWidth, 19)), 0);
    }

    // Lines of a text annotation are drawn from its text position; a box too
    // small for them grows to hold them, so the whole text is burnt, as much
    // of it as with a box far larger. Its caption is never drawn, whatever
    // its back colour.
    void text_annotation_box_holds_its_text()
    {
        TDrawing_Objects text = object(tool::kText, QPoint(10, 8), QPoint(40, 20));
        text.text_x = 10;
        text.text_y = 8;
        text.text = QStringLiteral("a caption never shown");
        text.back_color = kBack;
        text.lines = QStringList{QStringLiteral("WW"), QStringLiteral("HHHH"), QStringLiteral("line 3")};
        const QImage image = burnt({text});
        const QRgb ink = rgb(kInk);
        const QRect inked = box_of(image, ink, image.rect());
        QVERIFY(!inked.isEmpty());
        QVERIFY2(inked.right() > 40 && inked.bottom() > 20,
                 qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                .arg(inked.x()).arg(inked.y()).arg(inked.width()).arg(inked.height())));
        TDrawing_Objects roomy = text;
        roomy.x2 = kWidth;
        roomy.y2 = kHeight;
        QCOMPARE(image, burnt({roomy}));
        QCOMPARE(count_pixels(image, rgb(kBack)), 0);
    }

    // A value text is drawn by its top-left corner in its font colour, on
    // its back colour unless that is -1.
    void captions_data()
    {
        QTest::addColumn<int>("back");
        QTest::newRow("transparent") << -1;
        QTest::newRow("opaque") << int(kBack);
    }
    void captions()
    {
        QFETCH(int, back);
        TDrawing_Objects distance = object(tool::kDistance, QPoint(5, 70), QPoint(95, 70));
        distance.text = QStringLiteral("12.3");
        distance.suffix = QStringLiteral(" mm");
        distance.text_x = 20;
        distance.text_y = 15;
        distance.back_color = back;
        const QImage image = burnt({distance});
        const QRect inked = box_of(image, rgb(kInk), image.rect());
        QVERIFY(!inked.isEmpty());
        QVERIFY(inked.left() >= 20 && inked.left() <= 22);
        QVERIFY(inked.top() >= 15 && inked.top() <= 22);
        if (back == -1) {
            QCOMPARE(count_pixels(image, rgb(kBack)), 0);
            QCOMPARE(image.pixel(20, 15), kGrey);
        } else {
            // The field starts at the text position and covers the text.
            QCOMPARE(image.pixel(20, 15), rgb(kBack));
            const QRect field = box_of(image, rgb(kBack), image.rect());
            QCOMPARE(field.topLeft(), QPoint(20, 15));
            QVERIFY(field.contains(inked));
        }
    }

    // Outlines cover the columns and rows from the smaller corner up to, not
    // including, the larger one; a pen of width 0 is one pixel wide.
    void outline_rule_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("pen");
        QTest::newRow("rectangle, pen 0") << int(tool::kRectangle) << 0;
        QTest::newRow("rectangle, pen 1") << int(tool::kRectangle) << 1;
        QTest::newRow("measured rectangle") << int(tool::kRectangleMeasure) << 1;
        QTest::newRow("ellipse") << int(tool::kEllipse) << 1;
        QTest::newRow("region CT ellipse") << int(tool::kRegionCtNumber) << 1;
    }
    void outline_rule()
    {
        QFETCH(int, kind);
        QFETCH(int, pen);
        // Drawn from the bottom-right corner: the outline does not depend on the order.
        const QImage image = burnt({object(kind, QPoint(80, 60), QPoint(20, 10))}, false, style(pen));
        const QRect outline = box_of(image, rgb(kLineColour), image.rect());
        QCOMPARE(outline, QRect(QPoint(20, 10), QPoint(79, 59)));
        QCOMPARE(image.pixel(50, 35), kGrey);  // no fill
    }

    // Burnt letters, shapes and texts carry their one-pixel outline into the
    // picture, so a white letter reads on a bright picture and a black line on
    // a dark one; every other pixel of the picture keeps its grey.
    void outline_burnt_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<int>("ink");
        QTest::addColumn<int>("grey");
        QTest::addColumn<int>("halo");
        QTest::newRow("white letters on a bright picture") << "letters" << 0xFFFFFF << 250 << 0x000000;
        QTest::newRow("black line on a dark picture") << "line" << 0x000000 << 4 << 0xFFFFFF;
        QTest::newRow("black arrow on a dark picture") << "arrow" << 0x000000 << 4 << 0xFFFFFF;
        QTest::newRow("white annotation lines on a bright picture") << "lines" << 0xFFFFFF << 250 << 0x000000;
        QTest::newRow("yellow caption on a bright picture") << "caption" << 0x00FFFF << 250 << 0x000000;
    }
    void outline_burnt()
    {
        QFETCH(QString, element);
        QFETCH(int, ink);
        QFETCH(int, grey);
        QFETCH(int, halo);
        zv::OverlayStyle s = style();
        s.line_color = ink;
        zv::DrawingObjectList objects;
        TDrawing_Objects o = object(tool::kLine, QPoint(10, 60), QPoint(90, 15));
        o.font_color = ink;
        if (element == "arrow") {
            o.kind = tool::kArrow;
        } else if (element == "lines") {
            o = object(tool::kText, QPoint(8, 8), QPoint(95, 70));
            o.font_color = ink;
            o.text_x = 8;
            o.text_y = 8;
            o.lines = QStringList{QStringLiteral("liver"), QStringLiteral("lesion")};
        } else if (element == "caption") {
            o.kind = 0;  // no shape of its own: only its text
            o.text = QStringLiteral("52.9");
            o.suffix = QStringLiteral(" mm");
            o.text_x = 20;
            o.text_y = 30;
        }
        if (element != "letters")
            objects << o;
        const QImage image = burnt(objects, element == "letters", s, grey8(kWidth, kHeight, grey));
        QVERIFY(!image.isNull());
        const QString fault = zv_test::outline_fault(image, rgb(ink), rgb(halo), qRgb(grey, grey, grey));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Nothing to draw: the picture is only made 24-bit, a deep grey one
    // through its window, pixel for pixel as it shows.
    void deep_grey_converted_through_its_window()
    {
        zv::ImageDocument doc;
        doc.SetBitmap(grey12_ramp(kWidth, kHeight));
        zv::apply_document_window(doc, 1200, 2000, 0.0, 1.0, 0x000000, 0xFFFFFF);
        const QImage shown = doc.display_image().convertToFormat(QImage::Format_RGB32);
        zv::OverlayScene nothing;
        QCOMPARE(zv::burn_overlays(doc, nothing, style()), int(zv::kSuccess));
        QCOMPARE(doc.ImageBitDepth(), 24);
        const QImage out = zv::qimage_from_bitmap(*doc.Bitmap()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(out.size(), QSize(kWidth, kHeight));
        QCOMPARE(out, shown);
        // The window shows: black below 1400, white from 2600.
        QCOMPARE(out.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(out.pixel(100, 74), kWhite);
    }

    // The inset lands where it lies over the picture: a rectangle drawn on a
    // viewport at 200 % zoom, panned, is pasted at
    // (R((left - view left) x width / view width), R((top - view top) x height / view height)),
    // with its own brightness; the rest of the picture stays. Beyond the
    // picture's edge nothing is pasted.
    void inset_paste_mapping_data()
    {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("inside") << QRect(QPoint(40, 61), QPoint(99, 110)) << QRect(35, 23, 30, 25);
        QTest::newRow("over the right edge") << QRect(QPoint(150, 21), QPoint(219, 60)) << QRect(90, 3, 11, 20);
    }
    void inset_paste_mapping()
    {
        QFETCH(QRect, client);
        QFETCH(QRect, expected);
        const zv::ViewTransform view(QRect(-30, 15, 2 * kWidth, 2 * kHeight), QRect(0, 0, kWidth, kHeight));
        zv::ImageDocument picture;
        picture.SetBitmap(grey12_ramp(kWidth, kHeight));
        zv::apply_document_window(picture, 8000, 4000, 0.0, 1.0, 0x000000, 0xFFFFFF);

        zv::RegionInset inset;
        inset.make(200, 8000, 4000, 0, 0);
        const zv::RegionEdges edges = zv::RegionEdges::of(client);
        const zv::RegionCrop crop = zv::region_crop(view, edges);
        inset.take_pixels(picture, crop.bitmap_rect());
        inset.show();
        inset.brightness = 400;
        inset.apply_look();
        const QImage inset_look = inset.picture().convertToFormat(QImage::Format_RGB32);

        // The place as the desktop kit computes it from the inset's client position.
        const int x = qRound(double((client.left() - view.view().left()) * kWidth) / view.view().width());
        const int y = qRound(double((client.top() - view.view().top()) * kHeight) / view.view().height());
        QCOMPARE(crop.origin, QPoint(x, y));
        QCOMPARE(zv::inset_paste_rect(inset, QSize(kWidth, kHeight)), expected);

        zv::ImageDocument scratch;
        scratch.CopyBitmapFrom(picture);
        scratch.ColorRes(24);
        const QImage before = zv::qimage_from_bitmap(*scratch.Bitmap()).convertToFormat(QImage::Format_RGB32);
        QVERIFY(zv::composite_region_inset(scratch, inset));
        const QImage after = zv::qimage_from_bitmap(*scratch.Bitmap()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(after.size(), before.size());
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px) {
                const QRgb want = expected.contains(px, py)
                                      ? inset_look.pixel(px - expected.left(), py - expected.top())
                                      : before.pixel(px, py);
                if (after.pixel(px, py) != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(px).arg(py)));
            }
        // The inset is brighter than what it covers.
        QVERIFY(qGray(after.pixel(expected.center())) > qGray(before.pixel(expected.center())) + 40);
    }

    // Only an inset that shows, of at least 1 x 1 pixels, is pasted: a click
    // of the region tool without a drag leaves an inset that never showed,
    // and it must not mark the exported picture.
    void only_a_shown_inset_is_pasted_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("changed");
        QTest::newRow("no inset") << "none" << 0;
        QTest::newRow("made, never shown") << "made" << 0;
        QTest::newRow("cut but not shown") << "cut" << 0;
        QTest::newRow("one pixel, shown") << "pixel" << 1;
    }
    void only_a_shown_inset_is_pasted()
    {
        QFETCH(QString, state);
        QFETCH(int, changed);
        zv::ImageDocument picture;
        picture.SetBitmap(grey8(kWidth, kHeight, kBackground));
        zv::RegionInset inset;
        if (state != "none")
            inset.make(100, 0, 0, 0, 0);
        if (state == "cut" || state == "pixel")
            inset.take_pixels(picture, state == "pixel" ? QRect(30, 20, 1, 1) : QRect(30, 20, 10, 10));
        if (state == "pixel")
            inset.show();
        inset.brightness = 900;
        inset.apply_look();

        zv::ImageDocument scratch;
        scratch.CopyBitmapFrom(picture);
        scratch.ColorRes(24);
        const QImage before = zv::qimage_from_bitmap(*scratch.Bitmap()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(zv::composite_region_inset(scratch, inset), changed > 0);
        QCOMPARE(zv::inset_paste_rect(inset, QSize(kWidth, kHeight)).isEmpty(), changed == 0);
        const QImage after = zv::qimage_from_bitmap(*scratch.Bitmap()).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(count_pixels(after, kGrey), kWidth * kHeight - changed);
        if (changed)
            QVERIFY(qGray(after.pixel(30, 20)) > kBackground + 100);
    }
};

QTEST_MAIN(TestOverlayBurning)
#include "tst_overlay_burning.moc"
