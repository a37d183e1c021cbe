// The image document without any widget: level tables, display rendering,
// pixel operations, error modes, bitmap lists, files and packed DIBs, and how
// it tells a view of changes. Plain logic: this program links the core
// library only.
#include "imaging/bitmap_io.h"
#include "imaging/display_render.h"
#include "imaging/image_document.h"
#include "imaging/image_error.h"
#include "imaging/pixel_ops.h"
#include "imaging/rgb_swap.h"
#include "imaging/window_lut.h"
#include "tests/bitmap_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <climits>
#include <cstring>
#include <functional>
#include <map>

using zv::Bitmap;
using zv::BitmapPtr;
using zv::ImageDocument;
using zv_test::apply_window;
using zv_test::gray16;
using zv_test::gray8;
using zv_test::rgb24;
using zv_test::rgb_at;
using zv_test::samples;

class TestImageDocument : public QObject {
    Q_OBJECT

private slots:
    void window_lut_data();
    void window_lut();
    void window_lut_colour_ends();
    void ramp_matches_formula();
    void refill_matches_a_fresh_ramp_data();
    void refill_matches_a_fresh_ramp();
    void window_drag_tables_match_fresh_ones();
    void table_middle_data();
    void table_middle();
    void render_grey_data();
    void render_grey();
    void render_colour();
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
    void error_modes_data();
    void error_modes();
    void bitmap_list_frames();
    void level_table_travels_with_copy();
    void level_table_of_a_new_picture();
    void level_range_every_position_data();
    void level_range_every_position();
    void colour_conversion_shows_what_the_screen_shows_data();
    void colour_conversion_shows_what_the_screen_shows();
    void memory_held();
    void files_and_dib();
    void scratch_file_saves();
    void copy_needs_a_gui_application();
    void tells_its_view_of_changes_data();
    void tells_its_view_of_changes();
    void display_follows_written_pixels();
    void swap_red_blue_rows();

private:
    QTemporaryDir tmp_;
};

// ------------------------------------------------------------- level table

void TestImageDocument::window_lut_data()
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

void TestImageDocument::window_lut()
{
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, sample);
    QFETCH(int, grey);
    const zv::LevelTable t = zv::level_ramp_table(bits, low + zv::level_offset(bits, is_signed), high + zv::level_offset(bits, is_signed), qRgb(0, 0, 0), qRgb(255, 255, 255));
    QCOMPARE(int(t.size()), 1 << bits);
    const QRgb c = t[size_t(sample + zv::level_offset(bits, is_signed))];
    QCOMPARE(qRed(c), grey);
    QCOMPARE(qGreen(c), grey);
    QCOMPARE(qBlue(c), grey);
    QVERIFY(zv::level_table_is_grey(t));
}

