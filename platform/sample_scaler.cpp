#include "platform/sample_scaler.h"

#include "platform/picture_scaler.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zv {

namespace {

uint32_t grey_pixel(uint8_t v) { return 0xFF000000u | uint32_t(v) * 0x010101u; }

// One screen row: the samples `cols` names, each through the table. Plain
// restrict pointers, so that the stores are not taken to change the table.
// (AVX2's gathers, tried here, took three times as long as this loop.)
template <typename Sample>
void grey_row(const Sample* __restrict s, const int* __restrict cols, int w, const uint8_t* __restrict values,
              uint32_t* __restrict d)
{
    for (int x = 0; x < w; ++x)
        d[x] = grey_pixel(values[s[cols[x]]]);
}

template <typename Sample>
void colour_row(const Sample* __restrict s, const int* __restrict cols, int w, const QRgb* __restrict colours,
                uint32_t* __restrict d)
{
    for (int x = 0; x < w; ++x)
        d[x] = colours[s[cols[x]]];
}

template <typename Sample>
void scale_rows(const Bitmap& b, const GreyDisplayTable& table, const std::vector<int>& cols,
                const std::vector<int>& rows, uchar* dst, qsizetype bpl)
{
    const int w = int(cols.size()), h = int(rows.size());
    const Sample* samples = reinterpret_cast<const Sample*>(b.data.data());
    for (int y = 0; y < h; ++y) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * bpl);
        if (y > 0 && rows[size_t(y)] == rows[size_t(y - 1)]) {
            std::memcpy(d, dst + (y - 1) * bpl, size_t(w) * 4);  // same sample row as the one above
            continue;
        }
        const Sample* s = samples + size_t(rows[size_t(y)]) * size_t(b.width);
        if (!table.grey) {
            colour_row(s, cols.data(), w, table.colours.data(), d);
            continue;
        }
        grey_row(s, cols.data(), w, table.values.data(), d);
    }
}

}  // namespace

bool scale_samples_onto_screen(const Bitmap& b, const GreyDisplayTable& table, const QRect& view, const QRect& clip,
                               QImage& screen)
{
    if (b.is_null() || !b.is_grey() || screen.format() != QImage::Format_RGB32 || view.isEmpty() || clip.isEmpty() ||
        !view.contains(clip) || !screen.rect().contains(clip))
        return false;
    const size_t entries = b.format == Bitmap::Format::Gray16 ? 65536 : 256;
    if (table.grey ? table.values.size() < entries : table.colours.size() < entries)
        return false;  // not a table of this kind of sample
    const std::vector<int> cols = nearest_samples(view.left(), view.width(), clip.left(), clip.width(), b.width);
    const std::vector<int> rows = nearest_samples(view.top(), view.height(), clip.top(), clip.height(), b.height);
    const qsizetype bpl = screen.bytesPerLine();
    uchar* dst = screen.bits() + clip.top() * bpl + size_t(clip.left()) * 4;
    if (b.format == Bitmap::Format::Gray16)
        scale_rows<uint16_t>(b, table, cols, rows, dst, bpl);
    else
        scale_rows<uint8_t>(b, table, cols, rows, dst, bpl);
    return true;
}

}  // namespace zv
