// The window stage: a window in modality units, the rescale and the samples'
// layout go in, the level table comes out. Every table is checked sample by
// sample against DICOM's linear window function worked out here on each
// sample's modality value. Plain logic: this program links the core library
// only.
#include "imaging/bitmap.h"
#include "imaging/image_document.h"
#include "imaging/tcolor.h"
#include "tests/test_support.h"
#include "viewer/window_stage.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// DICOM's window function on the modality value of stored sample s.
double dicom_grey(int s, int width, int level, double intercept, double slope)
{
    // A slope of 0 is taken as 1, as the stage under test is expected to do, so sample 100 with
    // intercept -1024 gives modality value -924 rather than -1024.
    const double m = slope == 0.0 ? 1.0 : slope;
    // The reference function takes the modality value first, then level and width, so the argument
    // order differs from this helper's.
    return zv_test::dicom_window_grey(s * m + intercept, level, width);
}

// Builds a 1x1 bitmap whose only pixel is zero, sized by bytes_per_pixel so the buffer matches the
// format. The tests that use it read only the layout (format, bits, sign), not the picture.
zv::BitmapPtr picture(zv::Bitmap::Format format, int bits, bool is_signed)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = format;
    b->width = b->height = 1;
    b->bits_stored = bits;
    b->is_signed = is_signed;
    b->data.assign(size_t(b->bytes_per_pixel()), 0);
    return b;
}

}  // namespace

// Checks the window stage's level table sample by sample against the reference window function,
// and checks that the image document, the layout readers and the modality-value helpers agree with
// the stage.
class TestWindowStage : public QObject {
    Q_OBJECT
private slots:
    void table_follows_the_window_data();
    void table_follows_the_window();
    void image_document_fills_the_same_table_data();
    void image_document_fills_the_same_table();
    void all_black_picture_takes_the_window();
    void ramp_colours();
    void layout_from_the_picture_data();
    void layout_from_the_picture();
    void modality_values_of_the_picture_data();
    void modality_values_of_the_picture();
};

void TestWindowStage::table_follows_the_window_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    // For signed samples the offset is 2^(bits-1): signed 12-bit sample -2048 plus 2048 indexes
    // entry 0.
    QTest::addColumn<int>("offset");  // what a stored sample gains to index the table
    QTest::addColumn<double>("intercept");
    QTest::addColumn<double>("slope");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("table_bits");
    QTest::addColumn<int>("low_bit");

    QTest::newRow("unsigned 12-bit CT") << 12 << false << 0 << -1024.0 << 1.0 << 400 << 40 << 12 << 0;
    // Only the first 4096 of the 65536 entries are reached by 12-bit unsigned samples; the rest
    // are built but not checked.
    QTest::newRow("unsigned 12-bit in a 16-bit table") << 12 << false << 0 << -1024.0 << 1.0 << 400 << 40 << 16 << 0;
    QTest::newRow("signed 16-bit, intercept -1024") << 16 << true << 32768 << -1024.0 << 1.0 << 400 << 40 << 16 << 0;
    QTest::newRow("signed 16-bit, narrow window") << 16 << true << 32768 << -1024.0 << 1.0 << 7 << -3 << 16 << 0;
    QTest::newRow("signed 12-bit, slope 2") << 12 << true << 2048 << -1024.0 << 2.0 << 400 << 40 << 12 << 0;
    QTest::newRow("slope 0.5") << 12 << false << 0 << 0.0 << 0.5 << 400 << 600 << 12 << 0;
    QTest::newRow("slope 0 counts as 1") << 12 << false << 0 << -1024.0 << 0.0 << 400 << 40 << 12 << 0;
    QTest::newRow("halves to even") << 12 << false << 0 << 1.5 << 1.0 << 400 << 1000 << 12 << 0;
    QTest::newRow("negative width") << 12 << false << 0 << -1024.0 << 1.0 << -400 << 40 << 12 << 0;
    QTest::newRow("width 100") << 12 << true << 2048 << -1024.0 << 1.0 << 100 << 40 << 12 << 0;
    QTest::newRow("width 3") << 12 << true << 2048 << -1024.0 << 1.0 << 3 << 40 << 12 << 0;
    QTest::newRow("width 2") << 12 << true << 2048 << -1024.0 << 1.0 << 2 << 40 << 12 << 0;
    QTest::newRow("width 1") << 12 << true << 2048 << -1024.0 << 1.0 << 1 << 40 << 12 << 0;
    QTest::newRow("width 0 as 1") << 12 << true << 2048 << -1024.0 << 1.0 << 0 << 40 << 12 << 0;
    QTest::newRow("width 1, slope 3") << 12 << false << 0 << -1024.0 << 3.0 << 1 << 41 << 12 << 0;
    QTest::newRow("negative slope") << 12 << true << 2048 << 0.0 << -1.0 << 400 << 40 << 12 << 0;
    QTest::newRow("negative slope, width 2") << 12 << true << 2048 << 0.0 << -2.0 << 2 << 40 << 12 << 0;
    QTest::newRow("window wider than the table") << 12 << false << 0 << 0.0 << 1.0 << 10000 << 0 << 12 << 0;
    QTest::newRow("window above the table") << 12 << false << 0 << 0.0 << 1.0 << 400 << 6000 << 12 << 0;
    QTest::newRow("signed window below the table") << 12 << true << 2048 << 0.0 << 1.0 << 400 << -3000 << 12 << 0;
    QTest::newRow("signed, low end below the table") << 12 << true << 2048 << 0.0 << 1.0 << 6000 << 0 << 12 << 0;
    // With low_bit 4, each of the 4096 entries serves 16 consecutive 16-bit samples (sample >> 4),
    // so a coarser match is allowed below.
    QTest::newRow("table over the high 12 bits") << 16 << false << 0 << 0.0 << 1.0 << 20000 << 30000 << 12 << 4;
}

