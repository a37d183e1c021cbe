// The region inset without widgets: which pixels a dragged rectangle cuts out
// at 200 % with the view panned, in both drag directions; the corner zones
// and the drag steps; a click at 150 % that must not move the inset; the
// inset's own window from a right drag on a 12-bit picture (against the
// window arithmetic done here) and the brightness/contrast bounds of 8-bit
// and colour insets; where the inset is painted, on screen and burnt; and
// how long a drag on an inset holds its viewport.
#include "imaging/image_document.h"
#include "tests/bitmap_fixtures.h"
#include "viewer/region_inset.h"

#include <QPainter>
#include <QtTest>
#include <cmath>

using zv::RegionEdges;
using zv::RegionGrab;

namespace {

// A 16-bit grey picture whose every sample says where it is: y * 1000 + x.
zv::BitmapPtr numbered_picture(int w, int h)
{
    return zv_test::grey16(w, h, 16, false, [](int x, int y) { return y * 1000 + x; });
}

// A 12-bit CT-like picture: samples 600 .. 1600 in a ramp.
zv::BitmapPtr ramp12(int w, int h)
{
    return zv_test::grey16(w, h, 12, false, [](int x, int y) { return 600 + 10 * x + 5 * y; });
}

zv::BitmapPtr grey8_ramp(int w, int h)
{
    return zv_test::grey8(w, h, [](int x, int y) { return 40 + x + y; });
}

// The viewport's view of a w x h picture at a zoom, its left-top corner at origin.
zv::ViewTransform view_at(int w, int h, double zoom, QPoint origin)
{
    return {QRect(origin, QSize(int(std::lround(w * zoom)), int(std::lround(h * zoom)))), QRect(0, 0, w, h)};
}

}  // namespace

class TestRegionInset : public QObject {
    Q_OBJECT

private slots:
    // A rectangle dragged at 200 % over a view panned to (-30, -20) or at
    // (0, 0): its corners are the picture pixels under them, whichever way it
    // was dragged; the inset holds exactly those samples at 16 bits.
    void crop_at_200_percent_data()
    {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QRect>("expected");
        // Panned: (70 + 30) / 2 = 50, (60 + 20) / 2 = 40; (111 + 30) / 2 = 70.5 -> 70, (101 + 20) / 2 -> 60.
        QTest::newRow("down-right, panned") << QPoint(-30, -20) << QPoint(70, 60) << QPoint(111, 101)
                                            << QRect(50, 40, 20, 20);
        QTest::newRow("up-left, panned") << QPoint(-30, -20) << QPoint(111, 101) << QPoint(70, 60)
                                         << QRect(50, 40, 20, 20);
        // Odd client points fall in the pixel that starts one screen pixel earlier.
        QTest::newRow("down-right, odd corners") << QPoint(0, 0) << QPoint(11, 21) << QPoint(50, 40)
                                                 << QRect(5, 10, 20, 10);
        QTest::newRow("up-right, odd corners") << QPoint(0, 0) << QPoint(11, 40) << QPoint(50, 21)
                                               << QRect(5, 10, 20, 10);
        QTest::newRow("down-left, odd corners") << QPoint(0, 0) << QPoint(50, 21) << QPoint(11, 40)
                                                << QRect(5, 10, 20, 10);
    }
    void crop_at_200_percent()
    {
        QFETCH(QPoint, origin);
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(QRect, expected);
        const zv::ViewTransform view = view_at(100, 80, 2.0, origin);
        RegionEdges edges = RegionEdges::at(press);
        edges.right = release.x();
        edges.bottom = release.y();
        const zv::RegionCrop crop = zv::region_crop(view, edges);
        QCOMPARE(crop.bitmap_rect(), expected);
        QCOMPARE(crop.c0, QPoint(std::min(press.x(), release.x()), std::min(press.y(), release.y())));
        QCOMPARE(crop.c1, QPoint(std::max(press.x(), release.x()), std::max(press.y(), release.y())));

        zv::ImageDocument picture;
        picture.SetBitmap(numbered_picture(100, 80));
        zv::RegionInset inset;
        inset.make(200, 400, 40, 0, 0);
        inset.take_pixels(picture, crop.bitmap_rect());
        const zv::BitmapPtr cut = inset.document()->Bitmap();
        QVERIFY(cut);
        QCOMPARE(cut->format, zv::Bitmap::Format::Gray16);
        QCOMPARE(cut->bits_stored, 16);
        QCOMPARE(QSize(cut->width, cut->height), expected.size());
        for (int y = 0; y < cut->height; ++y)
            for (int x = 0; x < cut->width; ++x)
                QCOMPARE(cut->sample(x, y), (expected.top() + y) * 1000 + expected.left() + x);
    }

