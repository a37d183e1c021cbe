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
// The same while a burst (below) keeps workers awake: no wake-up to pay for.
inline constexpr size_t kThreadedPixelsInBurst = size_t(1) << 16;

// How many bands for_row_bands splits rows into for a picture of that many
// pixels: 1 when the calling thread does it alone. While a burst is open, at
// most one more than the workers woken for it.
int row_band_count(int rows, size_t pixels);

// Runs body(first_row, end_row) over the bands of rows 0..rows-1, each row in
// exactly one band; returns when every band is done. body may be called from
// several threads at once, each with its own band.
void for_row_bands(int rows, size_t pixels, const std::function<void(int, int)>& body);

// Runs body(k) for k = 0..parts-1, each on its own band of the pool (the
// calling thread takes one too), however small: for a few large pieces of
// work of the same size, such as the pictures of several viewports.
void for_each_part(int parts, const std::function<void(int)>& body);

// Work that calls on the pool several times in quick succession (the
// pictures, then the marks around them, then the copies to the screen of one
// window drag step) opens a burst around it: up to `helpers` workers are woken
// once at its start and watch for the calls until it ends, instead of being
// put to sleep and woken again between them. A wake-up costs the caller far
// more than the work of a band on some machines. Bursts may nest and be
// opened by several threads; workers stop watching when the last one ends.
// True while a burst is open (on any thread).
bool in_band_burst();

class BandBurst {
public:
    explicit BandBurst(int helpers);
    ~BandBurst();
    BandBurst(const BandBurst&) = delete;
    BandBurst& operator=(const BandBurst&) = delete;

private:
    bool open_;
};

}  // namespace zv
