#include "imaging/sample_scaler.h"

#include "imaging/picture_scaler.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zv {

namespace {

// One picture row through the grey table into 8-bit values. Plain restrict
// pointers, so that the stores are not taken to change the table; eight
// values stored at once on little-endian machines. Table look-ups do not
// vectorise: GCC's vectors assembled from single loads are slower.
#if defined(__GNUC__) && !defined(__clang__)
#define ZV_SCALAR_ROW __attribute__((optimize("no-tree-vectorize")))
#else
#define ZV_SCALAR_ROW
#endif
template <typename Sample>
ZV_SCALAR_ROW void grey_row(const Sample* __restrict s, int w, const uint8_t* __restrict values, uint8_t* __restrict d)
{
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= w; x += 8) {
            uint64_t v = 0;
            for (int k = 0; k < 8; ++k)
                v |= uint64_t(values[s[x + k]]) << (8 * k);
            std::memcpy(d + x, &v, 8);
        }
    }
    for (; x < w; ++x)
        d[x] = values[s[x]];
}

// One screen row of a colour table: each pixel's sample through the table.
template <typename Sample>
void colour_row(const Sample* __restrict s, const int* __restrict cols, int w, const QRgb* __restrict colours,
                uint32_t* __restrict d)
{
    for (int x = 0; x < w; ++x)
        d[x] = colours[s[cols[x]]];
}

template <typename Sample>
void colour_rows(const Bitmap& b, const QRgb* colours, const QRect& view, const QRect& clip, QImage& screen)
{
    const std::vector<int> cols = nearest_samples(view.left(), view.width(), clip.left(), clip.width(), b.width);
    const std::vector<int> rows = nearest_samples(view.top(), view.height(), clip.top(), clip.height(), b.height);
    const int w = int(cols.size()), h = int(rows.size());
    const qsizetype bpl = screen.bytesPerLine();
    uchar* dst = screen.bits() + clip.top() * bpl + size_t(clip.left()) * 4;
    const Sample* samples = reinterpret_cast<const Sample*>(b.data.data());
    for (int y = 0; y < h; ++y) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * bpl);
        if (y > 0 && rows[size_t(y)] == rows[size_t(y - 1)])
            std::memcpy(d, dst + (y - 1) * bpl, size_t(w) * 4);  // same sample row as the one above
        else
            colour_row(samples + size_t(rows[size_t(y)]) * size_t(b.width), cols.data(), w, colours, d);
    }
}

template <typename Sample>
bool grey_rows(const Bitmap& b, const uint8_t* values, const QRect& view, const QRect& clip, QImage& screen)
{
    // Only the rows shown go through the table, each into one short buffer
    // that stays in the cache; the grey scaler takes it from there. The
    // buffer has room for the scaler's 16-byte loads near the row's end.
    std::vector<uint8_t> row(size_t(b.width) + 16);
    const Sample* samples = reinterpret_cast<const Sample*>(b.data.data());
    return scale_grey_rows_onto_screen(
        b.width, b.height,
        [&](int i) {
            grey_row(samples + size_t(i) * size_t(b.width), b.width, values, row.data());
            return static_cast<const uchar*>(row.data());
        },
        view, clip, screen);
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
    const bool wide = b.format == Bitmap::Format::Gray16;
    if (table.grey)
        return wide ? grey_rows<uint16_t>(b, table.values.data(), view, clip, screen)
                    : grey_rows<uint8_t>(b, table.values.data(), view, clip, screen);
    if (wide)
        colour_rows<uint16_t>(b, table.colours.data(), view, clip, screen);
    else
        colour_rows<uint8_t>(b, table.colours.data(), view, clip, screen);
    return true;
}

}  // namespace zv
