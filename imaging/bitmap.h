#pragma once
// One picture at its native depth, as the DICOM reader produces it and the
// image control shows it. Grey samples keep their stored values (before the
// modality rescale), so window and level and pixel measurements work on them.
#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace zv {

struct Bitmap {
    enum class Format { Gray8, Gray16, Rgb24 };

    Format format = Format::Gray8;
    int width = 0;
    int height = 0;
    int bits_stored = 8;       // significant bits of a grey sample (1..16)
    bool is_signed = false;    // Gray16 samples are int16 (sign-extended), else uint16
    bool monochrome1 = false;  // low values are shown white
    // Rows top to bottom without padding: 1 byte (Gray8), 2 bytes in host order
    // (Gray16) or 3 bytes R, G, B (Rgb24) a pixel.
    std::vector<uint8_t> data;

    int bytes_per_pixel() const { return format == Format::Gray8 ? 1 : format == Format::Gray16 ? 2 : 3; }
    bool is_null() const { return width <= 0 || height <= 0 || data.empty(); }
    bool is_grey() const { return format != Format::Rgb24; }

    // Grey sample at (x, y) as a signed value; for Rgb24 the mean of R, G, B.
    int sample(int x, int y) const
    {
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        switch (format) {
        case Format::Gray8:
            return data[i];
        case Format::Gray16:
            return is_signed ? int(reinterpret_cast<const int16_t*>(data.data())[i])
                             : int(reinterpret_cast<const uint16_t*>(data.data())[i]);
        case Format::Rgb24:
            return (data[3 * i] + data[3 * i + 1] + data[3 * i + 2]) / 3;
        }
        return 0;
    }
};

using BitmapPtr = std::shared_ptr<Bitmap>;
using BitmapList = std::vector<BitmapPtr>;

}  // namespace zv
