#include "media/clip_plugin_parts.h"
#include "media/ffmpeg_frame_source.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace zv {

namespace {

// Containers a clip may come in, whatever its name says.
constexpr const char* kClipFormats = "avi,mpeg,mpegvideo,mpegts";
// Bounds that keep a hostile file from running a loop for ever.
constexpr int kMaxFrames = 1000000;
constexpr long long kMaxReads = 20000000;
constexpr int kMaxReadErrors = 32;
constexpr int kMaxSide = 16384;

// Largest frame played: DCI 8K, 8192 x 4320, the largest picture cameras and
// video encoders make. Every frame shown is converted to 24-bit colour (106 MB
// at that size), the play control holds a few at once, and FFmpeg keeps its
// own reference pictures beside them; a larger frame is no clip to play.
constexpr int64_t kMaxClipFramePixels = int64_t(8192) * 4320;
// Beyond 4K UHD (3840 x 2160) frames have to come with data for their size:
// their colour bytes may be at most kMaxClipRatio times the compressed bytes
// of the clip's largest picture, as the DICOM reader bounds a large
// compressed frame. A real picture of that size compresses to a hundred
// kilobytes and more (the largest one, also when the clip opens on a black
// frame); a flat one, or a header that only claims the size, to a few, and
// would still cost its full size in every copy.
constexpr int64_t kLargeClipFramePixels = int64_t(3840) * 2160;
constexpr int64_t kMaxClipRatio = 1024;
constexpr int kClipBytesPerPixel = 3;

// Why frames of width x height, the largest of them `compressed` bytes in
// the file, are too large to play; empty when they are not. A compressed
// size below 0 is not known yet.
QString frame_size_refusal(int width, int height, int64_t compressed)
{
    const int64_t pixels = int64_t(std::max(width, 0)) * int64_t(std::max(height, 0));
    if (width > kMaxSide || height > kMaxSide || pixels > kMaxClipFramePixels)
        return QStringLiteral("The clip's frames are too large to play: %1 x %2 pixels").arg(width).arg(height);
    if (pixels > kLargeClipFramePixels && compressed >= 0 && pixels * kClipBytesPerPixel > compressed * kMaxClipRatio)
        return QStringLiteral("The clip's frames are too large for the data they come with: %1 x %2 pixels from "
                              "%3 bytes")
            .arg(width)
            .arg(height)
            .arg(compressed);
    return {};
}

// A field FFmpeg types as an enumeration but fills from the stream as it
// comes (MPEG's colour description is a free byte): read as a plain integer,
// so a value outside the enumeration is an unknown value and not undefined
// behaviour.
template <typename E>
int plain_value(const E& field)
{
    static_assert(std::is_enum_v<E>);
    std::underlying_type_t<E> value;
    static_assert(sizeof value == sizeof field);
    std::memcpy(&value, &field, sizeof value);
    return int(value);
}

struct FormatClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatClose>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

QString av_error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The picture kind a packet starts with, read from its picture header: 'I',
// 'P' or 'B'; 'M' when it holds more than one picture; '?' when none is found.
char picture_kind(AVCodecID codec, const uint8_t* p, int size)
{
    const bool mpeg12 = codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO;
    const bool mpeg4 = codec == AV_CODEC_ID_MPEG4;
    char kind = '?';
    for (int i = 0; i + 5 < size; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
            continue;
        char found = 0;
        if (mpeg12 && p[i + 3] == 0x00) {
            // temporal_reference (10 bits), then picture_coding_type (3 bits)
            switch ((p[i + 5] >> 3) & 7) {
            case 1:
            case 4:  // D pictures stand alone too
                found = 'I';
                break;
            case 2:
                found = 'P';
                break;
            case 3:
                found = 'B';
                break;
            default:
                found = '?';
            }
        } else if (mpeg4 && p[i + 3] == 0xB6) {
            static constexpr char kinds[] = {'I', 'P', 'B', 'P'};  // the last: sprite pictures, predicted
            found = kinds[p[i + 4] >> 6];
        }
        if (!found)
            continue;
        if (kind != '?')
            return 'M';
        kind = found;
        if (kind == '?')
            return '?';
    }
    return kind;
}

// A packet is known again by its size and the hash of its last bytes: after
// a seek a demuxer may give the first packet with bytes of the one before
// in front, and times it made up differently.
// Looked up by the hash of the last few bytes, checked by a longer one.
constexpr int kEndBytes = 16;
constexpr int kTailBytes = 128;

// Hash of the last min(count, size) bytes.
uint64_t hash_last(const uint8_t* data, int size, int count)
{
    uint64_t h = 1469598103934665603ull;
    for (int i = std::max(0, size - count); i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

uint64_t tail_hash(const uint8_t* data, int size)
{
    return hash_last(data, size, kTailBytes);
}

struct PacketNote {
    int64_t dts = AV_NOPTS_VALUE;
    uint64_t end = 0;
    uint64_t tail = 0;
    int size = 0;
    bool key = false;
    char kind = '?';
};

}  // namespace

// The decoder behind ClipFrameSource; ClipFrameSource's comments say what
// each of its calls gives.
struct FfmpegClip final : ClipDecoder {
    QString path;
    ClipSourceOptions options;

    FormatPtr format;
    CodecPtr decoder;
    PacketPtr packet = PacketPtr(av_packet_alloc());
    FramePtr picture = FramePtr(av_frame_alloc());
    int stream_id = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    double fps = 0.0;

    // Every picture packet of the video in file order, and the showing order.
    std::vector<PacketNote> packets;
    std::unordered_multimap<uint64_t, int> packet_by_end;
    std::vector<int> packet_of_frame;   // frame -> packet
    std::vector<int> frame_of_packet;   // packet -> frame, -1: shows none
    std::vector<int> key_packets;       // ascending
    int64_t largest_packet = -1;        // bytes of the largest picture, -1 before they are counted

    // The decoding run: packets are fed from run_key on without a gap.
    bool running = false;
    bool drained = false;     // the decoder has given out all it had at the end
    bool end_sent = false;
    int run_key = -1;
    int run_floor = 0;        // frames before it are not this run's to give
    int next_packet = 0;      // the packet fed next (held, or read next)
    bool holding = false;     // `packet` holds packet next_packet, read already
    int last_out = -1;        // last frame the run gave out

    std::map<int, BitmapPtr> cache;
    size_t held_bytes = 0;

    std::unique_ptr<SwsContext, SwsFree> sws;
    int sws_format = -1, sws_width = 0, sws_height = 0, sws_space = -1, sws_range = -1;

    // Why the clip's frames are too large to play, once that is known.
    QString too_large_reason;

    long long decoded = 0;
    long long repositioned = 0;
    long long reread = 0;

    ~FfmpegClip() override
    {
        if (packet)
            av_packet_unref(packet.get());
    }

    bool open(QString* error);
    bool open_input(QString* error);
    bool ours(const AVPacket* p) const;
    int video_index() const;
    bool read_picture_packet(AVPacket* p);
    bool index_packets(QString* error);
    void order_by_picture_kinds();
    bool order_by_decoding();
    void note_key_packets();
    int start_packet_for(int k) const;
    bool start_run(int key);
    bool find_after_seek(int key);
    bool is_packet(const AVPacket* p, int n) const;
    bool rewind_to(int key);
    void drop_held();
    BitmapPtr decode_until(int k);
    void take_picture(const AVFrame* f, int k, BitmapPtr* result, bool* found);
    BitmapPtr convert(const AVFrame* f);
    void remember(int frame, BitmapPtr b, int centre);

    int frame_count() const override;
    double frame_rate() const override;
    BitmapPtr frame(int k) override;
    long long pictures_decoded() const override;
    long long repositionings() const override;
    long long rereadings() const override;
    int start_frame_for(int k) const override;
    size_t cached_bytes() const override;
    QString too_large() const override;
};

bool FfmpegClip::open_input(QString* error)
{
    format.reset();
    AVFormatContext* ctx = nullptr;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "format_whitelist", kClipFormats, 0);
    int r = avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        if (error)
            *error = QStringLiteral("The file cannot be read as a clip: %1").arg(av_error_text(r));
        return false;
    }
    format.reset(ctx);
    // The decoders that look into the streams refuse pictures past the
    // size limit instead of allocating them.
    std::vector<AVDictionary*> stream_opts(ctx->nb_streams, nullptr);
    for (AVDictionary*& d : stream_opts)
        av_dict_set_int(&d, "max_pixels", kMaxClipFramePixels, 0);
    r = avformat_find_stream_info(ctx, stream_opts.empty() ? nullptr : stream_opts.data());
    for (AVDictionary*& d : stream_opts)
        av_dict_free(&d);
    if (r < 0) {
        if (error)
            *error = QStringLiteral("The clip's streams cannot be read: %1").arg(av_error_text(r));
        return false;
    }
    return true;
}

