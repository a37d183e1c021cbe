#include "imaging/picture_scaler.h"

#include "imaging/display_render.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// Grey pictures, the common case, take SSE2 (always there on x86-64) and,
// where the processor has it, SSSE3's byte shuffle; every path computes the
// same values as the plain loops, which other processors run.
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#define ZV_X86_SIMD 1
#include <immintrin.h>
#endif

namespace zv {

namespace {

// Weights in 1/256: enough for 8-bit samples, and a row blended along x
// (a sample times 256 at most) still fits 16 bits.
constexpr int kWeightOne = 256;

int64_t floor_div(int64_t num, int64_t den)
{
    const int64_t q = num / den;
    return (num % den != 0 && (num < 0) != (den < 0)) ? q - 1 : q;
}

// Where the screen pixels of one axis of the clip take their samples from.
// Computed with integers from the exact ratio, so that no error builds up
// across a row however large the view.
struct Axis {
    // nearest: the sample; bilinear: the sample before the centre (clamped to the picture)
    std::vector<int> first;
    // bilinear: the sample after it (first + 1, clamped) and its share, 0..255
    std::vector<int> second;
    std::vector<uint16_t> weight;
};

Axis make_axis(int view_start, int view_len, int clip_start, int clip_len, int samples, ScaleFilter filter)
{
    Axis a;
    a.first.resize(size_t(clip_len));
    if (filter == ScaleFilter::bilinear) {
        a.second.resize(size_t(clip_len));
        a.weight.resize(size_t(clip_len));
    }
    const int64_t s = samples, v = view_len, den = 2 * v;
    for (int k = 0; k < clip_len; ++k) {
        const int64_t r = int64_t(clip_start + k - view_start);
        if (filter == ScaleFilter::nearest) {
            // The sample the pixel's centre (r + 1/2) x s / v falls in.
            a.first[size_t(k)] = int(std::clamp<int64_t>(floor_div((2 * r + 1) * s, den), 0, s - 1));
            continue;
        }
        // The centre in sample coordinates, less half a sample, lies between
        // sample centres i and i + 1, at rem / den of the way.
        const int64_t num = (2 * r + 1) * s - v;
        int64_t i = floor_div(num, den);
        const int64_t rem = num - i * den;
        int64_t w = (rem * kWeightOne + v) / den;  // rounded to the nearest 1/256
        if (w >= kWeightOne) {
            ++i;
            w = 0;
        }
        // Beyond the first or last centre the edge sample repeats.
        if (i < 0) {
            i = 0;
            w = 0;
        } else if (i >= s - 1) {
            i = s - 1;
            w = 0;
        }
        a.first[size_t(k)] = int(i);
        a.second[size_t(k)] = int(std::min<int64_t>(i + 1, s - 1));
        a.weight[size_t(k)] = uint16_t(w);
    }
    return a;
}

// A horizontal tap: the sample before the centre times 2^9, plus the weight
// of the sample after it. The sample after is always read at first + 1: the
// row is copied with its last sample repeated.
std::vector<uint32_t> horizontal_taps(const Axis& ax)
{
    std::vector<uint32_t> taps(ax.first.size());
    for (size_t k = 0; k < taps.size(); ++k)
        taps[k] = uint32_t(ax.first[k]) << 9 | ax.weight[k];
    return taps;
}

// Bytes a padded row copy carries beyond the picture's row: one repeated
// sample for the blend, and room for a 16-byte load from the last sample.
constexpr size_t kRowPadding = 16;

// Screen pixels in blocks whose samples lie within one 16-byte load from the
// block's first sample: a byte shuffle then gathers them at once. Enlarging
// (and shrinking down to about half) every block qualifies.
struct GreyShuffles {
    std::vector<int> base;  // a block's first byte, or -1: done pixel by pixel
    std::vector<std::array<uint8_t, 16>> first, second;
};

// bilinear: blocks of 8 pixels, each two samples widened to 16 bits.
GreyShuffles bilinear_shuffles(const Axis& ax)
{
    GreyShuffles sh;
    const size_t blocks = ax.first.size() / 8;
    sh.base.resize(blocks);
    sh.first.resize(blocks);
    sh.second.resize(blocks);
    for (size_t b = 0; b < blocks; ++b) {
        const int base = ax.first[b * 8];
        if (ax.first[b * 8 + 7] + 1 - base > 15) {
            sh.base[b] = -1;
            continue;
        }
        sh.base[b] = base;
        for (int j = 0; j < 8; ++j) {
            const int at = ax.first[b * 8 + size_t(j)] - base;
            sh.first[b][size_t(2 * j)] = uint8_t(at);
            sh.first[b][size_t(2 * j + 1)] = 0x80;  // zero: the high byte of the 16-bit lane
            sh.second[b][size_t(2 * j)] = uint8_t(at + 1);
            sh.second[b][size_t(2 * j + 1)] = 0x80;
        }
    }
    return sh;
}

// nearest: blocks of 16 pixels read straight from the picture's row, so a
// block must not read past the row's last sample.
GreyShuffles nearest_shuffles(const Axis& ax, int samples)
{
    GreyShuffles sh;
    const size_t blocks = ax.first.size() / 16;
    sh.base.resize(blocks);
    sh.first.resize(blocks);
    for (size_t b = 0; b < blocks; ++b) {
        const int base = ax.first[b * 16];
        if (ax.first[b * 16 + 15] - base > 15 || base + 16 > samples) {
            sh.base[b] = -1;
            continue;
        }
        sh.base[b] = base;
        for (int j = 0; j < 16; ++j)
            sh.first[b][size_t(j)] = uint8_t(ax.first[b * 16 + size_t(j)] - base);
    }
    return sh;
}

// Part of a padded grey row blended along x into 16-bit values (sample x
// 256). Plain restrict pointers let the compiler see that the output
// aliases nothing it reads.
void blend_row(const uchar* __restrict row, const uint32_t* __restrict taps, size_t n, uint16_t* __restrict out)
{
    for (size_t k = 0; k < n; ++k) {
        const uint32_t t = taps[k];
        const uchar* p = row + (t >> 9);
        out[k] = uint16_t(p[0] * kWeightOne + (int(p[1]) - int(p[0])) * int(t & 511u));
    }
}

template <typename Pixel>
void nearest_row(const Pixel* __restrict s, const int* __restrict first, size_t n, Pixel* __restrict d)
{
    for (size_t k = 0; k < n; ++k)
        d[k] = s[first[k]];
}

#ifdef ZV_X86_SIMD
bool has_ssse3()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

__attribute__((target("ssse3"))) void blend_grey_row_ssse3(const uchar* row, const GreyShuffles& sh,
                                                           const uint16_t* weight, const uint32_t* taps, size_t n,
                                                           uint16_t* out)
{
    size_t k = 0;
    for (size_t b = 0; b < sh.base.size(); ++b, k += 8) {
        if (sh.base[b] < 0) {
            blend_row(row, taps + k, 8, out + k);
            continue;
        }
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + sh.base[b]));
        const __m128i a = _mm_shuffle_epi8(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sh.first[b].data())));
        const __m128i c = _mm_shuffle_epi8(s, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sh.second[b].data())));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weight + k));
        // a x 256 + (c - a) x w: within 0..65280, so 16-bit wrap-around arithmetic gives it exactly.
        const __m128i v = _mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(c, a), w));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
    }
    blend_row(row, taps + k, n - k, out + k);
}