void TestImageDocument::window_lut_colour_ends()
{
    const zv::LevelTable t = zv::level_ramp_table(8, 0, 100, qRgb(255, 0, 0), qRgb(0, 0, 255));
    QCOMPARE(t[0], qRgb(255, 0, 0));
    QCOMPARE(t[50], qRgb(128, 0, 128));
    QCOMPARE(t[200], qRgb(0, 0, 255));
    QVERIFY(!zv::level_table_is_grey(t));

    // A coloured table gives a 32-bit display; a grey one keeps it 8-bit.
    ImageDocument c;
    c.SetBitmap(gray16(2, 1, 12, false, {0, 4095}));
    apply_window(c, 0, 4095, 0x0000FF /* red */, 0xFF0000 /* blue */);
    QCOMPARE(c.display_image().format(), QImage::Format_RGB32);
    QCOMPARE(c.display_image().pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(c.display_image().pixel(1, 0), qRgb(0, 0, 255));
    apply_window(c, 0, 4095);
    QCOMPARE(c.display_image().format(), QImage::Format_Grayscale8);
}

void TestImageDocument::ramp_matches_formula()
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

void TestImageDocument::refill_matches_a_fresh_ramp_data()
{
    QTest::addColumn<int>("was_lo");
    QTest::addColumn<int>("was_hi");
    QTest::addColumn<int>("now_lo");
    QTest::addColumn<int>("now_hi");
    QTest::addColumn<bool>("same_colours");

    QTest::newRow("unchanged") << 1000 << 1400 << 1000 << 1400 << true;
    QTest::newRow("moved up") << 1000 << 1400 << 1010 << 1420 << true;
    QTest::newRow("moved down") << 1000 << 1400 << 990 << 1380 << true;
    QTest::newRow("narrowed") << 1000 << 1400 << 1100 << 1300 << true;
    QTest::newRow("widened") << 1100 << 1300 << 1000 << 1400 << true;
    QTest::newRow("apart") << 100 << 200 << 3000 << 3500 << true;
    QTest::newRow("one step wide") << 1000 << 1001 << 1000 << 1003 << true;
    QTest::newRow("ends swapped") << 1400 << 1000 << 1000 << 1400 << true;
    QTest::newRow("below the table") << -9000 << -10 << -5 << 20 << true;
    QTest::newRow("above the table") << 5000 << 9000 << 4000 << 4100 << true;
    QTest::newRow("over the whole table") << -(1 << 30) << (1 << 30) << 10 << 4000 << true;
    QTest::newRow("colours changed") << 1000 << 1400 << 1010 << 1420 << false;
}

void TestImageDocument::refill_matches_a_fresh_ramp()
{
    QFETCH(int, was_lo);
    QFETCH(int, was_hi);
    QFETCH(int, now_lo);
    QFETCH(int, now_hi);
    QFETCH(bool, same_colours);
    const QRgb c0 = qRgb(250, 3, 0), c1 = qRgb(5, 200, 255);
    const zv::LevelRamp was{c0, c1, was_lo, was_hi};
    const zv::LevelRamp now{same_colours ? c0 : c1, same_colours ? c1 : c0, now_lo, now_hi};
    zv::LevelTable t(4096), fresh(4096);
    zv::fill_level_ramp(t, was.low, was.high, was.lo, was.hi);
    zv::refill_level_ramp(t, was, now);
    zv::fill_level_ramp(fresh, now.low, now.high, now.lo, now.hi);
    for (int i = 0; i < 4096; ++i)
        if (t[size_t(i)] != fresh[size_t(i)])
            QFAIL(qPrintable(QString("index %1: %2, not %3").arg(i).arg(t[size_t(i)], 0, 16).arg(fresh[size_t(i)], 0, 16)));
}

void TestImageDocument::window_drag_tables_match_fresh_ones()
{
    // A drag of ramps, with single entries edited, tables taken from and
    // given to other documents, other colours and another table size in
    // between: after each step every entry of the table applied is what a
    // document given that one ramp alone holds.
    ImageDocument view, copy, other;
    view.SetBitmap(gray16(4, 1, 16, false, {0, 1000, 30000, 65535}));
    other.SetBitmap(gray16(4, 1, 16, false, {5, 1000, 3000, 60000}));
    for (ImageDocument* d : {&view, &other}) {
        d->SetLevelLowBit(0);
        d->SetLevelHighBit(15);
    }
    const int32_t blue = 0xFF, red = 0xFF0000, black = 0, white = 0xFFFFFF;
    QCOMPARE(other.FillLevelRamp(blue, red, 3000, 5000), 1);
    QCOMPARE(other.ApplyLevelLUT(), 1);
    enum Take { none, from_other, to_copy };
    struct Step {
        int lo, hi;
        int32_t low, high;
        int edit = -1;     // an entry set to 0x123456 before the ramp, or -1
        Take take = none;  // from_other: the dragged document takes the other's picture and table
                           // first, and the other moves on; to_copy: a copy takes the dragged
                           // document's picture and table and is dragged from then on
        int high_bit = 15;
    };
    const std::vector<Step> steps{
        {1000, 1400, black, white},       {1010, 1420, black, white},       {990, 1380, black, white},
        {990, 1380, black, white, 1200},  {1200, 1300, black, white},       {1200, 1300, black, white, 50000},
        {1250, 1350, black, white},       {1250, 1350, blue, red},          {2000, 2500, blue, red},
        {1230, 1330, blue, red, -1, from_other},                            {1220, 1320, blue, red},
        {1210, 1310, blue, red},          {100, 200, black, white, -1, none, 11},
        {110, 210, black, white, -1, none, 11},                             {1000, 1400, black, white},
        {1010, 1420, black, white},       {1020, 1430, black, white, -1, to_copy},
        {3000, 3100, black, white},       {200, 300, black, white},         {210, 310, black, white}};
    ImageDocument* doc = &view;
    for (size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        if (s.take == from_other) {
            QCOMPARE(doc->CopyBitmapFrom(other), 1);
            QCOMPARE(other.FillLevelRamp(blue, red, 6000, 7000), 1);
            QCOMPARE(other.ApplyLevelLUT(), 1);
        }
        if (s.take == to_copy) {
            QCOMPARE(copy.CopyBitmapFrom(*doc), 1);
            doc = &copy;
        }
        doc->SetLevelLowBit(0);
        doc->SetLevelHighBit(s.high_bit);
        if (s.edit >= 0)
            doc->SetLevelLUT(s.edit, 0x123456);
        QCOMPARE(doc->FillLevelRamp(s.low, s.high, s.lo, s.hi), 1);
        QCOMPARE(doc->ApplyLevelLUT(), 1);

        ImageDocument fresh;
        fresh.SetBitmap(gray16(1, 1, 16, false, {0}));
        fresh.SetLevelLowBit(0);
        fresh.SetLevelHighBit(s.high_bit);
        QCOMPARE(fresh.FillLevelRamp(s.low, s.high, s.lo, s.hi), 1);
        for (int i = 0; i < (2 << s.high_bit); ++i)
            if (doc->LevelLUT(i) != fresh.LevelLUT(i))
                QFAIL(qPrintable(QString("step %1, entry %2: %3, not %4").arg(k).arg(i).arg(doc->LevelLUT(i), 0, 16).arg(fresh.LevelLUT(i), 0, 16)));
    }
}

void TestImageDocument::table_middle_data()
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

void TestImageDocument::table_middle()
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

void TestImageDocument::render_grey_data()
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

void TestImageDocument::render_grey()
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
        table = zv::level_ramp_table(bits, low + zv::level_offset(bits, is_signed), high + zv::level_offset(bits, is_signed), qRgb(0, 0, 0), qRgb(255, 255, 255));
        lookup.table = &table;
    }
    QImage out;
    zv::GreyDisplayTable scratch;
    zv::render_display(*b, lookup, zv::level_min_max(*b), zv::DisplayAdjust{intensity, contrast, gamma}, out, scratch);
    QCOMPARE(out.format(), QImage::Format_Grayscale8);
    QCOMPARE(out.size(), QSize(3, 1));
    QCOMPARE(int(out.constScanLine(0)[0]), grey);

    // And through the document.
    ImageDocument c;
    c.SetBitmap(b);
    if (low != INT_MIN)
        apply_window(c, low, high);
    c.SetPaintIntensity(intensity);
    c.SetPaintContrast(contrast);
    c.SetPaintGamma(gamma);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), grey);
}