bool FfmpegClip::ours(const AVPacket* p) const
{
    if (p->stream_index < 0 || unsigned(p->stream_index) >= format->nb_streams)
        return false;
    const AVStream* st = format->streams[p->stream_index];
    return st->id == stream_id && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

int FfmpegClip::video_index() const
{
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->id == stream_id && format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return int(i);
    return -1;
}

// The next packet of the video that holds a picture: empty packets (a frame
// repeated), packets cut short and packets to discard are passed over, the
// same way at opening and after every move, so packets keep their numbers.
bool FfmpegClip::read_picture_packet(AVPacket* p)
{
    int errors = 0;
    for (long long reads = 0; reads < kMaxReads; ++reads) {
        const int r = av_read_frame(format.get(), p);
        if (r < 0) {
            if (r == AVERROR_EOF || !format->pb || avio_feof(format->pb) || ++errors > kMaxReadErrors)
                return false;
            continue;
        }
        errors = 0;
        if (ours(p) && p->size > 0 && !(p->flags & (AV_PKT_FLAG_CORRUPT | AV_PKT_FLAG_DISCARD)))
            return true;
        av_packet_unref(p);
    }
    return false;
}

bool FfmpegClip::open(QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The clip file does not exist: %1").arg(path));
    if (!packet || !picture)
        return fail(QStringLiteral("Out of memory"));
    if (!open_input(error))
        return false;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return fail(QStringLiteral("The file holds no video"));
    const AVStream* st = format->streams[index];
    stream_id = st->id;
    codec = st->codecpar->codec_id;
    // The size the file declares, before anything is decoded.
    if (QString why = frame_size_refusal(st->codecpar->width, st->codecpar->height, -1); !why.isEmpty()) {
        too_large_reason = why;
        return fail(why);
    }
    const AVCodec* found = avcodec_find_decoder(codec);
    if (!found) {
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, st->codecpar->codec_tag);
        return fail(QStringLiteral("No decoder for the clip's video (%1, FourCC %2)")
                        .arg(QString::fromLatin1(avcodec_get_name(codec)), QString::fromLatin1(tag)));
    }
    decoder.reset(avcodec_alloc_context3(found));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), st->codecpar) < 0)
        return fail(QStringLiteral("Out of memory"));
    // Slices in parallel, never frames: frame threads would hold back the
    // first picture of every seek by a picture a thread. Small pictures have
    // too few slices to share.
    const int slices = std::max(1, st->codecpar->height / 120);
    decoder->thread_count = std::min({int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)), slices});
    decoder->thread_type = FF_THREAD_SLICE;
    // A picture past the limit is refused by the decoder before it takes memory.
    decoder->max_pixels = kMaxClipFramePixels;
    if (const int r = avcodec_open2(decoder.get(), found, nullptr); r < 0)
        return fail(QStringLiteral("The clip's video decoder does not start: %1").arg(av_error_text(r)));
    const AVRational rate = av_guess_frame_rate(format.get(), const_cast<AVStream*>(st), nullptr);
    if (rate.num > 0 && rate.den > 0) {
        fps = av_q2d(rate);
        if (!(fps > 0.0 && fps <= 1000.0))
            fps = 0.0;
    }
    if (!index_packets(error))
        return false;
    if (packets.empty())
        return fail(QStringLiteral("The clip holds no frames"));
    if (QString why = frame_size_refusal(st->codecpar->width, st->codecpar->height, largest_packet); !why.isEmpty()) {
        too_large_reason = why;
        return fail(why);
    }

    // The showing order: as the packets come for a codec that never reorders
    // pictures; from the picture kinds for MPEG-1, MPEG-2 and MPEG-4 video;
    // else, and for pictures whose kind cannot be read, by decoding once.
    const AVCodecDescriptor* desc = avcodec_descriptor_get(codec);
    const bool reorders = desc && (desc->props & AV_CODEC_PROP_REORDER);
    const bool kinds_known =
        (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO || codec == AV_CODEC_ID_MPEG4) &&
        std::all_of(packets.begin(), packets.end(), [](const PacketNote& n) { return n.kind != '?' && n.kind != 'M'; });
    if (!reorders) {
        packet_of_frame.resize(packets.size());
        for (size_t i = 0; i < packets.size(); ++i)
            packet_of_frame[i] = int(i);
    } else if (kinds_known) {
        order_by_picture_kinds();
    } else if (!order_by_decoding()) {
        return fail(too_large_reason.isEmpty() ? QStringLiteral("The clip cannot be read again from its start") : too_large_reason);
    }
    if (packet_of_frame.empty())
        return fail(QStringLiteral("No frame of the clip decodes"));
    frame_of_packet.assign(packets.size(), -1);
    for (size_t f = 0; f < packet_of_frame.size(); ++f)
        frame_of_packet[size_t(packet_of_frame[f])] = int(f);
    note_key_packets();
    // The reading stands at the end; the first frame asked for moves it.
    running = false;
    return true;
}

