/*
 * Edits Bitmap pictures in place (flip, mirror, quarter turns, invert, emboss, nearest resize,
 * fill, block copy, tone adjust) and converts grey pictures to 8-bit grey or 24-bit colour as they
 * are displayed. Grey samples pass through Levels, so signed and unsigned pictures are both
 * handled as level indexes 0..max, and for_each_grey applies a per-value function for invert, fill
 * and adjust. Every editing function returns kErrorNoBitmap for a null picture, otherwise kSuccess
 * or kErrorInvalidParameter. The conversions build a display table with build_grey_display_table,
 * then map each stored sample through it one band of rows at a time.
 */
#include "imaging/pixel_ops.h"

#include "imaging/image_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace zv {

namespace {

// Grey samples as level indexes (0..2^bits - 1) and back, so every filter
// works the same on signed and unsigned pictures.
struct Levels {
    // Added to a signed stored sample, then masked by max, to give its level index; subtracted
    // again on the way back.
    int offset;
    // Highest level index, used both as the top of the range and as the bit mask that drops bits
    // beyond bits stored.
    int max;
    explicit Levels(const Bitmap& b) : offset(level_offset(b)), max(level_count(b) - 1) {}
};

// f gets a level index (or channel value) and returns the new one. Bits
// beyond bits stored are dropped on the way in, as the display does.
template <typename F>
void for_each_grey(Bitmap& b, F f)
{
    // Counts pixels, not bytes; the 8-bit branch multiplies by bytes per pixel so that each Rgb24
    // channel is visited.
    const size_t n = size_t(b.width) * size_t(b.height);
    const Levels lv(b);
    if (b.format == Bitmap::Format::Gray16) {
        if (b.is_signed) {
            int16_t* p = reinterpret_cast<int16_t*>(b.data.data());
            // Signed: shift into level range and mask, apply f, shift back by the offset before
            // storing.
            for (size_t i = 0; i < n; ++i)
                p[i] = int16_t(f((p[i] + lv.offset) & lv.max) - lv.offset);
        } else {
            uint16_t* p = reinterpret_cast<uint16_t*>(b.data.data());
            for (size_t i = 0; i < n; ++i)
                p[i] = uint16_t(f(int(p[i]) & lv.max));
        }
    } else {
        uint8_t* p = b.data.data();
        // Gray8 drops bits beyond bits stored; the only other 8-bit format, Rgb24, keeps the whole
        // channel byte.
        const int mask = b.format == Bitmap::Format::Gray8 ? lv.max : 0xFF;
        const size_t count = n * size_t(b.bytes_per_pixel());
        for (size_t i = 0; i < count; ++i)
            p[i] = uint8_t(f(int(p[i]) & mask));
    }
}

// Level index (or channel value) of the pixel at (x, y), channel c.
int level_at(const Bitmap& b, int x, int y, int c, const Levels& lv)
{
    const size_t i = size_t(y) * size_t(b.width) + size_t(x);
    switch (b.format) {
    case Bitmap::Format::Gray8: return b.data[i] & lv.max;
    case Bitmap::Format::Gray16:
        return b.is_signed ? (reinterpret_cast<const int16_t*>(b.data.data())[i] + lv.offset) & lv.max
                           : reinterpret_cast<const uint16_t*>(b.data.data())[i] & lv.max;
    case Bitmap::Format::Rgb24: return b.data[3 * i + size_t(c)];
    }
    // Reached only for a format outside the three cases.
    return 0;
}

}  // namespace

int flip_top_bottom(Bitmap& b)
{
    if (b.is_null())
        return kErrorNoBitmap;
    // Rows are packed with no padding: row y starts at y times this many bytes.
    const size_t row = size_t(b.width) * size_t(b.bytes_per_pixel());
    std::vector<uint8_t> tmp(row);
    // Swaps rows y and z, moving inwards until they meet; with an odd height the middle row stays
    // put.
    for (int y = 0, z = b.height - 1; y < z; ++y, --z) {
        uint8_t* a = b.data.data() + size_t(y) * row;
        uint8_t* c = b.data.data() + size_t(z) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, c, row);
        std::memcpy(c, tmp.data(), row);
    }
    return kSuccess;
}

int mirror_left_right(Bitmap& b)
{
    if (b.is_null())
        return kErrorNoBitmap;
    const int bpp = b.bytes_per_pixel();
    const size_t row = size_t(b.width) * size_t(bpp);
    for (int y = 0; y < b.height; ++y) {
        uint8_t* r = b.data.data() + size_t(y) * row;
        // Swaps whole pixels (bpp bytes) between x and its mirror z.
        for (int x = 0, z = b.width - 1; x < z; ++x, --z)
            std::swap_ranges(r + x * bpp, r + (x + 1) * bpp, r + z * bpp);
    }
    return kSuccess;
}

