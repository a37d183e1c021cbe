#include "imaging/screen_marks.h"

#include <QRegion>
#include <algorithm>
#include <cstdint>

namespace zv {

namespace {

// Whether any of the n pixels differs from c: no early exit, so that the
// compiler keeps it to wide compares over the row.
bool row_differs(const uint32_t* row, int n, uint32_t c)
{
    uint32_t any = 0;
    for (int x = 0; x < n; ++x)
        any |= row[x] ^ c;
    return any != 0;
}

// Rows of marks closer than this stay in one rectangle: the lines of one
// block of text. Blocks further apart, such as the texts at the top and at
// the bottom of one side, are rectangles of their own, so that a repaint
// does not take in the empty background between them.
constexpr int kRowsApart = 8;

void band_marks(const QImage& screen, const QRect& band, uint32_t c, std::vector<QRect>& marks)
{
    int left = 0, right = 0, top = -1, bottom = -1;
    const auto close_block = [&] {
        if (top >= 0)
            marks.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
        top = -1;
    };
    for (int y = band.top(); y <= band.bottom(); ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(screen.constScanLine(y));
        if (!row_differs(row + band.left(), band.width(), c))
            continue;
        if (top >= 0 && y - bottom > kRowsApart)
            close_block();
        if (top < 0) {
            top = y;
            left = band.right() + 1;
            right = band.left() - 1;
        }
        bottom = y;
        int x = band.left();
        while (row[x] == c)
            ++x;
        left = std::min(left, x);
        x = band.right();
        while (row[x] == c)
            --x;
        right = std::max(right, x);
    }
    close_block();
}

}  // namespace

std::vector<QRect> marks_outside(const QImage& screen, const QRect& area, const QRect& covered, QRgb background)
{
    std::vector<QRect> marks;
    if (screen.format() != QImage::Format_RGB32 || screen.isNull())
        return marks;
    const QRect inside = area & screen.rect();
    if (inside.isEmpty())
        return marks;
    const uint32_t c = 0xFF000000u | background;
    for (const QRect& band : QRegion(inside).subtracted(covered))
        band_marks(screen, band, c, marks);
    return marks;
}

void fill_screen_rects(QImage& screen, const std::vector<QRect>& rects, QRgb colour)
{
    if (screen.format() != QImage::Format_RGB32 || screen.isNull())
        return;
    const uint32_t c = 0xFF000000u | colour;
    for (const QRect& wanted : rects) {
        const QRect r = wanted & screen.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(screen.scanLine(y)) + r.left(), r.width(), c);
    }
}

}  // namespace zv
