#pragma once
// Paints a grey picture unsmoothed straight from its samples through the
// display table, row by row: a change of window then costs the rows shown
// through the table into a buffer that stays in the cache and their scaling
// onto the screen, instead of a display image of every sample written and
// read back.
#include "imaging/bitmap.h"
#include "imaging/display_render.h"

#include <QImage>
#include <QRect>

namespace zv {

// The part `clip` of the grey picture b shown unsmoothed over `view` (both
// client coordinates), through `table` (built for b by
// build_grey_display_table), written into the RGB32 image `screen` at clip:
// the same pixels as map_grey_display then scale_nearest_onto_screen. False
// (screen untouched) for a colour or empty picture, an empty view or clip, a
// clip outside the view, or a clip that does not lie on the screen.
bool scale_samples_onto_screen(const Bitmap& b, const GreyDisplayTable& table, const QRect& view, const QRect& clip,
                               QImage& screen);

}  // namespace zv
