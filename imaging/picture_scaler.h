#pragma once
// Scales the display image into its view rectangle, only the part of the view
// that lies on the client, and copies such a part onto the 32-bit screen. The
// control paints every image step and every window change through these, so
// grey pictures are scaled as 8-bit grey directly instead of going through
// QPainter's generic 32-bit pipeline.
//
// The mapping is QPainter's for an image drawn into a rectangle: a screen
// pixel's centre maps into the picture; smoothing weighs the four nearest
// sample centres (edge samples repeated), no smoothing takes the sample the
// centre falls in. Smoothed colour pictures are left to QPainter.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <vector>

namespace zv {

enum class ScaleFilter { nearest, bilinear };

// The sample each pixel of one axis of the clip takes, unsmoothed: the
// pixels clip_start .. clip_start + clip_len - 1 of a view from view_start,
// view_len long, over `samples` samples. Never decreasing.
std::vector<int> nearest_samples(int view_start, int view_len, int clip_start, int clip_len, int samples);

// True for the display formats scale_picture and copy_to_screen handle:
// Format_Grayscale8 and Format_RGB32.
bool scalable_format(const QImage& picture);

// The part `clip` (client coordinates) of `picture` shown stretched over
// `view` (client coordinates) goes into out, clip's size, in the picture's own
// format; out's memory is reused when it fits. False (out untouched) for a
// format not handled, an empty picture, view or clip, or a clip outside the view.
bool scale_picture(const QImage& picture, const QRect& view, const QRect& clip, ScaleFilter filter, QImage& out);

// Copies the rectangle `from` of `part` (Grayscale8 or RGB32) into the RGB32
// image `screen` with its top-left at `at`; grey becomes R = G = B. The
// rectangle is cut to both images.
void copy_to_screen(const QImage& part, const QRect& from, QImage& screen, QPoint at);

// The part `clip` of `picture` shown unsmoothed over `view` (both client
// coordinates), written straight into the RGB32 image `screen` at `clip`:
// the same pixels as scale_picture then copy_to_screen, without the scaled
// part in between. False (screen untouched) where scale_picture would refuse,
// or when the clip does not lie on the screen.
bool scale_nearest_onto_screen(const QImage& picture, const QRect& view, const QRect& clip, QImage& screen);

// The same for a grey picture of width x height given row by row:
// grey_row(i) returns row i's 8-bit grey values (width of them, read until
// the next call), asked once for each picture row the clip shows.
bool scale_grey_rows_onto_screen(int width, int height, const std::function<const uchar*(int)>& grey_row,
                                 const QRect& view, const QRect& clip, QImage& screen);

// Every pixel of the RGB32 image `screen` outside `covered` (cut to the
// screen) set to the opaque colour: the background around the picture.
void fill_screen_outside(QImage& screen, const QRect& covered, QRgb colour);

}  // namespace zv
