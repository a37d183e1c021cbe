#pragma once
// Small DICOM files written by the tests themselves with DCMTK: image pixel
// attributes, native and encapsulated pixel data, JPEG 2000 codestreams
// (OpenJPEG) and raw byte files for damaged input.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <openjpeg.h>

#include "tests/test_support.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace zv_test {

struct ImageAttributes {
    int rows = 8;
    int columns = 8;
    int bits_allocated = 8;
    int bits_stored = 8;
    int high_bit = -1;  // -1: bits_stored - 1
    int pixel_representation = 0;
    int samples = 1;
    const char* photometric = "MONOCHROME2";
    int frames = 1;     // 0: no Number of Frames element
    int planar = -1;    // -1: no Planar Configuration element
};

// Writes the image pixel attributes into item.
inline void put_image_attributes(DcmItem* item, const ImageAttributes& a)
{
    item->putAndInsertUint16(DCM_Rows, Uint16(a.rows));
    item->putAndInsertUint16(DCM_Columns, Uint16(a.columns));
    item->putAndInsertUint16(DCM_BitsAllocated, Uint16(a.bits_allocated));
    item->putAndInsertUint16(DCM_BitsStored, Uint16(a.bits_stored));
    item->putAndInsertUint16(DCM_HighBit, Uint16(a.high_bit >= 0 ? a.high_bit : a.bits_stored - 1));
    item->putAndInsertUint16(DCM_PixelRepresentation, Uint16(a.pixel_representation));
    item->putAndInsertUint16(DCM_SamplesPerPixel, Uint16(a.samples));
    item->putAndInsertString(DCM_PhotometricInterpretation, a.photometric);
    if (a.frames > 0)
        item->putAndInsertString(DCM_NumberOfFrames, QByteArray::number(a.frames).constData());
    if (a.planar >= 0)
        item->putAndInsertUint16(DCM_PlanarConfiguration, Uint16(a.planar));
}

// A multi-valued US element (US or SS ones included, written as US).
inline void put_uint16_values(DcmItem* item, const DcmTagKey& key, std::initializer_list<Uint16> values)
{
    auto* e = new DcmUnsignedShort(DcmTag(key, EVR_US));
    Uint32 i = 0;
    for (Uint16 v : values)
        e->putUint16(v, i++);
    item->insert(e, OFTrue);
}

// Native pixel data: OW for 16 bits and more (words in host order), OB else.
inline void put_native_pixels(DcmItem* item, const void* data, size_t bytes, int bits_allocated)
{
    if (bits_allocated > 8) {
        item->putAndInsertUint16Array(DCM_PixelData, static_cast<const Uint16*>(data), unsigned(bytes / 2));
    } else {
        item->putAndInsertUint8Array(DCM_PixelData, static_cast<const Uint8*>(data), unsigned(bytes));
    }
}

// A data set with the identifying attributes every test image carries.
inline void put_identity(DcmItem* item)
{
    item->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    item->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1125.1");
    item->putAndInsertString(DCM_Modality, "OT");
}

inline bool save(DcmFileFormat& file, const QString& path, E_TransferSyntax xfer = EXS_LittleEndianExplicit)
{
    return file.saveFile(QFile::encodeName(path).constData(), xfer).good();
}

// Encapsulated pixel data from ready fragments, with an offset table when
// offsets is not empty. Each frame's fragments are given in turn.
inline void put_encapsulated_pixels(DcmDataset* ds, const std::vector<std::vector<uint8_t>>& fragments,
                                    const std::vector<uint32_t>& offsets, E_TransferSyntax xfer)
{
    auto* seq = new DcmPixelSequence(DCM_PixelSequenceTag);
    auto* table = new DcmPixelItem(DCM_PixelItemTag);
    if (!offsets.empty()) {
        std::vector<uint8_t> raw;
        for (uint32_t o : offsets)
            for (int b = 0; b < 4; ++b)
                raw.push_back(uint8_t(o >> (8 * b)));
        table->putUint8Array(raw.data(), unsigned(raw.size()));
    }
    seq->insert(table);
    for (const auto& f : fragments) {
        auto* item = new DcmPixelItem(DCM_PixelItemTag);
        item->putUint8Array(f.data(), unsigned(f.size()));
        seq->insert(item);
    }
    auto* pixels = new DcmPixelData(DCM_PixelData);
    pixels->putOriginalRepresentation(xfer, nullptr, seq);
    ds->insert(pixels, OFTrue);
}

// ---- JPEG 2000 codestreams, reversible (lossless), for grey images.

namespace detail {
struct OpjBuffer {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};
inline OPJ_SIZE_T opj_write(void* data, OPJ_SIZE_T n, void* user)
{
    auto* b = static_cast<OpjBuffer*>(user);
    if (b->pos + n > b->bytes.size())
        b->bytes.resize(b->pos + n);
    std::memcpy(b->bytes.data() + b->pos, data, n);
    b->pos += n;
    return n;
}
inline OPJ_OFF_T opj_skip(OPJ_OFF_T n, void* user)
{
    auto* b = static_cast<OpjBuffer*>(user);
    b->pos += size_t(n);
    if (b->pos > b->bytes.size())
        b->bytes.resize(b->pos);
    return n;
}
inline OPJ_BOOL opj_seek(OPJ_OFF_T n, void* user)
{
    static_cast<OpjBuffer*>(user)->pos = size_t(n);
    return OPJ_TRUE;
}
}  // namespace detail

// A bare J2K codestream of width x height grey samples of the given precision.
inline std::vector<uint8_t> encode_j2k_grey(const std::vector<int32_t>& samples, int width, int height,
                                            int precision, bool is_signed)
{
    opj_image_cmptparm_t cp;
    std::memset(&cp, 0, sizeof cp);
    cp.dx = cp.dy = 1;
    cp.w = OPJ_UINT32(width);
    cp.h = OPJ_UINT32(height);
    cp.prec = OPJ_UINT32(precision);
    cp.sgnd = is_signed ? 1 : 0;
    opj_image_t* image = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    std::memcpy(image->comps[0].data, samples.data(), samples.size() * sizeof(int32_t));
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0;  // lossless
    params.cp_disto_alloc = 1;
    params.irreversible = 0;
    params.numresolution = 3;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &params, image);
    detail::OpjBuffer out;
    opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, detail::opj_write);
    opj_stream_set_skip_function(stream, detail::opj_skip);
    opj_stream_set_seek_function(stream, detail::opj_seek);
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream)
        && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok)
        return {};
    out.bytes.resize(out.pos);
    return out.bytes;
}

}  // namespace zv_test
