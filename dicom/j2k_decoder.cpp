/*
 * Decodes one in-memory JPEG 2000 frame with OpenJPEG into interleaved samples. Three callbacks
 * let the decoder read, skip and seek over the caller's buffer through a MemoryStream, and Session
 * frees the codec, stream and image on any return. decode_j2k picks JP2 or bare codestream by
 * signature and reads the header. It checks size, component count, sampling and precision against
 * the caller's expectations before decoding. It then copies each component plane into `out` by
 * pixel. Failures leave a reason in the frame info's message, which holds the decoder's first
 * error.
 */
#include "dicom/j2k_decoder.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>

namespace zv {

namespace {

// OpenJPEG reads through callbacks; this one serves a block of memory.
struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Returning (OPJ_SIZE_T)-1 is how OpenJPEG is told the stream has ended. Otherwise at most the
// remaining bytes are copied: with size 100, pos 90 and count 64, ten bytes come back.
OPJ_SIZE_T stream_read(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (s->pos >= s->size)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return n;
}

// Both directions clamp to the buffer and report the distance actually moved. From pos 5, a skip
// of -20 moves back 5 and returns -5.
OPJ_OFF_T stream_skip(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    if (count < 0) {
        const size_t back = std::min<size_t>(size_t(-count), s->pos);
        s->pos -= back;
        return -OPJ_OFF_T(back);
    }
    const size_t n = std::min<size_t>(size_t(count), s->size - s->pos);
    s->pos += n;
    return OPJ_OFF_T(n);
}

OPJ_BOOL stream_seek(OPJ_OFF_T pos, void* user)
{
    auto* s = static_cast<MemoryStream*>(user);
    // Seeking to exactly size is allowed (the end position); negative or larger positions fail and
    // leave pos unchanged.
    if (pos < 0 || size_t(pos) > s->size)
        return OPJ_FALSE;
    s->pos = size_t(pos);
    return OPJ_TRUE;
}

void keep_message(const char* msg, void* user)
{
    auto* text = static_cast<QString*>(user);
    // Only the first error is kept, so the message names the first failure rather than its
    // follow-ups.
    if (text->isEmpty())
        *text = QString::fromLocal8Bit(msg).trimmed();
}

void ignore_message(const char*, void*) {}

bool starts_with(const uint8_t* data, size_t size, const uint8_t* magic, size_t n)
{
    // The length test comes first, so memcmp never reads past a buffer shorter than the signature.
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// Releases the OpenJPEG objects on every way out.
struct Session {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Session()
    {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }
};

}  // namespace

J2kResult decode_j2k(const uint8_t* data, size_t size, int width, int height, int components,
                     int bytes_per_sample, uint8_t* out, J2kFrameInfo* info)
{
    J2kFrameInfo local;
    // With a null info, the writes below land in a local copy, so no step needs a null check.
    J2kFrameInfo& fi = info ? *info : local;
    // Reset so a reused info carries no precision or message from an earlier call.
    fi = J2kFrameInfo();

    // Only 1 and 2 bytes per sample are accepted, matching the two copy loops below.
    if (!data || !out || width <= 0 || height <= 0 || components <= 0
        || (bytes_per_sample != 1 && bytes_per_sample != 2)) {
        fi.message = QStringLiteral("invalid request");
        return J2kResult::Unsupported;
    }

    static const uint8_t jp2_magic[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t j2k_magic[] = {0xFF, 0x4F, 0xFF, 0x51};
    OPJ_CODEC_FORMAT format;
    if (starts_with(data, size, jp2_magic, sizeof jp2_magic))
        format = OPJ_CODEC_JP2;
    else if (starts_with(data, size, j2k_magic, sizeof j2k_magic))
        format = OPJ_CODEC_J2K;
    else {
        fi.message = QStringLiteral("no JPEG 2000 signature");
        return J2kResult::BadStream;
    }

    Session s;
    s.codec = opj_create_decompress(format);
    if (!s.codec)
        return J2kResult::BadStream;
    // fi is declared before the session, so it outlives the codec that writes into it.
    opj_set_error_handler(s.codec, keep_message, &fi.message);
    opj_set_warning_handler(s.codec, ignore_message, nullptr);
    opj_set_info_handler(s.codec, ignore_message, nullptr);

    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(s.codec, &params))
        return J2kResult::BadStream;

    MemoryStream mem{data, size, 0};
    s.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
    if (!s.stream)
        return J2kResult::BadStream;
    // No free function: mem lives on this stack frame.
    opj_stream_set_user_data(s.stream, &mem, nullptr);
    opj_stream_set_user_data_length(s.stream, size);
    opj_stream_set_read_function(s.stream, stream_read);
    opj_stream_set_skip_function(s.stream, stream_skip);
    opj_stream_set_seek_function(s.stream, stream_seek);

    if (!opj_read_header(s.stream, s.codec, &s.image) || !s.image)
        return J2kResult::BadStream;

    // Everything the header claims is checked before the decoder allocates.
    const opj_image_t* img = s.image;
    // x1 > x0 and y1 > y0 are checked first, so the unsigned subtractions cannot wrap.
    if (int(img->numcomps) != components || img->x1 <= img->x0 || img->y1 <= img->y0
        || img->x1 - img->x0 != OPJ_UINT32(width) || img->y1 - img->y0 != OPJ_UINT32(height)) {
        fi.message = QStringLiteral("stream is %1 x %2 with %3 components")
                         .arg(img->x1 - img->x0)
                         .arg(img->y1 - img->y0)
                         .arg(img->numcomps);
        return J2kResult::SizeMismatch;
    }
    for (int c = 0; c < components; ++c) {
        const opj_image_comp_t& comp = img->comps[c];
        if (comp.dx != 1 || comp.dy != 1) {
            fi.message = QStringLiteral("sub-sampled component");
            return J2kResult::Unsupported;
        }
        // The precision must fit the output width: 12-bit samples with bytes_per_sample 1 are
        // Unsupported, but with 2 they pass.
        if (comp.prec < 1 || comp.prec > OPJ_UINT32(8 * bytes_per_sample)) {
            fi.message = QStringLiteral("%1-bit samples").arg(comp.prec);
            return J2kResult::Unsupported;
        }
    }
    // Precision and sign are reported from the first component only.
    fi.precision = int(img->comps[0].prec);
    fi.is_signed = img->comps[0].sgnd != 0;

    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream))
        return J2kResult::BadStream;

