#pragma once
// The window stage: what decides how a grey picture shows under a window goes
// in once (the window in modality units, the rescale, the samples' signedness
// and bits stored, the layout of the level table) and one call gives the level
// table the image control applies. The window/level operation, and through it
// the loaders, the cine frames and the dispatcher, window only through here.
#include "imaging/bitmap.h"
#include "imaging/window_lut.h"
#include "viewer/modality_values.h"

#include <QRgb>
#include <cstdint>

namespace zv {

class ImageDocument;

// A grey picture of 9 to 16 bits is shown through a window (width and level
// in modality units); every other picture through brightness and contrast.
// The drags, the loaders, the reset, the presets, the inset and the cine all
// ask here which of the two a picture takes.
constexpr int kLeastWindowedDepth = 9;
constexpr int kMostWindowedDepth = 16;
constexpr bool windowed_depth(int bit_depth)
{
    return bit_depth >= kLeastWindowedDepth && bit_depth <= kMostWindowedDepth;
}
constexpr bool takes_window(int bit_depth, bool grey) { return grey && windowed_depth(bit_depth); }
// The same for what a document shows now; false without a picture.
bool takes_window(const ImageDocument& doc);

// DICOM's linear window function, on modality values x with centre c and
// width w: x at or below c - 0.5 - (w - 1) / 2 shows the start colour, x
// above c - 0.5 + (w - 1) / 2 the end colour, and in between the share
// (x - (c - 0.5)) / (w - 1) + 0.5 of the way from one to the other. A width
// of 1 is a threshold. DICOM knows no narrower width: a negative one shows
// as the positive one and one below 1 as 1, so that a preset or a stored
// value of that kind still shows the picture through a window.
//
// Here the function is taken to level indexes: a stored sample s is the
// modality value s x slope + intercept (a slope of 0 counts as 1) and the
// level index s + level_offset. The ramp's ends then fall between indexes
// wherever the window puts them, far outside the table too. A negative
// slope runs the ramp downwards over the indexes.
WindowRamp window_ramp(int32_t width, int32_t level, double intercept, double slope, int level_offset,
                       QRgb low = qRgb(0, 0, 0), QRgb high = qRgb(255, 255, 255));

struct WindowStage {
    // The window, in modality units.
    int32_t width = 1;
    int32_t level = 0;
    // modality value = stored sample x slope + intercept; a slope of 0 counts as 1.
    double intercept = 0.0;
    double slope = 1.0;
    // The stored samples: a sample plus the level offset of these is its level index.
    bool is_signed = false;
    int bits_stored = 16;
    // The table: 2 to the power table_bits entries, entry i for the level
    // indexes whose bits from low_bit up read i.
    int table_bits = 16;
    int low_bit = 0;

    int level_offset() const { return zv::level_offset(bits_stored, is_signed); }
    // The window's ramp over the table's entries (window_ramp above).
    WindowRamp ramp(QRgb low = qRgb(0, 0, 0), QRgb high = qRgb(255, 255, 255)) const;
    // The display table the window gives. An image control given ramp()
    // through fill_window_ramp fills its own table in place to exactly this.
    LevelTable table(QRgb low = qRgb(0, 0, 0), QRgb high = qRgb(255, 255, 255)) const;
};

// The stage of a window on a picture: signedness and bits stored are the
// picture's own, as its level indexes are made; the table covers its bits
// from 0. The caller adds the control's table size when it differs.
WindowStage window_stage(const Bitmap& picture, int32_t width, int32_t level, double intercept, double slope);
// The same from the picture's modality values.
WindowStage window_stage(const ModalityValues& values, int32_t width, int32_t level);

// The window a grey document of 9 to 16 bits shows, from a window in modality
// units and the picture's rescale; colours 0x00BBGGRR. The viewports, their
// insets and exported cine frames are all windowed through here. False when
// the document takes no window: no picture, or not grey of 9 to 16 bits. A
// picture whose samples are all 0 goes through the window like any other. A
// table that cannot be built is logged and leaves the display as it was; the
// window still counts as taken.
bool apply_document_window(ImageDocument& doc, int32_t width, int32_t level, double intercept, double slope,
                           int32_t low_colour, int32_t high_colour);

}  // namespace zv