__attribute__((target("ssse3"))) void nearest_grey_row_ssse3(const uchar* s, const GreyShuffles& sh,
                                                             const int* first, size_t n, uchar* d)
{
    size_t k = 0;
    for (size_t b = 0; b < sh.base.size(); ++b, k += 16) {
        if (sh.base[b] < 0) {
            nearest_row(s, first + k, 16, d + k);
            continue;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + sh.base[b]));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sh.first[b].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_shuffle_epi8(v, m));
    }
    nearest_row(s, first + k, n - k, d + k);
}
#endif

// Unsmoothed grey pixel by pixel into opaque 32-bit pixels, R = G = B.
void nearest_grey_screen_row(const uchar* __restrict s, const int* __restrict first, size_t n, uint32_t* __restrict d)
{
    for (size_t k = 0; k < n; ++k)
        d[k] = 0xFF000000u | (uint32_t(s[first[k]]) * 0x010101u);
}

#ifdef ZV_X86_SIMD
// Unsmoothed grey straight to 32-bit pixels: blocks of 4 screen pixels whose
// samples lie within one 16-byte load from the block's first sample (true
// down to about a fifth of the size), each sample shuffled into the three
// colour bytes of its pixel.
struct ScreenShuffles {
    std::vector<int> base;  // a block's first byte, or -1: done pixel by pixel
    std::vector<std::array<uint8_t, 16>> mask;
};

