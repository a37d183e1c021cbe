// The image control: the view of an image document. View geometry and the
// pixel aspect, repaint control, painting, the inset picture, input events,
// and the document's members reached through the control. The document's own
// pixel and level work is tested without a widget in tst_image_document.
#include "platform/image_control.h"
#include "platform/image_document.h"
#include "platform/image_error.h"
#include "platform/view_geometry.h"
#include "platform/view_transform.h"
#include "tests/bitmap_fixtures.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <map>
#include <utility>

using zv::ImageControl;
using zv::ImageDocument;
using zv_test::apply_window;
using zv_test::gray16;
using zv_test::gray8;
using zv_test::grey_at;
using zv_test::rgb24;
using zv_test::rgb_at;
using zv_test::samples;

class TestImageControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { env_ = std::make_unique<zv_test::IsolatedEnv>(); }

    void client_bitmap_mapping_data();
    void client_bitmap_mapping();
    void view_rectangles_data();
    void view_rectangles();
    void zoom_factor_leaves_fit();
    void pixel_aspect_data();
    void pixel_aspect();
    void view_follows_the_picture_data();
    void view_follows_the_picture();
    void auto_repaint_suppresses_painting();
    void document_changes_repaint();
    void error_modes_data();
    void error_modes();
    void document_sources();
    void clipboard_copy();
    void one_pixel_image();
    void rendered_pixels();
    void memory_held_by_the_view();
    void input_events();

private:
    std::unique_ptr<zv_test::IsolatedEnv> env_;
};

// ------------------------------------------------------------- geometry

void TestImageControl::client_bitmap_mapping_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QPoint>("client");
    QTest::addColumn<QPoint>("bitmap");      // ClientToBitmap(client)
    QTest::addColumn<QPoint>("bitmap_in");
    QTest::addColumn<QPoint>("client_out");  // BitmapToClient(bitmap_in)

    // Bitmap 200 x 100 in a 400 x 300 client.
    QTest::newRow("100% at origin") << int(zv::smNormal) << 100 << 0 << 0 << QPoint(5, 7) << QPoint(5, 7)
                                    << QPoint(5, 7) << QPoint(5, 7);
    QTest::newRow("200% offset") << int(zv::smZoom) << 200 << 10 << 20 << QPoint(12, 22) << QPoint(1, 1)
                                 << QPoint(1, 1) << QPoint(12, 22);
    QTest::newRow("200% second half of a pixel") << int(zv::smZoom) << 200 << 10 << 20 << QPoint(13, 23)
                                                 << QPoint(1, 1) << QPoint(0, 0) << QPoint(10, 20);
    // Trunc goes toward zero: half a pixel left of the view is still column 0.
    QTest::newRow("200% just left of the view") << int(zv::smZoom) << 200 << 10 << 20 << QPoint(9, 19)
                                                << QPoint(0, 0) << QPoint(2, 3) << QPoint(14, 26);
    QTest::newRow("200% further left") << int(zv::smZoom) << 200 << 10 << 20 << QPoint(7, 20) << QPoint(-1, 0)
                                       << QPoint(-1, 0) << QPoint(8, 20);
    // R halves to even: 2.5 -> 2, 3.5 -> 4.
    QTest::newRow("50% halves to even (down)") << int(zv::smZoom) << 50 << 0 << 0 << QPoint(3, 3) << QPoint(6, 6)
                                               << QPoint(5, 5) << QPoint(2, 2);
    QTest::newRow("50% halves to even (up)") << int(zv::smZoom) << 50 << 0 << 0 << QPoint(3, 3) << QPoint(6, 6)
                                             << QPoint(7, 7) << QPoint(4, 4);
    // 100 x 200/300 = 66.67; 75 x 100/150 = 50. 1.5 x 66 = 99; 1.5 x 3 = 4.5 -> 4, 1.5 x 1 = 1.5 -> 2.
    QTest::newRow("150% panned") << int(zv::smZoom) << 150 << -30 << -15 << QPoint(70, 60) << QPoint(66, 50)
                                 << QPoint(66, 50) << QPoint(69, 60);
    QTest::newRow("150% panned, halves") << int(zv::smZoom) << 150 << -30 << -15 << QPoint(-30, -15)
                                         << QPoint(0, 0) << QPoint(3, 1) << QPoint(-26, -13);
    // Fit: 2x, view 400 x 200; 201 x 200/400 = 100.5 -> 100.
    QTest::newRow("fit") << int(zv::smFit) << 0 << 0 << 50 << QPoint(201, 151) << QPoint(100, 50)
                         << QPoint(100, 50) << QPoint(200, 150);
}

