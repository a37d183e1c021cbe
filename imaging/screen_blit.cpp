#include "imaging/screen_blit.h"

#include "imaging/row_bands.h"

#include <cstring>

namespace zv {

bool blit_target(const QImage& to)
{
    switch (to.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return !to.isNull();
    default:
        return false;
    }
}

bool blit_rows(const QImage& screen, const QRect& from, QImage& to, QPoint at)
{
    if (screen.format() != QImage::Format_RGB32 || !blit_target(to))
        return false;
    const QPoint shift = at - from.topLeft();  // screen coordinates to those of `to`
    const QRect dst = (from & screen.rect()).translated(shift) & to.rect();
    if (dst.isEmpty())
        return true;
    const QRect src = dst.translated(-shift);
    // Pointers taken here, on the calling thread: bits() may detach.
    uchar* to_bits = to.bits();
    const uchar* screen_bits = screen.constBits();
    const qsizetype to_bpl = to.bytesPerLine(), screen_bpl = screen.bytesPerLine();
    const size_t bytes = size_t(dst.width()) * 4;
    const auto copy = [&](int first, int end) {
        for (int y = first; y < end; ++y)
            std::memcpy(to_bits + (dst.top() + y) * to_bpl + size_t(dst.left()) * 4,
                        screen_bits + (src.top() + y) * screen_bpl + size_t(src.left()) * 4, bytes);
    };
    // Copying is bound by memory, not by the processor: worth sharing only
    // among workers a burst keeps awake, never worth waking them for.
    if (in_band_burst())
        for_row_bands(dst.height(), size_t(dst.width()) * size_t(dst.height()), copy);
    else
        copy(0, dst.height());
    return true;
}

}  // namespace zv
