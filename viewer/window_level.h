#pragma once
// The arithmetic of window width and level: which stored pixel values show
// black and white for a window given in modality units.
#include <cstdint>

struct WindowEnds {
    int lo = 0;          // stored values up to lo show black
    int hi = 0;          // values from hi up show white
    bool apply = false;  // false for an all-black picture (maximum 0): nothing is applied
};

// Width w and level c in modality units, rescale intercept b and slope m (a
// slope of 0 counts as 1): low = ((c - b) - w/2) / m, high = ((c - b) + w/2) / m,
// to the nearest integer with halves to even; signed pixels are shifted by
// half_range into the level table's index space; both ends are clamped to the
// picture's min_val .. max_val as signed numbers and ordered.
WindowEnds window_ends(int32_t width, int32_t level, double intercept, double slope, bool signed_pixels,
                       int32_t half_range, int min_val, int max_val);

// 2 to the power (bits stored - 1), 0 for 0 bits. Bits above 31 count as 31, so
// the value always fits.
int32_t half_range_of(int bits_stored);
