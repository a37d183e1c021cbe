// The film box's and the picture's values of a print session: plain
// functions that the program and the print plugin both hold.
#include "output/print_library_session.h"

namespace zv {

QString image_display_format(int32_t rows, int32_t cols)
{
    return QStringLiteral("STANDARD\\%1,%2").arg(cols).arg(rows);
}

uint8_t grey_of(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r == g && g == b)
        return uint8_t(r);
    return uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
}

}  // namespace zv
