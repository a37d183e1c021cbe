#pragma once
// Puts parts of the RGB32 screen copy onto the image a window paints into
// (the window's backing store) as plain rows of pixels. After a window drag
// step over several viewports this copy is the largest piece of the repaint;
// the rows are shared among the row pool's workers while a burst keeps them
// awake, where QPainter would copy them on one thread.
#include <QImage>
#include <QPoint>
#include <QRect>

namespace zv {

// True for the images blit_rows writes into: 32-bit images on which the
// opaque RGB32 pixels are the same bytes (RGB32, ARGB32, premultiplied ARGB32).
bool blit_target(const QImage& to);

// Copies the rectangle `from` of the RGB32 image `screen` into `to` with its
// top-left at `at`, cut to both images. False (nothing written) when screen
// is not RGB32 or `to` not a blit target.
bool blit_rows(const QImage& screen, const QRect& from, QImage& to, QPoint at);

}  // namespace zv