void TestImageControl::client_bitmap_mapping()
{
    QFETCH(int, mode);
    QFETCH(int, zoom);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QPoint, client);
    QFETCH(QPoint, bitmap);
    QFETCH(QPoint, bitmap_in);
    QFETCH(QPoint, client_out);

    ImageControl c;
    c.resize(400, 300);
    c.SetBitmap(gray8(200, 100, {1}));
    if (mode == zv::smZoom)
        c.SetPaintZoomFactor(zoom);
    c.SetPaintSizeMode(mode);
    c.SetViewLeft(left);
    c.SetViewTop(top);
    QCOMPARE(c.SourceWidth(), 200);
    QCOMPARE(c.SourceHeight(), 100);
    QCOMPARE(c.ClientToBitmap(client), bitmap);
    QCOMPARE(c.BitmapToClient(bitmap_in), client_out);

    // The control maps through the transform it hands out: the view rectangle
    // shown and the whole bitmap, and the very same points.
    const zv::ViewTransform t = c.view_transform();
    QCOMPARE(t.view(), c.view_rect());
    QCOMPARE(t.source(), QRect(0, 0, 200, 100));
    for (const QPoint p : {client, bitmap_in, QPoint(0, 0), QPoint(-7, 3), QPoint(399, 299), QPoint(201, 101)}) {
        QCOMPARE(c.ClientToBitmap(p), t.client_to_bitmap(p));
        QCOMPARE(c.BitmapToClient(p), t.bitmap_to_client(p));
    }
}

void TestImageControl::view_rectangles_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QRect>("view");  // centred
    QTest::addColumn<int>("factor");  // PaintZoomFactor afterwards

    QTest::newRow("fit enlarges") << QSize(200, 100) << QSize(400, 300) << int(zv::smFit) << 0
                                  << QRect(0, 50, 400, 200) << 200;
    QTest::newRow("fit shrinks") << QSize(1000, 500) << QSize(400, 300) << int(zv::smFit) << 0
                                 << QRect(0, 50, 400, 200) << 40;
    QTest::newRow("fit tall") << QSize(100, 300) << QSize(400, 300) << int(zv::smFit) << 0
                              << QRect(150, 0, 100, 300) << 100;
    // 100/7 = 14.2857: 3 x 14.2857 = 42.86 -> 43; (100 - 43) / 2 = 28.5 -> 28.
    QTest::newRow("fit rounds") << QSize(3, 7) << QSize(100, 100) << int(zv::smFit) << 0
                                << QRect(28, 0, 43, 100) << 1429;
    QTest::newRow("actual size centred") << QSize(200, 100) << QSize(400, 300) << int(zv::smNormal) << 100
                                         << QRect(100, 100, 200, 100) << 100;
    QTest::newRow("actual size, odd client") << QSize(200, 100) << QSize(401, 301) << int(zv::smNormal) << 100
                                             << QRect(100, 100, 200, 100) << 100;
    // (400 - 1001) / 2 = -300.5 -> -300 (toward zero).
    QTest::newRow("actual size larger than client") << QSize(1001, 501) << QSize(400, 300) << int(zv::smNormal)
                                                    << 100 << QRect(-300, -100, 1001, 501) << 100;
    QTest::newRow("zoom 250") << QSize(200, 100) << QSize(400, 300) << int(zv::smZoom) << 250
                              << QRect(-50, 25, 500, 250) << 250;
}

void TestImageControl::view_rectangles()
{
    QFETCH(QSize, image);
    QFETCH(QSize, client);
    QFETCH(int, mode);
    QFETCH(int, zoom);
    QFETCH(QRect, view);
    QFETCH(int, factor);

    ImageControl c;
    c.resize(client);
    c.SetBitmap(gray8(image.width(), image.height(), {0}));
    if (zoom)
        c.SetPaintZoomFactor(zoom);
    c.SetPaintSizeMode(mode);
    QCOMPARE(c.ViewWidth(), view.width());
    QCOMPARE(c.ViewHeight(), view.height());
    QCOMPARE(c.PaintZoomFactor(), factor);

    // The viewer centres by hand: (client - view) / 2, truncated.
    c.SetViewLeft((c.ClientWidth() - c.ViewWidth()) / 2);
    c.SetViewTop((c.ClientHeight() - c.ViewHeight()) / 2);
    QCOMPARE(c.view_rect(), view);

    // CenterImage keeps it there whatever the stored origin.
    c.SetViewLeft(5);
    c.SetViewTop(5);
    c.SetCenterImage(true);
    QCOMPARE(c.view_rect(), view);
    QCOMPARE(zv::centred_origin(client, view.size()), view.topLeft());
}

