#pragma once
// Packed DIBs: a Windows bitmap file without its 14-byte file header, in one
// block owned by whoever holds it: the 40-byte info header, the colour table
// (blue, green, red, 0 per entry) and the pixel rows, bottom row first, each
// padded to 4 bytes. Film printing hands such blocks to the print library,
// and the image control reads and writes them (GetDIB, SetDIB).
//
// The BMP writer here is the project's own: it keeps the picture's depth
// (1-bit and 8-bit pictures with their colour table, everything else 24-bit)
// and always fills biSizeImage, so every block it makes says how long it is.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zv {

inline constexpr uint32_t kBmpFileHeaderSize = 14;
inline constexpr uint32_t kDibInfoHeaderSize = 40;
// BI_RGB, BI_RLE8, BI_RLE4: the compressions a packed DIB may carry here.
inline constexpr uint32_t kDibRgb = 0;
inline constexpr uint32_t kDibRle8 = 1;
inline constexpr uint32_t kDibRle4 = 2;

// One packed DIB. Move-only: the block has one owner, and giving it away
// (to DIB_To_Bitmap, to a print job) leaves the giver empty.
class PackedDib {
public:
    PackedDib() = default;
    explicit PackedDib(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // A copy of a block someone else made (the clipboard, another program, a test).
    explicit PackedDib(const QByteArray& bytes);

    PackedDib(PackedDib&& other) noexcept;
    PackedDib& operator=(PackedDib&& other) noexcept;
    PackedDib(const PackedDib&) = delete;
    PackedDib& operator=(const PackedDib&) = delete;

    bool empty() const { return bytes_.empty(); }
    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }
    // Frees the block.
    void reset();
    QByteArray to_byte_array() const;

private:
    std::vector<uint8_t> bytes_;
};

// A failure of the conversions; what() is the message to show.
class DibError : public std::runtime_error {
public:
    explicit DibError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The fields of the info header the conversions read.
struct DibHeader {
    uint32_t header_size = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative: rows top first
    uint16_t bit_count = 0;
    uint32_t compression = 0;
    uint32_t size_image = 0;
    uint32_t clr_used = 0;
};

// What reading a block as a bitmap file needs: the colour entries and the
// file header put before the block (file size and offset of the pixels).
struct DibLayout {
    DibHeader header;
    uint32_t colour_entries = 0;  // biClrUsed, else 2^biBitCount up to 8 bits, else none
    uint32_t pixel_bytes = 0;     // biSizeImage; for BI_RGB left at 0, what the rows take
    uint32_t pixel_offset = 0;    // 54 + 4 x colour entries
    uint32_t file_size = 0;       // pixel bytes + pixel offset
};

// The layout of a block, checked against the block: nullopt (and why) when
// the header is not one read here or claims more bytes than the block holds.
std::optional<DibLayout> dib_layout(const uint8_t* data, size_t size, QString* why = nullptr);
inline std::optional<DibLayout> dib_layout(const PackedDib& dib, QString* why = nullptr)
{
    return dib_layout(dib.data(), dib.size(), why);
}

// The bitmap's packed DIB. Throws DibError: "Cannot Get Memory" when the
// block cannot be had, another message for a null picture.
PackedDib Graphic_To_DIB(const QImage& graphic);

// The bitmap of a packed DIB (1 and 8-bit as Indexed8/Mono with their
// table, deeper ones as 32-bit colour). The block is freed whatever happens;
// a block that is malformed or shorter than its header says throws DibError.
QImage DIB_To_Bitmap(PackedDib dib);

// The same without taking the block over or throwing: a null picture (and
// why) for a block DIB_To_Bitmap refuses.
QImage read_packed_dib(const PackedDib& dib, QString* why = nullptr);

// A whole BMP file of the picture: file header and packed DIB. Empty for a
// null picture.
QByteArray bmp_file_bytes(const QImage& picture);

// Writes the picture as a BMP file through a temporary file renamed at the
// end, so a failure leaves no partial file and keeps what was there.
bool write_bmp_file(const QString& path, const QImage& picture, QString* why = nullptr);

}  // namespace zv
