// The image control and its pixel work: level tables, display rendering,
// view geometry, pixel operations, repaint control, error modes, bitmap lists,
// files and input events.
#include "platform/bitmap_io.h"
#include "platform/display_render.h"
#include "platform/image_control.h"
#include "platform/image_error.h"
#include "platform/pixel_ops.h"
#include "platform/view_geometry.h"
#include "platform/window_lut.h"
#include "test_support.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QtEndian>
#include <QWheelEvent>
#include <climits>
#include <cstring>
#include <functional>
#include <map>

using zv::Bitmap;
using zv::BitmapPtr;
using zv::ImageControl;

namespace {

BitmapPtr gray8(int w, int h, const QList<int>& v, bool mono1 = false)
{
    auto b = std::make_shared<Bitmap>();
    b->format = Bitmap::Format::Gray8;
    b->width = w;
    b->height = h;
    b->bits_stored = 8;
    b->monochrome1 = mono1;
    b->data.resize(size_t(w * h));
    for (int i = 0; i < w * h; ++i)
        b->data[size_t(i)] = uint8_t(v.value(i % v.size()));
    return b;
}

BitmapPtr gray16(int w, int h, int bits, bool is_signed, const QList<int>& v, bool mono1 = false)
{
    auto b = std::make_shared<Bitmap>();
    b->format = Bitmap::Format::Gray16;
    b->width = w;
    b->height = h;
    b->bits_stored = bits;
    b->is_signed = is_signed;
    b->monochrome1 = mono1;
    b->data.resize(size_t(w * h) * 2);
    for (int i = 0; i < w * h; ++i) {
        const int s = v.value(i % v.size());
        if (is_signed)
            reinterpret_cast<int16_t*>(b->data.data())[i] = int16_t(s);
        else
            reinterpret_cast<uint16_t*>(b->data.data())[i] = uint16_t(s);
    }
    return b;
}

// v holds one QRgb per pixel.
BitmapPtr rgb24(int w, int h, const QList<QRgb>& v)
{
    auto b = std::make_shared<Bitmap>();
    b->format = Bitmap::Format::Rgb24;
    b->width = w;
    b->height = h;
    b->data.resize(size_t(w * h) * 3);
    for (int i = 0; i < w * h; ++i) {
        const QRgb c = v.value(i % v.size());
        b->data[size_t(3 * i)] = uint8_t(qRed(c));
        b->data[size_t(3 * i + 1)] = uint8_t(qGreen(c));
        b->data[size_t(3 * i + 2)] = uint8_t(qBlue(c));
    }
    return b;
}

QList<int> samples(const Bitmap& b)
{
    QList<int> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            out << b.sample(x, y);
    return out;
}

QRgb rgb_at(const Bitmap& b, int x, int y)
{
    const size_t i = (size_t(y) * size_t(b.width) + size_t(x)) * 3;
    return qRgb(b.data[i], b.data[i + 1], b.data[i + 2]);
}

// The viewer's window/level sequence on a control, with ends given as samples.
void apply_window(ImageControl& c, int low_sample, int high_sample, int32_t low = 0, int32_t high = 0xFFFFFF)
{
    const int offset = zv::level_offset(*c.Bitmap());
    c.SetLevelLowBit(0);
    c.SetLevelHighBit(c.ImageBitDepth() - 1);
    c.SetLevelLUT((1 << c.ImageBitDepth()) - 1, 0);
    QCOMPARE(c.FillLevelRamp(low, high, low_sample + offset, high_sample + offset), 1);
    QCOMPARE(c.ApplyLevelLUT(), 1);
}

int grey_at(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); }

}  // namespace

class TestImageControl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { env_ = std::make_unique<zv_test::IsolatedEnv>(); }

    void window_lut_data();
    void window_lut();
    void window_lut_colour_ends();
    void ramp_matches_formula();
    void table_middle_data();
    void table_middle();
    void render_grey_data();
    void render_grey();
    void render_colour();
    void client_bitmap_mapping_data();
    void client_bitmap_mapping();
    void view_rectangles_data();
    void view_rectangles();
    void zoom_factor_leaves_fit();
    void geometry_ops_data();
    void geometry_ops();
    void invert_data();
    void invert();
    void emboss_and_resize();
    void emboss_centres_on_the_window_data();
    void emboss_centres_on_the_window();
    void combine_and_fill();
    void depth_and_kind_data();
    void depth_and_kind();
    void auto_repaint_suppresses_painting();
    void error_modes_data();
    void error_modes();
    void one_pixel_image();
    void bitmap_list_frames();
    void rendered_pixels();
    void level_table_travels_with_copy();
    void memory_held();
    void files_and_dib();
    void input_events();

private:
    std::unique_ptr<zv_test::IsolatedEnv> env_;
};

// ------------------------------------------------------------- level table

