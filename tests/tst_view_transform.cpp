// The one mapping between client and bitmap points, and the view sizes with
// non-square pixels. Plain logic: this program links the core library only.
#include "imaging/view_geometry.h"
#include "imaging/view_transform.h"

#include <QTest>
#include <cmath>
#include <limits>

using zv::ViewTransform;

// Tests ViewTransform's mappings in both directions, its painter transform and identity. It also
// tests the free functions view_size, fit_zoom and pixel_aspect.
class TestViewTransform : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void painter_transform_agrees();
    void identity_is_bitmap_scale();
    void view_size_with_aspect_data();
    void view_size_with_aspect();
    void pixel_aspect_data();
    void pixel_aspect();
};

// The two directions are tested on separate points. client_to_bitmap truncates (client - view
// origin) x source size / view size toward zero. bitmap_to_client rounds bitmap x view size /
// source size half to even, then adds the view origin.
void TestViewTransform::mapping_data()
{
    QTest::addColumn<QRect>("view");
    QTest::addColumn<QRect>("source");
    QTest::addColumn<QPoint>("client");
    QTest::addColumn<QPoint>("bitmap");      // client_to_bitmap(client)
    QTest::addColumn<QPoint>("bitmap_in");
    QTest::addColumn<QPoint>("client_out");  // bitmap_to_client(bitmap_in)

    // One 200 x 100 bitmap serves most rows; only the odd-size rows use their own source.
    const QRect bmp(0, 0, 200, 100);
    QTest::newRow("100% at origin") << QRect(0, 0, 200, 100) << bmp << QPoint(5, 7) << QPoint(5, 7) << QPoint(5, 7)
                                    << QPoint(5, 7);
    // Scale 2: client (12, 22) less origin (10, 20) is (2, 2), halved to (1, 1). Bitmap (1, 1)
    // doubles to (2, 2), plus the origin gives (12, 22).
    QTest::newRow("200% offset") << QRect(10, 20, 400, 200) << bmp << QPoint(12, 22) << QPoint(1, 1) << QPoint(1, 1)
                                 << QPoint(12, 22);
    QTest::newRow("200% second half of a pixel") << QRect(10, 20, 400, 200) << bmp << QPoint(13, 23) << QPoint(1, 1)
                                                 << QPoint(0, 0) << QPoint(10, 20);
    // Trunc goes toward zero: half a pixel left of the view is still column 0.
    QTest::newRow("200% just left of the view") << QRect(10, 20, 400, 200) << bmp << QPoint(9, 19) << QPoint(0, 0)
                                                << QPoint(2, 3) << QPoint(14, 26);
    // 201 x 101 at 37 %: view 74 x 37. 10 x 201/74 = 27.16; 10 x 101/37 = 27.30.
    // 74/201 x 100 = 36.82 -> 37; 37/101 x 50 = 18.32 -> 18.
    QTest::newRow("37% odd bitmap") << QRect(0, 0, 74, 37) << QRect(0, 0, 201, 101) << QPoint(10, 10)
                                    << QPoint(27, 27) << QPoint(100, 50) << QPoint(37, 18);
    // Negative view left at 150 %: -1 x 200/300 = -0.67 truncates to 0, -2 x 200/300 to -1.
    QTest::newRow("150% negative left, inside") << QRect(-30, -15, 300, 150) << bmp << QPoint(70, 60)
                                                << QPoint(66, 50) << QPoint(66, 50) << QPoint(69, 60);
    // The rounding comes before the origin is added. 3 x 1.5 = 4.5 becomes 4, and 4 - 30 = -26. 1
    // x 1.5 = 1.5 becomes 2, and 2 - 15 = -13. Rounding -13.5 after the add would instead give
    // -14.
    QTest::newRow("150% negative left, one off") << QRect(-30, -15, 300, 150) << bmp << QPoint(-31, -16)
                                                 << QPoint(0, 0) << QPoint(3, 1) << QPoint(-26, -13);
    // -1 x 1.5 = -1.5 rounds to even -2, so both axes come back to the client point (-32, -17).
    QTest::newRow("150% negative left, two off") << QRect(-30, -15, 300, 150) << bmp << QPoint(-32, -17)
                                                 << QPoint(-1, -1) << QPoint(-1, -1) << QPoint(-32, -17);
    // Odd sizes: 5 x 2 into 7 x 3 at (3, 5). 6 x 5/7 = 4.29; 2 x 2/3 = 1.33.
    // 7/5 x 2 = 2.8 -> 3; 3/2 x 1 = 1.5 -> 2 (halves to even).
    QTest::newRow("odd sizes") << QRect(3, 5, 7, 3) << QRect(0, 0, 5, 2) << QPoint(9, 7) << QPoint(4, 1)
                               << QPoint(2, 1) << QPoint(6, 7);
    // R halves to even: 0.5 x 5 = 2.5 -> 2, 0.5 x 7 = 3.5 -> 4.
    QTest::newRow("50% halves to even") << QRect(0, 0, 100, 50) << bmp << QPoint(3, 3) << QPoint(6, 6)
                                        << QPoint(5, 7) << QPoint(2, 4);
    // Non-square pixels: rows twice as far apart as columns show twice as high.
    QTest::newRow("aspect 2") << QRect(0, 0, 200, 200) << bmp << QPoint(10, 21) << QPoint(10, 10)
                              << QPoint(10, 10) << QPoint(10, 20);
    // With an empty view, client_to_bitmap returns the point unchanged; client_out is never
    // checked because mapping() returns early.
    QTest::newRow("empty view") << QRect() << bmp << QPoint(3, 4) << QPoint(3, 4) << QPoint(5, 6) << QPoint(0, 0);
}

