#include "viewer/window_level.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
int to_int(double v)
{
    v = std::nearbyint(v);  // halves to even in the default rounding mode
    if (!(v == v))
        return 0;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
}  // namespace

WindowEnds window_ends(int32_t width, int32_t level, double intercept, double slope, bool signed_pixels,
                       int32_t half_range, int min_val, int max_val)
{
    if (slope == 0.0 || !std::isfinite(slope))
        slope = 1.0;
    const double c = double(level) - intercept;
    const double w = double(width) / 2.0;
    long long low = to_int((c - w) / slope);
    long long high = to_int((c + w) / slope);
    if (signed_pixels) {
        low += half_range;
        high += half_range;
    }
    low = std::clamp<long long>(low, min_val, std::max(min_val, max_val));
    high = std::clamp<long long>(high, min_val, std::max(min_val, max_val));
    WindowEnds e;
    e.lo = int(std::min(low, high));
    e.hi = int(std::max(low, high));
    e.apply = max_val != 0;
    return e;
}

int32_t half_range_of(int bits_stored)
{
    if (bits_stored <= 0)
        return 0;
    return int32_t(1) << (std::min(bits_stored, 31) - 1);
}