void TestImageControl::window_lut_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("grey");

    // Ramp values: 255 x (sample - low) / (high - low), rounded.
    QTest::newRow("unsigned below low") << 12 << false << 1000 << 2000 << 999 << 0;
    QTest::newRow("unsigned lowest") << 12 << false << 1000 << 2000 << 0 << 0;
    QTest::newRow("unsigned at low") << 12 << false << 1000 << 2000 << 1000 << 0;
    QTest::newRow("unsigned quarter") << 12 << false << 1000 << 2000 << 1250 << 64;    // 63.75
    QTest::newRow("unsigned middle") << 12 << false << 1000 << 2000 << 1500 << 128;    // 127.5
    QTest::newRow("unsigned at high") << 12 << false << 1000 << 2000 << 2000 << 255;
    QTest::newRow("unsigned above high") << 12 << false << 1000 << 2000 << 4095 << 255;
    QTest::newRow("signed lowest") << 12 << true << -100 << 100 << -2048 << 0;
    QTest::newRow("signed at low") << 12 << true << -100 << 100 << -100 << 0;
    QTest::newRow("signed just above low") << 12 << true << -100 << 100 << -99 << 1;  // 1.275
    QTest::newRow("signed zero") << 12 << true << -100 << 100 << 0 << 128;
    QTest::newRow("signed three quarters") << 12 << true << -100 << 100 << 50 << 191;  // 191.25
    QTest::newRow("signed highest") << 12 << true << -100 << 100 << 2047 << 255;
    QTest::newRow("negative width swaps ends") << 12 << false << 2000 << 1000 << 1500 << 128;
    QTest::newRow("16-bit unsigned middle") << 16 << false << 0 << 65535 << 32768 << 128;  // 127.50
    QTest::newRow("16-bit unsigned top") << 16 << false << 0 << 65535 << 65535 << 255;
    QTest::newRow("16-bit signed lowest") << 16 << true << -1000 << 1000 << -32768 << 0;
    QTest::newRow("16-bit signed highest") << 16 << true << -1000 << 1000 << 32767 << 255;
    QTest::newRow("equal ends: at them") << 12 << false << 1000 << 1000 << 1000 << 0;
    QTest::newRow("equal ends: above") << 12 << false << 1000 << 1000 << 1001 << 255;
    QTest::newRow("8-bit middle") << 8 << false << 50 << 150 << 100 << 128;
}

void TestImageControl::window_lut()
{
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, sample);
    QFETCH(int, grey);
    const zv::LevelTable t = zv::build_window_lut(bits, is_signed, low, high);
    QCOMPARE(int(t.size()), 1 << bits);
    const QRgb c = t[size_t(sample + zv::level_offset(bits, is_signed))];
    QCOMPARE(qRed(c), grey);
    QCOMPARE(qGreen(c), grey);
    QCOMPARE(qBlue(c), grey);
    QVERIFY(zv::level_table_is_grey(t));
}