void TestViewTransform::mapping()
{
    QFETCH(QRect, view);
    QFETCH(QRect, source);
    QFETCH(QPoint, client);
    QFETCH(QPoint, bitmap);
    QFETCH(QPoint, bitmap_in);
    QFETCH(QPoint, client_out);

    const ViewTransform t(view, source);
    QCOMPARE(t.client_to_bitmap(client), bitmap);
    // An empty view has no scale, so the reverse mapping and the round trip are not checked.
    if (view.isEmpty()) {
        // Without a view nothing is mapped; the unrounded mapping agrees.
        QCOMPARE(t.client_to_bitmap_f(QPointF(client)), QPointF(client));
        return;
    }
    QCOMPARE(t.bitmap_to_client(bitmap_in), client_out);
    // The unrounded mapping lands within half a pixel of the rounded one and
    // goes back to where it came from.
    const QPointF f = t.bitmap_to_client_f(QPointF(bitmap_in));
    // The rounded mapping is the unrounded one rounded per axis, so the two can differ by at most
    // half a pixel.
    QVERIFY(std::abs(f.x() - client_out.x()) <= 0.5 && std::abs(f.y() - client_out.y()) <= 0.5);
    const QPointF back = t.client_to_bitmap_f(f);
    // The unrounded mappings are exact inverses, up to floating-point error.
    QVERIFY(std::abs(back.x() - bitmap_in.x()) < 1e-9 && std::abs(back.y() - bitmap_in.y()) < 1e-9);
}

// The painter transform must place bitmap points, fractional ones too, exactly where
// bitmap_to_client_f does. Scales differ per axis here: 300/200 = 1.5 across and 77/33 down.
void TestViewTransform::painter_transform_agrees()
{
    const ViewTransform t(QRect(-30, 7, 300, 77), QRect(0, 0, 200, 33));
    const QTransform q = t.painter_transform();
    for (const QPointF p : {QPointF(0, 0), QPointF(199, 32), QPointF(17.5, 3.25)}) {
        const QPointF a = q.map(p);
        const QPointF b = t.bitmap_to_client_f(p);
        QVERIFY2(std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9, "painter and points disagree");
    }
    // The QRect overload maps the whole source onto exactly the view rectangle.
    QCOMPARE(t.bitmap_to_client(QRect(0, 0, 200, 33)), QRect(-30, 7, 300, 77));
}