bool FfmpegClip::index_packets(QString* error)
{
    AVPacket* p = packet.get();
    while (read_picture_packet(p)) {
        if (packets.size() >= size_t(kMaxFrames)) {
            av_packet_unref(p);
            if (error)
                *error = QStringLiteral("The clip holds more than %1 frames").arg(kMaxFrames);
            return false;
        }
        PacketNote note;
        note.dts = p->dts;
        note.end = hash_last(p->data, p->size, kEndBytes);
        note.tail = tail_hash(p->data, p->size);
        note.size = p->size;
        note.key = (p->flags & AV_PKT_FLAG_KEY) != 0;
        note.kind = picture_kind(codec, p->data, p->size);
        packet_by_end.emplace(note.end, int(packets.size()));
        packets.push_back(note);
        largest_packet = std::max<int64_t>(largest_packet, note.size);
        av_packet_unref(p);
    }
    return true;
}

bool FfmpegClip::is_packet(const AVPacket* p, int n) const
{
    return n >= 0 && n < int(packets.size()) && p->size == packets[size_t(n)].size &&
           tail_hash(p->data, p->size) == packets[size_t(n)].tail;
}

// MPEG pictures: a B picture shows at once, an I or P picture when the next
// I or P picture arrives (or at the end), as the decoders give them out.
void FfmpegClip::order_by_picture_kinds()
{
    packet_of_frame.clear();
    packet_of_frame.reserve(packets.size());
    int held = -1;
    for (size_t i = 0; i < packets.size(); ++i) {
        if (packets[i].kind == 'B') {
            packet_of_frame.push_back(int(i));
        } else {
            if (held >= 0)
                packet_of_frame.push_back(held);
            held = int(i);
        }
    }
    if (held >= 0)
        packet_of_frame.push_back(held);
}