void TestImageControl::zoom_factor_leaves_fit()
{
    ImageControl c;
    c.resize(400, 300);
    c.SetBitmap(gray8(200, 100, {0}));
    c.SetPaintSizeMode(zv::smFit);
    QCOMPARE(c.PaintZoomFactor(), 200);
    c.SetPaintZoomFactor(100);
    QCOMPARE(c.PaintSizeMode(), int(zv::smZoom));
    QCOMPARE(c.PaintZoomFactor(), 100);
    QCOMPARE(c.ViewWidth(), 200);
    // In actual size the factor set is kept but the view stays at the bitmap's size.
    c.SetPaintSizeMode(zv::smNormal);
    c.SetPaintZoomFactor(300);
    QCOMPARE(c.PaintZoomFactor(), 300);
    QCOMPARE(c.ViewWidth(), 200);
    c.SetPaintSizeMode(zv::smZoom);
    QCOMPARE(c.ViewWidth(), 600);
    // Without a bitmap there is no view.
    ImageControl empty;
    QCOMPARE(empty.ViewWidth(), 0);
    QCOMPARE(empty.ClientToBitmap(QPoint(3, 4)), QPoint(3, 4));
}

void TestImageControl::pixel_aspect_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("view");       // 100 x 100 bitmap, 400 x 300 client, origin (0, 0)
    QTest::addColumn<int>("factor");       // PaintZoomFactor
    QTest::addColumn<QPoint>("client");
    QTest::addColumn<QPoint>("bitmap");      // ClientToBitmap(client)
    QTest::addColumn<QPoint>("bitmap_in");
    QTest::addColumn<QPoint>("client_out");  // BitmapToClient(bitmap_in)

    // Pixel Spacing 2.0\1.0: rows twice as far apart as columns, so a square
    // bitmap shows twice as high as wide. x maps 1:1, y 2:1 (61 / 2 = 30.5 -> 30).
    QTest::newRow("normal") << int(zv::smNormal) << QRect(0, 0, 100, 200) << 100 << QPoint(10, 61)
                            << QPoint(10, 30) << QPoint(10, 30) << QPoint(10, 60);
    // Fit: 300 / 200 = 1.5; x 30 / 1.5 = 20, y 61 / 3 = 20.33 -> 20.
    QTest::newRow("fit") << int(zv::smFit) << QRect(0, 0, 150, 300) << 150 << QPoint(30, 61) << QPoint(20, 20)
                         << QPoint(20, 20) << QPoint(30, 60);
}

void TestImageControl::pixel_aspect()
{
    QFETCH(int, mode);
    QFETCH(QRect, view);
    QFETCH(int, factor);
    QFETCH(QPoint, client);
    QFETCH(QPoint, bitmap);
    QFETCH(QPoint, bitmap_in);
    QFETCH(QPoint, client_out);

    ImageControl c;
    c.resize(400, 300);
    c.SetFrameThickness(0);
    // Top half 0, bottom half 255, so the painted shape shows.
    QList<int> v;
    for (int i = 0; i < 100 * 100; ++i)
        v << (i < 50 * 100 ? 0 : 255);
    c.SetBitmap(gray8(100, 100, v));
    c.SetBackColor(0x0000FF);  // red around the picture
    c.SetPaintSizeMode(mode);
    QCOMPARE(c.PixelAspect(), 1.0);
    QCOMPARE(c.ViewHeight(), c.ViewWidth());

    c.SetPixelAspect(zv::pixel_aspect(2.0, 1.0));
    QCOMPARE(c.PixelAspect(), 2.0);
    QCOMPARE(c.view_rect(), view);
    QCOMPARE(c.ViewHeight(), 2 * c.ViewWidth());
    QCOMPARE(c.PaintZoomFactor(), factor);
    QCOMPARE(c.ClientToBitmap(client), bitmap);
    QCOMPARE(c.BitmapToClient(bitmap_in), client_out);
    QCOMPARE(c.view_transform().client_to_bitmap(client), bitmap);
    // The last row of the bitmap ends at the bottom of the view, the last column at its right.
    QCOMPARE(c.ClientToBitmap(view.bottomRight()), QPoint(99, 99));

    // On screen the picture is that high: dark top half, light bottom half, background beyond.
    const QImage shot = c.grab().toImage();
    const int mid_x = view.width() / 2;
    QCOMPARE(grey_at(shot, mid_x, view.height() / 2 - 2), 0);
    QCOMPARE(grey_at(shot, mid_x, view.height() / 2 + 2), 255);
    QCOMPARE(grey_at(shot, mid_x, view.height() - 1), 255);
    QCOMPARE(shot.pixel(view.width() + 1, 10), qRgb(255, 0, 0));
    if (view.height() < 300)
        QCOMPARE(shot.pixel(mid_x, view.height() + 1), qRgb(255, 0, 0));

    // A quarter turn turns the pixels too: the turned picture is twice as
    // wide as high; a half turn keeps the shape; a failed turn changes nothing.
    QCOMPARE(c.Rotate(9000), 1);
    QCOMPARE(c.PixelAspect(), 0.5);
    QCOMPARE(c.ViewWidth(), 2 * c.ViewHeight());
    QCOMPARE(c.Rotate(18000), 1);
    QCOMPARE(c.PixelAspect(), 0.5);
    QCOMPARE(c.Rotate(-9000), 1);
    QCOMPARE(c.PixelAspect(), 2.0);
    QVERIFY(c.Rotate(4500) != 1);
    QCOMPARE(c.PixelAspect(), 2.0);

    // A value that makes no sense counts as square pixels.
    c.SetPixelAspect(0.0);
    QCOMPARE(c.PixelAspect(), 1.0);
}