ScreenShuffles screen_shuffles(const Axis& ax, int samples)
{
    ScreenShuffles sh;
    const size_t blocks = ax.first.size() / 4;
    sh.base.resize(blocks);
    sh.mask.resize(blocks);
    for (size_t b = 0; b < blocks; ++b) {
        const int base = ax.first[b * 4];
        if (ax.first[b * 4 + 3] - base > 15 || base + 16 > samples) {
            sh.base[b] = -1;
            continue;
        }
        sh.base[b] = base;
        for (int j = 0; j < 4; ++j) {
            const uint8_t at = uint8_t(ax.first[b * 4 + size_t(j)] - base);
            auto& m = sh.mask[b];
            m[size_t(4 * j)] = m[size_t(4 * j + 1)] = m[size_t(4 * j + 2)] = at;
            m[size_t(4 * j + 3)] = 0x80;  // zero, then the opaque alpha is or-ed in
        }
    }
    return sh;
}

__attribute__((target("ssse3"))) void nearest_grey_screen_row_ssse3(const uchar* s, const ScreenShuffles& sh,
                                                                    const int* first, size_t n, uint32_t* d)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    // The blocks through plain pointers: read through the vectors, each
    // store would make the compiler fetch their data pointers again.
    const int* __restrict base = sh.base.data();
    const std::array<uint8_t, 16>* __restrict mask = sh.mask.data();
    const size_t blocks = sh.base.size();
    size_t k = 0;
    for (size_t b = 0; b < blocks; ++b, k += 4) {
        if (base[b] < 0) {
            nearest_grey_screen_row(s, first + k, 4, d + k);
            continue;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base[b]));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask[b].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_or_si128(_mm_shuffle_epi8(v, m), alpha));
    }
    nearest_grey_screen_row(s, first + k, n - k, d + k);
}
#endif

// Two rows blended along x, blended along y into 8-bit values, rounded:
// (top x (256 - wb) + bottom x wb + 2^15) / 2^16.
void blend_rows(const uint16_t* __restrict top, const uint16_t* __restrict bottom, unsigned wb, size_t n,
                uchar* __restrict out)
{
    const unsigned wa = kWeightOne - wb;
    size_t j = 0;
#ifdef ZV_X86_SIMD
    const __m128i va = _mm_set1_epi16(short(wa));
    const __m128i vb = _mm_set1_epi16(short(wb));
    const __m128i half = _mm_set1_epi32(32768);
    const auto eight = [&](size_t at) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + at));
        // Full 32-bit products from their low and high halves.
        const __m128i tl = _mm_mullo_epi16(t, va), th = _mm_mulhi_epu16(t, va);
        const __m128i bl = _mm_mullo_epi16(b, vb), bh = _mm_mulhi_epu16(b, vb);
        __m128i lo = _mm_add_epi32(_mm_unpacklo_epi16(tl, th), _mm_unpacklo_epi16(bl, bh));
        __m128i hi = _mm_add_epi32(_mm_unpackhi_epi16(tl, th), _mm_unpackhi_epi16(bl, bh));
        lo = _mm_srli_epi32(_mm_add_epi32(lo, half), 16);
        hi = _mm_srli_epi32(_mm_add_epi32(hi, half), 16);
        return _mm_packs_epi32(lo, hi);  // 0..255 each
    };
    for (; j + 16 <= n; j += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(eight(j), eight(j + 8)));