void TestImageControl::window_lut_colour_ends()
{
    const zv::LevelTable t = zv::build_window_lut(8, false, 0, 100, qRgb(255, 0, 0), qRgb(0, 0, 255));
    QCOMPARE(t[0], qRgb(255, 0, 0));
    QCOMPARE(t[50], qRgb(128, 0, 128));
    QCOMPARE(t[200], qRgb(0, 0, 255));
    QVERIFY(!zv::level_table_is_grey(t));

    // A coloured table gives a 32-bit display; a grey one keeps it 8-bit.
    ImageControl c;
    c.SetBitmap(gray16(2, 1, 12, false, {0, 4095}));
    apply_window(c, 0, 4095, 0x0000FF /* red */, 0xFF0000 /* blue */);
    QCOMPARE(c.display_image().format(), QImage::Format_RGB32);
    QCOMPARE(c.display_image().pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(c.display_image().pixel(1, 0), qRgb(0, 0, 255));
    apply_window(c, 0, 4095);
    QCOMPARE(c.display_image().format(), QImage::Format_Grayscale8);
}

void TestImageControl::ramp_matches_formula()
{
    // Every entry between the ends: (v0 x (hi - i) + v1 x (i - lo) + span / 2) / span per channel.
    const QRgb c0 = qRgb(250, 3, 0), c1 = qRgb(5, 200, 255);
    // Ends far outside the table keep their slope: a window is not drawn
    // into the table's (or the picture's) range.
    for (const auto& [lo, hi] : std::vector<std::pair<int, int>>{{10, 12}, {10, 13}, {0, 7}, {-300, 700},
                                                                 {100, 3000}, {4000, 9000}, {-5, 40000},
                                                                 {-2000000, 3000}, {-(1 << 30), 1 << 30},
                                                                 {-(1 << 30), -(1 << 29)}, {5000, 1 << 30}}) {
        zv::LevelTable t(4096);
        zv::fill_level_ramp(t, c0, c1, lo, hi);
        for (int i = 0; i < 4096; ++i) {
            QRgb want;
            if (i <= lo)
                want = c0;
            else if (i >= hi)
                want = c1;
            else {
                const int64_t span = int64_t(hi) - lo, a = int64_t(hi) - i, c = int64_t(i) - lo;
                auto mix = [&](int v0, int v1) { return int((v0 * a + v1 * c + span / 2) / span); };
                want = qRgb(mix(qRed(c0), qRed(c1)), mix(qGreen(c0), qGreen(c1)), mix(qBlue(c0), qBlue(c1)));
            }
            if (t[size_t(i)] != want)
                QFAIL(qPrintable(QString("lo %1 hi %2 index %3").arg(lo).arg(hi).arg(i)));
        }
    }
}

void TestImageControl::table_middle_data()
{
    QTest::addColumn<int>("lo");  // a black-to-white ramp over a table of 4096
    QTest::addColumn<int>("hi");
    QTest::addColumn<bool>("falling");  // white to black instead
    QTest::addColumn<int>("middle");
    // 255 x (i - lo) / (hi - lo) reaches 128 (127.5 rounded) halfway
    QTest::newRow("window 864..1264") << 864 << 1264 << false << 1064;
    QTest::newRow("odd width") << 0 << 255 << false << 128;
    // (255 x 200 + 200) / 400 = 128 at 1064: the first entry of 127 is one on
    QTest::newRow("falling ramp") << 864 << 1264 << true << 1065;
    QTest::newRow("threshold") << 700 << 700 << false << 701;
    // Centre below the table: its first entry is already lighter than the middle.
    QTest::newRow("centre below the table") << -3000 << 1000 << false << 0;
    QTest::newRow("window beyond the table") << 5000 << 9000 << false << -1;
}

void TestImageControl::table_middle()
{
    QFETCH(int, lo);
    QFETCH(int, hi);
    QFETCH(bool, falling);
    QFETCH(int, middle);
    zv::LevelTable t(4096);
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    zv::fill_level_ramp(t, falling ? white : black, falling ? black : white, lo, hi);
    QCOMPARE(zv::level_table_middle(t), middle);
    QCOMPARE(zv::level_table_middle(zv::LevelTable()), -1);
}

// ------------------------------------------------------------- display rendering

void TestImageControl::render_grey_data()
{
    QTest::addColumn<int>("depth");  // 8: Gray8, 16: Gray16
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<bool>("mono1");
    QTest::addColumn<int>("low");  // INT_MIN: no level table, the default ramp
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("intensity");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<int>("gamma");
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("grey");

    const int none = INT_MIN;
    QTest::newRow("8-bit shown as stored") << 8 << 8 << false << false << none << 0 << 0 << 0 << 100 << 77 << 77;
    QTest::newRow("8-bit MONOCHROME1 inverted") << 8 << 8 << false << true << none << 0 << 0 << 0 << 100 << 77 << 178;
    QTest::newRow("8-bit with table") << 8 << 8 << false << false << 50 << 150 << 0 << 0 << 100 << 100 << 128;
    QTest::newRow("12-bit table middle") << 16 << 12 << false << false << 1000 << 2000 << 0 << 0 << 100 << 1500 << 128;
    QTest::newRow("12-bit table clamps high") << 16 << 12 << false << false << 1000 << 2000 << 0 << 0 << 100 << 3000 << 255;
    QTest::newRow("12-bit table clamps low") << 16 << 12 << false << false << 1000 << 2000 << 0 << 0 << 100 << 10 << 0;
    QTest::newRow("signed table") << 16 << 12 << true << false << -100 << 100 << 0 << 0 << 100 << -50 << 64;
    QTest::newRow("signed MONOCHROME1") << 16 << 12 << true << true << -100 << 100 << 0 << 0 << 100 << -50 << 191;
    QTest::newRow("MONOCHROME1 below window is white") << 16 << 12 << false << true << 1000 << 2000 << 0 << 0 << 100 << 500 << 255;
    QTest::newRow("12-bit default ramp") << 16 << 12 << false << false << none << 0 << 0 << 0 << 100 << 2048 << 128;
    QTest::newRow("signed default ramp") << 16 << 12 << true << false << none << 0 << 0 << 0 << 100 << 0 << 128;
    QTest::newRow("intensity full") << 8 << 8 << false << false << none << 0 << 1000 << 0 << 100 << 10 << 255;
    QTest::newRow("intensity half") << 8 << 8 << false << false << none << 0 << 500 << 0 << 100 << 0 << 128;
    QTest::newRow("intensity down") << 8 << 8 << false << false << none << 0 << -1000 << 0 << 100 << 250 << 0;
    QTest::newRow("contrast flat") << 8 << 8 << false << false << none << 0 << 0 << -1000 << 100 << 200 << 128;
    // 127.5 + (200 - 127.5) x 4/3 = 224.17
    QTest::newRow("contrast raised") << 8 << 8 << false << false << none << 0 << 0 << 250 << 100 << 200 << 224;
    // 255 x (64/255)^(1/2) = 127.75; 255 x (128/255)^2 = 64.25
    QTest::newRow("gamma 200 brightens") << 8 << 8 << false << false << none << 0 << 0 << 0 << 200 << 64 << 128;
    QTest::newRow("gamma 50 darkens") << 8 << 8 << false << false << none << 0 << 0 << 0 << 50 << 128 << 64;
    QTest::newRow("window then intensity") << 16 << 12 << false << false << 1000 << 2000 << 500 << 0 << 100 << 1000 << 128;
}

void TestImageControl::render_grey()
{
    QFETCH(int, depth);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(bool, mono1);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, intensity);
    QFETCH(int, contrast);
    QFETCH(int, gamma);
    QFETCH(int, sample);
    QFETCH(int, grey);

    // The sample, then the lowest and highest sample of the range, so that the
    // default ramp spans the whole range.
    const int lo = is_signed ? -(1 << (bits - 1)) : 0;
    const int hi = is_signed ? (1 << (bits - 1)) - 1 : (1 << bits) - 1;
    const BitmapPtr b = depth == 8 ? gray8(3, 1, {sample, lo, hi}, mono1) : gray16(3, 1, bits, is_signed, {sample, lo, hi}, mono1);

    // Through the pure renderer.
    zv::LevelTable table;
    zv::LevelLookup lookup;
    if (low != INT_MIN) {
        table = zv::build_window_lut(bits, is_signed, low, high);
        lookup.table = &table;
    }
    QImage out;
    zv::GreyDisplayTable scratch;
    zv::render_display(*b, lookup, zv::level_min_max(*b), zv::DisplayAdjust{intensity, contrast, gamma}, out, scratch);
    QCOMPARE(out.format(), QImage::Format_Grayscale8);
    QCOMPARE(out.size(), QSize(3, 1));
    QCOMPARE(int(out.constScanLine(0)[0]), grey);

    // And through the control.
    ImageControl c;
    c.SetBitmap(b);
    if (low != INT_MIN)
        apply_window(c, low, high);
    c.SetPaintIntensity(intensity);
    c.SetPaintContrast(contrast);
    c.SetPaintGamma(gamma);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), grey);
}