void TestImageDocument::render_colour()
{
    ImageDocument c;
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

// ------------------------------------------------------------- pixel operations

void TestImageDocument::geometry_ops_data()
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

void TestImageDocument::geometry_ops()
{
    QFETCH(QString, op);
    QFETCH(int, angle);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<int>, pixels);

    auto run = [&](ImageDocument& c) {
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

    ImageDocument c;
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
    QCOMPARE(c.ImageHeight(), height);
}

void TestImageDocument::invert_data()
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

void TestImageDocument::invert()
{
    QFETCH(int, depth);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);

    const BitmapPtr b = depth == 8 ? gray8(3, 1, before) : gray16(3, 1, bits, is_signed, before);
    ImageDocument c;
    c.SetBitmap(b);
    const QImage shown = c.display_image().copy();
    QCOMPARE(c.Invert(), 1);
    QCOMPARE(samples(*c.Bitmap()), after);
    // What is shown is the negative of what was shown.
    const QImage negative = c.display_image();
    for (int x = 0; x < 3; ++x)
        QCOMPARE(int(negative.constScanLine(0)[x]), 255 - int(shown.constScanLine(0)[x]));
    // The caller's bitmap was shared, so the document changed a copy of its own.
    QCOMPARE(samples(*b), before);
    QVERIFY(!b->monochrome1);
    QCOMPARE(c.Invert(), 1);
    QCOMPARE(samples(*c.Bitmap()), before);
    QCOMPARE(int(c.display_image().constScanLine(0)[1]), int(shown.constScanLine(0)[1]));

    ImageDocument colour;
    colour.SetBitmap(rgb24(1, 1, {qRgb(10, 20, 30)}));
    colour.Invert();
    QCOMPARE(rgb_at(*colour.Bitmap(), 0, 0), qRgb(245, 235, 225));
}

void TestImageDocument::emboss_and_resize()
{
    ImageDocument c;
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

void TestImageDocument::emboss_centres_on_the_window_data()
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

void TestImageDocument::emboss_centres_on_the_window()
{
    QFETCH(bool, is_signed);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, flat);
    ImageDocument c;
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

void TestImageDocument::combine_and_fill()
{
    ImageDocument view, inset;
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
    ImageDocument out;
    out.SetBitmap(rgb24(2, 1, {qRgb(0, 0, 0)}));
    QCOMPARE(out.CombineExt(1, 0, 1, 1, view, 0, 0, 800), 1);
    QCOMPARE(rgb_at(*out.Bitmap(), 1, 0), qRgb(1, 1, 1));
    QCOMPARE(rgb_at(*out.Bitmap(), 0, 0), qRgb(0, 0, 0));

    // Fill of a signed grey picture: black is the lowest sample.
    ImageDocument s;
    s.SetBitmap(gray16(2, 1, 12, true, {5}));
    s.Fill(0);
    QCOMPARE(samples(*s.Bitmap()), QList<int>(2, -2048));
    s.Fill(0xFFFFFF);
    QCOMPARE(samples(*s.Bitmap()), QList<int>(2, 2047));
}

void TestImageDocument::depth_and_kind_data()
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

void TestImageDocument::depth_and_kind()
{
    QFETCH(int, which);
    QFETCH(int, depth);
    QFETCH(int, kind);
    QFETCH(int, high_bit);
    const BitmapPtr b[] = {gray8(1, 1, {0}), gray16(1, 1, 10, false, {0}), gray16(1, 1, 12, false, {0}),
                           gray16(1, 1, 16, false, {0}), gray16(1, 1, 12, false, {0}, true), rgb24(1, 1, {0})};
    ImageDocument c;
    c.SetBitmap(b[which]);
    QCOMPARE(c.ImageBitDepth(), depth);
    QCOMPARE(c.GrayScaleKind(), kind);
    int lo = -1, hi = -1;
    QCOMPARE(c.GetMinMaxBits(lo, hi), 1);
    QCOMPARE(lo, 0);
    QCOMPARE(hi, high_bit);
}

// ------------------------------------------------------------- error modes

void TestImageDocument::error_modes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("code");
    const int nb = zv::kErrorNoBitmap;
    for (const char* op : {"Invert", "Flip", "Reverse", "Rotate", "Size", "Fill", "Emboss", "FillLevelRamp",
                           "ApplyLevelLUT", "GetMinMaxVal", "GetMinMaxBits", "Save", "ColorRes",
                           "ColorResList", "Intensity", "Contrast", "GammaCorrect", "CombineExt"})
        QTest::newRow(op) << QString(op) << nb;
    QTest::newRow("SetBitmapListIndex") << "SetBitmapListIndex" << int(zv::kErrorNoBitmapList);
    QTest::newRow("Load missing file") << "Load" << int(zv::kErrorFileOpen);
    QTest::newRow("SetDIB of garbage") << "SetDIB" << int(zv::kErrorFileFormat);
}

