#pragma once
// The arithmetic of window width and level: which stored pixel values show
// black and white for a window given in modality units.
#include "imaging/sample_range.h"  // half_range_of: the signed shift given to window_ends

#include <cstdint>

struct WindowEnds {
    int lo = 0;          // level indexes up to lo show black
    int hi = 0;          // level indexes from hi up show white
    bool apply = false;  // false for an all-black picture (maximum 0): nothing is applied
};

// Width w and level c in modality units, rescale intercept b and slope m (a
// slope of 0 counts as 1): low = ((c - b) - w/2) / m, high = ((c - b) + w/2) / m,
// to the nearest integer with halves to even; signed pixels are shifted by
// half_range into the level table's index space; the two ends are ordered,
// so a negative width gives the same ends.
//
// The window alone fixes the ramp: the ends are not drawn into the picture's
// own range (that would make a value's grey depend on what else the picture
// holds). They may lie below 0 or beyond the table; the ramp fill keeps its
// indexes inside. Ends beyond +/- 2^30 are held there so that no later sum
// overflows: only a window far wider than any 16-bit picture's values (a
// tiny slope, say) meets that limit.
// max_val is the picture's highest level index: 0 means an all-black picture.
WindowEnds window_ends(int32_t width, int32_t level, double intercept, double slope, bool signed_pixels,
                       int32_t half_range, int max_val);
