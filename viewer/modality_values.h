#pragma once
// How the samples of a shown grey picture become modality values (CT numbers
// for CT): what the decoder put into the bitmap (bits, signedness, the right
// shift of samples deeper than 16 bits) and the file's rescale. The window,
// the CT number under the mouse, the region mean, the region inset and the
// export all read these facts from here, so the value a text shows and the
// grey the screen shows always come from the same sample.
//
// The bitmap, not the header, says how its samples are laid out: a decoder
// may keep a codestream's own precision where the header's Bits Stored says
// less, and then only the bitmap's layout reads the sample right.
#include "imaging/bitmap.h"

#include <cstdint>
#include <optional>

namespace zv {

struct WindowSpan {
    int32_t width = 0;
    int32_t level = 0;
};

struct ModalityValues {
    // The samples as the bitmap holds them.
    int bits = 16;           // significant bits of a sample
    bool is_signed = false;  // two's complement over `bits`
    // modality value = shown sample x slope + intercept. The slope includes
    // the factor 2^value_shift of samples shifted right to fit 16 bits.
    double slope = 1.0;
    double intercept = 0.0;
    int value_shift = 0;

    // What a sample plus this gives is the sample's level index (0 up).
    int level_offset() const;
    double of_sample(int32_t sample) const { return double(sample) * slope + intercept; }
    double of_level_index(int32_t index) const { return of_sample(index - level_offset()); }
    // The exact modality value at bitmap column x, row y; none when the
    // picture is no 9- to 16-bit grey picture or the point lies outside.
    std::optional<double> at(const Bitmap& picture, int x, int y) const;
    // The window that spans the level indexes lo..hi (a picture's own range):
    // width at least 2, in modality units rounded to whole numbers.
    WindowSpan spanning_window(int32_t lo_index, int32_t hi_index) const;
};

// A rescale slope of 0 (or one that is not finite) stands for none given.
double usable_slope(double slope);

// The slope that takes a shown sample to its modality value: the file's,
// times 2^value_shift where the decoder shifted samples deeper than 16 bits
// right until they fit. Without a shift the file's slope stays as it was
// read (a 0 stands for none given wherever it is used).
double shown_sample_slope(double file_slope, int value_shift);

// The facts of `picture` shown with the file's rescale slope and intercept;
// value_shift is the right shift the decoder gave samples deeper than 16 bits.
ModalityValues modality_values(const Bitmap& picture, double slope, double intercept, int value_shift = 0);

}  // namespace zv