// Decodes the whole clip once, each packet marked with its number, and takes
// the order in which pictures come out; packets that give none show none.
bool FfmpegClip::order_by_decoding()
{
    packet_of_frame.clear();
    if (!rewind_to(0))
        return false;
    std::vector<char> shown(packets.size(), 0);
    AVPacket* p = packet.get();
    AVFrame* f = picture.get();
    auto collect = [&] {
        int r;
        while ((r = avcodec_receive_frame(decoder.get(), f)) == 0) {
            // Pictures larger than the file declared stop the reading here.
            if (too_large_reason.isEmpty())
                too_large_reason = frame_size_refusal(f->width, f->height, largest_packet);
            const int64_t n = f->pts;
            if (n >= 0 && n < int64_t(packets.size()) && !shown[size_t(n)]) {
                shown[size_t(n)] = 1;
                packet_of_frame.push_back(int(n));
            }
            av_frame_unref(f);
            ++decoded;
        }
        return r;
    };
    for (size_t guard = 0; guard < 2 * packets.size() + 16 && next_packet < int(packets.size()); ++guard) {
        if (!too_large_reason.isEmpty()) {
            avcodec_flush_buffers(decoder.get());
            drop_held();
            running = false;
            return false;
        }
        if (!holding) {
            if (!read_picture_packet(p))
                break;
            if (!is_packet(p, next_packet)) {
                av_packet_unref(p);
                break;
            }
            holding = true;
        }
        p->pts = next_packet;
        p->dts = AV_NOPTS_VALUE;
        const int r = avcodec_send_packet(decoder.get(), p);
        collect();
        if (r == AVERROR(EAGAIN))
            continue;
        drop_held();
        ++next_packet;
    }
    avcodec_send_packet(decoder.get(), nullptr);
    for (size_t guard = 0; guard < packets.size() + 16 && collect() != AVERROR_EOF; ++guard) {
    }
    avcodec_flush_buffers(decoder.get());
    drop_held();
    running = false;
    return too_large_reason.isEmpty();
}

