#include "imaging/display_render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ZV_HAVE_AVX2_PATH 1
#endif

namespace zv {

namespace {

uint8_t to_byte(double t) { return uint8_t(std::lround(std::clamp(t, 0.0, 1.0) * 255.0)); }

// One row through the display table. Plain restrict pointers: through the
// lambda's captures the compiler would reload the table after every byte
// stored, as a byte may alias anything. Table look-ups do not vectorise:
// GCC's attempt (assembling vectors from single loads) is slower than the loop.
#if defined(__GNUC__) && !defined(__clang__)
#define ZV_SCALAR_LOOKUP __attribute__((optimize("no-tree-vectorize")))
#else
#define ZV_SCALAR_LOOKUP
#endif
template <typename Sample, typename Out>
ZV_SCALAR_LOOKUP void map_row(const Sample* __restrict s, Out* __restrict d, const Out* __restrict table, int w)
{
    int x = 0;
    if constexpr (sizeof(Out) == 1 && std::endian::native == std::endian::little) {
        // Eight grey values stored at once: one store instead of eight.
        for (; x + 8 <= w; x += 8) {
            uint64_t v = 0;
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
            for (int k = 0; k < 8; ++k)
                v |= uint64_t(table[s[x + k]]) << (8 * k);
            std::memcpy(d + x, &v, 8);  // value k lands at byte k
        }
    }
    for (; x < w; ++x)
        d[x] = table[s[x]];
}

// Every pixel of a grey picture through its display table, row band by row
// band: Sample is the stored sample (8 or 16 bits), Out the screen pixel
// (8-bit grey or 32-bit colour).
template <typename Sample, typename Out>
void map_rows(const Sample* src, int w, int h, uchar* dst, qsizetype bpl, const Out* table)
{
    for_row_bands(h, size_t(w) * size_t(h), [=](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            map_row(src + size_t(y) * size_t(w), reinterpret_cast<Out*>(dst + y * bpl), table, w);
    });
}

template <typename Sample>
void map_grey_rows(const Sample* src, int w, int h, uchar* dst, qsizetype bpl, const GreyDisplayTable& table)
{
    if (table.grey)
        map_rows(src, w, h, dst, bpl, table.values.data());
    else
        map_rows(src, w, h, dst, bpl, table.colours.data());
}

// Lowest and highest level index, (sample + add) & mask, of n 16-bit
// samples, folded into lo and hi. Every new picture is scanned so, before its
// first paint: SSE2 (always there on x86-64) takes eight samples at a time,
// unsigned order got from the signed compare by flipping the top bit.
void min_max_levels16(const uint16_t* p, size_t n, uint16_t add, uint16_t mask, uint16_t& lo, uint16_t& hi)
{
    size_t i = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i vadd = _mm_set1_epi16(short(add));
        const __m128i vmask = _mm_set1_epi16(short(mask));
        const __m128i flip = _mm_set1_epi16(short(0x8000));
        __m128i vlo = _mm_set1_epi16(short(0x7FFF));  // 0xFFFF flipped
        __m128i vhi = _mm_set1_epi16(short(0x8000));  // 0 flipped
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i f = _mm_xor_si128(_mm_and_si128(_mm_add_epi16(v, vadd), vmask), flip);
            vlo = _mm_min_epi16(vlo, f);
            vhi = _mm_max_epi16(vhi, f);
        }
        alignas(16) uint16_t l8[8], h8[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(l8), _mm_xor_si128(vlo, flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(h8), _mm_xor_si128(vhi, flip));
        for (int k = 0; k < 8; ++k) {
            lo = std::min(lo, l8[k]);
            hi = std::max(hi, h8[k]);
        }
    }
#endif
    for (; i < n; ++i) {
        const uint16_t v = uint16_t((p[i] + add) & mask);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

#if defined(ZV_HAVE_AVX2_PATH)
// The same with AVX2, where the processor has it: sixteen samples at a time,
// unsigned compares, and two pairs of running ends so that consecutive
// compares do not wait for each other. The scan of a new picture sits between
// its load and its first paint.
__attribute__((target("avx2"))) void min_max_levels16_avx2(const uint16_t* p, size_t n, uint16_t add,
                                                           uint16_t mask, uint16_t& lo, uint16_t& hi)
{
    size_t i = 0;
    if (n >= 32) {
        const __m256i vadd = _mm256_set1_epi16(short(add));
        const __m256i vmask = _mm256_set1_epi16(short(mask));
        __m256i lo0 = _mm256_set1_epi16(short(-1)), lo1 = lo0;
        __m256i hi0 = _mm256_setzero_si256(), hi1 = hi0;
        for (; i + 32 <= n; i += 32) {
            const __m256i a = _mm256_and_si256(
                _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), vadd), vmask);
            const __m256i b = _mm256_and_si256(
                _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 16)), vadd), vmask);
            lo0 = _mm256_min_epu16(lo0, a);
            hi0 = _mm256_max_epu16(hi0, a);
            lo1 = _mm256_min_epu16(lo1, b);
            hi1 = _mm256_max_epu16(hi1, b);
        }
        alignas(32) uint16_t l16[16], h16[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(l16), _mm256_min_epu16(lo0, lo1));
        _mm256_store_si256(reinterpret_cast<__m256i*>(h16), _mm256_max_epu16(hi0, hi1));
        for (int k = 0; k < 16; ++k) {
            lo = std::min(lo, l16[k]);
            hi = std::max(hi, h16[k]);
        }
    }
    for (; i < n; ++i) {
        const uint16_t v = uint16_t((p[i] + add) & mask);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}
