#pragma once
// The cine speeds the speed selector steps through, frames per second,
// positions 0 .. 8; the first-cine-rate setting indexes the same table.
#include <array>

namespace zv {

inline constexpr std::array<double, 9> kCineSpeeds{3.25, 5, 7.5, 10, 12.25, 15, 20, 25, 30};

// The speed at a selector position; 0 (no speed) outside the table.
constexpr double cine_speed_at(int position)
{
    return position >= 0 && position < int(kCineSpeeds.size()) ? kCineSpeeds[size_t(position)] : 0.0;
}

}  // namespace zv