int rotate_bitmap(Bitmap& b, int hundredths)
{
    if (b.is_null())
        return kErrorNoBitmap;
    // Only whole quarter turns, 9000 hundredths of a degree each, are accepted.
    if (hundredths % 9000 != 0)
        return kErrorInvalidParameter;
    // Normalised to 0..3 for negative angles too: -9000 gives -1 % 4 = -1, then (-1 + 4) % 4 = 3,
    // the same as 27000.
    const int turns = ((hundredths / 9000) % 4 + 4) % 4;
    if (turns == 0)
        return kSuccess;
    if (turns == 2) {
        // Its result is ignored: it can only fail on a null picture, which was already refused.
        flip_top_bottom(b);
        return mirror_left_right(b);
    }
    const int w = b.width, h = b.height, bpp = b.bytes_per_pixel();
    // Same byte count, because the rotated picture has the same w x h pixels.
    std::vector<uint8_t> out(b.data.size());
    // New picture is h wide and w high. Clockwise: new (x, y) = old (y, h-1-x);
    // counter-clockwise: new (x, y) = old (w-1-y, x).
    for (int ny = 0; ny < w; ++ny) {
        for (int nx = 0; nx < h; ++nx) {
            // Example for w = 3, h = 2 turning clockwise: new (0, 0) reads old (0, 1).
            const int ox = turns == 1 ? ny : w - 1 - ny;
            const int oy = turns == 1 ? h - 1 - nx : nx;
            std::memcpy(out.data() + (size_t(ny) * size_t(h) + size_t(nx)) * size_t(bpp),
                        b.data.data() + (size_t(oy) * size_t(w) + size_t(ox)) * size_t(bpp), size_t(bpp));
        }
    }
    b.data.swap(out);
    // Swapped only after the data is replaced, since the loops above need the old sizes.
    std::swap(b.width, b.height);
    return kSuccess;
}

int invert_pixels(Bitmap& b)
{
    if (b.is_null())
        return kErrorNoBitmap;
    // Grey pictures invert over their level range (for a level count of 4096, v becomes 4095 - v);
    // colour pictures invert each channel over 0..255.
    const int max = b.is_grey() ? level_count(b) - 1 : 255;
    for_each_grey(b, [max](int v) { return max - v; });
    return kSuccess;
}

int emboss_pixels(Bitmap& b, int direction, int depth)
{
    if (b.is_null())
        return kErrorNoBitmap;
    const int max = b.is_grey() ? level_count(b) - 1 : 255;
    // The midpoint is half the level count, for example 128 for 256 levels.
    return emboss_pixels(b, direction, depth, (max + 1) / 2);
}

