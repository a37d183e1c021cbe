#pragma once
// Changes to a picture's own pixels at its native depth: mirror, rotate,
// invert, emboss, resize, fill, paste, the pixel forms of intensity, contrast
// and gamma, and conversion to 24-bit colour or 8-bit grey as the picture
// looks. Each returns kSuccess or a negative code of image_error.h.
#include "imaging/bitmap.h"
#include "imaging/display_render.h"
#include "imaging/window_lut.h"

#include <QRgb>

namespace zv {

// Top row becomes the bottom row.
int flip_top_bottom(Bitmap& b);
// Left column becomes the right column.
int mirror_left_right(Bitmap& b);
// Turns clockwise by a multiple of 90 degrees, given in hundredths of a
// degree (9000, 18000, 27000, 36000; negative turns counter-clockwise). A
// quarter turn exchanges width and height. Other angles are refused.
int rotate_bitmap(Bitmap& b, int hundredths);
// Each sample becomes its opposite within the sample range (colour: each channel).
int invert_pixels(Bitmap& b);
// Relief filter: direction 0..7 clockwise from north (1 north-east), depth
// 0..1000; each sample becomes the middle of the range plus depth/1000 of the
// difference between its two neighbours along the direction.
int emboss_pixels(Bitmap& b, int direction, int depth);
// The same around a given level index (see window_lut.h) instead of the
// middle of the range: a windowed picture's relief belongs around the level
// its window shows as middle grey. middle is held inside the sample range.
int emboss_pixels(Bitmap& b, int direction, int depth, int middle);
// Plain resize to exactly width x height (nearest sample; aspect not kept).
int resize_bitmap(Bitmap& b, int width, int height);
// Every pixel the colour; grey pictures take the colour's grey level scaled to
// their sample range (black is the lowest sample).
int fill_bitmap(Bitmap& b, QRgb color);
// Copies a width x height block of src at (sx, sy) to (dx, dy) of dst, clipped
// to both pictures. src must have dst's format (convert first otherwise).
int combine_bitmaps(Bitmap& dst, int dx, int dy, int width, int height, const Bitmap& src, int sx, int sy);
// Intensity, contrast and gamma written into the samples (over the sample
// range of bits stored for grey pictures, each channel for colour ones).
int adjust_pixels(Bitmap& b, const DisplayAdjust& a);

// The picture as it looks without paint settings (level table or default
// ramp, MONOCHROME1 shown inverted), as 24-bit colour or 8-bit grey.
Bitmap convert_to_rgb24(const Bitmap& b, const LevelLookup& level, LevelRange range);
Bitmap convert_to_gray8(const Bitmap& b, const LevelLookup& level, LevelRange range);

}  // namespace zv