void TestImageDocument::error_modes()
{
    QFETCH(QString, op);
    QFETCH(int, code);
    ImageDocument other;
    other.SetBitmap(gray8(2, 2, {1}));
    const QString file = tmp_.path() + "/out.bmp";
    const std::map<QString, std::function<int(ImageDocument&)>> ops{
        {"Invert", [](ImageDocument& c) { return c.Invert(); }},
        {"Flip", [](ImageDocument& c) { return c.Flip(); }},
        {"Reverse", [](ImageDocument& c) { return c.Reverse(); }},
        {"Rotate", [](ImageDocument& c) { return c.Rotate(9000, 1, 0); }},
        {"Size", [](ImageDocument& c) { return c.Size(10, 10, 0); }},
        {"Fill", [](ImageDocument& c) { return c.Fill(0); }},
        {"Emboss", [](ImageDocument& c) { return c.Emboss(1, 500); }},
        {"FillLevelRamp", [](ImageDocument& c) { return c.FillLevelRamp(0, 0xFFFFFF, 0, 100); }},
        {"ApplyLevelLUT", [](ImageDocument& c) { return c.ApplyLevelLUT(); }},
        {"GetMinMaxVal", [](ImageDocument& c) { int a, b; return c.GetMinMaxVal(a, b); }},
        {"GetMinMaxBits", [](ImageDocument& c) { int a, b; return c.GetMinMaxBits(a, b); }},
        {"Save", [&](ImageDocument& c) { return c.Save(file, 6, 24, 2, 0); }},
        {"ColorRes", [](ImageDocument& c) { return c.ColorRes(24); }},
        {"ColorResList", [](ImageDocument& c) { return c.ColorResList(24); }},
        {"Intensity", [](ImageDocument& c) { return c.Intensity(100); }},
        {"Contrast", [](ImageDocument& c) { return c.Contrast(100); }},
        {"GammaCorrect", [](ImageDocument& c) { return c.GammaCorrect(150); }},
        {"CombineExt", [&](ImageDocument& c) { return c.CombineExt(0, 0, 1, 1, other, 0, 0, 0); }},
        {"SetBitmapListIndex", [](ImageDocument& c) { return c.SetBitmapListIndex(0); }},
        {"Load", [&](ImageDocument& c) { return c.Load(tmp_.path() + "/missing.bmp", 0, 0, -1); }},
        {"SetDIB", [](ImageDocument& c) { return c.SetDIB(zv::PackedDib(QByteArray(60, 'x'))); }},
    };
    const auto& run = ops.at(op);

    // Return codes.
    ImageDocument c;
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

    // A bitmap whose buffer is shorter than its size is refused, and the document keeps what it had.
    auto bad = gray16(4, 4, 12, false, {1});
    bad->data.resize(10);
    QCOMPARE(c.SetBitmap(bad), int(zv::kErrorInvalidParameter));
    QCOMPARE(c.SetBitmapList({bad}), int(zv::kErrorInvalidParameter));
    QCOMPARE(c.ImageWidth(), 2);
}

// ------------------------------------------------------------- lists, copies and memory

void TestImageDocument::bitmap_list_frames()
{
    ImageDocument c;
    QCOMPARE(c.SetBitmapList({gray8(2, 2, {10}), gray8(3, 1, {20}), gray8(1, 4, {30})}), 1);
    QCOMPARE(c.BitmapListCount(), 3);
    QCOMPARE(c.BitmapListIndex(), 0);
    QCOMPARE(c.ImageWidth(), 2);
    QCOMPARE(int(c.display_image().constScanLine(0)[0]), 10);

    QCOMPARE(c.SetBitmapListIndex(2), 1);
    QCOMPARE(c.ImageWidth(), 1);
    QCOMPARE(c.ImageHeight(), 4);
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

    // A new bitmap drops the list and the window; an empty list empties the document.
    c.SetBitmap(gray16(2, 1, 12, false, {0, 4000}));
    QCOMPARE(c.BitmapListCount(), 1);
    QCOMPARE(int(c.display_image().constScanLine(0)[1]), 255);  // default ramp over 0..4000
    c.SetBitmapList({});
    QVERIFY(!c.Bitmap());
    QVERIFY(c.display_image().isNull());
    QVERIFY_THROWS_EXCEPTION(zv::ImageError, c.BitmapListCount());
}