void FfmpegClip::note_key_packets()
{
    key_packets.clear();
    for (size_t i = 0; i < packets.size(); ++i)
        if (packets[i].key && frame_of_packet[i] >= 0)
            key_packets.push_back(int(i));
}

// The packet to start decoding from for frame k: the last key packet before
// k's own whose frame does not show after k (pictures that show before
// their key frame need the one before); packet 0 when there is none.
int FfmpegClip::start_packet_for(int k) const
{
    const int target = packet_of_frame[size_t(k)];
    auto it = std::upper_bound(key_packets.begin(), key_packets.end(), target);
    while (it != key_packets.begin()) {
        --it;
        if (frame_of_packet[size_t(*it)] <= k)
            return *it;
    }
    return 0;
}

void FfmpegClip::drop_held()
{
    if (holding)
        av_packet_unref(packet.get());
    holding = false;
}

// Moves the reading to packet `key`, held ready to be fed, with the decoder
// emptied: through the demuxer's own seek when the packet's time names it,
// else by reading the file again from its start.
bool FfmpegClip::start_run(int key)
{
    ++repositioned;
    avcodec_flush_buffers(decoder.get());
    drop_held();
    running = false;
    drained = false;
    end_sent = false;
    last_out = -1;
    const PacketNote& note = packets[size_t(key)];
    bool placed = false;
    if (options.demuxer_seeks && note.dts != AV_NOPTS_VALUE) {
        const int index = video_index();
        if (index >= 0 && av_seek_frame(format.get(), index, note.dts, AVSEEK_FLAG_BACKWARD) >= 0)
            placed = find_after_seek(key);
    }
    if (!placed) {
        ++reread;
        placed = rewind_to(key);
    }
    if (!placed)
        return false;
    running = true;
    run_key = key;
    // From the very start of the file, whatever decodes is the clip's own.
    run_floor = key == 0 ? 0 : frame_of_packet[size_t(key)];
    return true;
}

// After a seek the first packet whose last bytes name one packet at or
// before `key` tells where the reading stands (bytes of the packet before,
// in front of it, are cut off); the packets after it must then follow in
// their order.
bool FfmpegClip::find_after_seek(int key)
{
    AVPacket* p = packet.get();
    int known = -1;
    for (size_t reads = 0; reads < packets.size() + 64; ++reads) {
        if (!read_picture_packet(p))
            return false;
        int n = -1;
        if (known < 0) {
            const auto [first, last] = packet_by_end.equal_range(hash_last(p->data, p->size, kEndBytes));
            bool after_key = false;
            for (auto it = first; it != last; ++it) {
                const int candidate = it->second;
                const PacketNote& note = packets[size_t(candidate)];
                if (note.size > p->size || note.size < kEndBytes ||
                    hash_last(p->data, p->size, std::min(note.size, kTailBytes)) != note.tail)
                    continue;
                if (candidate > key)
                    after_key = true;
                else
                    n = std::max(n, candidate);  // alike packets: the one nearest the key
            }
            if (n < 0) {
                av_packet_unref(p);
                if (after_key)
                    return false;  // landed after the key packet
                continue;
            }
            const int extra = p->size - packets[size_t(n)].size;
            p->data += extra;
            p->size -= extra;
        } else {
            n = known + 1;
            if (!is_packet(p, n)) {
                av_packet_unref(p);
                return false;
            }
        }
        known = n;
        if (n == key) {
            holding = true;
            next_packet = key;
            return true;
        }
        av_packet_unref(p);
    }
    return false;
}

// Reads the file again from its start and counts packets up to `key`.
bool FfmpegClip::rewind_to(int key)
{
    drop_held();
    if (!open_input(nullptr))
        return false;
    avcodec_flush_buffers(decoder.get());
    AVPacket* p = packet.get();
    for (int n = 0; n <= key; ++n) {
        if (!read_picture_packet(p))
            return false;
        if (!is_packet(p, n)) {
            av_packet_unref(p);
            return false;
        }
        if (n < key)
            av_packet_unref(p);
    }
    holding = true;
    next_packet = key;
    return true;
}

