#pragma once
// Small pictures at native depth made by the tests themselves, what to read
// back from them, and the viewer's window sequence on anything that carries
// the image component's level members (an image document or an image control).
#include "platform/bitmap.h"
#include "platform/window_lut.h"

#include <QImage>
#include <QList>
#include <QTest>
#include <cstdint>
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

inline zv::BitmapPtr gray16(int w, int h, int bits, bool is_signed, const QList<int>& v, bool mono1 = false)
{
    auto b = std::make_shared<zv::Bitmap>();
    b->format = zv::Bitmap::Format::Gray16;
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

}  // namespace zv_test
