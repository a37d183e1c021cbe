#include "media/clip_plugin_parts.h"
#include "output/avi_writer.h"

#include "imaging/bitmap.h"
#include "imaging/rgb_swap.h"

#include <QSaveFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace zv {

namespace {

// Size of the buffer between the muxer and the file.
constexpr int kIoBufferBytes = 1 << 18;
constexpr double kMillisecondsPerSecond = 1000.0;
// The largest term of the ratio a file's rate is written as: room for the
// 1001 of the NTSC rates, whose ratios are what a rate read from a clip is.
constexpr int kLargestRateTerm = 1001000;
constexpr int kBgrBytes = 3;

QString av_error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// Bytes of one frame row: 3 a pixel, padded to 4 as bitmap rows are.
int padded_row_bytes(int width) { return (width * kBgrBytes + 3) & ~3; }

}  // namespace

// The writer behind AviWriter. Its calls keep AviWriter's own steps and
// throw as they did; the overrides at the end turn what they throw into the
// texts that AviWriter throws again on the program's side.
class FfmpegAviWriter final : public AviStreamWriter {
public:
    QString open(const AviFileSettings& settings) override
    {
        take(settings);
        return guarded([this] { open_stream(); });
    }
    QString add_frame(int index, const Bitmap& bitmap) override
    {
        return guarded([&] { add(index, bitmap); });
    }
    void close_stream() override;
    QString write(const QString& file_name) override
    {
        FileName = file_name;
        return guarded([this] { finish(); });
    }
    void release() override;
    bool failed() const override;

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    double FrameTime = 0.0;
    int Width = 0;
    int Height = 0;
    QString FileName;
    int Framecount = 0;

    void take(const AviFileSettings& s)
    {
        FileName = s.file_name;
        FrameTime = s.frame_time;
        Width = s.width;
        Height = s.height;
        Framecount = s.frame_count;
    }
    template <typename Step>
    static QString guarded(Step step)
    {
        try {
            step();
        } catch (const AviWriterError& e) {
            return QString::fromStdString(e.what());
        }
        return {};
    }
    void open_stream();
    void add(int index, const Bitmap& bitmap);
    void finish();
};

struct FfmpegAviWriter::Stream {
    QSaveFile file;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVPacket* packet = nullptr;
    int width = 0;
    int height = 0;
    int row_bytes = 0;
    int next_index = 0;
    bool header_written = false;
    bool closed = false;
    QString reason;

    explicit Stream(const QString& name) : file(name) {}
    ~Stream()
    {
        free_muxer();
        // Nothing reaches the target unless write() committed the file.
        file.cancelWriting();
    }

    void fail(const QString& why)
    {
        if (reason.isEmpty())
            reason = why.isEmpty() ? QStringLiteral("write error") : why;
    }