void TestImageControl::view_follows_the_picture_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QSize>("view");
    // 3 x 2 turned a quarter is 2 x 3; the third frame of a list is 1 x 4.
    QTest::newRow("rotate") << "rotate" << QSize(2, 3);
    QTest::newRow("flip") << "flip" << QSize(3, 2);
    QTest::newRow("list index") << "index" << QSize(1, 4);
    QTest::newRow("size") << "size" << QSize(5, 7);
}

void TestImageControl::view_follows_the_picture()
{
    QFETCH(QString, op);
    QFETCH(QSize, view);
    ImageControl c;
    c.resize(300, 300);
    QCOMPARE(c.SetBitmapList({gray8(3, 2, {1}), gray8(3, 1, {20}), gray8(1, 4, {30})}), 1);
    QCOMPARE(c.ViewWidth(), 3);
    if (op == "rotate")
        QCOMPARE(c.Rotate(9000, 1, 0), 1);
    else if (op == "flip")
        QCOMPARE(c.Flip(), 1);
    else if (op == "index")
        QCOMPARE(c.SetBitmapListIndex(2), 1);
    else
        QCOMPARE(c.Size(5, 7), 1);
    QCOMPARE(c.ViewWidth(), view.width());
    QCOMPARE(c.ViewHeight(), view.height());
    QCOMPARE(c.SourceWidth(), view.width());
    QCOMPARE(c.SourceHeight(), view.height());
    QCOMPARE(c.ClientToBitmap(QPoint(view.width() - 1, view.height() - 1)), QPoint(view.width() - 1, view.height() - 1));
}

// ------------------------------------------------------------- repaint control

void TestImageControl::auto_repaint_suppresses_painting()
{
    ImageControl c;
    int paints = 0;
    connect(&c, &ImageControl::OnPaint, &c, [&](QPainter*) { ++paints; });
    c.resize(64, 64);
    c.SetBitmap(gray16(8, 8, 12, false, {100, 2000}));
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QTRY_VERIFY(paints > 0);
    QTest::qWait(50);
    const int settled = paints;

    // With automatic repaint a change repaints.
    c.SetPaintIntensity(100);
    QTRY_COMPARE(paints, settled + 1);

    // Without it nothing repaints, however many changes.
    c.SetAutoRepaint(false);
    c.SetPaintIntensity(200);
    c.SetViewLeft(5);
    apply_window(c, 0, 1000);
    c.SetPaintZoomFactor(200);
    c.SetPaintSizeMode(zv::smZoom);
    QTest::qWait(100);
    QCOMPARE(paints, settled + 1);

    // RepaintAll paints at once, also now.
    c.RepaintAll();
    QCOMPARE(paints, settled + 2);
    // The picture shown is the changed one: zoomed from x = 5, windowed 0..1000.
    // (Grabbing shows what RepaintAll drew, without drawing again.)
    const QImage shot = c.grab().toImage();
    QCOMPARE(paints, settled + 2);
    QCOMPARE(grey_at(shot, 6, 2), qMin(255, 26 + 51));  // 100 -> 25.5 -> 26, intensity 200 adds 51
    QCOMPARE(grey_at(shot, 2, 2), 0);                     // background left of the view

    // Turning it back on repaints what changed meanwhile, once.
    c.SetPaintGamma(150);
    c.SetAutoRepaint(true);
    QTRY_COMPARE(paints, settled + 3);
    QTest::qWait(50);
    QCOMPARE(paints, settled + 3);
}

