/*
 * Converts between QImage and packed DIB blocks, and writes BMP files. make_dib lets plan_for pick
 * a 1-bit, 8-bit or 24-bit form of the picture, then writes the info header, the colour table and
 * the rows, bottom row first. dib_layout checks a block's header against the block's length and
 * works out the 14-byte file header that turns it into a BMP file. read_packed_dib and
 * bmp_file_bytes put that file header in front of a block, for Qt's BMP reader or for disk.
 * Failures come out as std::bad_alloc from make_dib, as DibError from the two public conversions,
 * or as a message through set_why.
 */
#include "imaging/packed_dib.h"

#include <QSaveFile>
#include <QVector>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace zv {

// The bytes are copied, so the block does not depend on the caller's array afterwards.
PackedDib::PackedDib(const QByteArray& bytes)
    : bytes_(reinterpret_cast<const uint8_t*>(bytes.constData()),
             reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size())
{
}

// std::exchange empties the source, so only one PackedDib ever owns the bytes.
PackedDib::PackedDib(PackedDib&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}

PackedDib& PackedDib::operator=(PackedDib&& other) noexcept
{
    // Moving a block onto itself leaves it as it is.
    if (this != &other)
        bytes_ = std::exchange(other.bytes_, {});
    return *this;
}

void PackedDib::reset()
{
    // Swapping with an empty vector gives the storage back, which clear() would keep.
    std::vector<uint8_t>().swap(bytes_);
}

QByteArray PackedDib::to_byte_array() const
{
    return QByteArray(reinterpret_cast<const char*>(bytes_.data()), qsizetype(bytes_.size()));
}

