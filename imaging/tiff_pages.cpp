/*
 * Reads a TIFF's header, takes byte order from its first two bytes and classic or BigTIFF from its
 * magic, then follows the chain of directories from the offset the header names. Each directory's
 * offset is recorded until the chain ends, the page limit is reached or a directory fails a check.
 * tiff_header_for_page copies that header and overwrites its last field, the first directory's
 * offset, with the offset of page k.
 */
#include "imaging/tiff_pages.h"

#include <QFile>

#include <unordered_set>

namespace zv {

namespace {

constexpr int kClassicHeaderBytes = 8;
constexpr int kBigHeaderBytes = 16;
constexpr uint16_t kClassicMagic = 42;
constexpr uint16_t kBigMagic = 43;

bool little_endian(const QByteArray& header)
{
    return header.startsWith("II");
}

// Builds the value most significant byte first, walking little-endian bytes from the last: bytes
// 2A 00 read little-endian give 42.
uint64_t read_unsigned(const char* bytes, int size, bool little)
{
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        const uint64_t b = uchar(bytes[little ? size - 1 - i : i]);
        v = (v << 8) | b;
    }
    return v;
}

// Writes the low byte into the first position for little-endian, into the last for big-endian.
void write_unsigned(char* bytes, int size, bool little, uint64_t v)
{
    for (int i = 0; i < size; ++i) {
        bytes[little ? i : size - 1 - i] = char(v & 0xff);
        v >>= 8;
    }
}

uint16_t magic_of(const QByteArray& header)
{
    return header.size() >= 4 ? uint16_t(read_unsigned(header.constData() + 2, 2, little_endian(header))) : 0;
}

}  // namespace

bool is_tiff_header(const QByteArray& first_bytes)
{
    if (!first_bytes.startsWith("II") && !first_bytes.startsWith("MM"))
        return false;
    const uint16_t magic = magic_of(first_bytes);
    return magic == kClassicMagic || magic == kBigMagic;
}

TiffPages walk_tiff_pages(const QString& path, int max_pages)
{
    TiffPages pages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pages;
    const QByteArray start = file.read(kBigHeaderBytes);
    if (!is_tiff_header(start))
        return pages;
    const bool little = little_endian(start);
    const bool big = magic_of(start) == kBigMagic;
    const int header_bytes = big ? kBigHeaderBytes : kClassicHeaderBytes;
    if (start.size() < header_bytes)
        return pages;
    pages.header = start.left(header_bytes);
    // A directory: its count of entries, the entries, the next one's offset.
    const int count_bytes = big ? 8 : 2;
    const int entry_bytes = big ? 20 : 12;
    const int offset_bytes = big ? 8 : 4;
    const uint64_t file_size = uint64_t(file.size());
    // The first directory's offset is the header's last field: bytes 4 to 7 of a classic header, 8
    // to 15 of a BigTIFF one.
    uint64_t at = read_unsigned(start.constData() + header_bytes - offset_bytes, offset_bytes, little);
    std::unordered_set<uint64_t> seen;
    while (at != 0 && int(pages.directories.size()) < max_pages) {
        // An offset inside the header or past the file ends the walk, and so does one already in
        // seen, which stops a looping chain.
        if (at < uint64_t(header_bytes) || at > file_size || !seen.insert(at).second || !file.seek(qint64(at)))
            break;
        const QByteArray count = file.read(count_bytes);
        if (count.size() != count_bytes)
            break;
        const uint64_t entries = read_unsigned(count.constData(), count_bytes, little);
        // Past the file's end the directory cannot be whole.
        if (entries > (file_size - at) / uint64_t(entry_bytes))
            break;
        // The next-offset field follows the entries: a classic directory at 100 with 5 entries has
        // it at 100 + 2 + 60 = 162.
        const uint64_t next_at = at + uint64_t(count_bytes) + entries * uint64_t(entry_bytes);
        if (!file.seek(qint64(next_at)))
            break;
        const QByteArray next = file.read(offset_bytes);
        if (next.size() != offset_bytes)
            break;
        // Recorded only after its next-offset field has been read whole, so a directory cut off by
        // the file's end is not counted.
        pages.directories.push_back(at);
        at = read_unsigned(next.constData(), offset_bytes, little);
    }
    return pages;
}

QByteArray tiff_header_for_page(const TiffPages& pages, int k)
{
    QByteArray header = pages.header;
    // A k outside the walked pages, or a header too short to hold an offset, gives the header
    // unchanged.
    if (k < 0 || k >= int(pages.directories.size()) || header.size() < kClassicHeaderBytes)
        return header;
    // A 16-byte header is BigTIFF, with an 8-byte offset; otherwise it is classic, with a 4-byte
    // one.
    const int offset_bytes = header.size() == kBigHeaderBytes ? 8 : 4;
    write_unsigned(header.data() + header.size() - offset_bytes, offset_bytes, little_endian(header),
                   pages.directories[size_t(k)]);
    return header;
}

}  // namespace zv