void TestImageDocument::colour_conversion_shows_what_the_screen_shows_data()
{
    // The burnt-in export converts the picture to 24 bits, printing to 8-bit
    // grey: each must show the grey (or colour) a pixel has on the screen,
    // whatever the depth, sign, photometric inversion and window.
    QTest::addColumn<BitmapPtr>("picture");
    QTest::addColumn<QList<int>>("window");  // low sample, high sample, low colour, high colour; empty: none
    const QList<int> ramp8 = {0, 1, 2, 127, 128, 200, 254, 255, 17, 99, 3};
    const QList<int> ramp12 = {0, 1, 1000, 2047, 2048, 3000, 4094, 4095, 77, 1500, 2500};
    const QList<int> signed16 = {-32768, -1000, -1, 0, 1, 40, 80, 1000, 32767, -20, 300};
    QTest::newRow("8 bits, default ramp") << gray8(11, 3, ramp8) << QList<int>{};
    QTest::newRow("8 bits, MONOCHROME1") << gray8(11, 3, ramp8, true) << QList<int>{};
    QTest::newRow("12 bits, default ramp") << gray16(11, 3, 12, false, ramp12) << QList<int>{};
    QTest::newRow("12 bits, window") << gray16(11, 3, 12, false, ramp12) << QList<int>{1000, 3000, 0, 0xFFFFFF};
    QTest::newRow("12 bits, MONOCHROME1, window")
        << gray16(11, 3, 12, false, ramp12, true) << QList<int>{1000, 3000, 0, 0xFFFFFF};
    QTest::newRow("16 bits signed, window") << gray16(11, 3, 16, true, signed16) << QList<int>{-40, 120, 0, 0xFFFFFF};
    QTest::newRow("12 bits, coloured window")
        << gray16(11, 3, 12, false, ramp12) << QList<int>{500, 3500, 0x0000FF, 0xFF0000};
    QTest::newRow("24 bits") << rgb24(11, 3, {qRgb(1, 2, 3), qRgb(250, 0, 9), qRgb(7, 128, 255)}) << QList<int>{};
}

void TestImageDocument::colour_conversion_shows_what_the_screen_shows()
{
    QFETCH(BitmapPtr, picture);
    QFETCH(QList<int>, window);
    ImageDocument c;
    c.SetBitmap(std::make_shared<Bitmap>(*picture));
    if (!window.isEmpty())
        apply_window(c, window[0], window[1], window[2], window[3]);
    const QImage screen = c.display_image().convertToFormat(QImage::Format_RGB32);
    ImageDocument grey;
    QCOMPARE(grey.CopyBitmapFrom(c), 1);
    QCOMPARE(c.ColorRes(24), 1);
    QCOMPARE(c.ImageBitDepth(), 24);
    QCOMPARE(grey.ColorRes(8), 1);
    QCOMPARE(grey.ImageBitDepth(), 8);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QString where = QStringLiteral("%1,%2").arg(x).arg(y);
            QVERIFY2(rgb_at(*c.Bitmap(), x, y) == screen.pixel(x, y), qPrintable(where));
            QVERIFY2(grey.Bitmap()->sample(x, y) == qGray(screen.pixel(x, y)), qPrintable(where));
        }
}

void TestImageDocument::level_table_travels_with_copy()
{
    // The scratch image takes a viewport's bitmap with its window; a 24-bit
    // conversion then shows what the viewport showed.
    ImageDocument view, scratch;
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
    ImageDocument e;
    e.SetBitmap(gray8(1, 1, {0}));
    e.Intensity(500);
    QCOMPARE(e.Bitmap()->sample(0, 0), 128);
}