#endif
    for (; j < n; ++j)
        out[j] = uchar((uint32_t(top[j]) * wa + uint32_t(bottom[j]) * wb + 32768u) >> 16);
}

void scale_bilinear_grey(const QImage& pic, const Axis& ax, const Axis& ay, QImage& out)
{
    const int w = int(ax.first.size()), h = int(ay.first.size());
    const size_t n = size_t(w);
    const std::vector<uint32_t> taps = horizontal_taps(ax);
    bool shuffle = false;
    GreyShuffles sh;
#ifdef ZV_X86_SIMD
    if (has_ssse3()) {
        shuffle = true;
        sh = bilinear_shuffles(ax);
    }
#endif
    const size_t src_len = size_t(pic.width());
    const uchar* src = pic.constBits();
    const qsizetype sbpl = pic.bytesPerLine();
    uchar* dst = out.bits();
    const qsizetype dbpl = out.bytesPerLine();
    for_row_bands(h, n * size_t(h), [&](int y0, int y1) {
        std::vector<uchar> padded(src_len + kRowPadding);
        // The last two source rows blended along x, kept for the next screen
        // rows: enlarging, several screen rows fall between the same two.
        std::vector<uint16_t> rows[2] = {std::vector<uint16_t>(n), std::vector<uint16_t>(n)};
        int tag[2] = {-1, -1};
        const auto fetch = [&](int row, int keep) -> const uint16_t* {
            if (tag[0] == row)
                return rows[0].data();
            if (tag[1] == row)
                return rows[1].data();
            const int slot = tag[0] == keep ? 1 : 0;
            const uchar* s = src + row * sbpl;
            std::memcpy(padded.data(), s, src_len);
            std::memset(padded.data() + src_len, s[src_len - 1], kRowPadding);
#ifdef ZV_X86_SIMD
            if (shuffle)
                blend_grey_row_ssse3(padded.data(), sh, ax.weight.data(), taps.data(), n, rows[slot].data());
            else
#endif
                blend_row(padded.data(), taps.data(), n, rows[slot].data());
            tag[slot] = row;
            return rows[slot].data();
        };
        for (int y = y0; y < y1; ++y) {
            const int ra = ay.first[size_t(y)], rb = ay.second[size_t(y)];
            const unsigned wb = ay.weight[size_t(y)];
            const uint16_t* top = fetch(ra, rb);
            const uint16_t* bottom = wb != 0 ? fetch(rb, ra) : top;
            blend_rows(top, bottom, wb, n, dst + y * dbpl);
        }
    });
}

// Colour pictures are rare here (ultrasound, secondary captures): QPainter's
// smoothing, threaded and vectorised for 32-bit pixels, scales them.
void scale_bilinear_colour(const QImage& pic, const QRect& view, const QRect& clip, QImage& out)
{
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(view.translated(-clip.topLeft()), pic);
}

template <typename Pixel>
void scale_nearest(const QImage& pic, const Axis& ax, const Axis& ay, QImage& out)
{
    const int w = int(ax.first.size()), h = int(ay.first.size());
    bool shuffle = false;
    GreyShuffles sh;
#ifdef ZV_X86_SIMD
    if (sizeof(Pixel) == 1 && has_ssse3()) {
        shuffle = true;
        sh = nearest_shuffles(ax, pic.width());
    }
#endif
    uchar* dst = out.bits();
    const qsizetype dbpl = out.bytesPerLine();
    for_row_bands(h, size_t(w) * size_t(h), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            Pixel* d = reinterpret_cast<Pixel*>(dst + y * dbpl);
            if (y > y0 && ay.first[size_t(y)] == ay.first[size_t(y - 1)]) {
                std::memcpy(d, dst + (y - 1) * dbpl, size_t(w) * sizeof(Pixel));  // same source row
                continue;
            }
            const Pixel* s = reinterpret_cast<const Pixel*>(pic.constScanLine(ay.first[size_t(y)]));
#ifdef ZV_X86_SIMD
            if constexpr (sizeof(Pixel) == 1) {
                if (shuffle) {
                    nearest_grey_row_ssse3(s, sh, ax.first.data(), size_t(w), d);
                    continue;
                }
            }
#endif
            nearest_row(s, ax.first.data(), size_t(w), d);
        }
    });
}

