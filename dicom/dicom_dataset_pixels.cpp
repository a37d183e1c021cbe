// The image of a Pixel Data element: its description, checked against the
// data the file really holds, and its frames as bitmaps. Native frames are
// read straight from the element (large values stay in the file until then);
// RLE, JPEG and JPEG-LS frames are decoded by DCMTK, JPEG 2000 frames by
// OpenJPEG from the frame's fragments. A decoded frame is converted by the
// layout the decoder gives, never by what the header merely claims.
#include "dicom/dicom_dataset_internal.h"
#include "dicom/j2k_decoder.h"
#include "imaging/frame_buffers.h"

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace zv {

namespace {

// Largest frame accepted, as decoded samples.
constexpr uint64_t kMaxFrameBytes = uint64_t(1) << 30;
// A compressed frame may claim a large image only when it has the data for
// it: beyond this size the decoded frame may be at most kMaxRatio times its
// compressed bytes. Stops a few bytes of JPEG header from allocating a
// gigabyte.
constexpr uint64_t kLargeFrameBytes = uint64_t(64) << 20;
constexpr uint64_t kMaxRatio = 1024;

bool get_number(DcmItem* item, const DcmTagKey& key, long long& value, unsigned long pos = 0)
{
    DcmElement* e = nullptr;
    if (item->findAndGetElement(key, e).bad() || !e || e->getLength() == 0)
        return false;
    switch (e->ident()) {
    case EVR_US: case EVR_xs: case EVR_lt: {
        Uint16 v;
        if (e->getUint16(v, pos).bad())
            return false;
        value = v;
        return true;
    }
    case EVR_SS: {
        Sint16 v;
        if (e->getSint16(v, pos).bad())
            return false;
        value = v;
        return true;
    }
    case EVR_UL: case EVR_up: {
        Uint32 v;
        if (e->getUint32(v, pos).bad())
            return false;
        value = v;
        return true;
    }
    case EVR_SL: {
        Sint32 v;
        if (e->getSint32(v, pos).bad())
            return false;
        value = v;
        return true;
    }
    default:
        break;
    }
    if (!e->isaString())
        return false;
    OFString s;
    if (e->getOFString(s, pos, OFTrue).bad())
        return false;
    // Leading integer of an IS or DS text; "1A" reads as 1.
    const QString text = QString::fromLatin1(s.c_str()).trimmed();
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    long long v = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit() && digits < 18; ++i, ++digits)
        v = v * 10 + (text[i].unicode() - '0');
    if (digits == 0)
        return false;
    if (i < text.size() && text[i].isDigit())
        v = std::numeric_limits<long long>::max();  // absurdly long
    value = negative ? -v : v;
    return true;
}

bool get_real(DcmItem* item, const DcmTagKey& key, double& value, unsigned long pos)
{
    OFString s;
    if (item->findAndGetOFString(key, s, pos).bad())
        return false;
    bool ok = false;
    value = QString::fromLatin1(s.c_str()).trimmed().toDouble(&ok);
    return ok;
}

int photometric_code(const QString& name)
{
    static const struct {
        const char* name;
        int code;
    } table[] = {
        {"MONOCHROME1", kPhotometricMonochrome1}, {"MONOCHROME2", kPhotometricMonochrome2},
        {"PALETTE COLOR", kPhotometricPaletteColor}, {"RGB", kPhotometricRgb},
        {"YBR_FULL", kPhotometricYbrFull}, {"YBR_FULL_422", kPhotometricYbrFull422},
        {"YBR_PARTIAL_422", kPhotometricYbrPartial422}, {"YBR_PARTIAL_420", kPhotometricYbrPartial420},
        {"YBR_ICT", kPhotometricYbrIct}, {"YBR_RCT", kPhotometricYbrRct}, {"ARGB", kPhotometricArgb},
        {"CMYK", kPhotometricCmyk}, {"HSV", kPhotometricHsv},
    };
    for (const auto& row : table)
        if (name == QLatin1String(row.name))
            return row.code;
    return kPhotometricUnknown;
}

bool is_grey(int photometric)
{
    return photometric == kPhotometricMonochrome1 || photometric == kPhotometricMonochrome2;
}

int compression_code(E_TransferSyntax xfer)
{
    switch (xfer) {
    case EXS_RLELossless: return kCompressionRle;
    case EXS_JPEGProcess14: case EXS_JPEGProcess15: case EXS_JPEGProcess28: case EXS_JPEGProcess29:
    case EXS_JPEGProcess14SV1:
        return kCompressionJpegLossless;
    case EXS_JPEGProcess1: case EXS_JPEGProcess2_4: case EXS_JPEGProcess3_5: case EXS_JPEGProcess6_8:
    case EXS_JPEGProcess7_9: case EXS_JPEGProcess10_12: case EXS_JPEGProcess11_13:
    case EXS_JPEGProcess16_18: case EXS_JPEGProcess17_19: case EXS_JPEGProcess20_22:
    case EXS_JPEGProcess21_23: case EXS_JPEGProcess24_26: case EXS_JPEGProcess25_27:
        return kCompressionJpegLossy;
    case EXS_JPEGLSLossless: return kCompressionJpegLsLossless;
    case EXS_JPEGLSLossy: return kCompressionJpegLsNearLossless;
    case EXS_JPEG2000LosslessOnly: return kCompressionJ2kLossless;
    case EXS_JPEG2000: return kCompressionJ2k;
    default: return kCompressionOther;
    }
}

// Reads up to n bytes from the start of a fragment.
size_t fragment_head(DcmPixelItem* item, uint8_t* buf, size_t n)
{
    const Uint32 len = item->getLength();
    const size_t want = std::min<size_t>(n, len);
    if (want == 0 || item->getPartialValue(buf, 0, Uint32(want)).bad())
        return 0;
    return want;
}

bool is_frame_start(int compression, const uint8_t* b, size_t n)
{
    if (compression == kCompressionJ2k || compression == kCompressionJ2kLossless) {
        static const uint8_t jp2[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
        return (n >= 4 && b[0] == 0xFF && b[1] == 0x4F && b[2] == 0xFF && b[3] == 0x51)
            || (n >= 8 && std::memcmp(b, jp2, 8) == 0);
    }
    return n >= 2 && b[0] == 0xFF && b[1] == 0xD8;  // JPEG and JPEG-LS start of image
}

// Which fragments make up each frame: one frame takes them all; as many
// fragments as frames, one each; otherwise the Basic Offset Table, or else
// the fragments that open with a start-of-image marker.
DicomStatus map_fragments(DcmPixelSequence* seq, uint32_t frames, int compression,
                          std::vector<std::pair<uint32_t, uint32_t>>& out)
{
    out.clear();
    const unsigned long items = seq->card();
    if (items < 2)
        return DicomStatus::Truncated;
    const uint64_t fragments = items - 1;
    if (frames > fragments)
        return DicomStatus::Truncated;
    if (frames == 1) {
        out.emplace_back(1u, uint32_t(fragments));
        return DicomStatus::Success;
    }
    if (frames == fragments) {
        for (uint32_t i = 0; i < frames; ++i)
            out.emplace_back(i + 1, 1u);
        return DicomStatus::Success;
    }
    if (compression == kCompressionRle)
        return DicomStatus::Corrupt;  // RLE holds each frame in exactly one fragment

    std::vector<uint32_t> starts;
    DcmPixelItem* table = nullptr;
    if (seq->getItem(table, 0).good() && table && table->getLength() == uint64_t(frames) * 4) {
        std::vector<uint8_t> raw(size_t(frames) * 4);
        if (table->getPartialValue(raw.data(), 0, Uint32(raw.size()), nullptr, EBO_LittleEndian).good()) {
            // Offsets count from the first fragment's item tag.
            uint64_t pos = 0;
            uint32_t frame = 0;
            for (uint32_t i = 1; i <= fragments && frame < frames; ++i) {
                const uint8_t* p = raw.data() + size_t(frame) * 4;
                const uint32_t offset = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16)
                    | (uint32_t(p[3]) << 24);
                if (offset == pos) {
                    starts.push_back(i);
                    ++frame;
                } else if (offset < pos) {
                    break;
                }
                DcmPixelItem* item = nullptr;
                if (seq->getItem(item, i).bad() || !item)
                    break;
                pos += 8 + uint64_t(item->getLength());
            }
            if (starts.size() != frames)
                starts.clear();
        }
    }
    if (starts.empty()) {
        for (uint32_t i = 1; i <= fragments; ++i) {
            DcmPixelItem* item = nullptr;
            uint8_t head[12];
            if (seq->getItem(item, i).good() && item
                && is_frame_start(compression, head, fragment_head(item, head, sizeof head)))
                starts.push_back(i);
        }
        if (starts.size() != frames || starts.front() != 1)
            return DicomStatus::Corrupt;
    }
    for (size_t f = 0; f < starts.size(); ++f) {
        const uint32_t next = f + 1 < starts.size() ? starts[f + 1] : uint32_t(fragments + 1);
        out.emplace_back(starts[f], next - starts[f]);
    }
    return DicomStatus::Success;
}

// ---- Sample conversion

// A decoded or native frame as bytes, with how to read its samples.
// Its layout is the one the bytes really have (as read from the file, or as
// the decoder gave them), which conversion checks against their size.
struct RawFrame {
    const uint8_t* data = nullptr;
    size_t size = 0;         // bytes at data
    int bits_allocated = 8;  // 8, 16 or 32 bits a sample
    bool big_endian = false; // byte order of 16- and 32-bit samples
    bool planar = false;     // colour by plane
    int colour = kPhotometricMonochrome2;  // colour model of the bytes
};

inline uint32_t read_sample(const RawFrame& f, size_t i)
{
    const uint8_t* p;
    switch (f.bits_allocated) {
    case 8:
        return f.data[i];
    case 16:
        p = f.data + 2 * i;
        return f.big_endian ? uint32_t((p[0] << 8) | p[1]) : uint32_t(p[0] | (p[1] << 8));
    default:  // 32, checked by convert_frame
        p = f.data + 4 * i;
        return f.big_endian
            ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
            : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}

// A stored value from its container: shifted down to the high bit, masked to
// the bits stored, sign-extended when signed.
struct SampleRule {
    int shift = 0;
    uint32_t mask = 0xFF;
    uint32_t sign_bit = 0;  // 0 when unsigned
    int64_t value(uint32_t raw) const
    {
        const uint32_t v = (raw >> shift) & mask;
        if (sign_bit && (v & sign_bit))
            return int64_t(v) - (int64_t(sign_bit) << 1);
        return int64_t(v);
    }
};

SampleRule sample_rule(int bits_stored, int high_bit, bool is_signed)
{
    SampleRule r;
    r.shift = std::max(0, high_bit + 1 - bits_stored);
    r.mask = bits_stored >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << bits_stored) - 1;
    r.sign_bit = is_signed ? uint32_t(1) << (bits_stored - 1) : 0;
    return r;
}

// How the samples of a frame lie in their containers: as the header
// describes them, or (a JPEG 2000 frame) as its codestream does.
struct SampleLayout {
    int bits_stored = 8;
    int high_bit = 7;
    bool is_signed = false;
    SampleRule rule() const { return sample_rule(bits_stored, high_bit, is_signed); }
};

SampleLayout header_layout(const DicomImageInfo& info)
{
    return {int(info.bits_stored), int(info.high_bit), info.pixel_representation != 0};
}

void convert_grey(const RawFrame& f, const SampleRule& rule, int bits_stored, bool is_signed, size_t pixels,
                  Bitmap& out, int& value_shift)
{
    value_shift = 0;
    if (f.bits_allocated == 8 && !is_signed) {
        out.format = Bitmap::Format::Gray8;
        out.bits_stored = bits_stored;
        out.data.resize(pixels);
        for (size_t i = 0; i < pixels; ++i)
            out.data[i] = uint8_t(rule.value(f.data[i]));
        return;
    }
    out.format = Bitmap::Format::Gray16;
    out.is_signed = is_signed;
    out.data.resize(pixels * 2);
    if (f.bits_allocated <= 16) {
        out.bits_stored = bits_stored;
        auto* dst = reinterpret_cast<uint16_t*>(out.data.data());
        for (size_t i = 0; i < pixels; ++i)
            dst[i] = uint16_t(rule.value(read_sample(f, i)));
        return;
    }
    // Deeper samples: shift right until the frame's values fit 16 bits.
    int64_t lo = 0, hi = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const int64_t v = rule.value(read_sample(f, i));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const int64_t top = is_signed ? 32767 : 65535;
    const int64_t bottom = is_signed ? -32768 : 0;
    int shift = 0;
    while ((hi >> shift) > top || (lo >> shift) < bottom)
        ++shift;
    value_shift = shift;
    out.bits_stored = std::min(bits_stored, 16);
    auto* dst = reinterpret_cast<uint16_t*>(out.data.data());
    for (size_t i = 0; i < pixels; ++i)
        dst[i] = uint16_t(rule.value(read_sample(f, i)) >> shift);
}

inline uint8_t to8(uint32_t v, int bits)
{
    if (bits >= 8)
        return uint8_t(v >> (bits - 8));
    return uint8_t(v * 255u / ((1u << bits) - 1u));
}

inline uint8_t clamp8(double v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

inline void ybr_to_rgb(int y, int cb, int cr, uint8_t* rgb)
{
    rgb[0] = clamp8(y + 1.402 * (cr - 128));
    rgb[1] = clamp8(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128));
    rgb[2] = clamp8(y + 1.772 * (cb - 128));
}

// One of the three palette lookup tables, as 8-bit entries.
struct PaletteTable {
    std::vector<uint8_t> entries;
    int64_t first = 0;
};

DicomStatus read_palette(DcmItem* holder, const DcmTagKey& descriptor, const DcmTagKey& data,
                         PaletteTable& out)
{
    long long count = 0, first = 0, bits = 0;
    if (!get_number(holder, descriptor, count, 0) || !get_number(holder, descriptor, first, 1)
        || !get_number(holder, descriptor, bits, 2))
        return DicomStatus::BadImageDescription;
    if (count == 0)
        count = 65536;
    if (count < 0 || count > 65536 || (bits != 8 && bits != 16))
        return DicomStatus::BadImageDescription;
    DcmElement* e = nullptr;
    if (holder->findAndGetElement(data, e).bad() || !e)
        return DicomStatus::UnsupportedImage;  // segmented palettes are not offered
    // No table needs more than two bytes an entry; a longer value is not read.
    const uint32_t len = std::min<uint32_t>(e->getLength(), uint32_t(count) * 2);
    std::vector<uint8_t> raw(len);
    if (len == 0 || e->getPartialValue(raw.data(), 0, len, nullptr, EBO_LittleEndian).bad())
        return DicomStatus::BadImageDescription;
    out.first = first;
    out.entries.resize(size_t(count));
    if (bits == 16 && len >= size_t(count) * 2) {
        for (size_t i = 0; i < size_t(count); ++i)
            out.entries[i] = raw[2 * i + 1];  // high byte of a little-endian word
    } else if (bits == 8 && len >= size_t(count) * 2) {
        for (size_t i = 0; i < size_t(count); ++i)  // one entry a word
            out.entries[i] = raw[2 * i];
    } else if (bits == 8 && len >= size_t(count)) {
        std::memcpy(out.entries.data(), raw.data(), size_t(count));  // packed bytes
    } else {
        return DicomStatus::BadImageDescription;
    }
    return DicomStatus::Success;
}

DicomStatus convert_colour(const PixelDescription& desc, const RawFrame& f, const SampleLayout& layout,
                           size_t pixels, Bitmap& out)
{
    const int bits_stored = layout.bits_stored;
    const DicomImageInfo& info = desc.info;
    out.format = Bitmap::Format::Rgb24;
    out.bits_stored = 8;
    out.data.resize(pixels * 3);
    uint8_t* dst = out.data.data();
    const SampleRule rule = sample_rule(bits_stored, layout.high_bit, false);

    if (f.colour == kPhotometricPaletteColor) {
        PaletteTable lut[3];
        const DcmTagKey descriptors[3] = {DCM_RedPaletteColorLookupTableDescriptor,
                                          DCM_GreenPaletteColorLookupTableDescriptor,
                                          DCM_BluePaletteColorLookupTableDescriptor};
        const DcmTagKey tables[3] = {DCM_RedPaletteColorLookupTableData, DCM_GreenPaletteColorLookupTableData,
                                     DCM_BluePaletteColorLookupTableData};
        for (int c = 0; c < 3; ++c) {
            const DicomStatus s = read_palette(desc.holder, descriptors[c], tables[c], lut[c]);
            if (s != DicomStatus::Success)
                return s;
        }
        for (size_t i = 0; i < pixels; ++i) {
            const int64_t v = rule.value(read_sample(f, i));
            for (int c = 0; c < 3; ++c) {
                const int64_t last = int64_t(lut[c].entries.size()) - 1;
                dst[3 * i + c] = lut[c].entries[size_t(std::clamp<int64_t>(v - lut[c].first, 0, last))];
            }
        }
        return DicomStatus::Success;
    }

    if (f.colour == kPhotometricYbrFull422) {
        // Native 4:2:2: Y1 Y2 Cb Cr for each pair of pixels of a row (an even
        // number of columns, checked by convert_frame).
        const int cols = info.columns;
        size_t s = 0;
        for (int y = 0; y < info.rows; ++y) {
            for (int x = 0; x < cols; x += 2, s += 4) {
                const int y1 = to8(uint32_t(rule.value(read_sample(f, s))), bits_stored);
                const int y2 = to8(uint32_t(rule.value(read_sample(f, s + 1))), bits_stored);
                const int cb = to8(uint32_t(rule.value(read_sample(f, s + 2))), bits_stored);
                const int cr = to8(uint32_t(rule.value(read_sample(f, s + 3))), bits_stored);
                uint8_t* p = dst + 3 * (size_t(y) * size_t(cols) + size_t(x));
                ybr_to_rgb(y1, cb, cr, p);
                ybr_to_rgb(y2, cb, cr, p + 3);
            }
        }
        return DicomStatus::Success;
    }

    if (f.colour != kPhotometricRgb && f.colour != kPhotometricYbrFull)
        return DicomStatus::UnsupportedImage;
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t c[3];
        for (int k = 0; k < 3; ++k) {
            const size_t at = f.planar ? size_t(k) * pixels + i : 3 * i + size_t(k);
            c[k] = to8(uint32_t(rule.value(read_sample(f, at))), bits_stored);
        }
        if (f.colour == kPhotometricYbrFull) {
            ybr_to_rgb(c[0], c[1], c[2], dst + 3 * i);
        } else {
            dst[3 * i] = c[0];
            dst[3 * i + 1] = c[1];
            dst[3 * i + 2] = c[2];
        }
    }
    return DicomStatus::Success;
}

