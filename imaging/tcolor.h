#pragma once
// Colour values as the viewer stores them: 0x00BBGGRR, red in the low byte.
#include <QColor>
#include <QRgb>
#include <cstdint>

namespace zv {

inline QRgb tcolor_to_qrgb(int32_t c)
{
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

inline int32_t qrgb_to_tcolor(QRgb c)
{
    return int32_t(qRed(c)) | (int32_t(qGreen(c)) << 8) | (int32_t(qBlue(c)) << 16);
}

inline QColor tcolor_to_qcolor(int32_t c) { return QColor(tcolor_to_qrgb(c)); }

}  // namespace zv
