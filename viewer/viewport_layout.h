#pragma once
// Where the viewports sit in the image area for each layout, and which of
// them the layout shows. Plain geometry, no widgets.
#include <QRect>
#include <QSize>
#include <array>
#include <vector>

// The viewports a layout shows, in walking order: the active one alone for a
// count of 1, 0 and 1 for 2, 0 to 3 for 4; none for any other count.
std::vector<int> shown_viewports(int images_count, int active_image);

// The place of each viewport's panel in an image area of the given size; an
// empty rectangle for a hidden panel. Halves drop their fraction, so an odd
// width (or height in the four-viewport layout) leaves a one-pixel strip at the
// right (bottom) uncovered. Any count but 1, 2 and 4 hides all four.
std::array<QRect, 4> layout_panel_rects(int images_count, int active_image, QSize area);