DicomStatus convert_frame(const PixelDescription& desc, const RawFrame& f, const SampleLayout& layout, Bitmap& out,
                          int& value_shift)
{
    const DicomImageInfo& info = desc.info;
    const size_t pixels = size_t(info.rows) * size_t(info.columns);
    // Every sample the conversion reads must be in the bytes it was given.
    if (f.bits_allocated != 8 && f.bits_allocated != 16 && f.bits_allocated != 32)
        return DicomStatus::UnsupportedImage;
    size_t samples = pixels * size_t(is_grey(info.photometric) || f.colour == kPhotometricPaletteColor ? 1 : 3);
    if (f.colour == kPhotometricYbrFull422) {
        if (info.columns % 2 != 0)
            return DicomStatus::UnsupportedImage;
        samples = pixels * 2;
    }
    if (!f.data || f.size / size_t(f.bits_allocated / 8) < samples)
        return DicomStatus::BadImageDescription;
    out = Bitmap();
    out.width = info.columns;
    out.height = info.rows;
    out.monochrome1 = info.photometric == kPhotometricMonochrome1;
    value_shift = 0;
    if (is_grey(info.photometric)) {
        convert_grey(f, layout.rule(), layout.bits_stored, layout.is_signed, pixels, out, value_shift);
        return DicomStatus::Success;
    }
    return convert_colour(desc, f, layout, pixels, out);
}