void FfmpegClip::take_picture(const AVFrame* f, int k, BitmapPtr* result, bool* found)
{
    const int64_t n = f->pts;
    if (n < 0 || n >= int64_t(packets.size()))
        return;
    const int frame = frame_of_packet[size_t(n)];
    // Pictures before the run's key frame lack what they refer to.
    if (frame < run_floor || frame <= last_out)
        return;
    last_out = frame;
    const size_t frame_bytes = size_t(std::max(f->width, 1)) * size_t(std::max(f->height, 1)) * kClipBytesPerPixel;
    // Frames the cache has room for: none when a frame is larger than it.
    const size_t keep = options.cache_bytes / frame_bytes;
    // Frames too far before the target would leave the cache at once.
    if (frame != k && (frame > k || size_t(k - frame) >= keep))
        return;
    BitmapPtr b = convert(f);
    if (!b)
        return;
    if (frame == k) {
        *result = b;
        *found = true;
    }
    remember(frame, std::move(b), k);
}

BitmapPtr FfmpegClip::decode_until(int k)
{
    BitmapPtr result;
    bool found = false;
    AVPacket* p = packet.get();
    AVFrame* f = picture.get();
    for (size_t guard = 0; guard < 2 * packets.size() + 64; ++guard) {
        int r;
        while ((r = avcodec_receive_frame(decoder.get(), f)) == 0) {
            ++decoded;
            take_picture(f, k, &result, &found);
            av_frame_unref(f);
            if (found)
                return result;
        }
        if (r == AVERROR_EOF)
            drained = true;
        // Frame k came and went without a picture (damaged, or not decodable).
        if (last_out > k || drained) {
            if (drained)
                running = false;
            return nullptr;
        }
        if (end_sent)
            continue;
        if (!holding) {
            if (next_packet >= int(packets.size()) || !read_picture_packet(p) || !is_packet(p, next_packet)) {
                av_packet_unref(p);
                avcodec_send_packet(decoder.get(), nullptr);
                end_sent = true;
                continue;
            }
            holding = true;
        }
        p->pts = next_packet;
        p->dts = AV_NOPTS_VALUE;
        const int sent = avcodec_send_packet(decoder.get(), p);
        if (sent == AVERROR(EAGAIN))
            continue;  // take the pictures out first
        // Taken, or refused as damaged: either way the next packet follows.
        drop_held();
        ++next_packet;
    }
    running = false;
    return nullptr;
}