#endif

// The widest of the scans above that this processor runs.
void scan_levels16(const uint16_t* p, size_t n, uint16_t add, uint16_t mask, uint16_t& lo, uint16_t& hi)
{
#if defined(ZV_HAVE_AVX2_PATH)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        min_max_levels16_avx2(p, n, add, mask, lo, hi);
        return;
    }
#endif
    min_max_levels16(p, n, add, mask, lo, hi);
}

}  // namespace

double adjust_unit(double t, const DisplayAdjust& a)
{
    t = std::clamp(t + a.intensity / 1000.0, 0.0, 1.0);
    if (a.contrast != 0) {
        const int c = std::clamp(a.contrast, -1000, 1000);
        const double f = c > 0 ? (c >= 1000 ? 1e9 : 1000.0 / (1000.0 - c)) : (1000.0 + c) / 1000.0;
        t = std::clamp(0.5 + (t - 0.5) * f, 0.0, 1.0);
    }
    if (a.gamma > 0 && a.gamma != 100)
        t = std::pow(t, 100.0 / a.gamma);
    return t;
}

std::array<uint8_t, 256> make_adjust_table(const DisplayAdjust& a)
{
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[size_t(v)] = a.is_neutral() ? uint8_t(v) : to_byte(adjust_unit(v / 255.0, a));
    return t;
}

LevelRange level_min_max(const Bitmap& b)
{
    if (b.is_null())
        return {};
    std::mutex m;
    int lo = 0x7FFFFFFF, hi = -1;
    auto merge = [&](int l, int h) {
        std::lock_guard<std::mutex> g(m);
        lo = std::min(lo, l);
        hi = std::max(hi, h);
    };
    const size_t w = size_t(b.width);
    const int mask = level_count(b) - 1;
    if (b.format == Bitmap::Format::Gray16) {
        const uint16_t add = uint16_t(level_offset(b));
        const uint16_t* src = reinterpret_cast<const uint16_t*>(b.data.data());
        for_row_bands(b.height, w * size_t(b.height), [&](int y0, int y1) {
            uint16_t l = 0xFFFF, h = 0;
            scan_levels16(src + size_t(y0) * w, w * size_t(y1 - y0), add, uint16_t(mask), l, h);
            merge(l, h);
        });
    } else {
        const size_t row = w * size_t(b.bytes_per_pixel());
        const int m8 = b.format == Bitmap::Format::Gray8 ? mask : 0xFF;
        for_row_bands(b.height, w * size_t(b.height), [&](int y0, int y1) {
            uint8_t l = 0xFF, h = 0;
            const uint8_t* p = b.data.data() + size_t(y0) * row;
            const uint8_t* end = b.data.data() + size_t(y1) * row;
            for (; p != end; ++p) {
                const uint8_t v = uint8_t(*p & m8);
                l = std::min(l, v);
                h = std::max(h, v);
            }
            merge(l, h);
        });
    }
    return {lo, hi};
}

