/*
 * Rounds to the nearest whole number, sending exact halves to the even neighbour.
 */
#include "imaging/rounding.h"

#include <cmath>

namespace zv {

double round_half_even_real(double value)
{
    if (!std::isfinite(value))
        return value;
    const double below = std::floor(value);
    const double fraction = value - below;  // exact for doubles
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    // Exact half: -1024.5 has floor -1025, which is odd, so the result is -1024.
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

int round_half_even(double value)
{
    return int(round_half_even_real(value));
}

}  // namespace zv