void TestImageControl::render_colour()
{
    ImageControl c;
    c.SetBitmap(rgb24(2, 1, {qRgb(10, 20, 30), qRgb(200, 100, 0)}));
    QCOMPARE(c.display_image().format(), QImage::Format_RGB32);
    QCOMPARE(c.display_image().pixel(0, 0), qRgb(10, 20, 30));
    QCOMPARE(c.display_image().pixel(1, 0), qRgb(200, 100, 0));
    c.SetPaintIntensity(1000);
    QCOMPARE(c.display_image().pixel(0, 0), qRgb(255, 255, 255));
    c.SetPaintIntensity(0);
    c.SetPaintContrast(-1000);
    QCOMPARE(c.display_image().pixel(1, 0), qRgb(128, 128, 128));
    // No window/level on colour pictures.
    c.SetLevelLUT(0, 0);
    QCOMPARE(c.ApplyLevelLUT(), int(zv::kErrorNotGrey));
}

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

// ------------------------------------------------------------- pixel operations

void TestImageControl::geometry_ops_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<int>>("pixels");

    // Source, 3 x 2:  1 2 3 / 4 5 6
    QTest::newRow("rotate 90 clockwise") << "rotate" << 9000 << 2 << 3 << QList<int>{4, 1, 5, 2, 6, 3};
    QTest::newRow("rotate 180") << "rotate" << 18000 << 3 << 2 << QList<int>{6, 5, 4, 3, 2, 1};
    QTest::newRow("rotate 270") << "rotate" << 27000 << 2 << 3 << QList<int>{3, 6, 2, 5, 1, 4};
    QTest::newRow("rotate -90 is 270") << "rotate" << -9000 << 2 << 3 << QList<int>{3, 6, 2, 5, 1, 4};
    QTest::newRow("rotate 360") << "rotate" << 36000 << 3 << 2 << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("flip top to bottom") << "flip" << 0 << 3 << 2 << QList<int>{4, 5, 6, 1, 2, 3};
    QTest::newRow("reverse left to right") << "reverse" << 0 << 3 << 2 << QList<int>{3, 2, 1, 6, 5, 4};
}

void TestImageControl::geometry_ops()
{
    QFETCH(QString, op);
    QFETCH(int, angle);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<int>, pixels);

    auto run = [&](ImageControl& c) {
        if (op == "rotate")
            return c.Rotate(angle, 1, 0);
        if (op == "flip")
            return c.Flip();
        return c.Reverse();
    };

    // 8-bit grey, 16-bit signed grey and colour pictures move their pixels alike.
    const QList<int> src{1, 2, 3, 4, 5, 6};
    QList<int> neg;
    for (int v : src)
        neg << -v * 100;
    QList<QRgb> col;
    for (int v : src)
        col << qRgb(v, v * 10, v * 20);

    ImageControl c;
    c.resize(300, 300);
    c.SetBitmap(gray8(3, 2, src));
    QCOMPARE(run(c), 1);
    QCOMPARE(c.ImageWidth(), width);
    QCOMPARE(c.ImageHeight(), height);
    QCOMPARE(samples(*c.Bitmap()), pixels);

    c.SetBitmap(gray16(3, 2, 12, true, neg));
    QCOMPARE(run(c), 1);
    QList<int> expected_neg;
    for (int v : pixels)
        expected_neg << -v * 100;
    QCOMPARE(samples(*c.Bitmap()), expected_neg);

    c.SetBitmap(rgb24(3, 2, col));
    QCOMPARE(run(c), 1);
    QCOMPARE(c.ImageWidth(), width);
    for (int i = 0; i < pixels.size(); ++i) {
        const int v = pixels[i];
        QCOMPARE(rgb_at(*c.Bitmap(), i % width, i / width), qRgb(v, v * 10, v * 20));
    }
    // The view follows the new size.
    QCOMPARE(c.ViewWidth(), width);
    QCOMPARE(c.ViewHeight(), height);
}

