/*
 * Turns a window width and level in modality units into the stored-value ends of the
 * black-to-white ramp, rounding each end and holding it within plus or minus 2^30.
 */
#include "viewer/window_level.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long long kEndLimit = 1LL << 30;

long long to_index(double v)
{
    v = std::nearbyint(v);  // halves to even in the default rounding mode
    // NaN compares unequal to itself, so a NaN end becomes index 0.
    if (!(v == v))
        return 0;
    // Far beyond kEndLimit, so the clamp after the signed shift decides.
    const double far = double(kEndLimit) * 4.0;
    return (long long)std::clamp(v, -far, far);
}

}  // namespace

WindowEnds window_ends(int32_t width, int32_t level, double intercept, double slope, bool signed_pixels,
                       int32_t half_range, int max_val)
{
    if (slope == 0.0 || !std::isfinite(slope))
        slope = 1.0;
    const double c = double(level) - intercept;
    const double w = double(width) / 2.0;
    // Worked example: width 400, level 40, intercept -1024 and slope 1 give c = 1064 and ends 864
    // and 1264.
    long long low = to_index((c - w) / slope);
    long long high = to_index((c + w) / slope);
    if (signed_pixels) {
        low += half_range;
        high += half_range;
    }
    low = std::clamp(low, -kEndLimit, kEndLimit);
    high = std::clamp(high, -kEndLimit, kEndLimit);
    WindowEnds e;
    e.lo = int(std::min(low, high));
    e.hi = int(std::max(low, high));
    e.apply = max_val != 0;
    return e;
}