// ---- Frames

DicomStatus decode_native(const PixelDescription& desc, int k, DcmFileCache* cache, Bitmap& out,
                          int& value_shift)
{
    const DicomImageInfo& info = desc.info;
    const size_t pixels = size_t(info.rows) * size_t(info.columns);
    const int ba = int(info.bits_allocated);
    value_shift = 0;

    if (ba == 1) {
        // Frames follow each other bit by bit, lowest bit first.
        const uint64_t first_bit = uint64_t(k) * desc.frame_bits;
        const uint64_t first_byte = first_bit / 8;
        const uint64_t last_byte = (first_bit + desc.frame_bits + 7) / 8;
        std::vector<uint8_t> raw(size_t(last_byte - first_byte));
        if (desc.element->getPartialValue(raw.data(), Uint32(first_byte), Uint32(raw.size()), cache,
                                          EBO_LittleEndian).bad())
            return DicomStatus::Truncated;
        out = Bitmap();
        out.format = Bitmap::Format::Gray8;
        out.width = info.columns;
        out.height = info.rows;
        out.bits_stored = 1;
        out.monochrome1 = info.photometric == kPhotometricMonochrome1;
        out.data.resize(pixels);
        const unsigned skip = unsigned(first_bit % 8);
        for (size_t i = 0; i < pixels; ++i) {
            const size_t bit = i + skip;
            out.data[i] = (raw[bit >> 3] >> (bit & 7)) & 1;
        }
        return DicomStatus::Success;
    }

    const uint64_t frame_bytes = desc.frame_bits / 8;
    const uint64_t offset = uint64_t(k) * frame_bytes;
    if (offset + frame_bytes > 0xFFFFFFFFull)
        return DicomStatus::TooLarge;
    const bool grey = is_grey(info.photometric);
    const bool is_signed = info.pixel_representation != 0;

    // Common grey layouts are read straight into the bitmap and fixed in place.
    if (grey && (ba == 16 || (ba == 8 && !is_signed))) {
        out = Bitmap();
        out.format = ba == 8 ? Bitmap::Format::Gray8 : Bitmap::Format::Gray16;
        out.width = info.columns;
        out.height = info.rows;
        out.bits_stored = int(info.bits_stored);
        out.is_signed = ba == 16 && is_signed;
        out.monochrome1 = info.photometric == kPhotometricMonochrome1;
        // Every byte is read from the file below: a buffer of a frame freed
        // before serves as it is.
        out.data = take_frame_buffer(size_t(frame_bytes));
        // Eight-bit samples in OW words of a big-endian file: asking for
        // little-endian words puts the first sample first.
        const E_ByteOrder order = ba == 8 && desc.big_endian ? EBO_LittleEndian : gLocalByteOrder;
        if (desc.element->getPartialValue(out.data.data(), Uint32(offset), Uint32(frame_bytes), cache, order).bad())
            return DicomStatus::Truncated;
        const SampleRule rule = sample_rule(int(info.bits_stored), int(info.high_bit), is_signed);
        if (ba == 8) {
            if (info.bits_stored != 8)
                for (uint8_t& v : out.data)
                    v = uint8_t(rule.value(v));
        } else if (info.bits_stored != 16) {
            auto* p = reinterpret_cast<uint16_t*>(out.data.data());
            for (size_t i = 0; i < pixels; ++i)
                p[i] = uint16_t(rule.value(p[i]));
        }
        return DicomStatus::Success;
    }

    std::vector<uint8_t> raw(static_cast<size_t>(frame_bytes));
    RawFrame f;
    f.bits_allocated = ba;
    f.planar = info.samples_per_pixel == 3 && info.planar_configuration == 1;
    f.colour = info.photometric;
    E_ByteOrder order = gLocalByteOrder;
    if (ba == 8)
        order = desc.big_endian ? EBO_LittleEndian : gLocalByteOrder;
    else if (ba == 32)
        order = desc.big_endian ? EBO_BigEndian : EBO_LittleEndian;  // the file's own bytes
    f.big_endian = order == EBO_BigEndian;
    if (desc.element->getPartialValue(raw.data(), Uint32(offset), Uint32(frame_bytes), cache, order).bad())
        return DicomStatus::Truncated;
    f.data = raw.data();
    f.size = raw.size();
    return convert_frame(desc, f, header_layout(info), out, value_shift);
}