void TestImageControl::document_changes_repaint()
{
    // Changes made to the document itself reach the control as its own
    // forwarding members' changes do, under the same AutoRepaint rule.
    ImageControl c;
    int paints = 0;
    connect(&c, &ImageControl::OnPaint, &c, [&](QPainter*) { ++paints; });
    c.resize(64, 64);
    c.SetFrameThickness(0);
    c.SetBitmap(gray8(8, 8, {40}));
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    QTRY_VERIFY(paints > 0);
    QTest::qWait(50);
    const int settled = paints;

    ImageDocument& d = c.document();
    QCOMPARE(&d, &std::as_const(c).document());
    QCOMPARE(d.Invert(), 1);
    QTRY_COMPARE(paints, settled + 1);
    // What was painted is the inverted picture (a grab shows it without painting again).
    QCOMPARE(grey_at(c.grab().toImage(), 3, 3), 215);
    QCOMPARE(paints, settled + 1);

    c.SetAutoRepaint(false);
    d.SetPaintIntensity(-1000);
    d.Flip();
    QTest::qWait(100);
    QCOMPARE(paints, settled + 1);
    c.SetAutoRepaint(true);
    QTRY_COMPARE(paints, settled + 2);
    QTest::qWait(50);
    QCOMPARE(paints, settled + 2);
    QCOMPARE(grey_at(c.grab().toImage(), 3, 3), 0);
    // The control reports what the document holds.
    QCOMPARE(c.PaintIntensity(), -1000);
    QCOMPARE(c.Bitmap(), d.Bitmap());
}

// ------------------------------------------------------------- the document's members through the control

void TestImageControl::error_modes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("code");
    const int nb = zv::kErrorNoBitmap;
    for (const char* op : {"Invert", "Copy", "CombineExt", "CombineExt from a document", "GetMinMaxVal"})
        QTest::newRow(op) << QString(op) << nb;
    QTest::newRow("SetBitmapListIndex") << "SetBitmapListIndex" << int(zv::kErrorNoBitmapList);
}

void TestImageControl::error_modes()
{
    QFETCH(QString, op);
    QFETCH(int, code);
    ImageControl other;
    other.SetBitmap(gray8(2, 2, {1}));
    const std::map<QString, std::function<int(ImageControl&)>> ops{
        {"Invert", [](ImageControl& c) { return c.Invert(); }},
        {"Copy", [](ImageControl& c) { return c.Copy(11); }},
        {"CombineExt", [&](ImageControl& c) { return c.CombineExt(0, 0, 1, 1, other, 0, 0, 0); }},
        {"CombineExt from a document",
         [&](ImageControl& c) { return c.CombineExt(0, 0, 1, 1, other.document(), 0, 0, 0); }},
        {"GetMinMaxVal", [](ImageControl& c) { int a, b; return c.GetMinMaxVal(a, b); }},
        {"SetBitmapListIndex", [](ImageControl& c) { return c.SetBitmapListIndex(0); }},
    };
    const auto& run = ops.at(op);

    // Return codes.
    ImageControl c;
    QVERIFY(!c.EnableMethodErrors());
    QCOMPARE(run(c), code);

    // Exceptions carrying the same code; the setting is the document's.
    c.SetEnableMethodErrors(true);
    QVERIFY(c.document().EnableMethodErrors());
    int thrown = 0;
    try {
        run(c);
    } catch (const zv::ImageError& e) {
        thrown = e.code();
    }
    QCOMPARE(thrown, code);

    // The document's own rules (list count, refused bitmaps) hold through the
    // control; they are tested on the document. What is the view's: a
    // refused picture leaves what the control shows, and an inset picture
    // whose buffer is shorter than its size is refused too.
    c.SetEnableMethodErrors(false);
    c.SetBitmap(gray8(2, 2, {1}));
    auto bad = gray16(4, 4, 12, false, {1});
    bad->data.resize(10);
    QCOMPARE(c.SetBitmap(bad), int(zv::kErrorInvalidParameter));
    QCOMPARE(c.ImageWidth(), 2);
    c.SetFloater(bad);
    QVERIFY(!c.Floater());
}

