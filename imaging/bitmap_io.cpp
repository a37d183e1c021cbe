/*
 * Converts between QImage and the packed Bitmap, and reads and writes picture files.
 * bitmap_from_qimage picks Gray16, Gray8 or Rgb24 from the picture's format, and
 * qimage_from_bitmap maps each back to the matching Qt format. load_picture_file feeds each page
 * from read_picture_pages through bitmap_from_qimage. save_picture_file writes format 6 from
 * bmp_file_bytes and format 21 through Qt's JPEG writer. A failed allocation surfaces as
 * std::bad_alloc, via converted or elsewhere, and is turned into kErrorNoMemory.
 */
#include "imaging/bitmap_io.h"

#include "imaging/image_error.h"
#include "imaging/packed_dib.h"
#include "imaging/picture_pages.h"

#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace zv {

namespace {

// Qt answers a conversion it has no memory for with a null picture.
QImage converted(const QImage& img, QImage::Format format)
{
    QImage out = img.convertToFormat(format);
    // Only a non-null source reaches here in this file, so a null result is taken as out of memory
    // rather than as an empty picture.
    if (out.isNull())
        throw std::bad_alloc();
    return out;
}

}  // namespace

Bitmap bitmap_from_qimage(const QImage& src)
{
    Bitmap b;
    // A null source gives width and height 0 with no data, which is_null reports.
    if (src.isNull())
        return b;
    b.width = src.width();
    b.height = src.height();
    // Multiplied in size_t so that large widths and heights cannot overflow int.
    const size_t n = size_t(b.width) * size_t(b.height);
    QImage img = src;
    if (img.format() == QImage::Format_Grayscale16) {
        b.format = Bitmap::Format::Gray16;
        b.bits_stored = 16;
        b.data.resize(n * 2);
        // Copied row by row because Qt pads each scanline to four bytes: a 5-pixel Gray8 line is 8
        // bytes there but 5 in the Bitmap.
        for (int y = 0; y < b.height; ++y)
            std::memcpy(b.data.data() + size_t(y) * size_t(b.width) * 2, img.constScanLine(y), size_t(b.width) * 2);
        return b;
    }
    // Indexed and mono pictures count as grey only when allGray finds every colour grey; any other
    // format, even one showing only greys, becomes Rgb24.
    const bool grey = img.format() == QImage::Format_Grayscale8 ||
                      ((img.format() == QImage::Format_Indexed8 || img.format() == QImage::Format_Mono ||
                        img.format() == QImage::Format_MonoLSB) &&
                       img.allGray());
    if (grey) {
        img = converted(img, QImage::Format_Grayscale8);
        b.format = Bitmap::Format::Gray8;
        b.bits_stored = 8;
        b.data.resize(n);
        for (int y = 0; y < b.height; ++y)
            std::memcpy(b.data.data() + size_t(y) * size_t(b.width), img.constScanLine(y), size_t(b.width));
        return b;
    }
    // RGB888 stores R, G, B bytes in the order Bitmap::Rgb24 expects.
    img = converted(img, QImage::Format_RGB888);
    b.format = Bitmap::Format::Rgb24;
    b.bits_stored = 8;
    b.data.resize(n * 3);
    for (int y = 0; y < b.height; ++y)
        std::memcpy(b.data.data() + size_t(y) * size_t(b.width) * 3, img.constScanLine(y), size_t(b.width) * 3);
    return b;
}

QImage qimage_from_bitmap(const Bitmap& b)
{
    if (b.is_null())
        return {};
    QImage img;
    switch (b.format) {
    case Bitmap::Format::Gray8:
        img = QImage(b.width, b.height, QImage::Format_Grayscale8);
        // A QImage that could not be allocated is null, and is then returned as such without
        // copying.
        if (!img.isNull())
            for (int y = 0; y < b.height; ++y)
                std::memcpy(img.scanLine(y), b.data.data() + size_t(y) * size_t(b.width), size_t(b.width));
        break;
    case Bitmap::Format::Gray16:
        img = QImage(b.width, b.height, QImage::Format_Grayscale16);
        if (!img.isNull())
            for (int y = 0; y < b.height; ++y)
                std::memcpy(img.scanLine(y), b.data.data() + size_t(y) * size_t(b.width) * 2, size_t(b.width) * 2);
        break;
    case Bitmap::Format::Rgb24:
        img = QImage(b.width, b.height, QImage::Format_RGB888);
        if (!img.isNull())
            for (int y = 0; y < b.height; ++y)
                std::memcpy(img.scanLine(y), b.data.data() + size_t(y) * size_t(b.width) * 3, size_t(b.width) * 3);
        break;
    }
    return img;
}

