// The image control: the view of an image document. View geometry and the
// pixel aspect, repaint control, painting, the inset picture, input events,
// and the document's members reached through the control. The document's own
// pixel and level work is tested without a widget in tst_image_document.
#include "imaging/image_document.h"
#include "imaging/image_error.h"
#include "imaging/picture_scaler.h"
#include "imaging/sample_range.h"
#include "imaging/sample_scaler.h"
#include "imaging/view_geometry.h"
#include "imaging/view_transform.h"
#include "tests/bitmap_fixtures.h"
#include "widgets/image_control.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QRegion>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <random>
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

    void frame_rings_data();
    void frame_rings();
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
    void scaled_like_the_painter_data();
    void scaled_like_the_painter();
    void copied_to_the_screen();
    void sampled_onto_the_screen_data() { scaled_like_the_painter_data(); }
    void sampled_onto_the_screen();
    void samples_through_the_table_onto_the_screen_data() { scaled_like_the_painter_data(); }
    void samples_through_the_table_onto_the_screen();
    void background_around_the_picture_data();
    void background_around_the_picture();
    void repaint_reuses_the_scaled_picture();
    void changes_show_afresh_data();
    void changes_show_afresh();
    void sample_range_of_the_picture_data();
    void sample_range_of_the_picture();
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
    c.SetFrameThickness(0);  // a fit fills the whole client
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
    c.SetFrameThickness(0);  // a fit fills the whole client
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
    c.SetFrameThickness(0);  // a fit fills the whole client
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

// ------------------------------------------------------------- scaling the picture

namespace {

// Grey noise: every sample differs from its neighbours, so a sample taken
// from the wrong place shows.
QImage grey_noise(int w, int h, unsigned seed)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    std::mt19937 gen(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = uchar(gen() & 0xFF);
    return img;
}

// The picture drawn into view by QPainter, as the control painted it before,
// seen through clip (client coordinates).
QImage painter_scaled(const QImage& picture, const QRect& view, const QRect& clip, bool smooth)
{
    QImage out(clip.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(view.translated(-clip.topLeft()), picture);
    return out;
}

// Where a screen pixel's centre falls in the picture along one axis, in
// sample units: the geometric definition, in floating point.
double centre_in_samples(int client, int view_start, int view_len, int samples)
{
    return (client + 0.5 - view_start) * samples / view_len;
}

int sample_of(const QImage& g, int x, int y)
{
    return g.constScanLine(std::clamp(y, 0, g.height() - 1))[std::clamp(x, 0, g.width() - 1)];
}

}  // namespace

void TestImageControl::scaled_like_the_painter_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("view");
    QTest::addColumn<QRect>("clip");
    // Enlarging, shrinking, a view partly off the client, widths that are no
    // multiple of a vector, single rows and columns, non-square pixels.
    QTest::newRow("512 fitted to 611") << QSize(512, 512) << QRect(0, 42, 611, 611) << QRect(0, 42, 611, 611);
    QTest::newRow("panned, part shown") << QSize(97, 61) << QRect(-40, -25, 250, 170) << QRect(0, 0, 200, 120);
    QTest::newRow("shrunk to 30 %") << QSize(200, 150) << QRect(3, 4, 60, 45) << QRect(3, 4, 60, 45);
    QTest::newRow("shrunk to 15 %") << QSize(400, 300) << QRect(0, 2, 60, 45) << QRect(0, 2, 60, 45);
    QTest::newRow("just under 100 %") << QSize(120, 90) << QRect(0, 0, 113, 85) << QRect(0, 0, 113, 85);
    QTest::newRow("just over 100 %") << QSize(100, 80) << QRect(2, 1, 104, 83) << QRect(2, 1, 104, 83);
    QTest::newRow("odd sizes, clipped") << QSize(33, 17) << QRect(-3, 2, 71, 39) << QRect(5, 3, 61, 30);
    QTest::newRow("one column") << QSize(1, 5) << QRect(0, 0, 7, 40) << QRect(0, 0, 7, 40);
    QTest::newRow("one row") << QSize(9, 1) << QRect(0, 0, 50, 3) << QRect(0, 0, 50, 3);
    QTest::newRow("one pixel at 8000 %") << QSize(1, 1) << QRect(10, 0, 80, 80) << QRect(10, 0, 80, 80);
    QTest::newRow("pixels twice as high") << QSize(40, 30) << QRect(0, 0, 80, 120) << QRect(0, 0, 80, 120);
}

