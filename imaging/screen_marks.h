#pragma once
// What lies on the background around the picture on the 32-bit screen copy:
// the overlay's texts and marks. A repaint after a change of the picture
// alone (a window drag) refills and puts on the screen only the picture and
// these marks, not the whole background again.
#include <QImage>
#include <QRect>
#include <vector>

namespace zv {

// The smallest rectangles holding every pixel of the RGB32 image `screen`
// that is not the opaque `background`, looked for inside `area` but outside
// `covered`: in each band of area around covered, one rectangle for each
// block of rows with such pixels, blocks more than a few empty rows apart
// kept apart. Empty when there are none or for another format.
std::vector<QRect> marks_outside(const QImage& screen, const QRect& area, const QRect& covered, QRgb background);

// Each rectangle (cut to the screen) of the RGB32 image `screen` set to the
// opaque `colour`.
void fill_screen_rects(QImage& screen, const std::vector<QRect>& rects, QRgb colour);

}  // namespace zv
