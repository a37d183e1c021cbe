/*
 * Turns the stored samples of a grey bitmap into modality values. modality_values gathers the
 * bitmap's layout with a cleaned slope and intercept, and at reads one 16-bit sample and applies
 * them.
 */
#include "viewer/modality_values.h"

#include "imaging/sample_range.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zv {

double usable_slope(double slope)
{
    return slope != 0.0 && std::isfinite(slope) ? slope : 1.0;
}

double shown_sample_slope(double file_slope, int value_shift)
{
    if (value_shift <= 0)
        return file_slope;
    // Slope 0.5 with shift 2 gives 0.5 × 4 = 2.0; a slope of 0 counts as 1 first, giving 4.0.
    return usable_slope(file_slope) * std::ldexp(1.0, value_shift);
}

int ModalityValues::level_offset() const
{
    return zv::level_offset(bits, is_signed);
}

std::optional<double> ModalityValues::at(const Bitmap& picture, int x, int y) const
{
    // Only 9- to 16-bit grey pictures keep their stored samples.
    if (picture.format != Bitmap::Format::Gray16 || x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return std::nullopt;
    const size_t i = (size_t(y) * size_t(picture.width) + size_t(x)) * 2;
    if (i + 2 > picture.data.size())
        return std::nullopt;
    uint16_t raw = 0;
    std::memcpy(&raw, picture.data.data() + i, 2);
    int32_t sample = raw;
    if (is_signed) {
        // The sample's bits as a two's complement number, whether the bitmap
        // keeps it sign-extended or not.
        const int b = std::clamp(bits, 1, 16);
        const uint32_t mask = (uint32_t(1) << b) - 1;
        const uint32_t v = uint32_t(raw) & mask;
        // With 12 bits, raw 4095 has its top bit set and reads 4095 − 4095 − 1 = −1; raw 2047
        // stays 2047.
        sample = (v & (uint32_t(1) << (b - 1))) ? int32_t(v) - int32_t(mask) - 1 : int32_t(v);
    }
    return of_sample(sample);
}

WindowSpan ModalityValues::spanning_window(int32_t lo_index, int32_t hi_index) const
{
    const double a = of_level_index(lo_index);
    const double b = of_level_index(hi_index);
    const double width = std::abs(b - a);
    // Values −1024 and 3071 give width 4095 and level nearbyint(1023.5) = 1024 under the default
    // round-to-even mode.
    return {std::max(2, int32_t(std::nearbyint(width))), int32_t(std::nearbyint(std::min(a, b) + width / 2.0))};
}

ModalityValues modality_values(const Bitmap& picture, double slope, double intercept, int value_shift)
{
    ModalityValues m;
    m.bits = level_bits(picture);
    m.is_signed = has_signed_samples(picture);
    m.value_shift = std::max(0, value_shift);
    // The slope is cleaned again because, without a shift, a zero or non-finite file slope passes
    // through shown_sample_slope unchanged.
    m.slope = usable_slope(shown_sample_slope(slope, m.value_shift));
    m.intercept = std::isfinite(intercept) ? intercept : 0.0;
    return m;
}

}  // namespace zv