void TestImageControl::scaled_like_the_painter()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, view);
    QFETCH(QRect, clip);
    const QImage pic = grey_noise(picture.width(), picture.height(), 7u + unsigned(picture.width()));

    // Smoothing: the four nearest sample centres weighed by distance, edges
    // repeated. Against that computed in floating point: within a grey level
    // (the weights are kept in 1/256); against QPainter, which the control
    // used before: within QPainter's own rounding (it keeps 1/16 or 1/256).
    QImage part;
    QVERIFY(zv::scale_picture(pic, view, clip, zv::ScaleFilter::bilinear, part));
    QCOMPARE(part.size(), clip.size());
    QCOMPARE(part.format(), QImage::Format_Grayscale8);
    const QImage qt = painter_scaled(pic, view, clip, true);
    int worst_exact = 0, worst_qt = 0;
    for (int y = 0; y < clip.height(); ++y) {
        const double v = centre_in_samples(clip.top() + y, view.top(), view.height(), pic.height()) - 0.5;
        const int y0 = int(std::floor(v));
        const double fy = std::clamp(v, 0.0, pic.height() - 1.0) - std::clamp(double(y0), 0.0, pic.height() - 1.0);
        for (int x = 0; x < clip.width(); ++x) {
            const double u = centre_in_samples(clip.left() + x, view.left(), view.width(), pic.width()) - 0.5;
            const int x0 = int(std::floor(u));
            const double fx = std::clamp(u, 0.0, pic.width() - 1.0) - std::clamp(double(x0), 0.0, pic.width() - 1.0);
            const double top = sample_of(pic, x0, y0) * (1 - fx) + sample_of(pic, x0 + 1, y0) * fx;
            const double bottom = sample_of(pic, x0, y0 + 1) * (1 - fx) + sample_of(pic, x0 + 1, y0 + 1) * fx;
            const int exact = int(std::lround(top * (1 - fy) + bottom * fy));
            const int got = part.constScanLine(y)[x];
            worst_exact = std::max(worst_exact, std::abs(got - exact));
            worst_qt = std::max(worst_qt, std::abs(got - qGray(qt.pixel(x, y))));
        }
    }
    QVERIFY2(worst_exact <= 1, qPrintable(QString("off by %1 from the exact blend").arg(worst_exact)));
    QVERIFY2(worst_qt <= 3, qPrintable(QString("off by %1 from QPainter").arg(worst_qt)));

    // No smoothing: the sample the pixel's centre falls in, exactly. QPainter
    // steps in fixed point: where a centre lies on a border between samples
    // (to a hundredth of a sample) it may take the sample before the border.
    // Nowhere else may it differ.
    QVERIFY(zv::scale_picture(pic, view, clip, zv::ScaleFilter::nearest, part));
    const QImage qt_nearest = painter_scaled(pic, view, clip, false);
    const auto candidates = [](double centre) {
        QList<int> at{int(centre)};
        if (std::abs(centre - std::round(centre)) < 0.01)
            at << int(std::round(centre)) - 1 << int(std::round(centre));
        return at;
    };
    for (int y = 0; y < clip.height(); ++y) {
        const double cy = centre_in_samples(clip.top() + y, view.top(), view.height(), pic.height());
        for (int x = 0; x < clip.width(); ++x) {
            const double cx = centre_in_samples(clip.left() + x, view.left(), view.width(), pic.width());
            const int got = part.constScanLine(y)[x];
            QCOMPARE(got, sample_of(pic, int(cx), int(cy)));
            const int qt_got = qGray(qt_nearest.pixel(x, y));
            if (got == qt_got)
                continue;
            bool explained = false;
            for (const int sy : candidates(cy))
                for (const int sx : candidates(cx))
                    explained = explained || sample_of(pic, sx, sy) == qt_got;
            QVERIFY2(explained, qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    }

    // 32-bit pictures: no smoothing the same samples, smoothing QPainter's own.
    const QImage colour = pic.convertToFormat(QImage::Format_RGB32);
    QVERIFY(zv::scale_picture(colour, view, clip, zv::ScaleFilter::nearest, part));
    QCOMPARE(part.format(), QImage::Format_RGB32);
    QImage grey_part;
    QVERIFY(zv::scale_picture(pic, view, clip, zv::ScaleFilter::nearest, grey_part));
    QCOMPARE(part, grey_part.convertToFormat(QImage::Format_RGB32));
    QVERIFY(zv::scale_picture(colour, view, clip, zv::ScaleFilter::bilinear, part));
    QCOMPARE(part, painter_scaled(colour, view, clip, true));

    // Nothing to show: nothing done.
    QVERIFY(!zv::scale_picture(pic, view, clip.translated(view.width(), 0), zv::ScaleFilter::nearest, part));
    QVERIFY(!zv::scale_picture(QImage(), view, clip, zv::ScaleFilter::nearest, part));
    QVERIFY(!zv::scale_picture(pic.convertToFormat(QImage::Format_ARGB32), view, clip, zv::ScaleFilter::nearest, part));
}

void TestImageControl::copied_to_the_screen()
{
    // Grey values become opaque R = G = B; the copy is cut to the screen.
    const QImage grey = grey_noise(37, 21, 3);
    QImage screen(30, 20, QImage::Format_RGB32);
    screen.fill(qRgb(1, 2, 3));
    zv::copy_to_screen(grey, QRect(2, 1, 35, 20), screen, QPoint(-4, 5));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const QPoint from = QPoint(x, y) - QPoint(-4, 5) + QPoint(2, 1);
            const QRgb want = y >= 5 && from.x() < 37 && from.y() < 21
                                  ? qRgb(sample_of(grey, from.x(), from.y()), sample_of(grey, from.x(), from.y()),
                                         sample_of(grey, from.x(), from.y()))
                                  : qRgb(1, 2, 3);
            QCOMPARE(screen.pixel(x, y), want);
        }
    // 32-bit pictures are copied as they are.
    const QImage colour = grey.convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(90));
    zv::copy_to_screen(colour, colour.rect(), screen, QPoint(0, 0));
    QCOMPARE(screen.copy(0, 0, 21, 20), colour.copy(0, 0, 21, 20));
}