void TestImageControl::document_sources()
{
    // A viewport takes pictures from another viewport or from a scratch
    // document alike, with the window in force there.
    ImageControl view;
    view.SetBitmapList({gray16(2, 1, 12, false, {1500, 2500}), gray16(2, 1, 12, false, {1000, 2000})});
    apply_window(view, 1000, 2000);
    QCOMPARE(view.SetBitmapListIndex(1), 1);
    ImageDocument scratch;
    QCOMPARE(scratch.CopyBitmapListFrom(view.document()), 1);
    QCOMPARE(scratch.BitmapListIndex(), 1);

    for (bool from_document : {false, true}) {
        ImageControl c;
        if (from_document)
            QCOMPARE(c.CopyBitmapFrom(scratch), 1);
        else
            QCOMPARE(c.CopyBitmapFrom(view), 1);
        QCOMPARE(c.BitmapListCount(), 1);
        QCOMPARE(c.Bitmap(), view.BitmapList()[1]);
        QCOMPARE(int(c.display_image().constScanLine(0)[0]), 0);
        QCOMPARE(int(c.display_image().constScanLine(0)[1]), 255);

        ImageControl l;
        if (from_document)
            QCOMPARE(l.CopyBitmapListFrom(scratch), 1);
        else
            QCOMPARE(l.CopyBitmapListFrom(view), 1);
        QCOMPARE(l.BitmapListCount(), 2);
        QCOMPARE(l.BitmapListIndex(), 1);
        QCOMPARE(int(l.display_image().constScanLine(0)[0]), 0);
        QCOMPARE(l.SetBitmapListIndex(0), 1);
        QCOMPARE(int(l.display_image().constScanLine(0)[0]), 128);

        // Into a colour picture the block comes as it looks in its source.
        ImageControl out;
        out.SetBitmap(rgb24(2, 1, {qRgb(9, 9, 9)}));
        if (from_document)
            QCOMPARE(out.CombineExt(1, 0, 1, 1, scratch, 1, 0), 1);
        else
            QCOMPARE(out.CombineExt(1, 0, 1, 1, view, 1, 0), 1);
        QCOMPARE(rgb_at(*out.Bitmap(), 1, 0), qRgb(255, 255, 255));
        QCOMPARE(rgb_at(*out.Bitmap(), 0, 0), qRgb(9, 9, 9));
    }
    // Copying a control onto itself changes nothing.
    QCOMPARE(view.CopyBitmapFrom(view), 1);
    QCOMPARE(view.BitmapListCount(), 2);
}

void TestImageControl::clipboard_copy()
{
    // The clipboard gets the current picture as it looks without paint settings.
    ImageControl c;
    c.SetBitmap(gray16(2, 1, 12, false, {1500, 500}));
    apply_window(c, 1000, 2000);
    c.SetPaintIntensity(1000);
    QCOMPARE(c.Copy(), 1);
    const QImage got = QGuiApplication::clipboard()->image();
    QCOMPARE(got.size(), QSize(2, 1));
    QCOMPARE(grey_at(got, 0, 0), 128);
    QCOMPARE(grey_at(got, 1, 0), 0);
}

// ------------------------------------------------------------- special pictures

void TestImageControl::one_pixel_image()
{
    ImageControl c;
    c.resize(100, 80);
    c.SetFrameThickness(0);
    c.SetBitmap(gray16(1, 1, 12, false, {700}));
    c.SetPaintSizeMode(zv::smFit);
    QCOMPARE(c.ViewWidth(), 80);
    QCOMPARE(c.ViewHeight(), 80);
    QCOMPARE(c.PaintZoomFactor(), 8000);
    c.SetViewLeft(10);
    QCOMPARE(c.ClientToBitmap(QPoint(10, 0)), QPoint(0, 0));
    QCOMPARE(c.ClientToBitmap(QPoint(89, 79)), QPoint(0, 0));
    QCOMPARE(c.ClientToBitmap(QPoint(90, 40)), QPoint(1, 0));
    int lo = 0, hi = 0;
    c.GetMinMaxVal(lo, hi);
    QCOMPARE(lo, 700);
    QCOMPARE(hi, 700);

    // A one-value picture has no range: the default ramp shows black; a window shows it.
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), 0);
    apply_window(c, 600, 800);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), 128);
    const QImage shot = c.grab().toImage();
    QCOMPARE(grey_at(shot, 10, 0), 128);
    QCOMPARE(grey_at(shot, 89, 79), 128);
    QCOMPARE(grey_at(shot, 9, 40), 0);
    QCOMPARE(grey_at(shot, 90, 40), 0);

    QCOMPARE(c.Rotate(9000), 1);
    // Shown through the window 600..800, the relief sits on the window's middle.
    QCOMPARE(c.Emboss(1, 1000), 1);
    QCOMPARE(samples(*c.Bitmap()), QList<int>{700});
    QCOMPARE(c.Invert(), 1);
    QCOMPARE(samples(*c.Bitmap()), QList<int>{700});
    QVERIFY(c.Bitmap()->monochrome1);
}