namespace {

// Bytes of one pixel row, padded to 4 bytes.
uint64_t row_bytes(uint64_t width, unsigned bits)
{
    // Example: 10 pixels at 1 bit give (10 + 31) / 32 * 4 = 4 bytes, and 3 pixels at 24 bits give
    // (72 + 31) / 32 * 4 = 12.
    return (width * bits + 31) / 32 * 4;
}

// The picture in the form its DIB is written from, with its depth and table.
struct WritePlan {
    QImage image;
    int bits = 24;
    QVector<QRgb> table;
    // 0 means the table is as long as the depth allows; make_dib writes this into biClrUsed.
    uint32_t clr_used = 0;
};

QVector<QRgb> grey_table()
{
    QVector<QRgb> t(256);
    for (int i = 0; i < 256; ++i)
        t[i] = qRgb(i, i, i);
    return t;
}

WritePlan plan_for(const QImage& src)
{
    WritePlan p;
    switch (src.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        // Format_Mono keeps the leftmost pixel in the high bit, as DIB rows do.
        p.image = src.convertToFormat(QImage::Format_Mono);
        p.bits = 1;
        p.table = p.image.colorTable();
        // An empty table becomes black then white; a table of one colour gets white added.
        while (p.table.size() < 2)
            p.table.push_back(p.table.isEmpty() ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        p.table.resize(2);
        break;
    case QImage::Format_Indexed8:
        p.image = src;
        p.bits = 8;
        p.table = src.colorTable();
        if (p.table.isEmpty())
            p.table = grey_table();
        p.table.resize(std::min<qsizetype>(p.table.size(), 256));
        // A short table is written as it is and says how long it is.
        p.clr_used = p.table.size() < 256 ? uint32_t(p.table.size()) : 0u;
        break;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        // Grey pictures of both kinds are written as 8-bit with a 256-level grey table.
        p.image = src.convertToFormat(QImage::Format_Grayscale8);
        p.bits = 8;
        p.table = grey_table();
        break;
    default:
        // Every other format is written as 24-bit colour; RGB888 holds red first, and the row loop
        // turns it round to blue first.
        p.image = src.convertToFormat(QImage::Format_RGB888);
        p.bits = 24;
        break;
    }
    return p;
}

void put_u16(uint8_t* p, uint16_t v) { qToLittleEndian<quint16>(v, p); }
void put_u32(uint8_t* p, uint32_t v) { qToLittleEndian<quint32>(v, p); }
void put_i32(uint8_t* p, int32_t v) { qToLittleEndian<qint32>(v, p); }

// The packed DIB of a picture; empty for a null one. Throws std::bad_alloc.
std::vector<uint8_t> make_dib(const QImage& src)
{
    if (src.isNull())
        return {};
    const WritePlan p = plan_for(src);
    const QImage& img = p.image;
    // A conversion that comes back null is taken as running out of memory.
    if (img.isNull())
        throw std::bad_alloc();
    const uint32_t width = uint32_t(img.width());
    const uint32_t height = uint32_t(img.height());
    const uint64_t stride = row_bytes(width, unsigned(p.bits));
    const uint64_t pixel_bytes = stride * height;
    const uint64_t table_bytes = 4u * uint64_t(p.table.size());
    // total leaves out the file header, which the block does not hold, but the check below adds it
    // because the file size field must hold it. Example: 100 x 100 at 24 bits gives a stride of
    // 300, 30000 pixel bytes and a block of 30040 bytes.
    const uint64_t total = kDibInfoHeaderSize + table_bytes + pixel_bytes;
    // biSizeImage and the file size are 32-bit fields.
    if (pixel_bytes + kBmpFileHeaderSize + kDibInfoHeaderSize + table_bytes > std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    // The block starts zero-filled, so row padding and the unset header fields stay 0.
    std::vector<uint8_t> dib(size_t(total), 0);

    uint8_t* h = dib.data();
    put_u32(h + 0, kDibInfoHeaderSize);
    put_i32(h + 4, int32_t(width));
    // A positive height marks the rows bottom first, which is why row r is read from source line
    // height - 1 - r.
    put_i32(h + 8, int32_t(height));  // bottom row first
    put_u16(h + 12, 1);
    put_u16(h + 14, uint16_t(p.bits));
    put_u32(h + 16, kDibRgb);
    put_u32(h + 20, uint32_t(pixel_bytes));
    // A negative resolution is written as 0.
    put_i32(h + 24, std::max(0, img.dotsPerMeterX()));
    put_i32(h + 28, std::max(0, img.dotsPerMeterY()));
    put_u32(h + 32, p.clr_used);
    put_u32(h + 36, 0);

    uint8_t* t = h + kDibInfoHeaderSize;
    for (const QRgb c : p.table) {
        *t++ = uint8_t(qBlue(c));
        *t++ = uint8_t(qGreen(c));
        *t++ = uint8_t(qRed(c));
        *t++ = 0;
    }

    uint8_t* rows = t;
    for (uint32_t r = 0; r < height; ++r) {
        const uchar* src_row = img.constScanLine(int(height - 1 - r));
        uint8_t* dst = rows + size_t(r) * size_t(stride);
        switch (p.bits) {
        case 1: {
            // Example: width 10 copies 1 whole byte; rest is 2, and the mask 0xFF << 6 = 0xC0
            // keeps only the two pixels in the second byte.
            const uint32_t full = width / 8;
            std::memcpy(dst, src_row, full);
            if (const uint32_t rest = width % 8)  // bits past the last pixel stay 0
                dst[full] = uint8_t(src_row[full] & uint8_t(0xFF << (8 - rest)));
            break;
        }
        case 8:
            std::memcpy(dst, src_row, width);
            break;
        default:
            // Swaps red and blue for each pixel, because DIB rows store blue, green, red.
            for (uint32_t x = 0; x < width; ++x) {
                dst[3 * x] = src_row[3 * x + 2];
                dst[3 * x + 1] = src_row[3 * x + 1];
                dst[3 * x + 2] = src_row[3 * x];
            }
            break;
        }
    }
    return dib;
}

void set_why(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

// The 14-byte file header of a BMP file around the block laid out so, with
// room reserved for the block after it.
QByteArray bmp_file_header(const DibLayout& l)
{
    // Reserving the whole file size up front lets the block be appended without growing the array
    // again; bytes 6 to 9 stay 0.
    QByteArray file(qsizetype(kBmpFileHeaderSize), '\0');
    file.reserve(qsizetype(l.file_size));
    auto* f = reinterpret_cast<uint8_t*>(file.data());
    f[0] = 'B';
    f[1] = 'M';
    put_u32(f + 2, l.file_size);
    put_u32(f + 10, l.pixel_offset);
    return file;
}

}  // namespace

std::optional<DibLayout> dib_layout(const uint8_t* data, size_t size, QString* why)
{
    if (!data || size < kDibInfoHeaderSize) {
        set_why(why, QStringLiteral("The block of %1 bytes is shorter than a bitmap info header").arg(size));
        return std::nullopt;
    }
    DibLayout l;
    DibHeader& h = l.header;
    h.header_size = qFromLittleEndian<quint32>(data + 0);
    h.width = qFromLittleEndian<qint32>(data + 4);
    h.height = qFromLittleEndian<qint32>(data + 8);
    h.bit_count = qFromLittleEndian<quint16>(data + 14);
    h.compression = qFromLittleEndian<quint32>(data + 16);
    h.size_image = qFromLittleEndian<quint32>(data + 20);
    h.clr_used = qFromLittleEndian<quint32>(data + 32);

    // Only the 40-byte info header is read; a block with a larger header is refused.
    if (h.header_size != kDibInfoHeaderSize) {
        set_why(why, QStringLiteral("A bitmap info header of %1 bytes is not read").arg(h.header_size));
        return std::nullopt;
    }
    // A negative height (rows top first) passes; zero, a width below 1 and INT32_MIN do not.
    if (h.width <= 0 || h.height == 0 || h.height == std::numeric_limits<int32_t>::min()) {
        set_why(why, QStringLiteral("The bitmap is %1 x %2 pixels").arg(h.width).arg(h.height));
        return std::nullopt;
    }
    const uint16_t bc = h.bit_count;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) {
        set_why(why, QStringLiteral("%1 bits a pixel is no bitmap depth").arg(bc));
        return std::nullopt;
    }
    // RLE8 is accepted only at 8 bits and RLE4 only at 4 bits.
    const bool rle = (h.compression == kDibRle8 && bc == 8) || (h.compression == kDibRle4 && bc == 4);
    if (h.compression != kDibRgb && !rle) {
        set_why(why, QStringLiteral("Compression %1 at %2 bits is not read").arg(h.compression).arg(bc));
        return std::nullopt;
    }
    // Example: 8 bits with biClrUsed 0 gives 256 entries, 24 bits gives 0, and any nonzero
    // biClrUsed is taken as it stands, whatever the depth.
    l.colour_entries = h.clr_used != 0 ? h.clr_used : (bc <= 8 ? (1u << bc) : 0u);
    if (l.colour_entries > 256) {
        set_why(why, QStringLiteral("A colour table of %1 entries is not read").arg(l.colour_entries));
        return std::nullopt;
    }
    // Computed in 64 bits, and from the absolute height, so top-first blocks are measured the same
    // way.
    const uint64_t rows_need = row_bytes(uint64_t(h.width), bc) * uint64_t(std::abs(int64_t(h.height)));
    uint64_t pixel_bytes = h.size_image;
    if (h.compression == kDibRgb) {
        // Uncompressed blocks may leave biSizeImage 0; the rows say how long they are.
        if (pixel_bytes == 0)
            pixel_bytes = rows_need;
        if (pixel_bytes < rows_need) {
            set_why(why, QStringLiteral("biSizeImage %1 is less than the %2 bytes of the rows")
                             .arg(pixel_bytes)
                             .arg(rows_need));
            return std::nullopt;
        }
    } else if (pixel_bytes == 0) {
        set_why(why, QStringLiteral("A compressed bitmap without biSizeImage is not read"));
        return std::nullopt;
    }
    const uint64_t table_bytes = 4u * uint64_t(l.colour_entries);
    const uint64_t claimed = kDibInfoHeaderSize + table_bytes + pixel_bytes;
    // Bytes past what the header claims are allowed; read_packed_dib passes on only the claimed
    // part.
    if (claimed > size) {
        set_why(why, QStringLiteral("The header claims %1 bytes, the block holds %2").arg(claimed).arg(size));
        return std::nullopt;
    }
    l.pixel_bytes = uint32_t(pixel_bytes);
    // Example: 8 bits with 256 entries puts the pixels at 14 + 40 + 1024 = 1078.
    l.pixel_offset = uint32_t(kBmpFileHeaderSize + kDibInfoHeaderSize + table_bytes);
    l.file_size = uint32_t(pixel_bytes) + l.pixel_offset;
    return l;
}

PackedDib Graphic_To_DIB(const QImage& graphic)
{
    if (graphic.isNull())
        throw DibError(QStringLiteral("There is no bitmap to convert"));
    try {
        // Both the block's allocation and the format conversion in make_dib can run short of
        // memory; either way the caller gets a DibError.
        return PackedDib(make_dib(graphic));
    } catch (const std::bad_alloc&) {
        throw DibError(QStringLiteral("Cannot Get Memory"));
    }
}

QImage read_packed_dib(const PackedDib& dib, QString* why)
{
    const std::optional<DibLayout> l = dib_layout(dib, why);
    if (!l)
        return {};
    // The file header, then exactly the bytes the header accounts for.
    QByteArray file = bmp_file_header(*l);
    // file_size - 14 is the info header, the table and the pixel bytes, so any trailing bytes of
    // the block are left out.
    file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(l->file_size - kBmpFileHeaderSize));
    QImage img;
    if (!img.loadFromData(file, "BMP") || img.isNull()) {
        set_why(why, QStringLiteral("The bitmap cannot be read"));
        return {};
    }
    // Qt's reader turns a two-colour table round to put the lighter colour
    // first, inverting the bits; the block's own order comes back here, so
    // the table and its indexes are what the block holds.
    if (img.depth() == 1 && l->colour_entries == 2) {
        const uint8_t* t = dib.data() + kDibInfoHeaderSize;
        const QVector<QRgb> table{qRgb(t[2], t[1], t[0]), qRgb(t[6], t[5], t[4])};
        // This undoes the swap only when Qt's table is exactly the block's two colours reversed
        // and the colours differ; invertPixels flips each index back to match the block's order.
        if (img.colorTable() == QVector<QRgb>{table[1], table[0]} && table[0] != table[1]) {
            img.invertPixels();
            img.setColorTable(table);
        }
    }
    return img;
}

QImage DIB_To_Bitmap(PackedDib dib)
{
    // The block is ours now and goes when this returns or throws.
    const PackedDib block = std::move(dib);
    QString why;
    QImage img = read_packed_dib(block, &why);
    // why holds the message read_packed_dib set.
    if (img.isNull())
        throw DibError(why);
    return img;
}

QByteArray bmp_file_bytes(const QImage& picture)
{
    const std::vector<uint8_t> dib = make_dib(picture);
    if (dib.empty())
        return {};
    // The block make_dib has just built always fills biSizeImage, so this only works out the file
    // header fields for it.
    const std::optional<DibLayout> l = dib_layout(dib.data(), dib.size());
    if (!l)
        return {};
    QByteArray file = bmp_file_header(*l);
    file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
    return file;
}

bool write_bmp_file(const QString& path, const QImage& picture, QString* why)
{
    QByteArray bytes;
    try {
        bytes = bmp_file_bytes(picture);
    } catch (const std::bad_alloc&) {
        set_why(why, QStringLiteral("Cannot Get Memory"));
        return false;
    }
    if (bytes.isEmpty()) {
        set_why(why, QStringLiteral("There is no bitmap to write"));
        return false;
    }
    QSaveFile out(path);
    // commit() renames the temporary file over path; after a failed write or commit, QSaveFile
    // drops the temporary file and leaves path as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        set_why(why, QStringLiteral("Cannot write %1 (%2 bytes): %3").arg(path).arg(bytes.size()).arg(out.errorString()));
        return false;
    }
    return true;
}

}  // namespace zv