void TestImageControl::sampled_onto_the_screen()
{
    // Unsmoothed samples written straight onto the screen are those scaled
    // into a part and then copied there, grey and 32-bit alike; the screen
    // beside the clip keeps what it held.
    QFETCH(QSize, picture);
    QFETCH(QRect, view);
    QFETCH(QRect, clip);
    const QImage grey = grey_noise(picture.width(), picture.height(), 11u + unsigned(picture.height()));
    const QImage colour = grey_noise(picture.width(), picture.height(), 5u).convertToFormat(QImage::Format_RGB32);
    for (const QImage& pic : {grey, colour}) {
        QImage want(clip.right() + 4, clip.bottom() + 3, QImage::Format_RGB32);
        want.fill(qRgb(1, 2, 3));
        QImage got = want.copy();
        QImage part;
        QVERIFY(zv::scale_picture(pic, view, clip, zv::ScaleFilter::nearest, part));
        zv::copy_to_screen(part, part.rect(), want, clip.topLeft());
        QVERIFY(zv::scale_nearest_onto_screen(pic, view, clip, got));
        QCOMPARE(got, want);
    }
    // Nothing to show, or a clip off the screen: the screen is left alone.
    QImage screen(clip.right() + 1, clip.bottom() + 1, QImage::Format_RGB32);
    screen.fill(qRgb(1, 2, 3));
    const QImage untouched = screen.copy();
    QVERIFY(!zv::scale_nearest_onto_screen(grey, view, clip.translated(view.width(), 0), screen));
    QVERIFY(!zv::scale_nearest_onto_screen(grey, view, clip.translated(1, 0), screen));
    QVERIFY(!zv::scale_nearest_onto_screen(QImage(), view, clip, screen));
    QVERIFY(!zv::scale_nearest_onto_screen(grey.convertToFormat(QImage::Format_ARGB32), view, clip, screen));
    QCOMPARE(screen, untouched);
}