void TestImageDocument::level_table_of_a_new_picture()
{
    // A new picture shows its own range until a table is applied to it; the
    // table then applied is the one shown, also where the document's earlier
    // table is still held by a copy, which keeps showing the earlier one.
    ImageDocument view, scratch;
    view.SetBitmap(gray16(2, 1, 12, false, {1500, 2500}));
    apply_window(view, 1000, 2000);
    QCOMPARE(zv_test::greys_of(view.display_image()), QVector<int>({128, 255}));
    QCOMPARE(scratch.CopyBitmapFrom(view), 1);

    view.SetBitmap(gray16(2, 1, 12, false, {1500, 2500}));
    QCOMPARE(zv_test::greys_of(view.display_image()), QVector<int>({0, 255}));
    apply_window(view, 1500, 3500);
    QCOMPARE(zv_test::greys_of(view.display_image()), QVector<int>({0, 128}));
    QCOMPARE(zv_test::greys_of(scratch.display_image()), QVector<int>({128, 255}));

    // Again, with no copy holding the table.
    view.SetBitmap(gray16(2, 1, 12, false, {1000, 3000}));
    QCOMPARE(zv_test::greys_of(view.display_image()), QVector<int>({0, 255}));
    apply_window(view, 0, 4000);
    QCOMPARE(zv_test::greys_of(view.display_image()), QVector<int>({64, 191}));
    QCOMPARE(zv_test::greys_of(scratch.display_image()), QVector<int>({128, 255}));

    // The table applied is the one edited further, entry by entry.
    QCOMPARE(view.LevelLUT(1000), int32_t(0x404040));
    view.SetLevelLUT(3000, 0);
    QCOMPARE(view.ApplyLevelLUT(), 1);
    QCOMPARE(zv_test::greys_of(view.display_image()), QVector<int>({64, 0}));
    QCOMPARE(view.LevelLUT(1000), int32_t(0x404040));
    QCOMPARE(view.LevelLUT(3000), int32_t(0));
}

void TestImageDocument::level_range_every_position_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    // Lengths around the 8, 16 and 32 samples the scans take at a time.
    QTest::newRow("31") << 31 << 16 << false;
    QTest::newRow("32, signed") << 32 << 16 << true;
    QTest::newRow("47, 12 bits") << 47 << 12 << false;
    QTest::newRow("64, signed 12 bits") << 64 << 12 << true;
    QTest::newRow("97, signed") << 97 << 16 << true;
}

void TestImageDocument::level_range_every_position()
{
    // The lowest and the highest sample put at every position in turn, the
    // others in between: the range is theirs wherever they lie.
    QFETCH(int, length);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    const int lo = is_signed ? -(1 << (bits - 1)) : 0;
    const int hi = is_signed ? (1 << (bits - 1)) - 1 : (1 << bits) - 1;
    for (int at = 0; at < length; ++at) {
        const int other = length - 1 - at == at ? -1 : length - 1 - at;
        const auto b = zv_test::grey16(length, 1, bits, is_signed, [&](int x, int) {
            return x == at ? lo : x == other ? hi : lo + 1 + (x * 37) % (hi - lo - 1);
        });
        const int offset = zv::level_offset(*b);
        const zv::LevelRange r = zv::level_min_max(*b);
        QCOMPARE(r.min, lo + offset);
        if (other >= 0)
            QCOMPARE(r.max, hi + offset);
        else
            QVERIFY(r.max < hi + offset);
    }
}

void TestImageDocument::memory_held()
{
    ImageDocument c;
    c.SetBitmap(gray16(512, 512, 16, false, {0, 30000, 65535}));
    apply_window(c, 1000, 50000);
    const QImage& shown = c.display_image();
    QCOMPARE(shown.format(), QImage::Format_Grayscale8);
    const size_t raw = size_t(512) * 512 * 2;
    const size_t held = c.Bitmap()->data.capacity() + size_t(shown.sizeInBytes());
    QCOMPARE(held, raw + raw / 2);
    QVERIFY(c.held_bytes() <= 3 * raw);
    // Emptying the document gives the display memory back.
    c.SetBitmap(nullptr);
    QVERIFY(c.held_bytes() < raw);
}

// ------------------------------------------------------------- files, packed DIB, clipboard

// A scratch file holds the same picture as a file written in the ordinary
// way, replaces what was at its path and fails the same way, naming why.
void TestImageDocument::scratch_file_saves()
{
    const QString dir = tmp_.path();
    ImageDocument c;
    c.SetBitmap(rgb24(3, 2, {qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)}));
    QCOMPARE(c.Save(dir + "/ordinary.bmp", 6, 24, 2, 0), 1);
    {
        QFile stale(dir + "/scratch.bmp");
        QVERIFY(stale.open(QIODevice::WriteOnly));
        QVERIFY(stale.write(QByteArray(100000, 'x')) == 100000);
    }
    QCOMPARE(c.Save(dir + "/scratch.bmp", 6, 24, 2, ImageDocument::kSaveScratchFile), 1);
    QFile ordinary(dir + "/ordinary.bmp"), scratch(dir + "/scratch.bmp");
    QVERIFY(ordinary.open(QIODevice::ReadOnly) && scratch.open(QIODevice::ReadOnly));
    const QByteArray expected = ordinary.readAll();
    QVERIFY(!expected.isEmpty());
    QCOMPARE(scratch.readAll(), expected);
    QCOMPARE(QDir(dir).entryList({"scratch*"}, QDir::Files | QDir::Hidden), QStringList{"scratch.bmp"});

    QString why;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (const zv::PictureWrite how : {zv::PictureWrite::Replace, zv::PictureWrite::Scratch}) {
        why.clear();
        QCOMPARE(zv::save_picture_file(picture, dir + "/no such folder/pic.bmp", 6, 2, &why, how),
                 int(zv::kErrorFileWrite));
        QVERIFY(!why.isEmpty());
    }
}