QImage writable_rgb24_view(Bitmap& b)
{
    if (b.is_null() || b.format != Bitmap::Format::Rgb24)
        return {};
    // The picture uses b.data's bytes without copying them, so writes through it change the
    // bitmap, and it must not outlive or be used after a resize of b.data.
    return QImage(b.data.data(), b.width, b.height, qsizetype(b.width) * 3, QImage::Format_RGB888);
}

int load_picture_file(const QString& path, int first_page, int pages, BitmapList& out)
{
    out.clear();
    // A missing path or a folder gives kErrorFileOpen; canRead then judges the file by its
    // content.
    if (!QFileInfo(path).isFile())
        return kErrorFileOpen;
    if (!QImageReader(path).canRead())
        return kErrorFileFormat;
    // Pages are listed and read as the play control lists and reads them.
    const int first = std::max(first_page, 1) - 1;
    QString why;
    try {
        read_picture_pages(
            path, first, pages,
            [&](int /*page*/, QImage& img) {
                out.push_back(std::make_shared<Bitmap>(bitmap_from_qimage(img)));
                // Each page's QImage is released as soon as it is converted, so only the Bitmaps
                // accumulate.
                img = QImage();
            },
            &why);
    } catch (const std::bad_alloc&) {
        // The pages read so far are let go with the rest.
        out.clear();
        why = picture_memory_refusal();
    }
    // Any page read is success, even if later pages failed; otherwise a recorded reason means
    // kErrorNoMemory, and none means kErrorFileFormat.
    if (!out.empty())
        return kSuccess;
    return why.isEmpty() ? kErrorFileFormat : kErrorNoMemory;
}

int save_picture_file(const QImage& img, const QString& path, int format, int quality, QString* why, PictureWrite how)
{
    if (img.isNull())
        return kErrorNoBitmap;
    // Every other format value is refused before anything is built or opened.
    if (format != 6 && format != 21)
        return kErrorInvalidParameter;
    // The file's own error says what the system refused; the encoder's only
    // what it could not encode.
    const auto failed = [&](const QString& reason) {
        qWarning("bitmap_io: %s: %s", qPrintable(path), qPrintable(reason));
        if (why)
            *why = reason;
        return kErrorFileWrite;
    };
    QByteArray bmp;
    if (format == 6) {
        try {
            // The BMP bytes are built before the file is opened, so running out of memory leaves
            // the target untouched.
            bmp = bmp_file_bytes(img);
        } catch (const std::bad_alloc&) {
            return kErrorNoMemory;
        }
        if (bmp.isEmpty())
            return kErrorNoBitmap;
    }
    // QSaveFile syncs the file to disc before its rename, which costs more
    // than writing a thumbnail-sized file.
    std::unique_ptr<QFileDevice> device;
    // Other writes go through QSaveFile, which writes elsewhere and replaces the target only on
    // commit, so a failed write never leaves it half written.
    if (how == PictureWrite::Scratch)
        device = std::make_unique<QFile>(path);
    else
        device = std::make_unique<QSaveFile>(path);
    QFileDevice& out = *device;
    if (!out.open(QIODevice::WriteOnly))
        return failed(out.errorString());
    if (format == 6) {
        // A write cut short says why only when it is tried again.
        for (qint64 done = 0; done < bmp.size();) {
            // send may take fewer bytes than offered, so the loop resumes from what was written.
            const qint64 n = out.write(bmp.constData() + done, bmp.size() - done);
            if (n <= 0)
                return failed(out.errorString());
            done += n;
        }
    } else {
        QImageWriter writer(&out, "JPEG");
        // Maps 2..255 onto JPEG quality 100..1: 2 gives 100, 128 gives 51, 255 gives 1; values
        // outside are clamped first.
        writer.setQuality(100 - (std::clamp(quality, 2, 255) - 2) * 99 / 253);
        if (!writer.write(img))
            return failed(out.error() != QFileDevice::NoError ? out.errorString() : writer.errorString());
    }
    if (auto* save = qobject_cast<QSaveFile*>(&out)) {
        if (!save->commit())
            return failed(save->errorString());
    } else {
        // A plain file is flushed, then closed, and the close's own error is checked, since data
        // can fail to reach the disc only then.
        if (!out.flush())
            return failed(out.errorString());
        out.close();
        if (out.error() != QFileDevice::NoError)
            return failed(out.errorString());
    }
    return kSuccess;
}

}  // namespace zv