void TestImageControl::invert_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");

    // 8-bit grey: the samples themselves are inverted.
    QTest::newRow("8-bit") << 8 << 8 << false << QList<int>{0, 10, 255} << QList<int>{255, 245, 0};
    // Deeper grey: the samples stay (the window and measurements keep working);
    // the picture is shown as its negative.
    QTest::newRow("12-bit unsigned") << 16 << 12 << false << QList<int>{0, 100, 4095} << QList<int>{0, 100, 4095};
    QTest::newRow("12-bit signed") << 16 << 12 << true << QList<int>{-2048, -5, 2047} << QList<int>{-2048, -5, 2047};
    QTest::newRow("16-bit unsigned") << 16 << 16 << false << QList<int>{0, 1, 65535} << QList<int>{0, 1, 65535};
}

void TestImageControl::invert()
{
    QFETCH(int, depth);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);

    const BitmapPtr b = depth == 8 ? gray8(3, 1, before) : gray16(3, 1, bits, is_signed, before);
    ImageControl c;
    c.SetBitmap(b);
    const QImage shown = c.display_image().copy();
    QCOMPARE(c.Invert(), 1);
    QCOMPARE(samples(*c.Bitmap()), after);
    // What is shown is the negative of what was shown.
    const QImage negative = c.display_image();
    for (int x = 0; x < 3; ++x)
        QCOMPARE(int(negative.constScanLine(0)[x]), 255 - int(shown.constScanLine(0)[x]));
    // The caller's bitmap was shared, so the control changed a copy of its own.
    QCOMPARE(samples(*b), before);
    QVERIFY(!b->monochrome1);
    QCOMPARE(c.Invert(), 1);
    QCOMPARE(samples(*c.Bitmap()), before);
    QCOMPARE(int(c.display_image().constScanLine(0)[1]), int(shown.constScanLine(0)[1]));

    ImageControl colour;
    colour.SetBitmap(rgb24(1, 1, {qRgb(10, 20, 30)}));
    colour.Invert();
    QCOMPARE(rgb_at(*colour.Bitmap(), 0, 0), qRgb(245, 235, 225));
}