// The layout of a decoded grey JPEG 2000 frame. The decoder gives each sample
// at the bottom of its container, as a bit pattern of the codestream's
// precision. When that precision is the header's Bits Stored, the header's
// Pixel Representation says how to read the pattern (a codestream coded
// unsigned under a signed header is read as the header says). When they
// differ, the header does not describe these samples: they are read with the
// codestream's precision and signedness (a 16-bit signed codestream under
// Bits Stored 14 keeps its negative values). Values that then fit the
// header's Bits Stored and signedness are described as the header does, so
// the picture agrees with the file's own description; others keep the
// codestream's.
SampleLayout j2k_grey_layout(const DicomImageInfo& info, const J2kFrameInfo& j2k, const uint8_t* samples,
                             size_t count, int bits_allocated)
{
    const SampleLayout header{int(info.bits_stored), int(info.bits_stored) - 1, info.pixel_representation != 0};
    if (j2k.precision == header.bits_stored || j2k.precision < 1 || j2k.precision > bits_allocated)
        return header;
    const SampleLayout coded{j2k.precision, j2k.precision - 1, j2k.is_signed};
    const SampleRule rule = coded.rule();
    int64_t lo = 0, hi = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t raw = bits_allocated == 8 ? samples[i] : reinterpret_cast<const uint16_t*>(samples)[i];
        const int64_t v = rule.value(raw);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    const int b = header.bits_stored;
    if (b < 1 || b > bits_allocated)
        return coded;
    const int64_t top = header.is_signed ? (int64_t(1) << (b - 1)) - 1 : (int64_t(1) << b) - 1;
    const int64_t bottom = header.is_signed ? -(int64_t(1) << (b - 1)) : 0;
    return lo >= bottom && hi <= top ? header : coded;
}

