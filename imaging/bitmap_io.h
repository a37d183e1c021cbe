#pragma once
// Pictures between zv::Bitmap and QImage: picture files (all pages, at their
// own depth) and BMP and JPEG writing.
#include "imaging/bitmap.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zv {

// Grey pictures (8 or 16-bit grey, or a palette of greys) stay grey at their
// depth; everything else becomes 24-bit colour (alpha dropped). Throws
// std::bad_alloc when memory runs short.
Bitmap bitmap_from_qimage(const QImage& img);

// A grey Gray8 picture as Format_Grayscale8, a colour one as Format_RGB888;
// samples copied as stored. Gray16 goes through the caller's display mapping
// first (see convert_to_rgb24 / convert_to_gray8).
QImage qimage_from_bitmap(const Bitmap& b);

// A QImage over the pixels of a 24-bit bitmap (no copy), to draw on it.
QImage writable_rgb24_view(Bitmap& b);

// Reads pages of a picture file: first_page counts from 0 (1 also means the
// first page), pages -1 for every page from there, up to the first page that
// does not decode. Returns kSuccess, or kErrorFileOpen / kErrorFileFormat
// with out left empty, or kErrorNoMemory when the first page is too large
// or memory ran short.
int load_picture_file(const QString& path, int first_page, int pages, BitmapList& out);

// Writes a picture file: format 6 BMP (the project's own writer, at the
// picture's depth), 21 JPEG (JFIF). quality is the compression factor
// 2 (best) .. 255 (smallest); 0 and 1 count as 2. The file is written under
// a temporary name and renamed at the end: a failure leaves no partial file
// and an existing file as it was. On a failure *why, when given, says what
// the system refused (a full disc, a missing folder ...).
//
// A scratch file (how Scratch) is one the caller writes under a name of its
// own and moves into place itself: it is written straight to the path,
// without the second temporary name and without waiting for the disc, and a
// failure may leave a partial file there for the caller to remove.
enum class PictureWrite { Replace, Scratch };
int save_picture_file(const QImage& img, const QString& path, int format, int quality, QString* why = nullptr,
                      PictureWrite how = PictureWrite::Replace);

}  // namespace zv
