// AviWriter on the program's side: it loads the clip plugin on the first
// open() and hands every step to the plugin's writer, throwing what it
// reports.
#include "output/avi_writer.h"

#include "imaging/bitmap.h"
#include "imaging/pixel_ops.h"
#include "media/clip_module.h"

namespace zv {

namespace {

void throw_if(const QString& error)
{
    if (!error.isEmpty())
        throw AviWriterError(error);
}

}  // namespace

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() = default;

bool AviWriter::failed() const { return stream_ && stream_->failed(); }

void AviWriter::release() { stream_.reset(); }

void AviWriter::open()
{
    release();
    if (Framecount <= 0)
        throw AviWriterError(kNoBitmapsMessage);
    QString why;
    const ClipModule* module = clip_module(&why);
    if (!module)
        throw AviWriterError(kUnableToWriteMessage + QStringLiteral(" [") + FileName + QStringLiteral("]: ") + why);
    stream_.reset(module->new_avi_writer());
    throw_if(stream_->open(AviFileSettings{FileName, FrameTime, Width, Height, Framecount}));
    frame_width_ = Width;
    frame_height_ = Height;
}

void AviWriter::add_frame(int index, const Bitmap& bitmap)
{
    if (!stream_)
        throw AviWriterError(QStringLiteral("the video stream is not open"));
    // Scaled here, where the pixel helpers are; the plugin only writes. A
    // bitmap the plugin refuses is handed on as it is, for its message.
    const bool fits = !bitmap.is_null() && bitmap.format == Bitmap::Format::Rgb24 &&
                      bitmap.data.size() >= size_t(bitmap.width) * size_t(bitmap.height) * 3;
    if (Stretch && fits && !stream_->failed() && (bitmap.width != frame_width_ || bitmap.height != frame_height_)) {
        Bitmap stretched = bitmap;
        resize_bitmap(stretched, frame_width_, frame_height_);
        throw_if(stream_->add_frame(index, stretched));
        return;
    }
    throw_if(stream_->add_frame(index, bitmap));
}

void AviWriter::close_stream()
{
    if (stream_)
        stream_->close_stream();
}

void AviWriter::write()
{
    if (!stream_)
        throw AviWriterError(kUnableToWriteMessage + QStringLiteral(" [") + FileName +
                             QStringLiteral("]: the video stream was not opened"));
    const QString error = stream_->write(FileName);
    release();
    throw_if(error);
}

}  // namespace zv
