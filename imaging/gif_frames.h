#pragma once
// The frames of a GIF file, found by one pass over its blocks without
// decoding any. A GIF frame is drawn over the frames before it, so Qt's
// reader reads on from the first frame; but a frame that covers the whole
// picture, opaque and not to be taken back, shows the same whatever came
// before: from such a key frame on, the frames read the same from a file of
// the header, the colour table and the bytes from that frame on.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace zv {

struct GifFrames {
    QByteArray head;  // the header and the global colour table, the bytes before any block
    int width = 0;    // the picture every frame is drawn on
    int height = 0;
    struct Frame {
        int64_t start = 0;  // the first byte of the frame's blocks (its control extension, if any)
        bool key = false;   // shows the same whatever frames came before
    };
    std::vector<Frame> frames;
};

// Whether these first bytes open a GIF file.
bool is_gif_header(const QByteArray& first_bytes);

// The frames whose image descriptor the file holds whole, at most
// max_frames; the scan ends at the trailer, at a block it does not know and
// at the file's end.
GifFrames scan_gif_frames(const QString& path, int max_frames);

// The key frame at or before frame k, from which reading reaches k (frame 0
// when there is none).
int gif_key_frame_before(const GifFrames& gif, int k);

}  // namespace zv
