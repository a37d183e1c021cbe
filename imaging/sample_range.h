#pragma once
// Value ranges of grey samples: half the range of a sample of so many bits,
// and the level offset that turns a sample into a level index (an unsigned
// number over its bits stored: the sample itself for unsigned pictures, the
// sample plus half the range for signed ones). The readers record the half
// range of what they read; the level table and the window arithmetic index
// with the offset.
#include "imaging/bitmap.h"

#include <algorithm>
#include <cstdint>

namespace zv {

// 2 to the power (bits stored - 1), 0 for 0 bits. Bits above 31 count as 31, so
// the value always fits.
inline int32_t half_range_of(int bits_stored)
{
    if (bits_stored <= 0)
        return 0;
    return int32_t(1) << (std::min(bits_stored, 31) - 1);
}

// Half the value range for signed samples, else 0.
inline int level_offset(int bits_stored, bool is_signed) { return is_signed ? half_range_of(bits_stored) : 0; }

// Significant bits of a picture's grey sample, 1..16 (1..8 for Gray8); 8 for colour.
inline int level_bits(const Bitmap& b)
{
    switch (b.format) {
    case Bitmap::Format::Gray8: return std::clamp(b.bits_stored, 1, 8);
    case Bitmap::Format::Gray16: return std::clamp(b.bits_stored, 1, 16);
    case Bitmap::Format::Rgb24: return 8;
    }
    return 8;
}

// Only 16-bit grey pictures keep signed samples.
inline bool has_signed_samples(const Bitmap& b) { return b.format == Bitmap::Format::Gray16 && b.is_signed; }

inline int level_offset(const Bitmap& b) { return level_offset(level_bits(b), has_signed_samples(b)); }

// Number of level indexes: 2 to the power bits stored.
inline int level_count(const Bitmap& b) { return 1 << level_bits(b); }

}  // namespace zv