void TestWindowStage::table_follows_the_window()
{
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(int, offset);
    QFETCH(double, intercept);
    QFETCH(double, slope);
    QFETCH(int, width);
    QFETCH(int, level);
    QFETCH(int, table_bits);
    QFETCH(int, low_bit);

    // Fields left out of the designated initializer keep the struct's defaults.
    const zv::WindowStage stage{.width = width,
                                .level = level,
                                .intercept = intercept,
                                .slope = slope,
                                .is_signed = is_signed,
                                .bits_stored = bits,
                                .table_bits = table_bits,
                                .low_bit = low_bit};
    const zv::LevelTable table = stage.table();
    // Each table has exactly 2^table_bits entries, e.g. 4096 for 12.
    QCOMPARE(table.size(), size_t(1) << table_bits);

    // A table entry that serves 2^low_bit level indexes may be off by the
    // ramp's rise over them.
    const double m = slope == 0.0 ? 1.0 : slope;
    // The window's width measured in stored samples: width 400 at slope 2 spans 200 stored
    // samples. abs() makes negative widths and slopes give the same span.
    const double span = std::abs(width) / std::abs(m);
    // Grey rise across the indexes one entry serves. In the last row this is 255 * 16 / 20000,
    // about 0.204; with low_bit 0 no extra room is allowed.
    const double step = low_bit == 0 ? 0.0 : 255.0 * (1 << low_bit) / span;
    // Stored range from bits and sign: signed 12-bit runs -2048..2047, unsigned 12-bit 0..4095.
    const int first = is_signed ? -(1 << (bits - 1)) : 0;
    const int last = first + (1 << bits) - 1;
    for (int s = first; s <= last; ++s) {
        // The offset moves signed samples to non-negative indexes before the shift by low_bit
        // picks the entry.
        const QRgb c = table[size_t((s + offset) >> low_bit)];
        // Every entry for a black-to-white table must be grey, with red, green and blue equal.
        QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c), qPrintable(QStringLiteral("sample %1").arg(s)));
        const int grey = qRed(c);
        // Rounded to the nearest grey: within half a level of the function.
        const double dicom = dicom_grey(s, width, level, intercept, slope);
        // Half a level for rounding to the nearest grey, 1e-9 for floating-point error, plus the
        // per-entry rise when entries are shared.
        QVERIFY2(std::abs(grey - dicom) <= 0.5 + 1e-9 + step,
                 qPrintable(QStringLiteral("sample %1 shows %2, DICOM %3").arg(s).arg(grey).arg(dicom)));
    }
}

// The image control fills its level table in place from the stage's ramp;
// what it then holds is the stage's table, entry for entry.
void TestWindowStage::image_document_fills_the_same_table_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<int>("high_bit");
    QTest::addColumn<int>("low_bit");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("level");
    QTest::newRow("signed 12-bit in a 12-bit table") << 12 << true << 11 << 0 << 400 << 40;
    QTest::newRow("unsigned 10-bit in a 12-bit table") << 10 << false << 11 << 0 << -300 << 700;
    QTest::newRow("signed 16-bit, wide window") << 16 << true << 15 << 0 << 100000 << 0;
    QTest::newRow("16-bit over the high 12 bits") << 16 << false << 15 << 4 << 20000 << 30000;
    QTest::newRow("signed 12-bit, width 3") << 12 << true << 11 << 0 << 3 << 40;
}

