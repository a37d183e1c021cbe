#pragma once
// Turns a picture at its native depth into the 8-bit grey or 32-bit colour
// image that the screen shows: level table (or the default ramp over the
// picture's own range), MONOCHROME1 inversion, then intensity, contrast and
// gamma. Grey pictures go through one table indexed by the stored sample, so a
// change of window costs one table and one pass over the pixels.
#include "imaging/bitmap.h"
#include "imaging/row_bands.h"
#include "imaging/window_lut.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zv {

// Paint settings: intensity and contrast -1000..1000, gamma x 100 (100 neutral).
struct DisplayAdjust {
    int intensity = 0;
    int contrast = 0;
    int gamma = 100;
    bool is_neutral() const { return intensity == 0 && contrast == 0 && (gamma == 100 || gamma <= 0); }
};

// One display value t in 0..1 through intensity, then contrast, then gamma.
// Intensity adds intensity/1000 of the range; contrast scales around the middle
// by 1000/(1000 - c) when raising and (1000 + c)/1000 when lowering; gamma
// raises t to the power 100/gamma, so a gamma above 100 brightens.
double adjust_unit(double t, const DisplayAdjust& a);
std::array<uint8_t, 256> make_adjust_table(const DisplayAdjust& a);

// Lowest and highest level index in a picture (colour: over all channels).
struct LevelRange {
    int min = 0;
    int max = 0;
};
LevelRange level_min_max(const Bitmap& b);

// The level table in force, or none for the default ramp over the picture's range.
struct LevelLookup {
    const LevelTable* table = nullptr;
    int low_bit = 0;  // the table covers level index bits low_bit and up
};

// Display mapping of a grey picture indexed by the stored sample's bit pattern
// (256 entries for Gray8, 65536 for Gray16): grey values when the level table
// is grey (or absent), else colours.
struct GreyDisplayTable {
    bool grey = true;
    std::vector<uint8_t> values;
    std::vector<QRgb> colours;
};
void build_grey_display_table(const Bitmap& b, const LevelLookup& level, LevelRange range,
                              const DisplayAdjust& adjust, GreyDisplayTable& out);

// A grey picture's every pixel through its table, built before by
// build_grey_display_table, into out (Format_Grayscale8 for a grey table,
// Format_RGB32 otherwise), reusing out's memory when size and format fit.
void map_grey_display(const Bitmap& b, const GreyDisplayTable& table, QImage& out);

// Renders the whole picture into out (Format_Grayscale8 for grey output,
// Format_RGB32 otherwise), reusing out's memory when size and format fit.
// range is only read for grey pictures without a level table.
void render_display(const Bitmap& b, const LevelLookup& level, LevelRange range,
                    const DisplayAdjust& adjust, QImage& out, GreyDisplayTable& scratch);

}  // namespace zv
