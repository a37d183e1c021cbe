#pragma once
// Small DICOM files written by the tests themselves with DCMTK: image pixel
// attributes, native and encapsulated pixel data, JPEG 2000 codestreams
// (OpenJPEG), deflated data sets from raw bytes (zlib) and raw byte files for
// damaged input.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <openjpeg.h>
#include <zlib.h>

#include "tests/test_support.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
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

// A bare J2K codestream of width x height samples in each of the given
// component planes, coded reversibly without a colour transform: the decoder
// hands back exactly these samples, component by component.
inline std::vector<uint8_t> encode_j2k(const std::vector<std::vector<int32_t>>& planes, int width, int height,
                                       int precision, bool is_signed)
{
    std::vector<opj_image_cmptparm_t> cp(planes.size());
    for (opj_image_cmptparm_t& c : cp) {
        std::memset(&c, 0, sizeof c);
        c.dx = c.dy = 1;
        c.w = OPJ_UINT32(width);
        c.h = OPJ_UINT32(height);
        c.prec = OPJ_UINT32(precision);
        c.sgnd = is_signed ? 1 : 0;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(cp.size()), cp.data(),
                                          planes.size() == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_UNSPECIFIED);
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (size_t c = 0; c < planes.size(); ++c)
        std::memcpy(image->comps[c].data, planes[c].data(), planes[c].size() * sizeof(int32_t));
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0;  // lossless
    params.cp_disto_alloc = 1;
    params.irreversible = 0;
    params.numresolution = 3;
    while (params.numresolution > 1 && (1 << (params.numresolution - 1)) > std::min(width, height))
        --params.numresolution;  // tiny images have fewer resolution levels
    params.tcp_mct = 0;  // the components as they are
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

// A bare J2K codestream of width x height grey samples of the given precision.
inline std::vector<uint8_t> encode_j2k_grey(const std::vector<int32_t>& samples, int width, int height,
                                            int precision, bool is_signed)
{
    return encode_j2k({samples}, width, height, precision, is_signed);
}

// ---- Deflated data sets

// Raw deflate (no zlib header or trailer), as the Deflated Explicit VR Little
// Endian transfer syntax stores a data set.
inline QByteArray deflate_raw(const QByteArray& in)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&z, uLong(in.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.truncate(int(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

// A deflated DICOM file (preamble and meta header by DCMTK) whose data set is
// the given bytes, explicit VR little endian before deflation.
inline bool write_deflated(const QString& path, const QByteArray& dataset)
{
    DcmFileFormat file;
    put_identity(file.getDataset());
    if (!save(file, path, EXS_DeflatedLittleEndianExplicit))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    f.close();
    // The meta header ends after its group length element and the group.
    if (bytes.size() < 144 || bytes.mid(128, 4) != "DICM" || bytes.mid(132, 6) != QByteArray("\x02\x00\x00\x00UL", 6))
        return false;
    quint32 group = 0;
    std::memcpy(&group, bytes.constData() + 140, 4);
    bytes.truncate(int(144 + group));
    const QByteArray deflated = deflate_raw(dataset);
    if (deflated.isEmpty())
        return false;
    bytes += deflated;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// One element in explicit VR little endian: tag, VR, length (as given, which
// may claim more than follows) and value.
inline QByteArray explicit_element(quint16 group, quint16 element, const char* vr, quint32 length,
                                   const QByteArray& value)
{
    QByteArray e;
    auto put16 = [&](quint16 v) { e += char(v & 0xFF); e += char(v >> 8); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xFFFF)); put16(quint16(v >> 16)); };
    put16(group);
    put16(element);
    e += QByteArray(vr, 2);
    static const char* const long_vrs[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    bool is_long = false;
    for (const char* l : long_vrs)
        is_long = is_long || std::strncmp(l, vr, 2) == 0;
    if (is_long) {
        put16(0);
        put32(length);
    } else {
        put16(quint16(length));
    }
    return e + value;
}

// Frame k of a file as DCMTK renders it at the window (centre, width), 8-bit
// grey in rows; empty when DCMTK cannot render it.
inline QVector<int> dcmtk_frame_greys(const QString& path, int k, int centre, int width)
{
    DicomImage di(QFile::encodeName(path).constData(), 0, unsigned(k), 1);
    if (di.getStatus() != EIS_Normal || !di.isMonochrome() || !di.setWindow(centre, width))
        return {};
    const auto* out = static_cast<const Uint8*>(di.getOutputData(8, 0));
    if (!out)
        return {};
    const size_t count = size_t(di.getWidth()) * size_t(di.getHeight());
    QVector<int> greys;
    for (size_t i = 0; i < count; ++i)
        greys << out[i];
    return greys;
}

// pydicom's pixel_array of a file (with Pillow for JPEG 2000), row by row.
// Not available when /usr/bin/python3 cannot import pydicom, PIL and numpy;
// problem says why an available pydicom gave no array.
struct PydicomPixels {
    bool available = false;
    QString problem;
    int width = 0, height = 0;
    std::vector<int32_t> values;
};

inline PydicomPixels pydicom_pixels(const QString& path, const QString& scratch)
{
    PydicomPixels out;
    QProcess probe;
    probe.start("/usr/bin/python3", {"-c", "import pydicom, PIL, numpy"});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return out;
    out.available = true;
    static const char* script =
        "import sys, warnings\n"
        "warnings.simplefilter('ignore')\n"
        "import pydicom\n"
        "a = pydicom.dcmread(sys.argv[1]).pixel_array\n"
        "open(sys.argv[2], 'wb').write(a.astype('<i4').tobytes())\n"
        "print(a.shape[1], a.shape[0])\n";
    QProcess dump;
    dump.start("/usr/bin/python3", {"-c", script, path, scratch});
    if (!dump.waitForFinished(120000) || dump.exitCode() != 0) {
        out.problem = QString::fromLocal8Bit(dump.readAllStandardError());
        return out;
    }
    const QStringList size = QString::fromLatin1(dump.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    QFile f(scratch);
    if (size.size() != 2 || !f.open(QIODevice::ReadOnly)) {
        out.problem = QStringLiteral("no array written");
        return out;
    }
    out.width = size[0].toInt();
    out.height = size[1].toInt();
    const QByteArray bytes = f.readAll();
    out.values.resize(size_t(bytes.size()) / 4);
    for (size_t i = 0; i < out.values.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + 4 * i;
        out.values[i] = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
    }
    if (out.values.size() != size_t(out.width) * size_t(out.height))
        out.problem = QStringLiteral("array of %1 values for %2 x %3").arg(out.values.size()).arg(out.width).arg(out.height);
    return out;
}

}  // namespace zv_test