// ------------------------------------------------------------- what the screen shows

void TestImageControl::rendered_pixels()
{
    ImageControl c;
    c.resize(50, 40);
    c.SetFrameThickness(0);
    // Samples 0, 500, 1000, 2000 on one row, windowed 0..1000.
    c.SetBitmap(gray16(4, 1, 12, false, {0, 500, 1000, 2000}));
    apply_window(c, 0, 1000);
    c.SetViewLeft(10);
    c.SetViewTop(5);
    QImage shot = c.grab().toImage();
    QCOMPARE(grey_at(shot, 10, 5), 0);
    QCOMPARE(grey_at(shot, 11, 5), 128);
    QCOMPARE(grey_at(shot, 12, 5), 255);
    QCOMPARE(grey_at(shot, 13, 5), 255);
    QCOMPARE(shot.pixel(14, 5), qRgb(0, 0, 0));  // black background beside the picture
    QCOMPARE(shot.pixel(11, 6), qRgb(0, 0, 0));

    // Zoom 200 without smoothing: each sample covers 2 x 2 screen pixels.
    c.SetPaintZoomFactor(200);
    c.SetPaintSizeMode(zv::smZoom);
    c.SetPaintScaling(zv::psNormal);
    shot = c.grab().toImage();
    QCOMPARE(grey_at(shot, 12, 5), 128);
    QCOMPARE(grey_at(shot, 13, 6), 128);
    QCOMPARE(grey_at(shot, 14, 6), 255);

    // Paint settings reach the screen.
    c.SetPaintIntensity(-1000);
    shot = c.grab().toImage();
    QCOMPARE(grey_at(shot, 14, 6), 0);
    c.SetPaintIntensity(0);

    // The inset picture over the image, then the paint hook over both, then the frames.
    c.SetFloater(rgb24(2, 2, {qRgb(255, 0, 0)}));
    c.SetFloaterLeft(30);
    c.SetFloaterTop(20);
    c.SetFloaterWidth(8);
    c.SetFloaterHeight(8);
    shot = c.grab().toImage();
    QCOMPARE(shot.pixel(33, 23), qRgb(0, 0, 0));  // not shown yet
    c.SetFloaterShown(true);
    auto hook = connect(&c, &ImageControl::OnPaint, &c, [](QPainter* p) {
        p->fillRect(QRect(36, 26, 4, 4), QColor(0, 255, 0));
        p->fillRect(QRect(0, 0, 3, 3), QColor(0, 0, 255));
    });
    c.SetFrameThickness(1);
    c.SetFrameColor(0xEAD5D5);
    c.SetFrameOuterThickness(1);
    shot = c.grab().toImage();
    QCOMPARE(shot.pixel(33, 23), qRgb(255, 0, 0));
    QCOMPARE(shot.pixel(37, 27), qRgb(0, 255, 0));
    QCOMPARE(shot.pixel(0, 0), qRgb(255, 255, 0));    // outer frame, yellow
    QCOMPARE(shot.pixel(1, 1), qRgb(213, 213, 234));  // frame colour $EAD5D5
    QCOMPARE(shot.pixel(2, 2), qRgb(0, 0, 255));      // the hook's drawing inside the frames
    QCOMPARE(shot.pixel(49, 39), qRgb(255, 255, 0));
    disconnect(hook);

    // Drawing on the canvas lasts until the next repaint.
    c.SetFloaterShown(false);
    c.grab();
    c.draw_on_canvas([](QPainter& p) { p.fillRect(QRect(20, 20, 2, 2), Qt::white); });
    shot = c.grab().toImage();
    QCOMPARE(shot.pixel(20, 20), qRgb(255, 255, 255));
    c.RepaintAll();
    c.SetViewTop(6);  // any change renders afresh
    shot = c.grab().toImage();
    QCOMPARE(shot.pixel(20, 20), qRgb(0, 0, 0));
}

