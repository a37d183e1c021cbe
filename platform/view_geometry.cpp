/*
 * Sizes the view rectangle for each paint size mode and maps points between client and bitmap
 * coordinates by linear scaling. Rounding is half-to-even, except client_to_bitmap, which
 * truncates.
 */
#include "platform/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace zv {

int round_half_even(double v)
{
    const double f = std::floor(v);
    const double d = v - f;
    // For example, 2.5 gives floor 2, which is even, so the result is 2. 3.5 gives floor 3, which
    // is odd, so the result is 4. -0.5 gives floor -1, which is odd, so the result is 0.
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0))
        return int(f + 1.0);
    return int(f);
}

QSize view_size(QSize image, QSize client, int mode, int zoom)
{
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    switch (mode) {
    case smZoom: {
        // Zooms below 1 are treated as 1 percent. For example, 640 x 480 at zoom 150 gives 960 x
        // 720.
        const double z = std::max(zoom, 1) / 100.0;
        return {std::max(1, round_half_even(image.width() * z)), std::max(1, round_half_even(image.height() * z))};
    }
    case smFit: {
        if (client.width() <= 0 || client.height() <= 0)
            return {};
        // The smaller ratio keeps the bitmap's shape. For example, an 800 x 600 image in a 400 x
        // 400 client gives s = 0.5, so the view is 400 x 300.
        const double s = std::min(double(client.width()) / image.width(), double(client.height()) / image.height());
        return {std::max(1, round_half_even(image.width() * s)), std::max(1, round_half_even(image.height() * s))};
    }
    default:
        // smNormal and any unknown mode keep the bitmap's own size.
        return image;
    }
}

int fit_zoom(QSize image, QSize client)
{
    if (image.width() <= 0 || image.height() <= 0 || client.width() <= 0 || client.height() <= 0)
        return 100;
    const double s = std::min(double(client.width()) / image.width(), double(client.height()) / image.height());
    // The 800 x 600 image in a 400 x 400 client gives 50.
    return std::max(1, round_half_even(s * 100.0));
}

QPoint centred_origin(QSize client, QSize view)
{
    // Integer division in C++ truncates toward zero, as the centring rule asks.
    return {(client.width() - view.width()) / 2, (client.height() - view.height()) / 2};
}

QPoint client_to_bitmap(QPoint client, const QRect& view, const QRect& source)
{
    if (view.width() <= 0 || view.height() <= 0)
        return client;
    // For example, take view left 10 and width 200, with source left 0 and width 100. Client x 15
    // gives 2.5, which truncates to 2. Client x 9 gives -0.5, which truncates to 0.
    const double x = double(client.x() - view.left()) * source.width() / view.width() + source.left();
    const double y = double(client.y() - view.top()) * source.height() / view.height() + source.top();
    return {int(std::trunc(x)), int(std::trunc(y))};
}

QPoint bitmap_to_client(QPoint bitmap, const QRect& view, const QRect& source)
{
    if (source.width() <= 0 || source.height() <= 0)
        return bitmap;
    const double sx = double(view.width()) / source.width();
    const double sy = double(view.height()) / source.height();
    // With the same numbers, bitmap x 2 maps to client x 14, not 15, so a round trip need not
    // return the starting point.
    return {round_half_even(sx * (bitmap.x() - source.left())) + view.left(),
            round_half_even(sy * (bitmap.y() - source.top())) + view.top()};
}

}  // namespace zv