    // A rectangle reaching past the picture keeps only the part inside it;
    // one drawn far beyond the picture at a small zoom costs no memory.
    void crop_beyond_the_picture()
    {
        zv::ImageDocument picture;
        picture.SetBitmap(numbered_picture(100, 80));
        zv::RegionInset inset;
        inset.make(100, 1, 0, 0, 0);
        inset.take_pixels(picture, QRect(90, -5, 20, 15));
        QCOMPARE(inset.rect(), QRect(90, -5, 20, 15));
        QCOMPARE(inset.picture_rect(), QRect(90, 0, 10, 10));
        QCOMPARE(inset.document()->Bitmap()->sample(0, 0), 90);

        inset.take_pixels(picture, QRect(-100000, -100000, 200000, 200000));
        QCOMPARE(inset.picture_rect(), QRect(0, 0, 100, 80));
        QCOMPARE(inset.document()->ImageWidth(), 100);

        inset.take_pixels(picture, QRect(500, 500, 10, 10));
        QVERIFY(inset.picture_rect().isEmpty());
        QVERIFY(inset.picture().isNull());
    }

    // At 150 % a rounded client edge converted back lands a pixel off: a
    // click on the inset that moves nothing must keep its rectangle, and a
    // corner drag keeps the edges it did not move.
    void no_creep_at_150_percent()
    {
        const zv::ViewTransform view = view_at(100, 80, 1.5, QPoint(0, 0));
        const QRect bitmap(3, 3, 10, 10);
        const QRect client = view.bitmap_to_client(bitmap);
        QCOMPARE(client, QRect(4, 4, 16, 16));  // R(4.5) = 4, R(19.5) = 20
        const RegionEdges edges = RegionEdges::of(client);
        QCOMPARE(zv::region_crop(view, edges).origin, QPoint(2, 2));  // what a bare conversion gives
        const zv::KnownEdges known{edges, bitmap};
        QCOMPARE(zv::region_crop(view, edges, known).bitmap_rect(), bitmap);

        RegionEdges grown = edges;
        grown.right += 9;  // 29 / 1.5 = 19.3
        QCOMPARE(zv::region_crop(view, grown, known).bitmap_rect(), QRect(3, 3, 16, 10));
    }

    // A drag on an inset holds its viewport from the press until every
    // button is up: a release with another button held goes on with it; a
    // right press takes the viewport and keeps the start a left press took;
    // ending the tool ends any drag.
    void drag_holds_its_viewport()
    {
        const zv::KnownEdges start{RegionEdges{10, 40, 20, 50}, QRect(5, 10, 15, 15)};
        zv::RegionDrag drag;
        QVERIFY(!drag.on(0));
        QVERIFY(!drag.on(-1));

        drag.begin_left(2, start);
        QVERIFY(drag.on(2));
        QVERIFY(!drag.on(0));
        QCOMPARE(drag.start().client, start.client);
        QCOMPARE(drag.start().bitmap, start.bitmap);

        drag.release(true);  // the right button still held
        QVERIFY(drag.on(2));
        drag.release(false);
        QVERIFY(!drag.on(2));
        QCOMPARE(drag.viewport(), -1);

        drag.begin(3);  // a right press
        QVERIFY(drag.on(3));
        QCOMPARE(drag.start().bitmap, start.bitmap);
        drag.end();
        QVERIFY(!drag.on(3));
    }

    void grab_zones_data()
    {
        QTest::addColumn<QPoint>("p");
        QTest::addColumn<QSize>("inset");
        QTest::addColumn<int>("grab");
        const QSize s(40, 30);
        QTest::newRow("top-left corner") << QPoint(0, 0) << s << int(RegionGrab::top_left);
        QTest::newRow("top-left zone edge") << QPoint(5, 5) << s << int(RegionGrab::top_left);
        QTest::newRow("just beyond top-left") << QPoint(6, 5) << s << int(RegionGrab::move);
        QTest::newRow("bottom-right zone edge") << QPoint(35, 25) << s << int(RegionGrab::bottom_right);
        QTest::newRow("bottom-right pixel") << QPoint(39, 29) << s << int(RegionGrab::bottom_right);
        QTest::newRow("just before bottom-right") << QPoint(34, 29) << s << int(RegionGrab::move);
        QTest::newRow("middle") << QPoint(20, 15) << s << int(RegionGrab::move);
        QTest::newRow("small inset: top-left first") << QPoint(4, 4) << QSize(8, 8) << int(RegionGrab::top_left);
    }
    void grab_zones()
    {
        QFETCH(QPoint, p);
        QFETCH(QSize, inset);
        QFETCH(int, grab);
        QCOMPARE(int(zv::region_grab_at(p, inset)), grab);
        QCOMPARE(zv::region_corner_zone(p, inset), grab != int(RegionGrab::move));
    }

