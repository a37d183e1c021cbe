#pragma once
// Row work spread over the processor's cores: the display passes, the scalers
// and the range scan of large pictures split their rows into bands. The bands
// run on one pool of worker threads kept for the life of the program, so a
// call costs a wake-up of threads that are already there, not the start and
// end of new ones; the calling thread works on bands too.
#include <cstddef>
#include <functional>

namespace zv {

// Below this many pixels the work stays on the calling thread: waking the
// pool would cost more than it saves.
inline constexpr size_t kThreadedPixels = size_t(1) << 19;

// How many bands for_row_bands splits rows into for a picture of that many
// pixels: 1 when the calling thread does it alone.
int row_band_count(int rows, size_t pixels);

// Runs body(first_row, end_row) over the bands of rows 0..rows-1, each row in
// exactly one band; returns when every band is done. body may be called from
// several threads at once, each with its own band.
void for_row_bands(int rows, size_t pixels, const std::function<void(int, int)>& body);

// Runs body(k) for k = 0..parts-1, each on its own band of the pool (the
// calling thread takes one too), however small: for a few large pieces of
// work of the same size, such as the pictures of several viewports.
void for_each_part(int parts, const std::function<void(int)>& body);

}  // namespace zv