BitmapPtr FfmpegClip::convert(const AVFrame* f)
{
    const int w = f->width, h = f->height;
    if (w <= 0 || h <= 0)
        return nullptr;
    // A picture larger than the file declared is refused as it would have been.
    if (QString why = frame_size_refusal(w, h, largest_packet); !why.isEmpty()) {
        too_large_reason = why;
        return nullptr;
    }
    AVPixelFormat src = AVPixelFormat(f->format);
    // The full-range YUV kinds are their plain kinds at full range.
    bool full_range = plain_value(f->color_range) == AVCOL_RANGE_JPEG;
    switch (src) {
    case AV_PIX_FMT_YUVJ420P:
        src = AV_PIX_FMT_YUV420P;
        full_range = true;
        break;
    case AV_PIX_FMT_YUVJ422P:
        src = AV_PIX_FMT_YUV422P;
        full_range = true;
        break;
    case AV_PIX_FMT_YUVJ444P:
        src = AV_PIX_FMT_YUV444P;
        full_range = true;
        break;
    case AV_PIX_FMT_YUVJ440P:
        src = AV_PIX_FMT_YUV440P;
        full_range = true;
        break;
    case AV_PIX_FMT_YUVJ411P:
        src = AV_PIX_FMT_YUV411P;
        full_range = true;
        break;
    default:
        break;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(src);
    if (!desc)
        return nullptr;
    const bool rgb_or_palette = desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL);
    const bool grey = !rgb_or_palette && desc->nb_components <= 2 && !(desc->flags & AV_PIX_FMT_FLAG_BAYER);
    const AVPixelFormat dst = grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_RGB24;
    const bool yuv = !rgb_or_palette && desc->nb_components >= 3;
    const int declared = plain_value(f->colorspace);
    const bool known_space = declared == SWS_CS_ITU709 || declared == SWS_CS_FCC || declared == SWS_CS_ITU601 ||
                             declared == SWS_CS_SMPTE170M || declared == SWS_CS_SMPTE240M || declared == SWS_CS_BT2020;
    const int space = known_space ? declared : SWS_CS_DEFAULT;
    // One converter as long as the pictures keep their kind. (The converter
    // may change its own flags while it starts, so it is not looked up again
    // by them.)
    if (!sws || int(src) != sws_format || w != sws_width || h != sws_height || space != sws_space ||
        int(full_range) != sws_range) {
        sws.reset(sws_getContext(w, h, src, w, h, dst, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (!sws)
            return nullptr;
        // Pictures are shown at full range in the colours the clip declares.
        if (yuv)
            sws_setColorspaceDetails(sws.get(), sws_getCoefficients(space), full_range ? 1 : 0,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        sws_format = int(src);
        sws_width = w;
        sws_height = h;
        sws_space = space;
        sws_range = int(full_range);
    }
    SwsContext* ctx = sws.get();

    const int bpp = grey ? 1 : 3;
    const int row = w * bpp;
    // The converter writes straight into the bitmap, whose rows have no
    // padding: no second copy of a frame is made. Its vector code may store
    // a few bytes past the last row, so the bitmap has room for them while
    // it writes.
    constexpr size_t kConverterSlack = 64;
    auto b = std::make_shared<Bitmap>();
    b->format = grey ? Bitmap::Format::Gray8 : Bitmap::Format::Rgb24;
    b->width = w;
    b->height = h;
    b->bits_stored = 8;
    const size_t bytes = size_t(row) * size_t(h);
    b->data.resize(bytes + kConverterSlack);
    uint8_t* planes[4] = {b->data.data(), nullptr, nullptr, nullptr};
    int strides[4] = {row, 0, 0, 0};
    if (sws_scale(ctx, f->data, f->linesize, 0, h, planes, strides) != h)
        return nullptr;
    b->data.resize(bytes);
    return b;
}

// Keeps a frame; the frames farthest from the one asked for go first.
void FfmpegClip::remember(int frame, BitmapPtr b, int centre)
{
    auto bytes = [](const BitmapPtr& x) { return x ? x->data.size() : size_t(0); };
    if (bytes(b) > options.cache_bytes)
        return;  // handed out, not kept
    auto [it, added] = cache.emplace(frame, b);
    if (!added) {
        held_bytes -= bytes(it->second);
        it->second = b;
    }
    held_bytes += bytes(b);
    while (!cache.empty() && held_bytes > options.cache_bytes) {
        auto first = cache.begin();
        auto last = std::prev(cache.end());
        auto victim = (centre - first->first) >= (last->first - centre) ? first : last;
        held_bytes -= bytes(victim->second);
        cache.erase(victim);
    }
}

size_t FfmpegClip::cached_bytes() const
{
    return held_bytes;
}

QString FfmpegClip::too_large() const
{
    return too_large_reason;
}

int FfmpegClip::frame_count() const
{
    return int(packet_of_frame.size());
}

double FfmpegClip::frame_rate() const
{
    return fps;
}

long long FfmpegClip::pictures_decoded() const
{
    return decoded;
}

long long FfmpegClip::repositionings() const
{
    return repositioned;
}

long long FfmpegClip::rereadings() const
{
    return reread;
}

int FfmpegClip::start_frame_for(int k) const
{
    if (k < 0 || k >= frame_count())
        return -1;
    const int key = start_packet_for(k);
    return key == 0 ? 0 : frame_of_packet[size_t(key)];
}

BitmapPtr FfmpegClip::frame(int k)
{
    FfmpegClip& d = *this;
    if (k < 0 || k >= frame_count())
        return nullptr;
    if (const auto it = d.cache.find(k); it != d.cache.end())
        return it->second;
    const int target = d.packet_of_frame[size_t(k)];
    const int key = d.start_packet_for(k);
    // Go on with the run when it can still give frame k and no key frame
    // lies between where it stands and frame k's packet.
    const bool go_on = d.running && !d.drained && k > d.last_out && target >= d.run_key && k >= d.run_floor &&
                       key <= d.next_packet;
    if (!go_on && !d.start_run(key))
        return nullptr;
    return d.decode_until(k);
}

ClipDecoder* open_ffmpeg_clip(const QString& path, const ClipSourceOptions& options, QString* error, bool* too_large)
{
    auto clip = std::make_unique<FfmpegClip>();
    clip->path = path;
    clip->options = options;
    const bool opened = clip->open(error);
    if (too_large)
        *too_large = !clip->too_large_reason.isEmpty();
    return opened ? clip.release() : nullptr;
}

}  // namespace zv
