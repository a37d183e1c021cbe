// A walk over a data set's structure before DCMTK reads it, for two things
// DCMTK does not guard against itself:
//
// - Values DCMTK reads as it meets them are allocated at the length their
//   element claims before a byte is read. In a plain file DCMTK leaves values
//   beyond a few kilobytes in the file and checks their length against it; in
//   a deflated data set nothing can stay in the file, so a few bytes claiming
//   gigabytes make it allocate gigabytes. The walk checks every length against
//   what is left.
// - DCMTK checks the Directory Record Type of each DICOMDIR record as it
//   reads the record, with a routine that throws on some values longer than a
//   code string may be; the record being read is then lost with everything it
//   holds. The walk runs the same check on a copy of each record type first.
//
// The walk follows DCMTK's reading: from where DCMTK's data set starts, in
// the encoding DCMTK reads it in (both learnt from DCMTK by the loader),
// DCMTK's rule for the size of a length field of an unknown VR,
// the dictionary for sequences in implicit VR, and implicit VR little endian
// inside a UN element of undefined length.
#include "dicom/dicom_dataset_internal.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcvrcs.h>

#include <QtGlobal>

#include <cstring>
#include <exception>
#include <vector>

namespace zv {

namespace {

constexpr uint32_t kUndefinedLength = 0xFFFFFFFFu;
constexpr uint64_t kNoEnd = ~uint64_t(0);
constexpr uint32_t kTagRecordSequence = dicom_tag(0x0004, 0x1220);
constexpr uint32_t kTagRecordType = dicom_tag(0x0004, 0x1430);
// No record type is longer; longer ones are not copied to be checked.
constexpr uint32_t kMaxRecordTypeBytes = 1u << 20;

uint16_t rd16(const uint8_t* p, bool big)
{
    return big ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
}

uint32_t rd32(const uint8_t* p, bool big)
{
    return big ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
               : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Whether DCMTK's check of a Directory Record Type passes the value: the
// element is read from the value's bytes as DCMTK reads it from the file, and
// checked the way its DICOMDIR record does once read.
bool record_type_reads(const uint8_t* value, uint32_t length)
{
    if (length == 0)
        return true;
    try {
        DcmCodeString type(DcmTag(DCM_DirectoryRecordType, EVR_CS), length);
        DcmInputBufferStream in;
        in.setBuffer(value, offile_off_t(length));
        in.setEos();
        type.transferInit();
        const OFCondition read = type.read(in, EXS_LittleEndianExplicit, EGL_noChange, DCM_MaxReadLength);
        type.transferEnd();
        if (read.bad())
            return true;  // as good as DCMTK's own read, which fails the same way
        type.verify(OFTrue);
        return true;
    } catch (const std::exception& e) {
        qWarning("dicom_dataset_scan: a directory record type makes DCMTK throw: %s", e.what());
        return false;
    }
}

// One level of the walk: the data set, a sequence (or encapsulated pixel
// data), or an item.
struct Level {
    uint64_t end = kNoEnd;   // where it ends; kNoEnd when a delimiter ends it
    bool sequence = false;   // items follow
    bool fragments = false;  // fragments follow (encapsulated pixel data)
    bool implicit = false;
    bool big = false;
    bool records = false;    // a Directory Record Sequence: its items are records
    bool record = false;     // a record
};

class Walk {
public:
    Walk(DataSetBytes& in, bool implicit_vr, bool big_endian) : in_(in)
    {
        Level top;
        top.implicit = implicit_vr;
        top.big = big_endian;
        levels_.push_back(top);
    }

    DataSetScan run();

private:
    bool read(uint8_t* out, size_t n)
    {
        if (!in_.read(out, n))
            return false;
        pos_ += n;
        return true;
    }
    bool skip(uint64_t n)
    {
        if (!in_.skip(n))
            return false;
        pos_ += n;
        return true;
    }
    DataSetScan stop(DicomStatus status, bool followed = true) const
    {
        DataSetScan r;
        r.status = status;
        r.complete = false;
        r.followed = followed;
        r.stopped_at = pos_;
        return r;
    }
    static bool implicit_sequence(uint16_t group, uint16_t element)
    {
        return DcmTag(group, element).getEVR() == EVR_SQ;
    }

    DataSetBytes& in_;
    std::vector<Level> levels_;
    uint64_t pos_ = 0;
};

DataSetScan Walk::run()
{
    uint8_t h[8];
    for (;;) {
        while (levels_.size() > 1 && levels_.back().end != kNoEnd && pos_ >= levels_.back().end)
            levels_.pop_back();
        const Level top = levels_.back();
        if (!read(h, 4))
            return DataSetScan();  // the end, or a few bytes DCMTK will not read as an element
        const uint16_t group = rd16(h, top.big);
        const uint16_t element = rd16(h + 2, top.big);

        // Items and delimiters: a 4-byte length in every encoding.
        if (group == 0xFFFE) {
            if (!read(h, 4))
                return DataSetScan();
            const uint32_t length = rd32(h, top.big);
            if (element == 0xE000) {
                if (top.fragments) {
                    if (length == kUndefinedLength)
                        return stop(DicomStatus::Success, false);
                    if (!skip(length))
                        return stop(DicomStatus::Truncated);
                    continue;
                }
                if (!top.sequence)
                    return stop(DicomStatus::Success, false);
                Level item;
                item.end = length == kUndefinedLength ? kNoEnd : pos_ + length;
                item.implicit = top.implicit;
                item.big = top.big;
                item.record = top.records;
                levels_.push_back(item);
            } else if (element == 0xE00D) {
                if (!top.sequence && levels_.size() > 1)
                    levels_.pop_back();
            } else if (element == 0xE0DD) {
                // Ends the innermost sequence, and an item left open in it.
                if (!top.sequence && levels_.size() > 2 && levels_[levels_.size() - 2].sequence)
                    levels_.pop_back();
                if (levels_.back().sequence)
                    levels_.pop_back();
            } else {
                return stop(DicomStatus::Success, false);
            }
            continue;
        }
        if (top.sequence)
            return stop(DicomStatus::Success, false);  // a sequence holds items only

        uint32_t length;
        DcmEVR vr = EVR_UNKNOWN;
        if (top.implicit) {
            if (!read(h, 4))
                return DataSetScan();
            length = rd32(h, top.big);
        } else {
            if (!read(h, 2))
                return DataSetScan();
            const char name[3] = {char(h[0]), char(h[1]), '\0'};
            const DcmVR dcm_vr(name);
            vr = dcm_vr.getEVR();
            if (dcm_vr.usesExtendedLengthEncoding()) {
                if (!read(h, 6))
                    return DataSetScan();
                length = rd32(h + 2, top.big);
            } else {
                if (!read(h, 2))
                    return DataSetScan();
                length = rd16(h, top.big);
            }
        }
        const uint32_t tag = dicom_tag(group, element);

        if (length == kUndefinedLength) {
            // Encapsulated pixel data, or a sequence (a UN one holds implicit
            // VR little endian).
            Level sequence;
            sequence.sequence = true;
            sequence.fragments = tag == kTagPixelData;
            sequence.implicit = top.implicit || vr == EVR_UN;
            sequence.big = vr == EVR_UN ? false : top.big;
            sequence.records = tag == kTagRecordSequence;
            levels_.push_back(sequence);
            continue;
        }
        if (vr == EVR_SQ || (top.implicit && implicit_sequence(group, element))) {
            Level sequence;
            sequence.end = pos_ + length;
            sequence.sequence = true;
            sequence.implicit = top.implicit;
            sequence.big = top.big;
            sequence.records = tag == kTagRecordSequence;
            levels_.push_back(sequence);
            continue;
        }
        if (top.record && tag == kTagRecordType && (top.implicit || vr == EVR_CS)) {
            if (length > kMaxRecordTypeBytes)
                return stop(DicomStatus::Corrupt);
            std::vector<uint8_t> value(length);
            if (!read(value.data(), length))
                return stop(DicomStatus::Truncated);
            if (!record_type_reads(value.data(), length))
                return stop(DicomStatus::Corrupt);
            continue;
        }
        if (!skip(length))
            return stop(DicomStatus::Truncated);
    }
}

bool has_pattern(const uint8_t* d, size_t size, const uint8_t* pattern)
{
    for (size_t at = 0; at + 4 <= size;) {
        const void* p = std::memchr(d + at, pattern[0], size - at - 3);
        if (!p)
            return false;
        at = size_t(static_cast<const uint8_t*>(p) - d);
        if (std::memcmp(d + at, pattern, 4) == 0)
            return true;
        ++at;
    }
    return false;
}

}  // namespace

DataSetScan scan_data_set(DataSetBytes& in, bool implicit_vr, bool big_endian)
{
    return Walk(in, implicit_vr, big_endian).run();
}

DicomStatus scan_record_type_patterns(const uint8_t* d, size_t size)
{
    static const uint8_t sequence_le[4] = {0x04, 0x00, 0x20, 0x12};
    static const uint8_t sequence_be[4] = {0x00, 0x04, 0x12, 0x20};
    if (!has_pattern(d, size, sequence_le) && !has_pattern(d, size, sequence_be))
        return DicomStatus::Success;  // no records anywhere
    for (size_t p = 0; p + 8 <= size; ++p) {
        const bool le = d[p] == 0x04 && d[p + 1] == 0x00 && d[p + 2] == 0x30 && d[p + 3] == 0x14;
        const bool be = d[p] == 0x00 && d[p + 1] == 0x04 && d[p + 2] == 0x14 && d[p + 3] == 0x30;
        if (!le && !be)
            continue;
        // Explicit VR: "CS" and a 2-byte length; implicit: a 4-byte length.
        uint64_t lengths[2] = {kNoEnd, kNoEnd};
        if (d[p + 4] == 'C' && d[p + 5] == 'S')
            lengths[0] = rd16(d + p + 6, be);
        lengths[1] = rd32(d + p + 4, be);
        for (const uint64_t length : lengths) {
            if (length == kNoEnd || length > size - p - 8)
                continue;
            if (length > kMaxRecordTypeBytes || !record_type_reads(d + p + 8, uint32_t(length)))
                return DicomStatus::Corrupt;
        }
    }
    return DicomStatus::Success;
}

}  // namespace zv
