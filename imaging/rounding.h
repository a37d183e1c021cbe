#pragma once
// Rounding to the nearest whole number with halves to the even neighbour, as
// DICOM values and pixel sizes are rounded everywhere in the viewer, so that
// a value halfway between two never drifts one way.
namespace zv {

// 2.5 -> 2, 3.5 -> 4, -1024.5 -> -1024. Infinities and NaN come back as they are.
double round_half_even_real(double value);

// The same as an int, for sizes and positions; the value must fit an int.
int round_half_even(double value);

}  // namespace zv