void TestImageDocument::files_and_dib()
{
    const QString dir = tmp_.path();
    ImageDocument c;
    c.SetBitmap(rgb24(3, 2, {qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90)}));
    QCOMPARE(c.Save(dir + "/pic.bmp", 6, 24, 2, 0), 1);
    QCOMPARE(c.Save(dir + "/pic.png", 5, 24, 2, 0), int(zv::kErrorInvalidParameter));

    ImageDocument d;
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

    // A failed single-page load keeps what the document held; a failed list load leaves no list.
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
    ImageDocument w;
    w.SetBitmap(gray16(2, 1, 12, false, {1500, 500}));
    apply_window(w, 1000, 2000);
    QCOMPARE(w.Save(dir + "/win.jpg", 21, 24, 2, 0), 1);
    QCOMPARE(w.Save(dir + "/win.bmp", 6, 24, 0, 0), 1);
    const QImage back(dir + "/win.bmp");
    QCOMPARE(back.pixel(0, 0), qRgb(128, 128, 128));
    QCOMPARE(back.pixel(1, 0), qRgb(0, 0, 0));
    QVERIFY(!QImage(dir + "/win.jpg").isNull());

    // Packed DIB: a BMP file without its 14-byte header, and back.
    const zv::PackedDib dib = c.GetDIB();
    QVERIFY(dib.size() >= 40 + 2 * 12);
    QCOMPARE(qFromLittleEndian<quint32>(dib.data()), 40u);  // info header size
    ImageDocument e;
    QCOMPARE(e.SetDIB(dib), 1);
    QCOMPARE(e.ImageWidth(), 3);
    QCOMPARE(rgb_at(*e.Bitmap(), 2, 0), qRgb(70, 80, 90));
    QVERIFY(e.SetDIB(zv::PackedDib(QByteArray(10, '\0'))) < 0);
}

void TestImageDocument::copy_needs_a_gui_application()
{
    // This program runs without a QGuiApplication, as a document may: there is
    // no clipboard, which is a failure to report, not a crash.
    ImageDocument d;
    QCOMPARE(d.Copy(), int(zv::kErrorNoBitmap));
    d.SetBitmap(gray8(2, 2, {1}));
    QCOMPARE(d.Copy(), int(zv::kErrorClipboard));
    d.SetEnableMethodErrors(true);
    QVERIFY_THROWS_EXCEPTION(zv::ImageError, d.Copy());
}

// ------------------------------------------------------------- the view it serves

void TestImageDocument::tells_its_view_of_changes_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("changes");  // what the display shows changes: the view must hear of it
    for (const char* op : {"SetBitmap", "SetBitmapList", "SetBitmapListIndex", "ApplyLevelLUT", "SetPaintIntensity",
                           "SetPaintContrast", "SetPaintGamma", "Invert", "Emboss", "Flip", "Reverse", "Rotate",
                           "Size", "Fill", "CombineExt", "ColorRes", "ColorResList", "Intensity", "Contrast",
                           "GammaCorrect", "bitmap_for_writing", "Load", "SetDIB", "CopyBitmapFrom",
                           "CopyBitmapListFrom"})
        QTest::newRow(op) << QString(op) << true;
    // Building a table, reading, writing out, or setting what is already set shows nothing new.
    for (const char* op : {"FillLevelRamp", "SetLevelLUT", "SetLevelBits", "same index", "same intensity",
                           "GetMinMaxVal", "Save", "GetDIB", "display_image", "SetEnableMethodErrors"})
        QTest::newRow(op) << QString(op) << false;
}