// DCMTK's RLE decoder trusts the segment offsets of the RLE header and reads
// past the fragment when they lie; so the header is checked first: one
// fragment, one segment for each byte of each sample, offsets rising from 64
// and inside the fragment.
bool rle_header_sound(const PixelDescription& desc, uint32_t first, uint32_t count)
{
    if (count != 1)
        return false;
    DcmPixelItem* item = nullptr;
    if (desc.sequence->getItem(item, first).bad() || !item)
        return false;
    const uint32_t len = item->getLength();
    uint8_t header[64];
    if (len < sizeof header || item->getPartialValue(header, 0, sizeof header).bad())
        return false;
    auto le32 = [&](int i) {
        const uint8_t* p = header + 4 * i;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    };
    const uint32_t segments = le32(0);
    const uint32_t expected = uint32_t(desc.info.samples_per_pixel) * std::max<uint32_t>(desc.info.bits_allocated / 8, 1);
    if (segments != expected || segments > 15)
        return false;
    uint32_t previous = 64;
    for (uint32_t s = 0; s < segments; ++s) {
        const uint32_t offset = le32(int(s) + 1);
        if ((s == 0 && offset != 64) || offset < previous || offset >= len)
            return false;
        previous = offset;
    }
    return true;
}

// The bytes of one frame's fragments, read as one stream without loading them.
class FrameBytes {
public:
    FrameBytes(DcmPixelSequence* seq, uint32_t first, uint32_t count, DcmFileCache* cache) : cache_(cache)
    {
        for (uint32_t i = first; i < first + count; ++i) {
            DcmPixelItem* item = nullptr;
            if (seq->getItem(item, i).good() && item)
                items_.push_back(item);
        }
    }
    // n bytes from offset; false when the frame ends first.
    bool read(uint64_t offset, uint8_t* out, size_t n) const
    {
        for (DcmPixelItem* item : items_) {
            const uint64_t len = item->getLength();
            if (offset >= len) {
                offset -= len;
                continue;
            }
            const size_t part = size_t(std::min<uint64_t>(n, len - offset));
            if (item->getPartialValue(out, Uint32(offset), Uint32(part), cache_).bad())
                return false;
            out += part;
            n -= part;
            offset = 0;
            if (n == 0)
                return true;
        }
        return n == 0;
    }

private:
    std::vector<DcmPixelItem*> items_;
    DcmFileCache* cache_;
};

// What the frame header of a JPEG or JPEG-LS frame (SOFn, SOF55) says: the
// decoders give its samples, one or two bytes each by the precision, in its
// rows and columns, whatever the image's header says.
struct CodedFrame {
    int precision = 0;
    int rows = 0;
    int columns = 0;
    int components = 0;
};

bool is_frame_header_marker(uint8_t m)
{
    return (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) || m == 0xF7;
}

