/*
 * Finds each GIF frame's start offset and key status in one pass over the file's blocks, without
 * decoding any pixels. ByteCursor reads the file in 64 KiB pieces and seeks past skipped data the
 * buffer does not hold. scan_gif_frames walks extension and image blocks. It carries the last
 * graphic control extension's disposal and transparency into the next image, then resets them.
 * gif_key_frame_before walks back from a frame to the nearest key frame.
 */
#include "imaging/gif_frames.h"

#include <QFile>

#include <algorithm>

namespace zv {

namespace {

constexpr int kSignatureBytes = 6;
constexpr int kScreenBytes = 7;
constexpr uchar kExtension = 0x21;
constexpr uchar kImage = 0x2C;
constexpr uchar kGraphicControl = 0xF9;
constexpr int kDisposeToPrevious = 3;

// Bytes read in large pieces and passed over without reading when skipped.
class ByteCursor {
public:
    explicit ByteCursor(QFile& file) : file_(file) {}
    // file_pos_ is the offset just past buffer_, so subtracting the unread bytes gives the next
    // byte's offset: file_pos_ 65536, a full 65536-byte buffer and at_ 10 give 10.
    int64_t pos() const { return file_pos_ - (buffer_.size() - at_); }
    bool byte(uchar* b)
    {
        if (at_ >= buffer_.size() && !fill())
            return false;
        *b = uchar(buffer_[at_++]);
        return true;
    }
    bool bytes(int n, QByteArray* out)
    {
        out->clear();
        uchar b = 0;
        for (int i = 0; i < n; ++i) {
            if (!byte(&b))
                return false;
            out->append(char(b));
        }
        return true;
    }
    bool skip(int64_t n)
    {
        const int64_t in_buffer = buffer_.size() - at_;
        if (n <= in_buffer) {
            at_ += n;
            return true;
        }
        // Past the buffer the cursor seeks instead of reading; a target beyond the file's size
        // fails, so a cut-off file ends the scan.
        const int64_t target = file_pos_ + (n - in_buffer);
        if (target > file_.size() || !file_.seek(target))
            return false;
        file_pos_ = target;
        buffer_.clear();
        at_ = 0;
        return true;
    }

private:
    bool fill()
    {
        buffer_ = file_.read(kPiece);
        at_ = 0;
        file_pos_ += buffer_.size();
        return !buffer_.isEmpty();
    }
    static constexpr qint64 kPiece = 64 * 1024;
    QFile& file_;
    QByteArray buffer_;
    qsizetype at_ = 0;
    int64_t file_pos_ = 0;  // the file's position: the end of buffer_
};

// Passes over data sub-blocks up to their terminator.
bool skip_sub_blocks(ByteCursor& in)
{
    uchar size = 0;
    while (in.byte(&size)) {
        if (size == 0)
            return true;
        if (!in.skip(size))
            return false;
    }
    return false;
}

int colour_table_bytes(uchar packed)
{
    // Bit 7 says a colour table follows, and the low three bits n give 2^(n+1) entries of three
    // bytes: packed 0xF7 gives 3 * 256 = 768 bytes.
    return (packed & 0x80) ? 3 * (1 << ((packed & 7) + 1)) : 0;
}

int u16(const QByteArray& b, int at)
{
    return uchar(b[at]) | (uchar(b[at + 1]) << 8);
}

}  // namespace

bool is_gif_header(const QByteArray& first_bytes)
{
    return first_bytes.startsWith("GIF87a") || first_bytes.startsWith("GIF89a");
}

GifFrames scan_gif_frames(const QString& path, int max_frames)
{
    GifFrames gif;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return gif;
    ByteCursor in(file);
    QByteArray head;
    if (!in.bytes(kSignatureBytes + kScreenBytes, &head) || !is_gif_header(head))
        return gif;
    // Bytes 6..9 of the logical screen descriptor hold width and height, little-endian; byte 10
    // holds the global colour table flags.
    const int width = u16(head, 6), height = u16(head, 8);
    QByteArray colours;
    if (!in.bytes(colour_table_bytes(uchar(head[10])), &colours))
        return gif;
    gif.head = head + colours;
    gif.width = width;
    gif.height = height;

    // The control extension before an image belongs to it.
    int64_t control_at = -1;
    bool transparent = false;
    int disposal = 0;
    uchar block = 0;
    while (int(gif.frames.size()) < max_frames && in.byte(&block)) {
        // The offset of the introducer byte just read.
        const int64_t block_at = in.pos() - 1;
        if (block == kExtension) {
            uchar label = 0, size = 0;
            if (!in.byte(&label) || !in.byte(&size))
                break;
            if (size == 0)
                continue;  // an extension without data
            int rest = size;
            if (label == kGraphicControl) {
                uchar packed = 0;
                if (!in.byte(&packed))
                    break;
                control_at = block_at;
                disposal = (packed >> 2) & 7;
                transparent = (packed & 1) != 0;
                // The packed byte came out of the first sub-block, so one byte less of it remains
                // to skip.
                --rest;
            }
            // The rest of the first sub-block, then those after it.
            if (!in.skip(rest) || !skip_sub_blocks(in))
                break;
        } else if (block == kImage) {
            QByteArray descriptor;
            if (!in.bytes(9, &descriptor) || !in.skip(colour_table_bytes(uchar(descriptor[8]))))
                break;
            GifFrames::Frame frame;
            // Starting at the control extension keeps it with its image when the frame is read
            // from here.
            frame.start = control_at >= 0 ? control_at : block_at;
            // A key frame sits at 0,0, covers the whole screen, has no transparent index and is
            // not restored to the previous picture (disposal 3).
            frame.key = u16(descriptor, 0) == 0 && u16(descriptor, 2) == 0 && u16(descriptor, 4) >= width &&
                        u16(descriptor, 6) >= height && !transparent && disposal != kDisposeToPrevious;
            gif.frames.push_back(frame);
            // A control extension applies only to the next image, so its settings are dropped once
            // that image is recorded.
            control_at = -1;
            transparent = false;
            disposal = 0;
            // The code size, then the coded picture.
            if (!in.skip(1) || !skip_sub_blocks(in))
                break;
        } else {
            break;  // the trailer, or a block no reader knows
        }
    }
    return gif;
}

int gif_key_frame_before(const GifFrames& gif, int k)
{
    // k beyond the last frame is clamped to it; an empty list makes j -1 and returns 0, and frame
    // 0 is the answer whenever no later key frame is found.
    for (int j = std::min(k, int(gif.frames.size()) - 1); j > 0; --j)
        if (gif.frames[size_t(j)].key)
            return j;
    return 0;
}

}  // namespace zv
