#pragma once
// Writes an AVI file of uncompressed 24-bit frames (BGR, rows bottom-up and
// padded to 4 bytes, each a key frame) through FFmpeg's AVI muxer, which
// the clip plugin holds (media/clip_module.h): it is loaded by the first
// open(), and a writer that cannot load it cannot write.
//
// Use: set the properties, open(), add_frame() for each frame, close_stream(),
// write(). Frames go to a temporary file in the target's folder as they come;
// write() finishes it and puts it in place of the target at once, so the
// target never holds half a file. Releasing the writer before write() (or
// destroying it) removes the temporary file and leaves the target untouched.
#include <QString>
#include <memory>
#include <stdexcept>

namespace zv {

struct Bitmap;
class AviStreamWriter;

class AviWriterError : public std::runtime_error {
public:
    explicit AviWriterError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The writer's own messages.
inline const QString kNoBitmapsMessage = QStringLiteral("No bitmaps on the Bitmaps list");
inline const QString kUnableToWriteMessage = QStringLiteral("Unable to write output file");

class AviWriter {
public:
    AviWriter();
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Milliseconds a frame, fractions kept: the file plays at 1000 / FrameTime
    // frames a second, written as the nearest ratio of whole numbers, so
    // that 1000 / 30 gives 30 frames a second, not the 30.3 of 33 ms, and
    // 1001 / 30 gives the 30000/1001 of a clip of 29.97.
    double FrameTime = 40.0;
    // The frame size.
    int Width = 0;
    int Height = 0;
    // false: a bitmap is drawn unscaled at the frame's top-left; true: scaled to the frame.
    bool Stretch = false;
    QString FileName;
    // The number of frames the stream is made for.
    int Framecount = 0;

    // Creates the video stream. Throws AviWriterError: kNoBitmapsMessage when
    // Framecount is 0 or less, kUnableToWriteMessage (with the reason) when
    // the file cannot be made.
    void open();
    // Frame index (from 0, in rising order; an index left out stays an empty
    // frame): the 24-bit bitmap on a Width x Height frame whose background is
    // the colour of the bitmap's top-left pixel. Throws AviWriterError for a
    // bitmap that is not 24-bit colour or an index out of order. A write that
    // fails is remembered and reported by write().
    void add_frame(int index, const Bitmap& bitmap);
    // Ends the video stream: no frame is taken after it.
    void close_stream();
    // Finishes the file and puts it in place. Throws AviWriterError
    // (kUnableToWriteMessage with the reason) when any write failed; the
    // target is then left as it was.
    void write();
    // Drops the stream and its temporary file; the target is left as it was.
    void release();

    // A write has failed: nothing more needs to be added.
    bool failed() const;

private:
    std::unique_ptr<AviStreamWriter> stream_;
    // The frame size of the open stream.
    int frame_width_ = 0;
    int frame_height_ = 0;
};

}  // namespace zv
