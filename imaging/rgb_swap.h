#pragma once
// Turning rows of 24-bit pixels between R, G, B and B, G, R order, as a
// 24-bit picture becomes an uncompressed AVI frame.
#include <cstdint>

namespace zv {

// Writes `pixels` pixels of `src` to `dst` with the first and third byte of
// each exchanged. src and dst must not overlap.
void swap_red_blue_row(const uint8_t* src, uint8_t* dst, int pixels);

}  // namespace zv