// A row of grey values as opaque 32-bit pixels, R = G = B.
void expand_grey_row(const uchar* __restrict s, uint32_t* __restrict d, int w)
{
    int x = 0;
#ifdef ZV_X86_SIMD
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 16 <= w; x += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i lo = _mm_unpacklo_epi8(g, g), hi = _mm_unpackhi_epi8(g, g);
        __m128i* o = reinterpret_cast<__m128i*>(d + x);
        _mm_storeu_si128(o, _mm_or_si128(_mm_unpacklo_epi16(lo, lo), alpha));
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_unpackhi_epi16(lo, lo), alpha));
        _mm_storeu_si128(o + 2, _mm_or_si128(_mm_unpacklo_epi16(hi, hi), alpha));
        _mm_storeu_si128(o + 3, _mm_or_si128(_mm_unpackhi_epi16(hi, hi), alpha));
    }
#endif
    for (; x < w; ++x)
        d[x] = 0xFF000000u | (uint32_t(s[x]) * 0x010101u);
}

// Unsmoothed straight into the 32-bit screen: the picture is read once and
// the screen written once; a screen row taking the same picture row as the
// one above is copied from it. row(i) gives picture row i.
template <typename Pixel, typename Row>
void scale_nearest_to_screen(int picture_width, const Row& row, const Axis& ax, const Axis& ay, uchar* dst,
                             qsizetype dbpl)
{
    const int w = int(ax.first.size()), h = int(ay.first.size());
#ifdef ZV_X86_SIMD
    const bool shuffle = sizeof(Pixel) == 1 && has_ssse3();
    ScreenShuffles sh;
    if (shuffle)
        sh = screen_shuffles(ax, picture_width);
#else
    (void)picture_width;
#endif
    for (int y = 0; y < h; ++y) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + y * dbpl);
        if (y > 0 && ay.first[size_t(y)] == ay.first[size_t(y - 1)]) {
            std::memcpy(d, dst + (y - 1) * dbpl, size_t(w) * 4);
            continue;
        }
        const Pixel* s = reinterpret_cast<const Pixel*>(row(ay.first[size_t(y)]));
        if constexpr (sizeof(Pixel) == 1) {
#ifdef ZV_X86_SIMD
            if (shuffle) {
                nearest_grey_screen_row_ssse3(s, sh, ax.first.data(), size_t(w), d);
                continue;
            }
#endif
            nearest_grey_screen_row(s, ax.first.data(), size_t(w), d);
        } else {
            nearest_row(s, ax.first.data(), size_t(w), reinterpret_cast<Pixel*>(d));
        }
    }
}

}  // namespace

std::vector<int> nearest_samples(int view_start, int view_len, int clip_start, int clip_len, int samples)
{
    return make_axis(view_start, view_len, clip_start, clip_len, samples, ScaleFilter::nearest).first;
}

bool scalable_format(const QImage& picture)
{
    return picture.format() == QImage::Format_Grayscale8 || picture.format() == QImage::Format_RGB32;
}

bool scale_picture(const QImage& picture, const QRect& view, const QRect& clip, ScaleFilter filter, QImage& out)
{
    if (picture.isNull() || !scalable_format(picture) || view.isEmpty() || clip.isEmpty() || !view.contains(clip))
        return false;
    if (out.size() != clip.size() || out.format() != picture.format())
        out = QImage(clip.size(), picture.format());
    if (out.isNull())
        return false;  // allocation refused
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    if (!grey && filter == ScaleFilter::bilinear) {
        scale_bilinear_colour(picture, view, clip, out);
        return true;
    }
    const Axis ax = make_axis(view.left(), view.width(), clip.left(), clip.width(), picture.width(), filter);
    const Axis ay = make_axis(view.top(), view.height(), clip.top(), clip.height(), picture.height(), filter);
    if (filter == ScaleFilter::bilinear)
        scale_bilinear_grey(picture, ax, ay, out);
    else if (grey)
        scale_nearest<uint8_t>(picture, ax, ay, out);
    else
        scale_nearest<uint32_t>(picture, ax, ay, out);
    return true;
}