int emboss_pixels(Bitmap& b, int direction, int depth, int middle)
{
    if (b.is_null())
        return kErrorNoBitmap;
    // direction picks one of eight neighbours, clockwise from straight up (0 = up, 2 = right, 4 =
    // down, 6 = left); depth is in thousandths.
    if (direction < 0 || direction > 7 || depth < 0 || depth > 1000)
        return kErrorInvalidParameter;
    static const int dxs[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int dys[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int dx = dxs[direction], dy = dys[direction];
    // A copy, so every difference is read from the original pixels while b is overwritten.
    const Bitmap src = b;
    const Levels lv(src);
    const int max = src.is_grey() ? lv.max : 255;
    const int mid = std::clamp(middle, 0, max);
    const int channels = src.format == Bitmap::Format::Rgb24 ? 3 : 1;
    for (int y = 0; y < b.height; ++y) {
        // Neighbours at the picture edge are clamped, so edge pixels compare against themselves
        // along that axis.
        const int ya = std::clamp(y - dy, 0, b.height - 1), yb = std::clamp(y + dy, 0, b.height - 1);
        for (int x = 0; x < b.width; ++x) {
            const int xa = std::clamp(x - dx, 0, b.width - 1), xb = std::clamp(x + dx, 0, b.width - 1);
            for (int c = 0; c < channels; ++c) {
                const int diff = level_at(src, xa, ya, c, lv) - level_at(src, xb, yb, c, lv);
                // mid + diff x depth / 1000, with the division truncating toward zero: mid 128,
                // diff 40 and depth 500 give 148. The int64 product keeps diff x depth from
                // overflowing.
                const int v = std::clamp(mid + int(int64_t(diff) * depth / 1000), 0, max);
                const size_t i = size_t(y) * size_t(b.width) + size_t(x);
                switch (b.format) {
                case Bitmap::Format::Gray8: b.data[i] = uint8_t(v); break;
                case Bitmap::Format::Rgb24: b.data[3 * i + size_t(c)] = uint8_t(v); break;
                case Bitmap::Format::Gray16:
                    // Signed pictures store the level index shifted back by the offset.
                    if (b.is_signed)
                        reinterpret_cast<int16_t*>(b.data.data())[i] = int16_t(v - lv.offset);
                    else
                        reinterpret_cast<uint16_t*>(b.data.data())[i] = uint16_t(v);
                    break;
                }
            }
        }
    }
    return kSuccess;
}

int resize_bitmap(Bitmap& b, int width, int height)
{
    if (b.is_null())
        return kErrorNoBitmap;
    // Caps the result at 2^28 pixels, which also keeps the byte count and the int64 products below
    // in range.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28))
        return kErrorInvalidParameter;
    const int bpp = b.bytes_per_pixel();
    std::vector<uint8_t> out(size_t(width) * size_t(height) * size_t(bpp));
    for (int y = 0; y < height; ++y) {
        // Takes the source row that the target pixel's centre falls in: floor((2y + 1) x H / 2h).
        // With H = 3 and h = 2, y = 0 reads row 0 and y = 1 reads row 2. The result is always
        // below H.
        const int oy = int((int64_t(2 * y + 1) * b.height) / (2 * int64_t(height)));
        for (int x = 0; x < width; ++x) {
            const int ox = int((int64_t(2 * x + 1) * b.width) / (2 * int64_t(width)));
            std::memcpy(out.data() + (size_t(y) * size_t(width) + size_t(x)) * size_t(bpp),
                        b.data.data() + (size_t(oy) * size_t(b.width) + size_t(ox)) * size_t(bpp), size_t(bpp));
        }
    }
    b.data.swap(out);
    b.width = width;
    b.height = height;
    return kSuccess;
}

int fill_bitmap(Bitmap& b, QRgb color)
{
    if (b.is_null())
        return kErrorNoBitmap;
    if (b.format == Bitmap::Format::Rgb24) {
        // Three bytes per pixel in R, G, B order; any trailing partial pixel is left alone.
        for (size_t i = 0; i + 2 < b.data.size(); i += 3) {
            b.data[i] = uint8_t(qRed(color));
            b.data[i + 1] = uint8_t(qGreen(color));
            b.data[i + 2] = uint8_t(qBlue(color));
        }
        return kSuccess;
    }
    const int max = level_count(b) - 1;
    // Scales the colour's qGray (0..255) onto the level range with rounding: with max 4095, grey
    // 128 becomes (524160 + 127) / 255 = 2056.
    const int level = (qGray(color) * max + 127) / 255;
    for_each_grey(b, [level](int) { return level; });
    return kSuccess;
}

int combine_bitmaps(Bitmap& dst, int dx, int dy, int width, int height, const Bitmap& src, int sx, int sy)
{
    if (dst.is_null() || src.is_null())
        return kErrorNoBitmap;
    if (dst.format != src.format)
        return kErrorInvalidParameter;
    const size_t bpp0 = size_t(dst.bytes_per_pixel());
    // Refuses pictures whose buffers are smaller than their stated size, because the copy below
    // trusts those sizes.
    if (src.data.size() < size_t(src.width) * size_t(src.height) * bpp0 ||
        dst.data.size() < size_t(dst.width) * size_t(dst.height) * bpp0)
        return kErrorInvalidParameter;
    // Clip the block to both pictures.
    if (sx < 0) { dx -= sx; width += sx; sx = 0; }
    if (sy < 0) { dy -= sy; height += sy; sy = 0; }
    if (dx < 0) { sx -= dx; width += dx; dx = 0; }
    if (dy < 0) { sy -= dy; height += dy; dy = 0; }
    // Shrinks the block so it overruns neither picture. Example: sx = -2, dx = 5, width = 10
    // became sx = 0, dx = 7, width = 8 above. A block wholly outside either picture ends up with a
    // size of zero or less and returns success without copying anything.
    width = std::min({width, dst.width - dx, src.width - sx});
    height = std::min({height, dst.height - dy, src.height - sy});
    if (width <= 0 || height <= 0)
        return kSuccess;
    const size_t bpp = size_t(dst.bytes_per_pixel());
    for (int y = 0; y < height; ++y)
        std::memcpy(dst.data.data() + (size_t(dy + y) * size_t(dst.width) + size_t(dx)) * bpp,
                    src.data.data() + (size_t(sy + y) * size_t(src.width) + size_t(sx)) * bpp,
                    size_t(width) * bpp);
    return kSuccess;
}

int adjust_pixels(Bitmap& b, const DisplayAdjust& a)
{
    if (b.is_null())
        return kErrorNoBitmap;
    // A neutral adjustment leaves the picture untouched.
    if (a.is_neutral())
        return kSuccess;
    const int max = b.is_grey() ? level_count(b) - 1 : 255;
    // One entry per level: each level is mapped to 0..1, adjusted, and rounded back to a level, so
    // each pixel then costs only a table lookup.
    std::vector<int> table(size_t(max) + 1);
    for (int v = 0; v <= max; ++v)
        table[size_t(v)] = int(std::lround(adjust_unit(double(v) / max, a) * max));
    for_each_grey(b, [&table](int v) { return table[size_t(v)]; });
    return kSuccess;
}

namespace {

// A grey picture straight to N-byte pixels through a table indexed by the
// stored sample, in one pass: no intermediate screen image is made.
template <size_t N, typename Sample>
void map_grey_samples(const Sample* src, int w, int h, uint8_t* dst, const std::vector<std::array<uint8_t, N>>& table)
{
    // Each band writes only its own rows, so bands never touch the same output.
    for_row_bands(h, size_t(w) * size_t(h), [=, &table](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Sample* __restrict s = src + size_t(y) * size_t(w);
            uint8_t* __restrict d = dst + size_t(y) * size_t(w) * N;
            const std::array<uint8_t, N>* __restrict t = table.data();
            // The table is indexed by the raw stored sample, with no mask or offset, and each
            // entry copies N bytes.
            for (int x = 0; x < w; ++x, d += N)
                std::memcpy(d, t[s[x]].data(), N);
        }
    });
}

// The grey picture as it looks (level table or default ramp, MONOCHROME1
// inverted) in N-byte pixels: colour(display colour) gives each table entry.
template <size_t N, typename Colour>
Bitmap grey_as_shown(const Bitmap& b, const LevelLookup& level, LevelRange range, Bitmap::Format format,
                     Colour colour)
{
    GreyDisplayTable display;
    build_grey_display_table(b, level, range, DisplayAdjust{}, display);
    // The display table holds either grey values or colours, and the entry count comes from
    // whichever is in use.
    const size_t entries = display.grey ? display.values.size() : display.colours.size();
    std::vector<std::array<uint8_t, N>> table(entries);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t v = display.grey ? display.values[i] : 0;
        table[i] = colour(display.grey ? qRgb(v, v, v) : display.colours[i]);
    }
    Bitmap out;
    out.format = format;
    out.width = b.width;
    out.height = b.height;
    // The output carries 8-bit channels, whatever the input's bits stored.
    out.bits_stored = 8;
    out.data.resize(size_t(b.width) * size_t(b.height) * N);
    if (b.format == Bitmap::Format::Gray16)
        map_grey_samples(reinterpret_cast<const uint16_t*>(b.data.data()), b.width, b.height, out.data.data(), table);
    else
        map_grey_samples(b.data.data(), b.width, b.height, out.data.data(), table);
    return out;
}

}  // namespace