void TestImageControl::background_around_the_picture_data()
{
    QTest::addColumn<QRect>("covered");
    QTest::newRow("nothing covered") << QRect();
    QTest::newRow("inside") << QRect(5, 3, 17, 9);
    QTest::newRow("touching the left and top") << QRect(0, 0, 10, 4);
    QTest::newRow("touching the right and bottom") << QRect(20, 10, 10, 10);
    QTest::newRow("partly off the screen") << QRect(-4, 12, 50, 30);
    QTest::newRow("all of it") << QRect(-1, -1, 40, 40);
    QTest::newRow("beside it") << QRect(40, 0, 5, 5);
}

void TestImageControl::background_around_the_picture()
{
    // Every pixel outside the covered part takes the background, opaque;
    // the covered part keeps what the picture wrote there.
    QFETCH(QRect, covered);
    QImage got = grey_noise(30, 20, 9).convertToFormat(QImage::Format_RGB32);
    QImage want = got.copy();
    {
        QPainter p(&want);
        for (const QRect& band : QRegion(want.rect()).subtracted(covered))
            p.fillRect(band, QColor(10, 200, 30));
    }
    zv::fill_screen_outside(got, covered, qRgb(10, 200, 30));
    QCOMPARE(got, want);
}

void TestImageControl::frame_rings_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("thickness");
    QTest::newRow("one ring") << QSize(40, 30) << 1;
    QTest::newRow("three rings") << QSize(40, 30) << 3;
    QTest::newRow("more rings than room") << QSize(7, 5) << 6;
}

void TestImageControl::frame_rings()
{
    // The frame is the rings an outlined rectangle draws, one inside the
    // other, over the picture and the background.
    QFETCH(QSize, client);
    QFETCH(int, thickness);
    ImageControl c;
    c.resize(client);
    c.SetBackColor(0x0000FF);
    c.SetBitmap(gray16(4, 3, 12, false, {100, 4000, 2000}));
    c.SetFrameOuterThickness(0);
    c.SetFrameColor(0xEAD5D5);
    c.SetFrameThickness(0);
    QImage want = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&want);
        p.setPen(QColor(0xD5, 0xD5, 0xEA));
        QRect r(QPoint(0, 0), client);
        for (int i = 0; i < thickness && r.width() > 0 && r.height() > 0; ++i) {
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
    }
    c.SetFrameThickness(thickness);
    QCOMPARE(c.grab().toImage().convertToFormat(QImage::Format_RGB32), want);
}

void TestImageControl::samples_through_the_table_onto_the_screen()
{
    // A grey picture's samples through its display table straight onto the
    // screen are its display image sampled onto the screen: 16-bit signed
    // under a window, 8-bit, and a colour table; the screen beside the clip
    // keeps what it held.
    QFETCH(QSize, picture);
    QFETCH(QRect, view);
    QFETCH(QRect, clip);
    const int w = picture.width(), h = picture.height();
    const auto noise = [](int x, int y) { return int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 97u) % 4096u); };
    const zv::BitmapPtr ct = zv_test::grey16(w, h, 12, true, [&](int x, int y) { return noise(x, y) - 2048; });
    const zv::BitmapPtr small = zv_test::grey8(w, h, [&](int x, int y) { return noise(x, y) % 256; });
    const zv::LevelTable window = zv::level_ramp_table(12, 1800, 2300, qRgb(0, 0, 0), qRgb(255, 255, 255));
    const zv::LevelTable colours = zv::level_ramp_table(12, 1000, 3000, qRgb(0, 0, 255), qRgb(255, 200, 0));
    struct Case {
        zv::BitmapPtr b;
        const zv::LevelTable* table;
        zv::DisplayAdjust adjust;
    };
    for (const Case& k : {Case{ct, &window, {}}, Case{ct, &colours, {}}, Case{ct, nullptr, {100, 200, 150}},
                          Case{small, nullptr, {}}}) {
        zv::GreyDisplayTable table;
        zv::build_grey_display_table(*k.b, {k.table, 0}, zv::level_min_max(*k.b), k.adjust, table);
        QImage display;
        zv::map_grey_display(*k.b, table, display);
        QImage want(clip.right() + 4, clip.bottom() + 3, QImage::Format_RGB32);
        want.fill(qRgb(1, 2, 3));
        QImage got = want.copy();
        QVERIFY(zv::scale_nearest_onto_screen(display, view, clip, want));
        QVERIFY(zv::scale_samples_onto_screen(*k.b, table, view, clip, got));
        QCOMPARE(got, want);
    }
    // Nothing to show, or a clip off the screen: the screen is left alone.
    zv::GreyDisplayTable table;
    zv::build_grey_display_table(*ct, {&window, 0}, zv::level_min_max(*ct), {}, table);
    QImage screen(clip.right() + 1, clip.bottom() + 1, QImage::Format_RGB32);
    screen.fill(qRgb(1, 2, 3));
    const QImage untouched = screen.copy();
    QVERIFY(!zv::scale_samples_onto_screen(*ct, table, view, clip.translated(view.width(), 0), screen));
    QVERIFY(!zv::scale_samples_onto_screen(*ct, table, view, clip.translated(1, 0), screen));
    QVERIFY(!zv::scale_samples_onto_screen(zv::Bitmap(), table, view, clip, screen));
    QVERIFY(!zv::scale_samples_onto_screen(*zv_test::rgb24(w, h, {qRgb(1, 2, 3)}), table, view, clip, screen));
    zv::GreyDisplayTable eight_bit;
    zv::build_grey_display_table(*small, {}, {}, {}, eight_bit);
    QVERIFY(!zv::scale_samples_onto_screen(*ct, eight_bit, view, clip, screen));  // a table of other samples
    QCOMPARE(screen, untouched);
}