void copy_to_screen(const QImage& part, const QRect& from, QImage& screen, QPoint at)
{
    if (!scalable_format(part) || screen.format() != QImage::Format_RGB32)
        return;
    QRect src = from & part.rect();
    QRect dst(at + (src.topLeft() - from.topLeft()), src.size());
    const QRect cut = dst & screen.rect();
    if (cut.isEmpty())
        return;
    src.translate(cut.topLeft() - dst.topLeft());
    src.setSize(cut.size());
    const int w = cut.width();
    uchar* base = screen.bits();
    const qsizetype bpl = screen.bytesPerLine();
    const bool grey = part.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < cut.height(); ++y) {
        const uchar* s = part.constScanLine(src.top() + y);
        uint32_t* d = reinterpret_cast<uint32_t*>(base + (cut.top() + y) * bpl) + cut.left();
        if (grey)
            expand_grey_row(s + src.left(), d, w);
        else
            std::memcpy(d, reinterpret_cast<const uint32_t*>(s) + src.left(), size_t(w) * 4);
    }
}

bool scale_nearest_onto_screen(const QImage& picture, const QRect& view, const QRect& clip, QImage& screen)
{
    if (picture.isNull() || !scalable_format(picture) || screen.format() != QImage::Format_RGB32 || view.isEmpty() ||
        clip.isEmpty() || !view.contains(clip) || !screen.rect().contains(clip))
        return false;
    const Axis ax = make_axis(view.left(), view.width(), clip.left(), clip.width(), picture.width(), ScaleFilter::nearest);
    const Axis ay = make_axis(view.top(), view.height(), clip.top(), clip.height(), picture.height(), ScaleFilter::nearest);
    const qsizetype bpl = screen.bytesPerLine();
    uchar* dst = screen.bits() + clip.top() * bpl + size_t(clip.left()) * 4;
    const auto row = [&picture](int i) { return picture.constScanLine(i); };
    if (picture.format() == QImage::Format_Grayscale8)
        scale_nearest_to_screen<uint8_t>(picture.width(), row, ax, ay, dst, bpl);
    else
        scale_nearest_to_screen<uint32_t>(picture.width(), row, ax, ay, dst, bpl);
    return true;
}

bool scale_grey_rows_onto_screen(int width, int height, const std::function<const uchar*(int)>& grey_row,
                                 const QRect& view, const QRect& clip, QImage& screen)
{
    if (width <= 0 || height <= 0 || screen.format() != QImage::Format_RGB32 || view.isEmpty() || clip.isEmpty() ||
        !view.contains(clip) || !screen.rect().contains(clip))
        return false;
    const Axis ax = make_axis(view.left(), view.width(), clip.left(), clip.width(), width, ScaleFilter::nearest);
    const Axis ay = make_axis(view.top(), view.height(), clip.top(), clip.height(), height, ScaleFilter::nearest);
    const qsizetype bpl = screen.bytesPerLine();
    uchar* dst = screen.bits() + clip.top() * bpl + size_t(clip.left()) * 4;
    scale_nearest_to_screen<uint8_t>(width, grey_row, ax, ay, dst, bpl);
    return true;
}

void fill_screen_outside(QImage& screen, const QRect& covered, QRgb colour)
{
    if (screen.format() != QImage::Format_RGB32 || screen.isNull())
        return;
    const uint32_t c = 0xFF000000u | colour;
    const QRect keep = covered & screen.rect();
    const int w = screen.width();
    uchar* base = screen.bits();
    const qsizetype bpl = screen.bytesPerLine();
    for (int y = 0; y < screen.height(); ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(base + y * bpl);
        if (keep.isEmpty() || y < keep.top() || y > keep.bottom()) {
            std::fill_n(row, w, c);
            continue;
        }
        std::fill_n(row, keep.left(), c);
        std::fill_n(row + keep.right() + 1, w - keep.right() - 1, c);
    }
}

}  // namespace zv
