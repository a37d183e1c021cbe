#pragma once
// A PNG of any size that takes a few megabytes: black 8-bit grey, its rows
// coded as one long run (deflate's fixed codes: a zero, then copies of 258
// bytes from one byte back), so a picture far larger than any limit is
// written in a moment and is a valid file all the same.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>

namespace zv_test {

inline uint32_t png_crc(const QByteArray& bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ uchar(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void append_u32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xff));
}

// A zlib stream of n zero bytes.
inline QByteArray zlib_zeros(uint64_t n)
{
    QByteArray out("\x78\x01", 2);
    uint32_t acc = 0;
    int bits = 0;
    const auto put_bits = [&](uint32_t value, int count) {  // lowest bit first
        acc |= value << bits;
        for (bits += count; bits >= 8; bits -= 8, acc >>= 8)
            out.append(char(acc & 0xff));
    };
    const auto put_code = [&](uint32_t code, int count) {  // a Huffman code: highest bit first
        for (int i = count - 1; i >= 0; --i)
            put_bits((code >> i) & 1, 1);
    };
    put_bits(1, 1);  // the last block
    put_bits(1, 2);  // of fixed codes
    uint64_t left = n;
    if (left > 0) {
        put_code(0x30, 8);  // the literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        put_code(0xC5, 8);  // length 258
        put_code(0, 5);     // distance 1
    }
    for (; left > 0; --left)
        put_code(0x30, 8);
    put_code(0, 7);  // end of block
    if (bits > 0)
        out.append(char(acc & 0xff));
    append_u32(out, uint32_t(n % 65521) << 16 | 1u);  // Adler-32 of zeros
    return out;
}

inline bool write_black_grey_png(const QString& path, int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&](const char* type, const QByteArray& data) {
        append_u32(png, uint32_t(data.size()));
        const QByteArray body = QByteArray(type, 4) + data;
        png.append(body);
        append_u32(png, png_crc(body));
    };
    QByteArray header;
    append_u32(header, uint32_t(width));
    append_u32(header, uint32_t(height));
    header.append("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, deflate, no filter method, not interlaced
    chunk("IHDR", header);
    // Every row: the filter byte 0, then its black samples.
    chunk("IDAT", zlib_zeros(uint64_t(height) * (uint64_t(width) + 1)));
    chunk("IEND", {});
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(png) == png.size() && f.flush();
}

}  // namespace zv_test
