#pragma once
// Reads a picture in one of the formats Qt reads itself (PNG, BMP, XPM, ...).
// Naming the format alone is not enough: Qt still asks every image-format
// plugin whether it reads the file better, which loads them all (a dozen
// libraries) the first time. The program's own pictures need none of them.
#include <QImage>
#include <QString>

namespace zv {

// The picture, or a null image when the file does not read as `format`.
QImage read_built_in_image(const QString& path, const char* format);

}  // namespace zv