// Walks the markers from the start of image to the frame header. DecodeFailed
// when there is none before the scan: no decoder could read the frame.
DicomStatus read_coded_frame(const FrameBytes& bytes, CodedFrame& out)
{
    uint8_t b[6];
    if (!bytes.read(0, b, 2) || b[0] != 0xFF || b[1] != 0xD8)
        return DicomStatus::DecodeFailed;
    uint64_t pos = 2;
    for (int markers = 0; markers < 4096; ++markers) {
        if (!bytes.read(pos, b, 2) || b[0] != 0xFF)
            return DicomStatus::DecodeFailed;
        const uint8_t m = b[1];
        if (m == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (m == 0x01 || (m >= 0x02 && m <= 0xBF) || (m >= 0xD0 && m <= 0xD7)) {
            pos += 2;  // markers without a segment
            continue;
        }
        if (m == 0xD8 || m == 0xD9 || m == 0xDA)
            return DicomStatus::DecodeFailed;  // image data before any frame header
        if (!bytes.read(pos + 2, b, 2))
            return DicomStatus::DecodeFailed;
        const unsigned length = (unsigned(b[0]) << 8) | b[1];
        if (length < 2)
            return DicomStatus::DecodeFailed;
        if (is_frame_header_marker(m)) {
            if (length < 8 || !bytes.read(pos + 4, b, 6))
                return DicomStatus::DecodeFailed;
            out.precision = b[0];
            out.rows = (int(b[1]) << 8) | b[2];
            out.columns = (int(b[3]) << 8) | b[4];
            out.components = b[5];
            return DicomStatus::Success;
        }
        pos += 2 + length;
    }
    return DicomStatus::DecodeFailed;
}

// The image attributes DCMTK's decoders read, copied into an item of their
// own: the decoders write into the item they decode from (the JPEG-LS decoder
// replaces Planar Configuration), and the elements the data set's cursor
// holds must outlive every decode and keep what the file says.
std::unique_ptr<DcmItem> decoder_attributes(DcmItem* holder)
{
    static const DcmTagKey keys[] = {DCM_SOPClassUID,     DCM_SamplesPerPixel, DCM_PhotometricInterpretation,
                                     DCM_NumberOfFrames,  DCM_Rows,            DCM_Columns,
                                     DCM_BitsAllocated,   DCM_BitsStored,      DCM_HighBit,
                                     DCM_PixelRepresentation, DCM_PlanarConfiguration};
    auto item = std::make_unique<DcmItem>();
    for (const DcmTagKey& key : keys) {
        DcmElement* e = nullptr;
        if (holder->findAndGetElement(key, e).good() && e) {
            auto* copy = static_cast<DcmElement*>(e->clone());
            if (item->insert(copy, OFTrue).bad())
                delete copy;
        }
    }
    return item;
}

DicomStatus decode_encapsulated(const PixelDescription& desc, int k, DcmFileCache* cache, Bitmap& out,
                                int& value_shift)
{
    const DicomImageInfo& info = desc.info;
    const auto [first, count] = desc.fragments[size_t(k)];

    // Compressed size of the frame, for the ratio check.
    uint64_t compressed = 0;
    for (uint32_t i = first; i < first + count; ++i) {
        DcmPixelItem* item = nullptr;
        if (desc.sequence->getItem(item, i).bad() || !item)
            return DicomStatus::Truncated;
        compressed += item->getLength();
    }
    if (compressed == 0)
        return DicomStatus::DecodeFailed;
    if (desc.decoded_frame_bytes > kLargeFrameBytes && desc.decoded_frame_bytes > compressed * kMaxRatio)
        return DicomStatus::TooLarge;

    const size_t pixels = size_t(info.rows) * size_t(info.columns);
    const size_t samples = pixels * size_t(info.samples_per_pixel);
    std::vector<uint8_t> decoded;
    RawFrame f;
    f.big_endian = gLocalByteOrder == EBO_BigEndian;
    f.colour = info.photometric;
    SampleLayout layout = header_layout(info);

    if (desc.is_j2k) {
        std::vector<uint8_t> stream(static_cast<size_t>(compressed));
        size_t at = 0;
        for (uint32_t i = first; i < first + count; ++i) {
            DcmPixelItem* item = nullptr;
            desc.sequence->getItem(item, i);
            const Uint32 len = item->getLength();
            if (len && item->getPartialValue(stream.data() + at, 0, len, cache).bad())
                return DicomStatus::Truncated;
            at += len;
        }
        // OpenJPEG writes samples of the width asked for, or fails.
        if (info.bits_allocated != 8 && info.bits_allocated != 16)
            return DicomStatus::UnsupportedImage;
        f.bits_allocated = int(info.bits_allocated);
        decoded.resize(samples * size_t(f.bits_allocated / 8));
        J2kFrameInfo j2k;
        const J2kResult r = decode_j2k(stream.data(), stream.size(), info.columns, info.rows,
                                       info.samples_per_pixel, f.bits_allocated / 8, decoded.data(), &j2k);
        if (r == J2kResult::Unsupported)
            return DicomStatus::UnsupportedImage;
        if (r != J2kResult::Ok)
            return DicomStatus::DecodeFailed;
        if (is_grey(info.photometric)) {
            layout = j2k_grey_layout(info, j2k, decoded.data(), pixels, f.bits_allocated);
        } else {
            // Colour samples are unsigned; the codestream's precision (never
            // above Bits Allocated here) scales them.
            layout = {j2k.precision, j2k.precision - 1, false};
        }
        // OpenJPEG undoes the reversible and irreversible colour transforms,
        // and gives every component at full resolution: YBR_FULL_422 is then
        // one Y, Cb and Cr a pixel, as the JPEG decoders give it too.
        if (info.photometric == kPhotometricYbrIct || info.photometric == kPhotometricYbrRct)
            f.colour = kPhotometricRgb;
        else if (info.photometric == kPhotometricYbrFull422)
            f.colour = kPhotometricYbrFull;
        f.planar = false;
    } else {
        // The layout DCMTK's decoder will give: JPEG and JPEG-LS by their own
        // frame header, RLE by the header (its segments are checked against it).
        // A header that describes another frame is refused.
        if (desc.xfer == EXS_RLELossless) {
            if (info.bits_allocated % 8 != 0)
                return DicomStatus::BadImageDescription;  // RLE segments hold whole bytes
            if (!rle_header_sound(desc, first, count))
                return DicomStatus::DecodeFailed;
            f.bits_allocated = int(info.bits_allocated);
        } else {
            CodedFrame coded;
            const DicomStatus s = read_coded_frame(FrameBytes(desc.sequence, first, count, cache), coded);
            if (s != DicomStatus::Success)
                return s;
            if (coded.precision < 2 || coded.precision > 16)
                return DicomStatus::DecodeFailed;
            f.bits_allocated = coded.precision > 8 ? 16 : 8;
            if (coded.rows != info.rows || coded.columns != info.columns
                || coded.components != info.samples_per_pixel || uint32_t(f.bits_allocated) != info.bits_allocated)
                return DicomStatus::BadImageDescription;
        }
        decoded.resize((samples * size_t(f.bits_allocated / 8) + 1) & ~size_t(1));
        const std::unique_ptr<DcmItem> attributes = decoder_attributes(desc.holder);
        DcmPixelData* pd = static_cast<DcmPixelData*>(desc.element);
        Uint32 start = first;
        OFString model;
        const OFCondition c = pd->getUncompressedFrame(attributes.get(), Uint32(k), start, decoded.data(),
                                                       Uint32(decoded.size()), model, cache);
        if (c.bad())
            return DicomStatus::DecodeFailed;
        if (!model.empty())
            f.colour = photometric_code(QString::fromLatin1(model.c_str()).trimmed());
        // Decoded to one sample of each component a pixel.
        if (f.colour == kPhotometricYbrFull422)
            f.colour = kPhotometricYbrFull;
        // The JPEG decoders are registered colour-by-pixel; RLE keeps the
        // layout the data set declares.
        Uint16 planar = 0;
        f.planar = desc.xfer == EXS_RLELossless && info.samples_per_pixel == 3
            && attributes->findAndGetUint16(DCM_PlanarConfiguration, planar).good() && planar == 1;
    }
    f.data = decoded.data();
    f.size = decoded.size();
    return convert_frame(desc, f, layout, out, value_shift);
}

}  // namespace