void TestImageControl::emboss_and_resize()
{
    ImageControl c;
    // A uniform picture embosses to the middle grey.
    c.SetBitmap(gray8(4, 3, {90}));
    QCOMPARE(c.Emboss(1, 500), 1);
    QCOMPARE(samples(*c.Bitmap()), QList<int>(12, 128));

    // A step from 0 to 200, lit from the east: the difference of the two
    // neighbours (west minus east) x depth / 1000 around the middle.
    c.SetBitmap(gray8(4, 1, {0, 0, 200, 200}));
    QCOMPARE(c.Emboss(2, 500), 1);
    QCOMPARE(samples(*c.Bitmap()), (QList<int>{128, 28, 28, 128}));
    QCOMPARE(c.Emboss(8, 500), int(zv::kErrorInvalidParameter));

    // Signed pictures emboss around their sample 0.
    c.SetBitmap(gray16(2, 2, 12, true, {-700}));
    c.Emboss(1, 500);
    QCOMPARE(samples(*c.Bitmap()), QList<int>(4, 0));

    // Plain resize picks the sample under each new pixel's centre.
    c.SetBitmap(gray8(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(c.Size(2, 1, 0), 1);
    QCOMPARE(c.ImageWidth(), 2);
    QCOMPARE(samples(*c.Bitmap()), (QList<int>{6, 8}));
    QCOMPARE(c.Size(0, 5), int(zv::kErrorInvalidParameter));
}

void TestImageControl::emboss_centres_on_the_window_data()
{
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<int>("low");  // window ends as samples
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("a");  // a step from a to b, lit from the east
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("flat");  // what a flat stretch becomes: the sample shown as middle grey
    QTest::newRow("unsigned 12-bit at 40/400, intercept -1024") << false << 864 << 1264 << 964 << 1164 << 1064;
    QTest::newRow("signed 12-bit") << true << -300 << -100 << -300 << -100 << -200;
    // Middle grey lies at sample 0 of this window: the relief is held there.
    QTest::newRow("window centred below the samples") << false << -5000 << 5000 << 100 << 300 << 0;
}

void TestImageControl::emboss_centres_on_the_window()
{
    QFETCH(bool, is_signed);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, flat);
    ImageControl c;
    c.SetBitmap(gray16(4, 1, 12, is_signed, {a, a, b, b}));
    apply_window(c, low, high);
    QCOMPARE(c.Emboss(2, 500), 1);
    // West minus east neighbour x 500 / 1000 around the window's middle,
    // held inside the sample range.
    const int floor = is_signed ? -2048 : 0;
    const int edge = std::max(floor, flat + (a - b) / 2);
    QCOMPARE(samples(*c.Bitmap()), (QList<int>{flat, edge, edge, flat}));
    // The flat ends show middle grey through the same window.
    const int mid_grey = qGray(c.display_image().pixel(0, 0));
    QVERIFY2(std::abs(mid_grey - 128) <= 1, qPrintable(QString::number(mid_grey)));
}

void TestImageControl::combine_and_fill()
{
    ImageControl view, inset;
    view.SetBitmap(gray8(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    inset.CopyBitmapFrom(view);
    QCOMPARE(inset.Size(2, 2), 1);
    QCOMPARE(inset.Fill(0), 1);
    QCOMPARE(samples(*inset.Bitmap()), QList<int>(4, 0));
    // A larger block than the picture is clipped to it.
    QCOMPARE(inset.CombineExt(0, 0, 4, 3, view, 1, 1, 0x300), 1);
    QCOMPARE(samples(*inset.Bitmap()), (QList<int>{6, 7, 10, 11}));
    // The viewport keeps its own pixels.
    QCOMPARE(view.Bitmap()->sample(1, 1), 6);
    QCOMPARE(view.ImageWidth(), 4);

    // Into a colour picture, a grey source comes as it looks.
    ImageControl out;
    out.SetBitmap(rgb24(2, 1, {qRgb(0, 0, 0)}));
    QCOMPARE(out.CombineExt(1, 0, 1, 1, view, 0, 0, 800), 1);
    QCOMPARE(rgb_at(*out.Bitmap(), 1, 0), qRgb(1, 1, 1));
    QCOMPARE(rgb_at(*out.Bitmap(), 0, 0), qRgb(0, 0, 0));

    // Fill of a signed grey picture: black is the lowest sample.
    ImageControl s;
    s.SetBitmap(gray16(2, 1, 12, true, {5}));
    s.Fill(0);
    QCOMPARE(samples(*s.Bitmap()), QList<int>(2, -2048));
    s.Fill(0xFFFFFF);
    QCOMPARE(samples(*s.Bitmap()), QList<int>(2, 2047));
}

void TestImageControl::depth_and_kind_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("high_bit");

    QTest::newRow("8-bit grey") << 0 << 8 << 1 << 7;
    QTest::newRow("10 bits stored") << 1 << 12 << 1 << 9;
    QTest::newRow("12 bits stored") << 2 << 12 << 1 << 11;
    QTest::newRow("16 bits stored") << 3 << 16 << 1 << 15;
    QTest::newRow("MONOCHROME1") << 4 << 12 << 2 << 11;
    QTest::newRow("colour") << 5 << 24 << 0 << 7;
}

void TestImageControl::depth_and_kind()
{
    QFETCH(int, which);
    QFETCH(int, depth);
    QFETCH(int, kind);
    QFETCH(int, high_bit);
    const BitmapPtr b[] = {gray8(1, 1, {0}), gray16(1, 1, 10, false, {0}), gray16(1, 1, 12, false, {0}),
                           gray16(1, 1, 16, false, {0}), gray16(1, 1, 12, false, {0}, true), rgb24(1, 1, {0})};
    ImageControl c;
    c.SetBitmap(b[which]);
    QCOMPARE(c.ImageBitDepth(), depth);
    QCOMPARE(c.GrayScaleKind(), kind);
    int lo = -1, hi = -1;
    QCOMPARE(c.GetMinMaxBits(lo, hi), 1);
    QCOMPARE(lo, 0);
    QCOMPARE(hi, high_bit);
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

// ------------------------------------------------------------- error modes

void TestImageControl::error_modes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("code");
    const int nb = zv::kErrorNoBitmap;
    for (const char* op : {"Invert", "Flip", "Reverse", "Rotate", "Size", "Fill", "Emboss", "FillLevelRamp",
                           "ApplyLevelLUT", "GetMinMaxVal", "GetMinMaxBits", "Save", "Copy", "ColorRes",
                           "ColorResList", "Intensity", "Contrast", "GammaCorrect", "CombineExt"})
        QTest::newRow(op) << QString(op) << nb;
    QTest::newRow("SetBitmapListIndex") << "SetBitmapListIndex" << int(zv::kErrorNoBitmapList);
    QTest::newRow("Load missing file") << "Load" << int(zv::kErrorFileOpen);
    QTest::newRow("SetDIB of garbage") << "SetDIB" << int(zv::kErrorFileFormat);
}

void TestImageControl::error_modes()
{
    QFETCH(QString, op);
    QFETCH(int, code);
    ImageControl other;
    other.SetBitmap(gray8(2, 2, {1}));
    const QString file = env_->tmp() + "/out.bmp";
    const std::map<QString, std::function<int(ImageControl&)>> ops{
        {"Invert", [](ImageControl& c) { return c.Invert(); }},
        {"Flip", [](ImageControl& c) { return c.Flip(); }},
        {"Reverse", [](ImageControl& c) { return c.Reverse(); }},
        {"Rotate", [](ImageControl& c) { return c.Rotate(9000, 1, 0); }},
        {"Size", [](ImageControl& c) { return c.Size(10, 10, 0); }},
        {"Fill", [](ImageControl& c) { return c.Fill(0); }},
        {"Emboss", [](ImageControl& c) { return c.Emboss(1, 500); }},
        {"FillLevelRamp", [](ImageControl& c) { return c.FillLevelRamp(0, 0xFFFFFF, 0, 100); }},
        {"ApplyLevelLUT", [](ImageControl& c) { return c.ApplyLevelLUT(); }},
        {"GetMinMaxVal", [](ImageControl& c) { int a, b; return c.GetMinMaxVal(a, b); }},
        {"GetMinMaxBits", [](ImageControl& c) { int a, b; return c.GetMinMaxBits(a, b); }},
        {"Save", [&](ImageControl& c) { return c.Save(file, 6, 24, 2, 0); }},
        {"Copy", [](ImageControl& c) { return c.Copy(11); }},
        {"ColorRes", [](ImageControl& c) { return c.ColorRes(24); }},
        {"ColorResList", [](ImageControl& c) { return c.ColorResList(24); }},
        {"Intensity", [](ImageControl& c) { return c.Intensity(100); }},
        {"Contrast", [](ImageControl& c) { return c.Contrast(100); }},
        {"GammaCorrect", [](ImageControl& c) { return c.GammaCorrect(150); }},
        {"CombineExt", [&](ImageControl& c) { return c.CombineExt(0, 0, 1, 1, other, 0, 0, 0); }},
        {"SetBitmapListIndex", [](ImageControl& c) { return c.SetBitmapListIndex(0); }},
        {"Load", [&](ImageControl& c) { return c.Load(env_->tmp() + "/missing.bmp", 0, 0, -1); }},
        {"SetDIB", [](ImageControl& c) { return c.SetDIB(QByteArray(60, 'x')); }},
    };
    const auto& run = ops.at(op);

    // Return codes.
    ImageControl c;
    QVERIFY(!c.EnableMethodErrors());
    QCOMPARE(run(c), code);

    // Exceptions carrying the same code.
    c.SetEnableMethodErrors(true);
    int thrown = 0;
    try {
        run(c);
    } catch (const zv::ImageError& e) {
        thrown = e.code();
    }
    QCOMPARE(thrown, code);

    // The list count raises in both modes when there is no list.
    for (bool errors : {false, true}) {
        c.SetEnableMethodErrors(errors);
        QVERIFY_THROWS_EXCEPTION(zv::ImageError, c.BitmapListCount());
    }

    // With a bitmap the same kind of call succeeds with 1 in both modes.
    c.SetBitmap(gray8(2, 2, {1}));
    c.SetEnableMethodErrors(true);
    QCOMPARE(c.Invert(), 1);
    c.SetEnableMethodErrors(false);
    QCOMPARE(c.Flip(), 1);
    QCOMPARE(c.BitmapListCount(), 1);

    // A bitmap whose buffer is shorter than its size is refused, and the control keeps what it had.
    auto bad = gray16(4, 4, 12, false, {1});
    bad->data.resize(10);
    QCOMPARE(c.SetBitmap(bad), int(zv::kErrorInvalidParameter));
    QCOMPARE(c.SetBitmapList({bad}), int(zv::kErrorInvalidParameter));
    QCOMPARE(c.ImageWidth(), 2);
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

void TestImageControl::bitmap_list_frames()
{
    ImageControl c;
    c.resize(100, 100);
    QCOMPARE(c.SetBitmapList({gray8(2, 2, {10}), gray8(3, 1, {20}), gray8(1, 4, {30})}), 1);
    QCOMPARE(c.BitmapListCount(), 3);
    QCOMPARE(c.BitmapListIndex(), 0);
    QCOMPARE(c.ImageWidth(), 2);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), 10);

    QCOMPARE(c.SetBitmapListIndex(2), 1);
    QCOMPARE(c.ImageWidth(), 1);
    QCOMPARE(c.ImageHeight(), 4);
    QCOMPARE(c.ViewHeight(), 4);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), 30);
    QCOMPARE(c.Bitmap(), c.BitmapList()[2]);
    QCOMPARE(c.SetBitmapListIndex(3), int(zv::kErrorInvalidParameter));
    QCOMPARE(c.SetBitmapListIndex(-1), int(zv::kErrorInvalidParameter));
    QCOMPARE(c.BitmapListIndex(), 2);

    // Inverting every frame, as the invert action walks the list, leaves the last one shown.
    for (int k = 0; k < c.BitmapListCount(); ++k) {
        c.SetBitmapListIndex(k);
        c.Invert();
    }
    QCOMPARE(c.BitmapListIndex(), 2);
    QCOMPARE(c.BitmapList()[0]->sample(0, 0), 245);
    QCOMPARE(c.BitmapList()[1]->sample(0, 0), 235);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), 225);

    // A window stays in force across frames of the same kind of sample.
    c.SetBitmapList({gray16(1, 1, 12, false, {1500}), gray16(1, 1, 12, false, {2000})});
    apply_window(c, 1000, 2000);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), 128);
    c.SetBitmapListIndex(1);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), 255);

    // A new bitmap drops the list and the window; an empty list empties the control.
    c.SetBitmap(gray16(2, 1, 12, false, {0, 4000}));
    QCOMPARE(c.BitmapListCount(), 1);
    QCOMPARE(int(c.display_image().constScanLine(0)[1]), 255);  // default ramp over 0..4000
    c.SetBitmapList({});
    QVERIFY(!c.Bitmap());
    QVERIFY(c.display_image().isNull());
    QVERIFY_THROWS_EXCEPTION(zv::ImageError, c.BitmapListCount());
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

