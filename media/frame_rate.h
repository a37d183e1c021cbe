#pragma once
// One rule for a clip's frame rate, wherever it is read: Frame Time is in
// milliseconds per frame; a time that gives no finite positive rate (0, a
// negative or a vanishingly small time) gives none (0).
#include <cmath>

namespace zv {

inline double frame_rate_from_frame_time(double milliseconds)
{
    const double fps = 1000.0 / milliseconds;
    return fps > 0.0 && std::isfinite(fps) ? fps : 0.0;
}

// A frame interval in milliseconds for a rate, halves to even (25 -> 40, 3.25 -> 308).
inline int frame_interval_ms(double fps)
{
    return int(std::nearbyint(1000.0 / fps));
}

}  // namespace zv
