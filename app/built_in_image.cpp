/*
 * Reads an image with format autodetection turned off, so only the named format's reader is tried.
 */
#include "app/built_in_image.h"

#include <QImageReader>

namespace zv {

QImage read_built_in_image(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace zv