DicomStatus describe_pixel_data(DcmDataset* ds, DcmItem* holder, DcmElement* elem, PixelDescription& out)
{
    out = PixelDescription();
    out.holder = holder;
    out.element = elem;
    DicomImageInfo& info = out.info;
    const E_TransferSyntax file_xfer = ds->getOriginalXfer();
    info.transfer_syntax_uid = QString::fromLatin1(DcmXfer(file_xfer).getXferID());

    // Native or encapsulated, whatever the file's transfer syntax says: an
    // icon in a compressed file is often native.
    DcmPixelSequence* seq = nullptr;
    E_TransferSyntax rep = EXS_LittleEndianExplicit;
    if (elem->ident() == EVR_PixelData) {
        auto* pd = static_cast<DcmPixelData*>(elem);
        const DcmRepresentationParameter* param = nullptr;
        pd->getCurrentRepresentationKey(rep, param);
        if (DcmXfer(rep).isEncapsulated()) {
            if (pd->getEncapsulatedRepresentation(rep, param, seq).bad() || !seq)
                return DicomStatus::Corrupt;
        }
    }
    out.sequence = seq;
    out.xfer = seq ? rep : EXS_LittleEndianExplicit;
    out.big_endian = !seq && DcmXfer(file_xfer).getByteOrder() == EBO_BigEndian;
    info.compression = seq ? compression_code(rep) : kCompressionNone;

    long long rows = 0, cols = 0, ba = 0, bs = 0, hb = -1, pr = 0, spp = 1, planar = 0, frames = 1;
    if (!get_number(holder, DCM_Rows, rows) || !get_number(holder, DCM_Columns, cols) || rows <= 0 || cols <= 0)
        return DicomStatus::BadImageDescription;
    if (!get_number(holder, DCM_BitsAllocated, ba) || ba <= 0)
        return DicomStatus::BadImageDescription;
    if (!get_number(holder, DCM_BitsStored, bs))
        bs = ba;
    get_number(holder, DCM_HighBit, hb);
    get_number(holder, DCM_PixelRepresentation, pr);
    get_number(holder, DCM_SamplesPerPixel, spp);
    get_number(holder, DCM_PlanarConfiguration, planar);
    if (!get_number(holder, DCM_NumberOfFrames, frames) || frames < 1)
        frames = 1;  // a missing, empty or zero count means one frame
    if (frames > std::numeric_limits<int32_t>::max())
        return DicomStatus::TooLarge;

    OFString pi;
    holder->findAndGetOFString(DCM_PhotometricInterpretation, pi);
    info.photometric_name = QString::fromLatin1(pi.c_str()).trimmed();
    if (info.photometric_name.isEmpty())
        info.photometric_name = spp == 3 ? QStringLiteral("RGB") : QStringLiteral("MONOCHROME2");
    info.photometric = photometric_code(info.photometric_name);

    info.rows = int(rows);
    info.columns = int(cols);
    info.bits_allocated = uint32_t(ba);
    info.samples_per_pixel = int(spp);
    info.pixel_representation = pr != 0 ? 1 : 0;
    info.planar_configuration = int(planar);
    info.frames = uint32_t(frames);
    info.gray = is_grey(info.photometric) ? 1 : 0;

    if (spp != 1 && spp != 3)
        return DicomStatus::UnsupportedImage;
    switch (info.photometric) {
    case kPhotometricMonochrome1:
    case kPhotometricMonochrome2:
    case kPhotometricPaletteColor:
        if (spp != 1)
            return DicomStatus::BadImageDescription;
        break;
    case kPhotometricRgb:
    case kPhotometricYbrFull:
    case kPhotometricYbrFull422:
    case kPhotometricYbrPartial422:
    case kPhotometricYbrPartial420:
    case kPhotometricYbrIct:
    case kPhotometricYbrRct:
        if (spp != 3)
            return DicomStatus::BadImageDescription;
        break;
    default:
        return DicomStatus::UnsupportedImage;
    }
    if (ba != 1 && ba != 8 && ba != 16 && ba != 32)
        return DicomStatus::UnsupportedImage;
    if (bs < 1 || bs > ba)
        return DicomStatus::BadImageDescription;
    if (hb < bs - 1 || hb >= ba)
        hb = bs - 1;
    info.bits_stored = uint32_t(bs);
    info.high_bit = uint32_t(hb);
    if (ba == 1 && info.photometric != kPhotometricMonochrome1 && info.photometric != kPhotometricMonochrome2)
        return DicomStatus::UnsupportedImage;
    if (info.photometric == kPhotometricPaletteColor && ba == 32)
        return DicomStatus::UnsupportedImage;
    info.bits_per_pixel = !info.gray ? 24 : (ba == 1 || (ba == 8 && !info.pixel_representation)) ? 8 : 16;

    // Sizes: the frame as decoded, and as stored when native.
    const uint64_t pixels = uint64_t(rows) * uint64_t(cols);
    const bool native_422 = !seq
        && (info.photometric == kPhotometricYbrFull422 || info.photometric == kPhotometricYbrPartial422);
    if (native_422) {
        if (info.photometric == kPhotometricYbrPartial422 || ba != 8 || cols % 2 != 0 || planar != 0)
            return DicomStatus::UnsupportedImage;
        out.frame_bits = pixels * 2 * 8;
    } else if (!seq && (info.photometric == kPhotometricYbrPartial420 || info.photometric == kPhotometricYbrIct
                        || info.photometric == kPhotometricYbrRct)) {
        return DicomStatus::UnsupportedImage;  // these exist only compressed
    } else {
        out.frame_bits = pixels * uint64_t(spp) * uint64_t(ba);
    }
    out.decoded_frame_bytes = pixels * uint64_t(spp) * uint64_t(std::max<long long>(ba, 8) / 8);
    if (out.decoded_frame_bytes > kMaxFrameBytes || pixels * 3 > kMaxFrameBytes)
        return DicomStatus::TooLarge;

    // Resolution in pixels per inch, from the spacing of the same item.
    double row_mm = 0, col_mm = 0;
    if ((get_real(holder, DCM_PixelSpacing, row_mm, 0) && get_real(holder, DCM_PixelSpacing, col_mm, 1))
        || (get_real(holder, DCM_ImagerPixelSpacing, row_mm, 0)
            && get_real(holder, DCM_ImagerPixelSpacing, col_mm, 1))) {
        if (col_mm > 0 && row_mm > 0) {
            info.resolution_x = int(std::lround(std::min(25.4 / col_mm, 1e9)));
            info.resolution_y = int(std::lround(std::min(25.4 / row_mm, 1e9)));
        }
    }
    long long v = 0;
    if (get_number(holder, DCM_SmallestImagePixelValue, v)) {
        info.smallest_pixel_value = int(v);
        info.smallest_pixel_value_flag = 1;
    }
    if (get_number(holder, DCM_LargestImagePixelValue, v)) {
        info.largest_pixel_value = int(v);
        info.largest_pixel_value_flag = 1;
    }
    const DcmTagKey descriptors[3] = {DCM_RedPaletteColorLookupTableDescriptor,
                                      DCM_GreenPaletteColorLookupTableDescriptor,
                                      DCM_BluePaletteColorLookupTableDescriptor};
    uint32_t* fields[3][3] = {{&info.red_entries, &info.red_first, &info.red_bits},
                              {&info.green_entries, &info.green_first, &info.green_bits},
                              {&info.blue_entries, &info.blue_first, &info.blue_bits}};
    for (int c = 0; c < 3; ++c) {
        long long entries = 0, first = 0, bits = 0;
        if (get_number(holder, descriptors[c], entries, 0) && get_number(holder, descriptors[c], first, 1)
            && get_number(holder, descriptors[c], bits, 2)) {
            *fields[c][0] = entries == 0 ? 65536u : uint32_t(entries);
            *fields[c][1] = uint32_t(first);
            *fields[c][2] = uint32_t(bits);
        }
    }
    if (info.photometric == kPhotometricPaletteColor) {
        info.palette_entries = info.red_entries;
        info.palette_first = info.red_first;
    }

    if (!seq) {
        // The element must hold every frame it claims.
        const uint64_t needed_bytes = (uint64_t(frames) * out.frame_bits + 7) / 8;
        if (uint64_t(elem->getLength()) < needed_bytes)
            return DicomStatus::Truncated;
        return DicomStatus::Success;
    }

    if (info.compression == kCompressionJ2k || info.compression == kCompressionJ2kLossless)
        out.is_j2k = true;
    else if (info.compression == kCompressionOther || !DcmCodecList::canChangeCoding(rep, EXS_LittleEndianExplicit))
        return DicomStatus::UnsupportedTransferSyntax;
    return map_fragments(seq, uint32_t(frames), info.compression, out.fragments);
}

DicomStatus decode_pixel_frame(const PixelDescription& desc, int k, DcmFileCache* cache, Bitmap& out,
                               int& value_shift)
{
    value_shift = 0;
    if (k < 0 || uint32_t(k) >= desc.info.frames)
        return DicomStatus::FrameOutOfRange;
    Bitmap result;
    int shift = 0;
    const DicomStatus s = desc.sequence ? decode_encapsulated(desc, k, cache, result, shift)
                                        : decode_native(desc, k, cache, result, shift);
    if (s != DicomStatus::Success)
        return s;
    out = std::move(result);
    value_shift = shift;
    return DicomStatus::Success;
}

}  // namespace zv