// identity(size) has scale 1 on both axes. Points outside the size, such as (-3, 80), pass through
// unchanged rather than being clamped.
void TestViewTransform::identity_is_bitmap_scale()
{
    const ViewTransform t = ViewTransform::identity(QSize(101, 75));
    QCOMPARE(t.scale_x(), 1.0);
    QCOMPARE(t.scale_y(), 1.0);
    for (const QPoint p : {QPoint(0, 0), QPoint(100, 74), QPoint(-3, 80)}) {
        QCOMPARE(t.client_to_bitmap(p), p);
        QCOMPARE(t.bitmap_to_client(p), p);
    }
    QVERIFY(t.painter_transform().isIdentity());
}

// zoom and fit are percentages. aspect multiplies the image height: rows twice as far apart show
// twice as high.
void TestViewTransform::view_size_with_aspect_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("aspect");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<int>("fit");

    // Client 400 x 300 throughout.
    QTest::newRow("square, normal") << QSize(100, 100) << int(zv::smNormal) << 100 << 1.0 << QSize(100, 100) << 300;
    // At 100% with aspect 2 the 100-row image shows 200 high. Fit is then limited by height: 300 /
    // 200 = 150%.
    QTest::newRow("aspect 2, normal") << QSize(100, 100) << int(zv::smNormal) << 100 << 2.0 << QSize(100, 200) << 150;
    // Fit at 150% gives 100 x 1.5 = 150 wide and 100 x 2 x 1.5 = 300 high.
    QTest::newRow("aspect 2, fit") << QSize(100, 100) << int(zv::smFit) << 100 << 2.0 << QSize(150, 300) << 150;
    QTest::newRow("aspect 2, zoom 50") << QSize(100, 100) << int(zv::smZoom) << 50 << 2.0 << QSize(50, 100) << 150;
    // Aspect 0.5 shows the image 50 high per 100%. Width limits fit to 400 / 100 = 400%, giving
    // 400 x 200.
    QTest::newRow("aspect 0.5, fit") << QSize(100, 100) << int(zv::smFit) << 100 << 0.5 << QSize(400, 200) << 400;
    // NaN aspect behaves as square: 300 / 100 = 300%, giving 300 x 300.
    QTest::newRow("bad aspect counts as 1") << QSize(100, 100) << int(zv::smFit) << 100
                                            << std::numeric_limits<double>::quiet_NaN() << QSize(300, 300) << 300;
}

void TestViewTransform::view_size_with_aspect()
{
    QFETCH(QSize, image);
    QFETCH(int, mode);
    QFETCH(int, zoom);
    QFETCH(double, aspect);
    QFETCH(QSize, view);
    QFETCH(int, fit);
    // One client size of 400 x 300 serves every row.
    const QSize client(400, 300);
    QCOMPARE(zv::view_size(image, client, mode, zoom, aspect), view);
    QCOMPARE(zv::fit_zoom(image, client, aspect), fit);
}

// The aspect is vertical over horizontal spacing. Zero, negative, infinite and very large ratios
// all give 1.
void TestViewTransform::pixel_aspect_data()
{
    QTest::addColumn<double>("vertical");
    QTest::addColumn<double>("horizontal");
    QTest::addColumn<double>("aspect");
    QTest::newRow("square") << 0.7 << 0.7 << 1.0;
    QTest::newRow("rows twice as far") << 2.0 << 1.0 << 2.0;
    QTest::newRow("columns twice as far") << 0.4 << 0.8 << 0.5;
    QTest::newRow("zero") << 0.0 << 1.0 << 1.0;
    QTest::newRow("negative") << -1.0 << 1.0 << 1.0;
    QTest::newRow("absurd") << 100.0 << 1.0 << 1.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1.0 << 1.0;
}

void TestViewTransform::pixel_aspect()
{
    QFETCH(double, vertical);
    QFETCH(double, horizontal);
    QFETCH(double, aspect);
    // QCOMPARE on doubles compares fuzzily, so a ratio such as 0.4 / 0.8 need not be bit-exact.
    QCOMPARE(zv::pixel_aspect(vertical, horizontal), aspect);
}

QTEST_GUILESS_MAIN(TestViewTransform)
#include "tst_view_transform.moc"