void TestWindowStage::image_document_fills_the_same_table()
{
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(int, high_bit);
    QFETCH(int, low_bit);
    QFETCH(int, width);
    QFETCH(int, level);
    zv::ImageDocument doc;
    // A 1-bit result means the document took the bitmap.
    QCOMPARE(doc.SetBitmap(picture(zv::Bitmap::Format::Gray16, bits, is_signed)), 1);
    doc.SetLevelLowBit(low_bit);
    // The document's bit range is set before its ramp is filled, so its table covers bits
    // low_bit..high_bit. For 15 and 4 that is 12 bits, 4096 entries.
    doc.SetLevelHighBit(high_bit);
    // The stage reads its layout from the document's bitmap; low_bit and table_bits are then
    // overwritten to match the document's range.
    zv::WindowStage stage = zv::window_stage(*doc.Bitmap(), width, level, -1024.0, 1.0);
    stage.low_bit = low_bit;
    stage.table_bits = high_bit - low_bit + 1;
    const QRgb low = qRgb(0, 0, 0), high = qRgb(255, 255, 255);
    QCOMPARE(doc.fill_window_ramp(stage.ramp(low, high)), 1);
    const zv::LevelTable table = stage.table(low, high);
    QCOMPARE(table.size(), size_t(1) << (high_bit - low_bit + 1));
    // LevelLUT holds colours in the document's own form, so each stage entry is converted before
    // comparing. QFAIL reports only the first entry that differs.
    for (size_t i = 0; i < table.size(); ++i)
        if (doc.LevelLUT(int(i)) != zv::qrgb_to_tcolor(table[i]))
            QFAIL(qPrintable(QStringLiteral("entry %1 differs").arg(i)));
}

// A picture whose samples are all 0 takes its window like any other: 0 lies
// (0 - 39.5) / 399 + 0.5 of the way up the ramp of 400/40.
void TestWindowStage::all_black_picture_takes_the_window()
{
    zv::ImageDocument doc;
    QCOMPARE(doc.SetBitmap(picture(zv::Bitmap::Format::Gray16, 12, false)), 1);
    // Window 400/40 with no rescale, ramp from black to white.
    QVERIFY(zv::apply_document_window(doc, 400, 40, 0.0, 1.0, 0x000000, 0xFFFFFF));
    // (0 - 39.5) / 399 + 0.5 is about 0.401; times 255 that is 102.3, which rounds to 102.
    QCOMPARE(doc.LevelLUT(0), zv::qrgb_to_tcolor(qRgb(102, 102, 102)));  // 102.3
    // The displayed picture shows the table's grey, so the window reaches what is drawn.
    QCOMPARE(qGray(doc.display_image().pixel(0, 0)), 102);
}

void TestWindowStage::ramp_colours()
{
    // Eight-bit samples in a 256-entry table, window 100 wide at level 150; intercept and slope
    // keep their defaults.
    const zv::WindowStage stage{.width = 100, .level = 150, .bits_stored = 8, .table_bits = 8};
    const QRgb low = qRgb(255, 0, 0), high = qRgb(0, 0, 255);
    const zv::LevelTable table = stage.table(low, high);
    QCOMPARE(table[0], low);
    // Entries up to the ramp's bottom, 100, take the low colour.
    QCOMPARE(table[100], low);
    // The ramp runs from 100 (red) to 199 (blue): 150 is 50/99 of the way.
    QCOMPARE(table[150], qRgb(126, 0, 129));  // 126.2 and 128.8
    // From 200 up, past the ramp's top at 199, entries take the high colour.
    QCOMPARE(table[200], high);
    QCOMPARE(table[255], high);
}

void TestWindowStage::layout_from_the_picture_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<int>("want_bits");
    QTest::addColumn<int>("want_offset");
    // Signed layouts take an offset of 2^(bits-1): 2048 for 12 bits, 32768 for 16.
    QTest::newRow("signed 12-bit") << int(zv::Bitmap::Format::Gray16) << 12 << true << 12 << 2048;
    QTest::newRow("signed 16-bit") << int(zv::Bitmap::Format::Gray16) << 16 << true << 16 << 32768;
    QTest::newRow("unsigned 16-bit") << int(zv::Bitmap::Format::Gray16) << 16 << false << 16 << 0;
    // Gray8 with is_signed set still gets offset 0, so 8-bit samples are read as unsigned.
    QTest::newRow("8-bit samples are never signed") << int(zv::Bitmap::Format::Gray8) << 8 << true << 8 << 0;
}