    const size_t pixels = size_t(width) * size_t(height);
    for (int c = 0; c < components; ++c) {
        const opj_image_comp_t& comp = img->comps[c];
        // Checked again after decoding, because each copy loop reads width * height values from
        // comp.data.
        if (!comp.data || comp.w != OPJ_UINT32(width) || comp.h != OPJ_UINT32(height)) {
            fi.message = QStringLiteral("decoder returned an incomplete image");
            return J2kResult::BadStream;
        }
    }

    // Interleave, keeping each sample's bit pattern (truncation to the
    // output width keeps two's complement for signed samples).
    if (bytes_per_sample == 1) {
        for (int c = 0; c < components; ++c) {
            const OPJ_INT32* src = img->comps[c].data;
            uint8_t* dst = out + c;
            // With 3 components, sample c of pixel i lands at out[3 * i + c].
            for (size_t i = 0; i < pixels; ++i, dst += components)
                *dst = uint8_t(src[i]);
        }
    } else {
        // out must be aligned for uint16_t; samples are written in host byte order.
        auto* out16 = reinterpret_cast<uint16_t*>(out);
        for (int c = 0; c < components; ++c) {
            const OPJ_INT32* src = img->comps[c].data;
            uint16_t* dst = out16 + c;
            for (size_t i = 0; i < pixels; ++i, dst += components)
                *dst = uint16_t(src[i]);
        }
    }
    return J2kResult::Ok;
}

}  // namespace zv
