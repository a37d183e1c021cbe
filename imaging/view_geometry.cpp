/*
 * Sizes the view from the bitmap with its height multiplied by the pixel aspect. Each side is
 * rounded half to even and kept at least 1.
 */
#include "imaging/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace zv {

int round_half_even(double v)
{
    const double f = std::floor(v);
    const double d = v - f;
    // 2.5 gives 2 and 3.5 gives 4; for -0.5 the floor is -1, which is odd, so the result is 0.
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0))
        return int(f + 1.0);
    return int(f);
}

QSize view_size(QSize image, QSize client, int mode, int zoom, double aspect)
{
    if (image.width() <= 0 || image.height() <= 0)
        return {};
    // A non-positive, NaN or infinite aspect is taken as square.
    if (!(aspect > 0.0) || !std::isfinite(aspect))
        aspect = 1.0;
    const double w = image.width();
    const double h = image.height() * aspect;
    switch (mode) {
    case smZoom: {
        // A zoom below 1 counts as 1 percent.
        const double z = std::max(zoom, 1) / 100.0;
        return {std::max(1, round_half_even(w * z)), std::max(1, round_half_even(h * z))};
    }
    case smFit: {
        if (client.width() <= 0 || client.height() <= 0)
            return {};
        // The smaller ratio keeps the shape: a 200 x 100 bitmap in a 400 x 400 client gives s = 2
        // and a view of 400 x 200.
        const double s = std::min(double(client.width()) / w, double(client.height()) / h);
        return {std::max(1, round_half_even(w * s)), std::max(1, round_half_even(h * s))};
    }
    default:
        // Any other mode keeps the width and stretches only the height by the aspect.
        return {image.width(), std::max(1, round_half_even(h))};
    }
}

int fit_zoom(QSize image, QSize client, double aspect)
{
    if (image.width() <= 0 || image.height() <= 0 || client.width() <= 0 || client.height() <= 0)
        return 100;
    if (!(aspect > 0.0) || !std::isfinite(aspect))
        aspect = 1.0;
    const double s = std::min(double(client.width()) / image.width(), double(client.height()) / (image.height() * aspect));
    return std::max(1, round_half_even(s * 100.0));
}

QPoint centred_origin(QSize client, QSize view)
{
    // Integer division in C++ truncates toward zero, as the centring rule asks.
    return {(client.width() - view.width()) / 2, (client.height() - view.height()) / 2};
}

}  // namespace zv
