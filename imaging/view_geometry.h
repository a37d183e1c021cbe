#pragma once
// Where the image control shows its bitmap: the view rectangle for the paint
// size modes, and the mapping between client points and bitmap points.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zv {

// Paint size modes of the image control.
enum SizeMode : int { smNormal = 0, smFit = 3, smZoom = 4 };

// Nearest integer, halves to even.
int round_half_even(double v);

// Size of the view rectangle: the bitmap's size (smNormal), zoom percent of it
// (smZoom), or the largest size of the bitmap's shape inside the client
// (smFit). At least 1 x 1 for a bitmap; empty without one. aspect is a
// pixel's height over its width: non-square pixels show in their true shape,
// the zoom counting along the rows.
QSize view_size(QSize image, QSize client, int mode, int zoom, double aspect = 1.0);
// Zoom percent that smFit gives (at least 1; 100 without a client or bitmap).
int fit_zoom(QSize image, QSize client, double aspect = 1.0);
// Origin that centres a view in the client; halves truncated toward zero,
// negative when the view is larger.
QPoint centred_origin(QSize client, QSize view);

// Mapping points between client and bitmap: see view_transform.h.

}  // namespace zv