void TestImageControl::repaint_reuses_the_scaled_picture()
{
    // A repaint for the overlays alone copies the picture scaled before;
    // what the overlays drew last time is not part of it.
    ImageControl c;
    c.resize(120, 90);
    c.SetFrameThickness(0);
    c.SetBitmap(gray16(40, 30, 12, false, {0, 700, 1400, 2100, 2800, 3500, 4095}));
    apply_window(c, 0, 4095);
    c.SetPaintScaling(zv::psResample);
    c.SetPaintSizeMode(zv::smFit);
    const QImage first = c.grab().toImage();
    QCOMPARE(c.picture_scalings(), size_t(1));
    // The scaled picture kept: 8-bit grey, the whole view (3 x 40 by 3 x 30).
    QCOMPARE(c.held_bytes(), c.document().held_bytes() + size_t(120) * 90 * 4 + size_t(120) * 90);

    bool overlay = true;
    connect(&c, &ImageControl::OnPaint, &c, [&](QPainter* p) {
        if (overlay)
            p->fillRect(QRect(10, 10, 5, 5), QColor(255, 0, 0));
    });
    c.RepaintAll();
    QImage shot = c.grab().toImage();
    QCOMPARE(shot.pixel(12, 12), qRgb(255, 0, 0));
    overlay = false;
    c.RepaintAll();
    shot = c.grab().toImage();
    QCOMPARE(shot, first);
    QCOMPARE(c.picture_scalings(), size_t(1));

    // At 100 % nothing is scaled and nothing kept.
    c.SetPaintSizeMode(zv::smNormal);
    c.grab();
    QCOMPARE(c.picture_scalings(), size_t(1));
    QCOMPARE(c.held_bytes(), c.document().held_bytes() + size_t(120) * 90 * 4);
}

void TestImageControl::changes_show_afresh_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"window", "intensity", "zoom", "pan", "picture", "list index", "flip", "rotate",
                               "no smoothing", "pixel aspect", "client size", "pixels written"})
        QTest::newRow(change) << QString(change);
}