void TestImageControl::level_table_travels_with_copy()
{
    // The scratch image takes a viewport's bitmap with its window; a 24-bit
    // conversion then shows what the viewport showed.
    ImageControl view, scratch;
    view.SetBitmap(gray16(2, 1, 12, false, {1500, 2500}));
    apply_window(view, 1000, 2000);
    QCOMPARE(scratch.CopyBitmapFrom(view), 1);
    QCOMPARE(scratch.ColorRes(24), 1);
    QCOMPARE(scratch.ImageBitDepth(), 24);
    QCOMPARE(rgb_at(*scratch.Bitmap(), 0, 0), qRgb(128, 128, 128));
    QCOMPARE(rgb_at(*scratch.Bitmap(), 1, 0), qRgb(255, 255, 255));
    QCOMPARE(view.ImageBitDepth(), 12);
    QCOMPARE(view.Bitmap()->sample(0, 0), 1500);

    // Pixel changes in the copy leave the viewport alone.
    scratch.CopyBitmapFrom(view);
    scratch.Invert();
    QCOMPARE(view.Bitmap()->sample(0, 0), 1500);
    QVERIFY(!view.Bitmap()->monochrome1);
    QVERIFY(scratch.Bitmap()->monochrome1);
    QCOMPARE(scratch.Bitmap()->sample(0, 0), 1500);

    // Intensity written into the pixels, as export does.
    ImageControl e;
    e.SetBitmap(gray8(1, 1, {0}));
    e.Intensity(500);
    QCOMPARE(e.Bitmap()->sample(0, 0), 128);
}

