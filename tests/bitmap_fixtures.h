#pragma once
// Small pictures at native depth made by the tests themselves, what to read
// back from them, and the viewer's window sequence on anything that carries
// the image component's level members (an image document or an image control).
#include "imaging/bitmap.h"
#include "imaging/window_lut.h"

#include <QImage>
#include <cstdlib>
#include <algorithm>
#include <QVector>
#include <QList>
#include <QTest>
#include <cstdint>
#include <functional>
#include <cstring>
#include <memory>

namespace zv_test {

inline zv::BitmapPtr gray8(int w, int h, const QList<int>& v, bool mono1 = false)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray8;
    b->width = w;
    b->height = h;
    b->bits_stored = 8;
    b->monochrome1 = mono1;
    b->data.resize(size_t(w * h));
    for (int i = 0; i < w * h; ++i)
        b->data[size_t(i)] = uint8_t(v.value(i % v.size()));
    return b;
}

// An 8-bit grey bitmap whose samples are given by a function of (x, y).
inline zv::BitmapPtr grey8(int w, int h, const std::function<int(int, int)>& v)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray8;
    b->width = w;
    b->height = h;
    b->bits_stored = 8;
    b->data.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->data[size_t(y) * size_t(w) + size_t(x)] = uint8_t(v(x, y));
    return b;
}

// A grey bitmap of 16-bit samples given by a function of (x, y).
inline zv::BitmapPtr grey16(int w, int h, int bits, bool is_signed, const std::function<int(int, int)>& v)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray16;
    b->width = w;
    b->height = h;
    b->bits_stored = bits;
    b->is_signed = is_signed;
    b->data.resize(size_t(w) * size_t(h) * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (is_signed) {
                const int16_t s = int16_t(v(x, y));
                std::memcpy(b->data.data() + 2 * i, &s, 2);
            } else {
                const uint16_t s = uint16_t(v(x, y));
                std::memcpy(b->data.data() + 2 * i, &s, 2);
            }
        }
    return b;
}

// The samples of a list, repeated over the picture row by row.
inline zv::BitmapPtr gray16(int w, int h, int bits, bool is_signed, const QList<int>& v, bool mono1 = false)
{
    auto b = grey16(w, h, bits, is_signed, [&](int x, int y) { return v.value((y * w + x) % v.size()); });
    b->monochrome1 = mono1;
    return b;
}

// v holds one QRgb per pixel.
inline zv::BitmapPtr rgb24(int w, int h, const QList<QRgb>& v)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Rgb24;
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

// A colour bitmap whose pixels are given by a function of (x, y).
inline zv::BitmapPtr rgb24_from(int w, int h, const std::function<QRgb(int, int)>& colour)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Rgb24;
    b->width = w;
    b->height = h;
    b->bits_stored = 8;
    b->data.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = colour(x, y);
            uint8_t* p = &b->data[(size_t(y) * size_t(w) + size_t(x)) * 3];
            p[0] = uint8_t(qRed(c));
            p[1] = uint8_t(qGreen(c));
            p[2] = uint8_t(qBlue(c));
        }
    return b;
}

// Each pixel says where it is: red its column, green its row (both modulo 256).
inline zv::BitmapPtr coordinate_picture(int w, int h)
{
    return rgb24_from(w, h, [](int x, int y) { return qRgb(x & 0xFF, y & 0xFF, 0); });
}

// The coordinate picture's pixel that an image shows at a point, read from its colour.
inline QPoint pixel_shown(const QImage& shown, QPoint at)
{
    const QRgb c = shown.pixel(at);
    return {qRed(c), qGreen(c)};
}

inline QList<int> samples(const zv::Bitmap& b)
{
    QList<int> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            out << b.sample(x, y);
    return out;
}

inline QRgb rgb_at(const zv::Bitmap& b, int x, int y)
{
    const size_t i = (size_t(y) * size_t(b.width) + size_t(x)) * 3;
    return qRgb(b.data[i], b.data[i + 1], b.data[i + 2]);
}

inline int grey_at(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); }

// Pixels of exactly that colour inside area (the part within the image).
inline int count_pixels(const QImage& image, QRgb colour, const QRect& area)
{
    int n = 0;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

// Pixels of exactly that colour in the whole image.
inline int count_pixels(const QImage& image, QRgb colour) { return count_pixels(image, colour, image.rect()); }

// The viewer's window/level sequence, with ends given as samples.
template <class Image>
void apply_window(Image& c, int low_sample, int high_sample, int32_t low = 0, int32_t high = 0xFFFFFF)
{
    const int offset = zv::level_offset(*c.Bitmap());
    c.SetLevelLowBit(0);
    c.SetLevelHighBit(c.ImageBitDepth() - 1);
    c.SetLevelLUT((1 << c.ImageBitDepth()) - 1, 0);
    QCOMPARE(c.FillLevelRamp(low, high, low_sample + offset, high_sample + offset), 1);
    QCOMPARE(c.ApplyLevelLUT(), 1);
}

// The greys of a shown picture, row by row.
inline QVector<int> greys_of(const QImage& shown)
{
    QVector<int> greys;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            greys << qGray(shown.pixel(x, y));
    return greys;
}

// Largest difference between two grey pictures of the same size; -1 when the sizes differ.
inline int largest_grey_difference(const QVector<int>& a, const QVector<int>& b)
{
    if (a.size() != b.size() || a.isEmpty())
        return -1;
    int worst = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

}  // namespace zv_test