    // Drag steps on a 200 x 150 viewport with the inset at x 50..90, y 40..70.
    void drag_steps_data()
    {
        QTest::addColumn<int>("grab");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("step");
        QTest::addColumn<QRect>("start");  // left, top, right - left, bottom - top
        QTest::addColumn<QRect>("expected");
        const QRect e(50, 40, 40, 30);
        const int tl = int(RegionGrab::top_left), br = int(RegionGrab::bottom_right), mv = int(RegionGrab::move);
        QTest::newRow("top-left follows") << tl << QPoint(30, 20) << QPoint() << e << QRect(30, 20, 60, 50);
        QTest::newRow("top-left, pointer off the viewport") << tl << QPoint(-5, 20) << QPoint() << e << e;
        QTest::newRow("top-left, fixed corner off the viewport")
            << tl << QPoint(30, 20) << QPoint() << QRect(50, 40, 150, 30) << QRect(50, 40, 150, 30);
        QTest::newRow("bottom-right follows") << br << QPoint(120, 100) << QPoint() << e << QRect(50, 40, 70, 60);
        QTest::newRow("bottom-right, inset at the left edge")
            << br << QPoint(120, 100) << QPoint() << QRect(0, 40, 90, 30) << QRect(0, 40, 90, 30);
        QTest::newRow("move") << mv << QPoint(100, 60) << QPoint(10, 5) << e << QRect(60, 45, 40, 30);
        QTest::newRow("move onto the right edge") << mv << QPoint(190, 60) << QPoint(110, 0) << e << e;
        QTest::newRow("move past the left edge") << mv << QPoint(0, 60) << QPoint(-51, 0) << e << e;
    }
    void drag_steps()
    {
        QFETCH(int, grab);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, step);
        QFETCH(QRect, start);
        QFETCH(QRect, expected);
        const RegionEdges e = zv::region_drag_step(RegionEdges::of(start), RegionGrab(grab), pointer, step,
                                                   QRect(0, 0, 200, 150));
        QCOMPARE(e, RegionEdges::of(expected));
    }

    // A right drag on a 12-bit inset (rescale -1024, 1) from 400/40: 10 px
    // right and 6 px down give 450/70, and the inset shows that window
    // (worked out here: black up to (70 + 1024) - 225, white from + 450);
    // the picture it was cut from keeps its own. Far to the left the width
    // stops at 1.
    void own_window_from_a_right_drag()
    {
        zv::ImageDocument picture;
        picture.SetBitmap(ramp12(64, 48));
        zv::apply_document_window(picture, 400, 40, -1024.0, 1.0, 0, 0xFFFFFF);
        const QImage viewport_before = picture.display_image().copy();

        zv::RegionInset inset;
        inset.make(100, 400, 40, 0, 0);
        inset.take_pixels(picture, QRect(10, 8, 30, 20));
        QVERIFY(inset.has_own_window());
        const zv::InsetWindow w = zv::region_window_step(inset.ww, inset.wl, QPoint(10, 6));
        QCOMPARE(w.width, 450);
        QCOMPARE(w.level, 70);
        inset.ww = w.width;
        inset.wl = w.level;
        inset.apply_window(-1024.0, 1.0, 0, 0xFFFFFF);

        const QImage shown = inset.picture();
        QCOMPARE(shown.size(), QSize(30, 20));
        const int lo = (70 + 1024) - 225, hi = (70 + 1024) + 225;
        int worst = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const int v = 600 + 10 * (10 + x) + 5 * (8 + y);
                const int want = v <= lo ? 0 : v >= hi ? 255 : int(std::lround(255.0 * (v - lo) / (hi - lo)));
                worst = std::max(worst, std::abs(qGray(shown.pixel(x, y)) - want));
            }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        QCOMPARE(picture.display_image(), viewport_before);

        QCOMPARE(zv::region_window_step(450, 70, QPoint(-200, 0)).width, 1);
        QCOMPARE(zv::region_window_step(450, 70, QPoint(0, -3)).level, 55);
    }

    // 8-bit and colour insets take brightness and contrast from a right drag,
    // both with the horizontal movement; a step that would leave
    // -1000 .. 1000 leaves that value as it was (not clamped).
    void brightness_contrast_bounds_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("contrast");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("brightness_after");
        QTest::addColumn<int>("contrast_after");
        QTest::newRow("both follow") << 0 << 0 << 4 << 20 << 20;
        QTest::newRow("both back") << 100 << -50 << -3 << 85 << -65;
        QTest::newRow("brightness at the top") << 998 << 0 << 1 << 998 << 5;
        QTest::newRow("contrast at the bottom") << 0 << -998 << -1 << -5 << -998;
        QTest::newRow("onto the bounds") << 995 << -995 << 1 << 1000 << -990;
        QTest::newRow("both out") << 1000 << 1000 << 1 << 1000 << 1000;
    }
    void brightness_contrast_bounds()
    {
        QFETCH(int, brightness);
        QFETCH(int, contrast);
        QFETCH(int, dx);
        QFETCH(int, brightness_after);
        QFETCH(int, contrast_after);
        const zv::InsetLook look = zv::region_look_step(brightness, contrast, dx);
        QCOMPARE(look.brightness, brightness_after);
        QCOMPARE(look.contrast, contrast_after);

        for (const zv::BitmapPtr& b : {grey8_ramp(32, 32), zv_test::coordinate_picture(32, 32)}) {
            zv::ImageDocument picture;
            picture.SetBitmap(b);
            zv::RegionInset inset;
            inset.make(100, 1, 1, brightness, contrast);
            inset.take_pixels(picture, QRect(4, 4, 16, 16));
            QVERIFY(!inset.has_own_window());
            inset.brightness = look.brightness;
            inset.contrast = look.contrast;
            inset.apply_look();
            QCOMPARE(inset.document()->PaintIntensity(), brightness_after);
            QCOMPARE(inset.document()->PaintContrast(), contrast_after);
            QCOMPARE(picture.PaintIntensity(), 0);
        }
    }

    // Painted through a viewport's view at 200 % panned to (-30, -20), every
    // screen pixel inside the frame shows the picture pixel the view puts
    // there; burnt through the identity, the inset replaces exactly its
    // pixels of the picture and nothing else.
    void painted_where_the_picture_is()
    {
        zv::ImageDocument picture;
        picture.SetBitmap(zv_test::coordinate_picture(100, 80));
        zv::RegionInset inset;
        inset.make(200, 1, 1, 0, 0);
        inset.take_pixels(picture, QRect(50, 40, 20, 15));
        inset.show();

        const zv::ViewTransform view = view_at(100, 80, 2.0, QPoint(-30, -20));
        QImage screen(200, 150, QImage::Format_RGB32);
        screen.fill(Qt::blue);
        {
            QPainter p(&screen);
            inset.paint(p, view, {true, false});
        }
        const QRect client(70, 60, 40, 30);
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x) {
                const QRgb c = screen.pixel(x, y);
                if (!client.contains(x, y)) {
                    QCOMPARE(c, qRgb(0, 0, 255));
                } else if (x == client.left() || x == client.right() || y == client.top() || y == client.bottom()) {
                    QCOMPARE(c, qRgb(255, 255, 255));  // the frame
                } else {
                    QCOMPARE(zv_test::pixel_shown(screen, QPoint(x, y)), QPoint((x + 30) / 2, (y + 20) / 2));
                }
            }

        // A brighter inset burnt into the picture at one pixel a pixel.
        inset.brightness = 500;
        inset.apply_look();
        QImage burnt(100, 80, QImage::Format_RGB32);
        burnt.fill(Qt::blue);
        {
            QPainter p(&burnt);
            inset.paint(p, zv::ViewTransform::identity(QSize(100, 80)), {false, false});
        }
        const QImage own = inset.picture();
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                if (QRect(50, 40, 20, 15).contains(x, y))
                    QCOMPARE(burnt.pixel(x, y), own.pixel(x - 50, y - 40));
                else
                    QCOMPARE(burnt.pixel(x, y), qRgb(0, 0, 255));
            }
        QVERIFY(qRed(own.pixel(0, 0)) > 50);  // brighter than the picture's own pixel there
    }
};

QTEST_MAIN(TestRegionInset)
#include "tst_region_inset.moc"