void TestImageControl::changes_show_afresh()
{
    // Whatever changes the picture, its window, zoom, pan, smoothing or the
    // client shows afresh: a control that painted before the change shows
    // what a control that never painted shows after it, and that differs
    // from what was shown before.
    QFETCH(QString, change);
    const auto set_up = [](ImageControl& c) {
        c.resize(100, 60);
        c.SetFrameThickness(0);
        const auto a = zv_test::grey16(37, 23, 12, false, [](int x, int y) { return (x * 97 + y * 181) % 4096; });
        const auto b = zv_test::grey16(37, 23, 12, false, [](int x, int y) { return (x * 13 + y * 301 + 999) % 4096; });
        QCOMPARE(c.SetBitmapList({a, b}), 1);
        apply_window(c, 0, 4095);
        c.SetPaintScaling(zv::psResample);
        c.SetPaintZoomFactor(300);
        c.SetPaintSizeMode(zv::smZoom);
        c.SetViewLeft(-5);
        c.SetViewTop(-3);
    };
    const auto apply = [&](ImageControl& c) {
        if (change == "window")
            apply_window(c, 1000, 2000);
        else if (change == "intensity")
            c.SetPaintIntensity(300);
        else if (change == "zoom")
            c.SetPaintZoomFactor(250);
        else if (change == "pan")
            c.SetViewLeft(-8);  // the visible part of the view stays the client
        else if (change == "picture")
            c.SetBitmap(zv_test::grey16(37, 23, 12, false, [](int x, int y) { return (x * y * 37) % 4096; }));
        else if (change == "list index")
            QCOMPARE(c.SetBitmapListIndex(1), 1);
        else if (change == "flip")
            QCOMPARE(c.Flip(), 1);
        else if (change == "rotate")
            QCOMPARE(c.Rotate(18000), 1);
        else if (change == "no smoothing")
            c.SetPaintScaling(zv::psNormal);
        else if (change == "pixel aspect")
            c.SetPixelAspect(1.5);
        else if (change == "client size")
            c.resize(90, 70);
        else if (change == "pixels written") {
            zv::Bitmap* b = c.bitmap_for_writing();
            QVERIFY(b);
            std::fill(b->data.begin(), b->data.begin() + 37 * 2 * 5, uint8_t(0));  // five rows to black
            c.RepaintAll();
        }
    };

    ImageControl painted;
    set_up(painted);
    const QImage before = painted.grab().toImage();
    QCOMPARE(painted.picture_scalings(), size_t(1));
    apply(painted);
    const QImage after = painted.grab().toImage();

    ImageControl fresh;
    set_up(fresh);
    apply(fresh);
    const QImage expected = fresh.grab().toImage();
    QCOMPARE(after, expected);
    QVERIFY(after != before);
    QCOMPARE(painted.picture_scalings(), size_t(2));
}

void TestImageControl::sample_range_of_the_picture_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    // Lengths around the eight samples scanned at a time, the extremes in the
    // last few samples or in the first.
    QTest::newRow("one sample") << 1 << 1 << 16 << false;
    QTest::newRow("seven") << 7 << 1 << 12 << false;
    QTest::newRow("nine, signed") << 9 << 1 << 16 << true;
    QTest::newRow("37, signed 12 bits") << 37 << 1 << 12 << true;
    QTest::newRow("33 x 5") << 33 << 5 << 16 << false;
    QTest::newRow("64 x 64, signed") << 64 << 64 << 16 << true;
}

void TestImageControl::sample_range_of_the_picture()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    const int n = width * height;
    const int lo = is_signed ? -(1 << (bits - 1)) : 0;
    const int hi = is_signed ? (1 << (bits - 1)) - 1 : (1 << bits) - 1;
    for (int layout = 0; layout < 2; ++layout) {
        // Values well inside the range, then the extremes: last and next to
        // last sample, or first and second.
        const auto value = [&](int x, int y) {
            const int i = y * width + x;
            const int mid = lo + (hi - lo) / 3 + (i * 7919) % ((hi - lo) / 3 + 1);
            const int low_at = layout == 0 ? n - 1 : 0;
            const int high_at = layout == 0 ? n - 2 : 1;
            return i == low_at ? lo + 5 : i == high_at ? hi - 3 : mid;
        };
        const auto b = zv_test::grey16(width, height, bits, is_signed, value);
        int want_lo = INT_MAX, want_hi = INT_MIN;
        const int offset = zv::level_offset(*b), mask = zv::level_count(*b) - 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int level = (value(x, y) + offset) & mask;
                want_lo = std::min(want_lo, level);
                want_hi = std::max(want_hi, level);
            }
        const zv::LevelRange got = zv::level_min_max(*b);
        QCOMPARE(got.min, want_lo);
        QCOMPARE(got.max, want_hi);
    }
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