void build_grey_display_table(const Bitmap& b, const LevelLookup& level, LevelRange range,
                              const DisplayAdjust& adjust, GreyDisplayTable& out)
{
    const int n = b.format == Bitmap::Format::Gray16 ? 65536 : 256;
    const int mask = level_count(b) - 1;
    const int offset = level_offset(b);
    const auto adj = make_adjust_table(adjust);
    const LevelTable* table = level.table && !level.table->empty() ? level.table : nullptr;
    const bool invert = b.monochrome1;
    const int last = table ? int(table->size()) - 1 : 0;

    // A 16-bit picture uses only the level indexes between its own minimum and
    // maximum: only those entries are built (a CT of 512 x 512 needs a few
    // thousand of the 65536). Other pictures take the whole table.
    const bool partial = b.format == Bitmap::Format::Gray16 && range.min <= range.max && range.min >= 0 &&
                         range.max <= mask;
    const int first_li = partial ? range.min : 0;
    const int last_li = partial ? range.max : mask;

    bool grey = true;
    if (table) {
        const int t0 = std::min(first_li >> level.low_bit, last);
        const int t1 = std::min(last_li >> level.low_bit, last);
        for (int i = t0; i <= t1 && grey; ++i) {
            const QRgb c = (*table)[size_t(i)];
            grey = qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
        }
    }
    out.grey = grey;
    if (out.grey) {
        out.values.resize(size_t(n));
        out.colours.clear();
    } else {
        out.colours.resize(size_t(n));
        out.values.clear();
    }
    const int span = range.max - range.min;
    auto put = [&](int raw, int li) {
        QRgb c;
        if (table) {
            c = (*table)[size_t(std::min(li >> level.low_bit, last))];
        } else {
            int v;
            if (b.format == Bitmap::Format::Gray8)
                v = mask > 0 ? (li * 255 + mask / 2) / mask : 0;
            else
                v = span > 0 ? std::clamp(((li - range.min) * 255 + span / 2) / span, 0, 255) : 0;
            c = qRgb(v, v, v);
        }
        if (invert)
            c = qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
        if (out.grey)
            out.values[size_t(raw)] = adj[size_t(qRed(c))];
        else
            out.colours[size_t(raw)] = qRgb(adj[size_t(qRed(c))], adj[size_t(qGreen(c))], adj[size_t(qBlue(c))]);
    };
    if (partial) {
        // The stored sample of level index li: li - offset, as its 16-bit pattern.
        for (int li = first_li; li <= last_li; ++li)
            put(int(uint16_t(li - offset)), li);
    } else {
        for (int raw = 0; raw < n; ++raw)
            put(raw, (raw + offset) & mask);
    }
}

void map_grey_display(const Bitmap& b, const GreyDisplayTable& table, QImage& out)
{
    if (b.is_null() || !b.is_grey()) {
        out = QImage();
        return;
    }
    const int w = b.width, h = b.height;
    const QImage::Format fmt = table.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    if (out.width() != w || out.height() != h || out.format() != fmt)
        out = QImage(w, h, fmt);
    if (out.isNull())
        return;  // allocation refused: nothing to show
    uchar* dst = out.bits();  // detaches once, before any thread writes
    const qsizetype bpl = out.bytesPerLine();
    if (b.format == Bitmap::Format::Gray16)
        map_grey_rows(reinterpret_cast<const uint16_t*>(b.data.data()), w, h, dst, bpl, table);
    else
        map_grey_rows(b.data.data(), w, h, dst, bpl, table);
}

void render_display(const Bitmap& b, const LevelLookup& level, LevelRange range,
                    const DisplayAdjust& adjust, QImage& out, GreyDisplayTable& scratch)
{
    if (b.is_null()) {
        out = QImage();
        return;
    }
    if (b.is_grey()) {
        build_grey_display_table(b, level, range, adjust, scratch);
        map_grey_display(b, scratch, out);
        return;
    }
    const int w = b.width, h = b.height;
    if (out.width() != w || out.height() != h || out.format() != QImage::Format_RGB32)
        out = QImage(w, h, QImage::Format_RGB32);
    if (out.isNull())
        return;  // allocation refused: nothing to show
    uchar* dst = out.bits();  // detaches once, before any thread writes
    const qsizetype bpl = out.bytesPerLine();
    const auto t = make_adjust_table(adjust);
    const uint8_t* src = b.data.data();
    for_row_bands(h, size_t(w) * size_t(h), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* s = src + size_t(y) * size_t(w) * 3;
            QRgb* d = reinterpret_cast<QRgb*>(dst + y * bpl);
            for (int x = 0; x < w; ++x, s += 3)
                d[x] = qRgb(t[s[0]], t[s[1]], t[s[2]]);
        }
    });
}

}  // namespace zv