void TestImageControl::memory_held()
{
    ImageControl c;
    c.resize(256, 256);
    c.SetBitmap(gray16(512, 512, 16, false, {0, 30000, 65535}));
    apply_window(c, 1000, 50000);
    const QImage& shown = c.display_image();
    QCOMPARE(shown.format(), QImage::Format_Grayscale8);
    const size_t raw = size_t(512) * 512 * 2;
    const size_t held = c.Bitmap()->data.capacity() + size_t(shown.sizeInBytes());
    QCOMPARE(held, raw + raw / 2);
    QVERIFY(c.held_bytes() <= 3 * raw);
    // Emptying the control gives the display memory back.
    c.SetBitmap(nullptr);
    QVERIFY(c.held_bytes() < raw);
}

void TestImageControl::files_and_dib()
{
    const QString dir = env_->tmp();
    ImageControl c;
    c.SetBitmap(rgb24(3, 2, {qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)}));
    QCOMPARE(c.Save(dir + "/pic.bmp", 6, 24, 2, 0), 1);
    QCOMPARE(c.Save(dir + "/pic.png", 5, 24, 2, 0), int(zv::kErrorInvalidParameter));

    ImageControl d;
    QCOMPARE(d.Load(dir + "/pic.bmp", 0, 0, -1), 1);
    QCOMPARE(d.BitmapListCount(), 1);
    QCOMPARE(d.ImageBitDepth(), 24);
    QCOMPARE(rgb_at(*d.Bitmap(), 0, 0), qRgb(10, 20, 30));
    QCOMPARE(rgb_at(*d.Bitmap(), 1, 1), qRgb(40, 50, 60));
    QCOMPARE(rgb_at(*d.Bitmap(), 2, 0), qRgb(70, 80, 90));

    // A grey picture file loads at its own depth.
    QImage grey(2, 2, QImage::Format_Grayscale8);
    grey.fill(77);
    QVERIFY(grey.save(dir + "/grey.png"));
    QCOMPARE(d.Load(dir + "/grey.png", 0, 0, -1), 1);
    QCOMPARE(d.ImageBitDepth(), 8);
    QCOMPARE(d.Bitmap()->sample(1, 1), 77);

    // A failed single-page load keeps what the control held; a failed list load leaves no list.
    QFile bad(dir + "/bad.bmp");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("BM this is no picture");
    bad.close();
    QVERIFY(d.Load(dir + "/bad.bmp", 0, 0, 1) < 0);
    QCOMPARE(d.Bitmap()->sample(1, 1), 77);
    QVERIFY(d.Load(dir + "/bad.bmp", 0, 0, -1) < 0);
    QVERIFY(!d.Bitmap());
    QVERIFY_THROWS_EXCEPTION(zv::ImageError, d.BitmapListCount());

    // A windowed 12-bit picture saves as it looks.
    ImageControl w;
    w.SetBitmap(gray16(2, 1, 12, false, {1500, 500}));
    apply_window(w, 1000, 2000);
    QCOMPARE(w.Save(dir + "/win.jpg", 21, 24, 2, 0), 1);
    QCOMPARE(w.Save(dir + "/win.bmp", 6, 24, 0, 0), 1);
    const QImage back(dir + "/win.bmp");
    QCOMPARE(back.pixel(0, 0), qRgb(128, 128, 128));
    QCOMPARE(back.pixel(1, 0), qRgb(0, 0, 0));
    QVERIFY(!QImage(dir + "/win.jpg").isNull());

    // Packed DIB: a BMP file without its 14-byte header, and back.
    const QByteArray dib = c.GetDIB();
    QVERIFY(dib.size() >= 40 + 2 * 12);
    QCOMPARE(qFromLittleEndian<quint32>(dib.constData()), 40u);  // info header size
    ImageControl e;
    QCOMPARE(e.SetDIB(dib), 1);
    QCOMPARE(e.ImageWidth(), 3);
    QCOMPARE(rgb_at(*e.Bitmap(), 2, 0), qRgb(70, 80, 90));
    QVERIFY(e.SetDIB(QByteArray(10, '\0')) < 0);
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