void TestWindowStage::layout_from_the_picture()
{
    QFETCH(int, format);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(int, want_bits);
    QFETCH(int, want_offset);
    const zv::BitmapPtr b = picture(zv::Bitmap::Format(format), bits, is_signed);
    // The window and rescale are expected to pass through unchanged, with the table covering all
    // stored bits from bit 0.
    const zv::WindowStage stage = zv::window_stage(*b, 400, 40, -1024.0, 2.0);
    QCOMPARE(stage.width, 400);
    QCOMPARE(stage.level, 40);
    QCOMPARE(stage.intercept, -1024.0);
    QCOMPARE(stage.slope, 2.0);
    QCOMPARE(stage.bits_stored, want_bits);
    QCOMPARE(stage.level_offset(), want_offset);
    QCOMPARE(stage.table_bits, want_bits);
    QCOMPARE(stage.low_bit, 0);
}


void TestWindowStage::modality_values_of_the_picture_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<double>("slope");
    QTest::addColumn<int>("shift");
    // lo and hi are level indexes (stored sample plus offset, after any shift), not stored
    // samples.
    QTest::addColumn<int>("lo");  // level indexes of the picture's range
    QTest::addColumn<int>("hi");
    QTest::addColumn<int>("width");  // the window that spans them
    QTest::addColumn<int>("level");
    QTest::addColumn<double>("value_of_lo");
    // Intercept -1024 throughout.
    QTest::newRow("unsigned 12-bit") << 12 << false << 1.0 << 0 << 0 << 4095 << 4095 << 1024 << -1024.0;
    // Index 0 is stored sample -32768, so its value is -32768 - 1024 = -33792.
    QTest::newRow("signed 16-bit") << 16 << true << 1.0 << 0 << 0 << 65535 << 65535 << -1024 << -33792.0;
    // With slope taken as 1, indexes 100..300 are values -924..-724: width 200, centred on -824.
    QTest::newRow("slope 0 counts as 1") << 12 << false << 0.0 << 0 << 100 << 300 << 200 << -824 << -924.0;
    // A 20-bit sample shifted right by 4: one shown step is 16 stored ones.
    QTest::newRow("deep samples shifted by 4") << 16 << false << 1.0 << 4 << 0 << 1000 << 16000 << 6976 << -1024.0;
    // When lo equals hi there is no range, so the span still expects width 2, centred on the
    // single value -1017.
    QTest::newRow("no range") << 12 << false << 1.0 << 0 << 7 << 7 << 2 << -1017 << -1017.0;
}

// How shown samples become modality values, and the window that spans a
// picture's range, follow the picture's own layout and the deep-sample shift.
void TestWindowStage::modality_values_of_the_picture()
{
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(double, slope);
    QFETCH(int, shift);
    QFETCH(int, lo);
    QFETCH(int, hi);
    QFETCH(int, width);
    QFETCH(int, level);
    QFETCH(double, value_of_lo);
    zv::Bitmap b;
    b.format = zv::Bitmap::Format::Gray16;
    b.width = b.height = 1;
    b.bits_stored = bits;
    b.is_signed = is_signed;
    b.data.assign(2, 0);
    // Built from the bitmap's layout with the given slope, intercept -1024 and deep-sample shift.
    const zv::ModalityValues m = zv::modality_values(b, slope, -1024.0, shift);
    QCOMPARE(m.bits, bits);
    QCOMPARE(m.is_signed, is_signed);
    QCOMPARE(m.of_level_index(lo), value_of_lo);
    const zv::WindowSpan span = m.spanning_window(lo, hi);
    QCOMPARE(span.width, width);
    QCOMPARE(span.level, level);
    // The window stage reads the same facts.
    const zv::WindowStage stage = zv::window_stage(m, span.width, span.level);
    QCOMPARE(stage.bits_stored, bits);
    QCOMPARE(stage.is_signed, is_signed);
    QCOMPARE(stage.slope, m.slope);
    QCOMPARE(stage.level_offset(), m.level_offset());
}

// Needs no GUI application: the tests render into images only.
QTEST_GUILESS_MAIN(TestWindowStage)
#include "tst_window_stage.moc"
