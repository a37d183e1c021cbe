#pragma once
// Line pictures drawn by the program in the style of its icon theme: for the
// commands the theme has no picture for, and for every picture when the theme
// is not installed.
#include <QColor>

class QImage;
class QPaintDevice;

namespace zv {

enum class Drawn {
    none,
    copy, save, zoom_original, zoom_fit, contrast, curve, levels, invert, flip_horizontal, flip_vertical,
    rotate, emboss, inset, about, settings, region, exit, arrow, ellipse, line, rectangle, text, ruler,
    angle, picker, statistics, bin, clear_all, plus, minus, printer, page_1, page_2, page_4, page_6, disc,
    folder, zoom_in, open_file, stop, loop, view_1, view_2, view_4, first, last, double_left, double_right,
    left, right, grid, jump, info, reload, skip_back, pause, play, skip_forward,
    patient, study, series,
    // Badges
    undo, gear, lock, unlock, plug, magnifier,
};

// Paints `what` over the whole of `device` (a square) with lines of `lines`.
void draw_icon(QPaintDevice& device, Drawn what, QColor lines);

// True when some pixel of `image` is not fully transparent.
bool has_visible_pixels(const QImage& image);

}  // namespace zv