Bitmap convert_to_rgb24(const Bitmap& b, const LevelLookup& level, LevelRange range)
{
    if (b.is_null())
        return Bitmap();
    // A colour picture is returned unchanged; the level lookup and range are ignored.
    if (b.format == Bitmap::Format::Rgb24)
        return b;
    return grey_as_shown<3>(b, level, range, Bitmap::Format::Rgb24, [](QRgb c) {
        return std::array<uint8_t, 3>{uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))};
    });
}

Bitmap convert_to_gray8(const Bitmap& b, const LevelLookup& level, LevelRange range)
{
    if (b.is_null())
        return Bitmap();
    if (b.format == Bitmap::Format::Rgb24) {
        Bitmap out;
        out.format = Bitmap::Format::Gray8;
        out.width = b.width;
        out.height = b.height;
        out.bits_stored = 8;
        out.data.resize(size_t(b.width) * size_t(b.height));
        // Colour to grey uses Qt's weighted qGray, (11 R + 16 G + 5 B) / 32, without the display
        // table.
        for (size_t i = 0; i < out.data.size(); ++i)
            out.data[i] = uint8_t(qGray(b.data[3 * i], b.data[3 * i + 1], b.data[3 * i + 2]));
        return out;
    }
    return grey_as_shown<1>(b, level, range, Bitmap::Format::Gray8,
                            [](QRgb c) { return std::array<uint8_t, 1>{uint8_t(qGray(c))}; });
}

}  // namespace zv
