#pragma once
// Pixel buffers of decoded frames, used again. A new buffer of a few hundred
// kilobytes costs more than reading a frame into it: the allocator hands out
// fresh pages (and gives them back when the frame is freed), each of which
// faults and is cleared by the kernel, and the vector clears it once more. A
// viewer loads frames of one size after another, each replacing the last, so
// the pixels of a freed frame are kept and the next frame of that size is read
// into them.
#include "imaging/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zv {

// A buffer of exactly bytes bytes. Its contents are unspecified: one used
// before keeps its old pixels, so the caller overwrites every byte.
std::vector<uint8_t> take_frame_buffer(size_t bytes);

// Keeps the buffer for a later take_frame_buffer of its size (a few, up to
// 16 MiB together; the oldest are freed to make room, larger ones at once).
void give_back_frame_buffer(std::vector<uint8_t>&& buffer);

// An empty bitmap whose pixels go back to the pool when the last holder
// lets it go.
BitmapPtr make_recycled_bitmap();

}  // namespace zv
