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
// (smFit). At least 1 x 1 for a bitmap; empty without one.
QSize view_size(QSize image, QSize client, int mode, int zoom);
// Zoom percent that smFit gives (at least 1; 100 without a client or bitmap).
int fit_zoom(QSize image, QSize client);
// Origin that centres a view in the client; halves truncated toward zero,
// negative when the view is larger.
QPoint centred_origin(QSize client, QSize view);

// bitmap x = Trunc((client x - view left) x source width / view width + source left),
// the same for y. Returns the point unchanged when the view is empty.
QPoint client_to_bitmap(QPoint client, const QRect& view, const QRect& source);
// client x = R(view width / source width x (bitmap x - source left)) + view left, R halves to even.
QPoint bitmap_to_client(QPoint bitmap, const QRect& view, const QRect& source);

}  // namespace zv