    void free_muxer()
    {
        av_packet_free(&packet);
        if (format) {
            format->pb = nullptr;
            avformat_free_context(format);
            format = nullptr;
        }
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int write_bytes(void* opaque, uint8_t* data, int size)
    {
        auto* s = static_cast<Stream*>(opaque);
        if (!s->reason.isEmpty())
            return AVERROR(EIO);
        errno = 0;
        const qint64 written = s->file.write(reinterpret_cast<const char*>(data), size);
        if (written != size) {
            // The system's reason ("File too large", "No space left on device")
            // says more than the file's own error text.
            const int why = errno;
            s->fail(why != 0 ? QString::fromLocal8Bit(std::strerror(why)) : s->file.errorString());
            return AVERROR(EIO);
        }
        return size;
    }

    static int64_t seek_to(void* opaque, int64_t offset, int whence)
    {
        auto* s = static_cast<Stream*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return s->file.size();
        qint64 target = offset;
        if (whence == SEEK_CUR)
            target = s->file.pos() + offset;
        else if (whence == SEEK_END)
            target = s->file.size() + offset;
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        if (target < 0 || !s->file.seek(target)) {
            s->fail(s->file.errorString());
            return AVERROR(EIO);
        }
        return target;
    }
};

bool FfmpegAviWriter::failed() const { return stream_ && !stream_->reason.isEmpty(); }

void FfmpegAviWriter::release() { stream_.reset(); }

void FfmpegAviWriter::open_stream()
{
    release();
    if (Framecount <= 0)
        throw AviWriterError(kNoBitmapsMessage);
    const auto unable = [this](const QString& why) {
        release();
        return AviWriterError(kUnableToWriteMessage + QStringLiteral(" [") + FileName + QStringLiteral("]: ") + why);
    };
    const AVRational rate = FrameTime > 0.0 ? av_d2q(kMillisecondsPerSecond / FrameTime, kLargestRateTerm)
                                            : AVRational{0, 1};
    if (Width <= 0 || Height <= 0 || rate.num <= 0 || rate.den <= 0)
        throw unable(QStringLiteral("no frame size or frame time"));
    auto s = std::make_unique<Stream>(FileName);
    s->width = Width;
    s->height = Height;
    s->row_bytes = padded_row_bytes(Width);
    // Unbuffered: a write that does not fit on the disc fails where it happens.
    if (!s->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw unable(s->file.errorString());

    int rc = avformat_alloc_output_context2(&s->format, nullptr, "avi", nullptr);
    if (rc < 0 || !s->format)
        throw unable(av_error_text(rc));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    if (!buffer)
        throw unable(QStringLiteral("out of memory"));
    s->io = avio_alloc_context(buffer, kIoBufferBytes, 1, s.get(), nullptr, &Stream::write_bytes, &Stream::seek_to);
    if (!s->io) {
        av_free(buffer);
        throw unable(QStringLiteral("out of memory"));
    }
    // Frames go to the file as they are, not through the buffer.
    s->io->direct = 1;
    s->format->pb = s->io;
    s->format->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVStream* video = avformat_new_stream(s->format, nullptr);
    if (!video)
        throw unable(QStringLiteral("out of memory"));
    // One tick a frame: the file's rate is 1000 / FrameTime frames a second.
    video->time_base = av_inv_q(rate);
    video->avg_frame_rate = rate;
    video->r_frame_rate = video->avg_frame_rate;
    AVCodecParameters* par = video->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    par->codec_tag = 0;  // BI_RGB
    par->format = AV_PIX_FMT_BGR24;
    par->bits_per_coded_sample = 24;
    par->width = Width;
    par->height = Height;

    AVDictionary* options = nullptr;
    // Rows bottom-up, as bitmaps store them and players expect of BI_RGB frames.
    av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    rc = avformat_write_header(s->format, &options);
    av_dict_free(&options);
    if (rc < 0)
        throw unable(s->reason.isEmpty() ? av_error_text(rc) : s->reason);
    s->header_written = true;

    s->packet = av_packet_alloc();
    if (!s->packet || av_new_packet(s->packet, s->row_bytes * Height) < 0)
        throw unable(QStringLiteral("out of memory"));
    stream_ = std::move(s);
}

void FfmpegAviWriter::add(int index, const Bitmap& bitmap)
{
    Stream* s = stream_.get();
    if (!s || s->closed)
        throw AviWriterError(QStringLiteral("the video stream is not open"));
    if (bitmap.is_null() || bitmap.format != Bitmap::Format::Rgb24 ||
        bitmap.data.size() < size_t(bitmap.width) * size_t(bitmap.height) * kBgrBytes)
        throw AviWriterError(QStringLiteral("frame %1 is no 24-bit picture").arg(index));
    if (index < s->next_index)
        throw AviWriterError(QStringLiteral("frame %1 comes after frame %2").arg(index).arg(s->next_index - 1));
    if (!s->reason.isEmpty())
        return;  // the file is lost already; write() reports why

    // AviWriter has scaled it to the frame already when it stretches.
    const Bitmap* picture = &bitmap;
    // The muxer drops its reference to the last packet once written, so the
    // buffer is normally reused as it is.
    if (av_packet_make_writable(s->packet) < 0)
        throw AviWriterError(QStringLiteral("out of memory"));
    uint8_t* frame = s->packet->data;
    // Beyond the bitmap the frame shows the colour of its top-left pixel.
    const uint8_t* top_left = picture->data.data();
    const uint8_t back_bgr[kBgrBytes] = {top_left[2], top_left[1], top_left[0]};
    const int covered = std::min(s->width, picture->width);
    const size_t source_row = size_t(picture->width) * kBgrBytes;
    for (int y = 0; y < s->height; ++y) {
        // Rows bottom-up, each R, G, B turned into B, G, R.
        uint8_t* row = frame + size_t(s->height - 1 - y) * size_t(s->row_bytes);
        int x = 0;
        if (y < picture->height) {
            swap_red_blue_row(picture->data.data() + size_t(y) * source_row, row, covered);
            x = covered;
        }
        for (; x < s->width; ++x)
            std::memcpy(row + 3 * x, back_bgr, kBgrBytes);
        std::memset(row + 3 * s->width, 0, size_t(s->row_bytes - 3 * s->width));
    }

    AVPacket* p = s->packet;
    p->stream_index = 0;
    p->pts = index;
    p->dts = index;
    p->duration = 1;
    p->flags |= AV_PKT_FLAG_KEY;
    const int rc = av_write_frame(s->format, p);
    if (rc < 0)
        s->fail(s->reason.isEmpty() ? av_error_text(rc) : s->reason);
    s->next_index = index + 1;
}

void FfmpegAviWriter::close_stream()
{
    if (stream_)
        stream_->closed = true;
}

void FfmpegAviWriter::finish()
{
    Stream* s = stream_.get();
    if (!s || !s->header_written)
        throw AviWriterError(kUnableToWriteMessage + QStringLiteral(" [") + FileName +
                             QStringLiteral("]: the video stream was not opened"));
    s->closed = true;
    if (s->reason.isEmpty()) {
        const int rc = av_write_trailer(s->format);
        if (rc < 0)
            s->fail(av_error_text(rc));
        avio_flush(s->io);
        if (s->io->error < 0)
            s->fail(av_error_text(s->io->error));
    }
    if (s->reason.isEmpty() && !s->file.commit())
        s->fail(s->file.errorString());
    if (!s->reason.isEmpty()) {
        const QString why = s->reason;
        release();
        throw AviWriterError(kUnableToWriteMessage + QStringLiteral(" [") + FileName + QStringLiteral("]: ") + why);
    }
    release();
}

AviStreamWriter* new_ffmpeg_avi_writer()
{
    return new FfmpegAviWriter;
}

}  // namespace zv