void TestImageControl::memory_held_by_the_view()
{
    // The control counts what its document holds, then its own inset picture
    // and screen copy.
    ImageControl c;
    c.resize(64, 32);
    c.SetBitmap(gray16(100, 50, 12, false, {0, 4095}));
    c.display_image();
    QCOMPARE(c.held_bytes(), c.document().held_bytes());
    c.SetFloater(rgb24(10, 10, {qRgb(1, 2, 3)}));
    c.SetFloaterShown(true);
    c.SetFloaterWidth(10);
    c.SetFloaterHeight(10);
    c.grab();
    const size_t screen = size_t(64) * 32 * 4;  // 32-bit screen copy of the client
    const size_t inset = 300 + 10 * 10 * 4;     // the inset's bitmap and its 32-bit display
    QCOMPARE(c.held_bytes(), c.document().held_bytes() + screen + inset);
    QVERIFY(c.document().held_bytes() >= size_t(100) * 50 * 2);
}

// ------------------------------------------------------------- events

void TestImageControl::input_events()
{
    ImageControl c;
    c.resize(100, 100);
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));

    QStringList log;
    connect(&c, &ImageControl::OnMouseDown, &c, [&](Qt::MouseButton b, zv::ShiftState s, int x, int y) {
        log << QString("down %1 %2 %3,%4").arg(int(b)).arg(int(s)).arg(x).arg(y);
    });
    connect(&c, &ImageControl::OnMouseUp, &c, [&](Qt::MouseButton b, zv::ShiftState s, int x, int y) {
        log << QString("up %1 %2 %3,%4").arg(int(b)).arg(int(s)).arg(x).arg(y);
    });
    connect(&c, &ImageControl::OnMouseMove, &c, [&](zv::ShiftState s, int x, int y) {
        log << QString("move %1 %2,%3").arg(int(s)).arg(x).arg(y);
    });
    connect(&c, &ImageControl::OnClick, &c, [&] { log << "click"; });
    connect(&c, &ImageControl::OnDblClick, &c, [&] { log << "dblclick"; });
    connect(&c, &ImageControl::OnKeyDown, &c, [&](int key, zv::ShiftState s) {
        log << QString("key %1 %2").arg(key).arg(int(s));
    });
    connect(&c, &ImageControl::OnMouseWheel, &c, [&](int d, zv::ShiftState s, int x, int y) {
        log << QString("wheel %1 %2 %3,%4").arg(d).arg(int(s)).arg(x).arg(y);
    });

    const int left = Qt::LeftButton, right = Qt::RightButton;
    QTest::mousePress(&c, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    QTest::mouseRelease(&c, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    QCOMPARE(log, (QStringList{QString("down %1 %2 10,20").arg(left).arg(zv::ssShift | zv::ssLeft), "click",
                               QString("up %1 %2 10,20").arg(left).arg(zv::ssShift)}));
    log.clear();

    // A right drag: press, move with the button held, release; no click.
    QTest::mousePress(&c, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    QMouseEvent move(QEvent::MouseMove, QPointF(35, 32), c.mapToGlobal(QPointF(35, 32)), Qt::NoButton,
                     Qt::RightButton, Qt::ControlModifier);
    QApplication::sendEvent(&c, &move);
    QTest::mouseRelease(&c, Qt::RightButton, Qt::NoModifier, QPoint(35, 32));
    QCOMPARE(log, (QStringList{QString("down %1 %2 30,30").arg(right).arg(zv::ssRight),
                               QString("move %1 35,32").arg(zv::ssRight | zv::ssCtrl),
                               QString("up %1 0 35,32").arg(right)}));
    log.clear();

    QTest::mouseDClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    QVERIFY(log.contains("dblclick"));
    QVERIFY(log.contains(QString("down %1 %2 5,6").arg(left).arg(zv::ssLeft | zv::ssDouble)));
    log.clear();

    QTest::keyClick(&c, Qt::Key_Delete, Qt::AltModifier);
    QVERIFY(log.contains(QString("key %1 %2").arg(int(Qt::Key_Delete)).arg(zv::ssAlt)));
    log.clear();

    QWheelEvent wheel(QPointF(40, 50), c.mapToGlobal(QPointF(40, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&c, &wheel);
    QCOMPARE(log, QStringList{QString("wheel -120 %1 40,50").arg(zv::ssCtrl)});

    QCOMPARE(zv::shift_state(Qt::ShiftModifier | Qt::ControlModifier, Qt::MiddleButton),
             zv::ShiftState(zv::ssShift | zv::ssCtrl | zv::ssMiddle));
}

QTEST_MAIN(TestImageControl)
#include "tst_image_control.moc"
