#pragma once
// Checks that an overlay drawn in one colour onto a plain picture reads on it:
// the colour is wrapped in a thin outline of another colour, and the picture
// keeps its pixels everywhere else.
#include <QImage>
#include <QString>

namespace zv_test {

// Empty when image shows ink wrapped in halo on a picture of one colour:
// there is ink and halo; no ink pixel has a neighbour (of its eight) that is
// the picture; every halo pixel touches ink (the outline is one pixel thin);
// every other pixel is the picture's colour. Otherwise what is wrong, where.
inline QString outline_fault(const QImage& image, QRgb ink, QRgb halo, QRgb picture)
{
    const auto at = [](int x, int y) { return QStringLiteral(" at %1,%2").arg(x).arg(y); };
    int inks = 0, halos = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (c != ink && c != halo) {
                if (c != picture)
                    return QStringLiteral("a colour %1 neither ink, outline nor picture").arg(c, 8, 16) + at(x, y);
                continue;
            }
            bool touches_ink = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx == 0 && dy == 0) || !image.valid(x + dx, y + dy))
                        continue;
                    const QRgb n = image.pixel(x + dx, y + dy);
                    touches_ink = touches_ink || n == ink;
                    if (c == ink && n != ink && n != halo)
                        return QStringLiteral("ink touches the picture") + at(x, y);
                }
            if (c == ink)
                ++inks;
            else if (!touches_ink)
                return QStringLiteral("outline apart from the ink") + at(x, y);
            else
                ++halos;
        }
    if (inks == 0)
        return QStringLiteral("no ink");
    if (halos == 0)
        return QStringLiteral("no outline");
    return {};
}

}  // namespace zv_test