void TestImageDocument::tells_its_view_of_changes()
{
    QFETCH(QString, op);
    QFETCH(bool, changes);
    const QString file = tmp_.path() + "/listener.bmp";
    ImageDocument other;
    other.SetBitmap(gray16(4, 2, 12, false, {100, 3000}));
    QCOMPARE(other.Save(file, 6, 24, 2), 1);
    const zv::PackedDib dib = other.GetDIB();

    ImageDocument d;
    d.SetBitmapList({gray16(4, 2, 12, false, {100, 3000}), gray16(4, 2, 12, false, {200, 2000})});
    apply_window(d, 0, 4000);
    int heard = 0;
    d.set_change_listener([&heard] { ++heard; });
    const std::map<QString, std::function<void()>> ops{
        {"SetBitmap", [&] { d.SetBitmap(gray8(1, 1, {5})); }},
        {"SetBitmapList", [&] { d.SetBitmapList({gray8(1, 1, {5})}); }},
        {"SetBitmapListIndex", [&] { d.SetBitmapListIndex(1); }},
        {"ApplyLevelLUT", [&] { d.ApplyLevelLUT(); }},
        {"SetPaintIntensity", [&] { d.SetPaintIntensity(100); }},
        {"SetPaintContrast", [&] { d.SetPaintContrast(100); }},
        {"SetPaintGamma", [&] { d.SetPaintGamma(150); }},
        {"Invert", [&] { d.Invert(); }},
        {"Emboss", [&] { d.Emboss(1, 500); }},
        {"Flip", [&] { d.Flip(); }},
        {"Reverse", [&] { d.Reverse(); }},
        {"Rotate", [&] { d.Rotate(9000); }},
        {"Size", [&] { d.Size(2, 2); }},
        {"Fill", [&] { d.Fill(0); }},
        {"CombineExt", [&] { d.CombineExt(0, 0, 1, 1, other, 0, 0); }},
        {"ColorRes", [&] { d.ColorRes(24); }},
        {"ColorResList", [&] { d.ColorResList(8); }},
        {"Intensity", [&] { d.Intensity(100); }},
        {"Contrast", [&] { d.Contrast(100); }},
        {"GammaCorrect", [&] { d.GammaCorrect(150); }},
        {"bitmap_for_writing", [&] { d.bitmap_for_writing(); }},
        {"Load", [&] { d.Load(file); }},
        {"SetDIB", [&] { d.SetDIB(dib); }},
        {"CopyBitmapFrom", [&] { d.CopyBitmapFrom(other); }},
        {"CopyBitmapListFrom", [&] { d.CopyBitmapListFrom(other); }},
        {"FillLevelRamp", [&] { d.FillLevelRamp(0, 0xFFFFFF, 10, 20); }},
        {"SetLevelLUT", [&] { d.SetLevelLUT(3, 0xFFFFFF); }},
        {"SetLevelBits", [&] { d.SetLevelLowBit(2); d.SetLevelHighBit(11); }},
        {"same index", [&] { d.SetBitmapListIndex(0); }},
        {"same intensity", [&] { d.SetPaintIntensity(0); }},
        {"GetMinMaxVal", [&] { int a, b; d.GetMinMaxVal(a, b); }},
        {"Save", [&] { d.Save(tmp_.path() + "/again.bmp", 6, 24, 2); }},
        {"GetDIB", [&] { d.GetDIB(); }},
        {"display_image", [&] { d.display_image(); }},
        {"SetEnableMethodErrors", [&] { d.SetEnableMethodErrors(true); }},
    };
    const QImage before = d.display_image().copy();
    ops.at(op)();
    if (changes)
        QVERIFY2(heard >= 1, "the view was not told");
    else
        QCOMPARE(heard, 0);
    if (!changes)  // nothing new to show: the same picture
        QCOMPARE(d.display_image(), before);

    // Without a listener the document works on its own.
    const int told = heard;
    d.set_change_listener({});
    QCOMPARE(d.SetBitmap(gray8(1, 1, {5})), 1);
    QCOMPARE(heard, told);
}

void TestImageDocument::display_follows_written_pixels()
{
    const BitmapPtr given = gray8(2, 1, {10, 20});
    ImageDocument d;
    d.SetBitmap(given);
    QCOMPARE(int(d.display_image().constScanLine(0)[0]), 10);
    zv::Bitmap* w = d.bitmap_for_writing();
    QVERIFY(w);
    w->data[0] = 200;
    // The display is made again from the written pixels; the caller's bitmap
    // was shared, so the document wrote into a copy of its own.
    QCOMPARE(int(d.display_image().constScanLine(0)[0]), 200);
    QCOMPARE(given->data[0], uint8_t(10));
    QCOMPARE(d.Bitmap().get(), w);
    int lo = 0, hi = 0;
    QCOMPARE(d.GetMinMaxVal(lo, hi), 1);
    QCOMPARE(lo, 20);
    QCOMPARE(hi, 200);
    ImageDocument empty;
    QVERIFY(!empty.bitmap_for_writing());
    QVERIFY(empty.display_image().isNull());
}

// Rows of every width up to 40 pixels turn R, G, B into B, G, R exactly, and
// nothing past the row's last byte is written.
void TestImageDocument::swap_red_blue_rows()
{
    for (int pixels = 0; pixels <= 40; ++pixels) {
        std::vector<uint8_t> src(size_t(pixels) * 3 + 16);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 7 + 3);
        std::vector<uint8_t> dst(size_t(pixels) * 3 + 16, 0xAB);
        zv::swap_red_blue_row(src.data(), dst.data(), pixels);
        for (int x = 0; x < pixels; ++x)
            for (int c = 0; c < 3; ++c)
                QVERIFY2(dst[size_t(3 * x + c)] == src[size_t(3 * x + 2 - c)],
                         qPrintable(QString("%1 pixels: pixel %2, byte %3").arg(pixels).arg(x).arg(c)));
        for (size_t i = size_t(pixels) * 3; i < dst.size(); ++i)
            QVERIFY2(dst[i] == 0xAB, qPrintable(QString("%1 pixels: byte %2 written").arg(pixels).arg(i)));
    }
}

QTEST_GUILESS_MAIN(TestImageDocument)
#include "tst_image_document.moc"
