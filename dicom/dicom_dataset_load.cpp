// Loading a DICOM file safely.
//
// DCMTK reads nested sequences by recursion, one level of its stack per level
// of nesting, and a small hostile file of a few thousand nested sequences runs
// an ordinary thread out of stack. So the file is first scanned (without
// reading large values) for an upper bound of its items; DCMTK then reads it
// on a thread whose stack is sized for that bound, and a data set nested more
// deeply than any real one is refused there and freed on the same thread.
// Everything done with the data set later (walks, destruction) then stays
// shallow.
//
// Files that are neither DICOM files (preamble and "DICM") nor bare data sets
// starting with a plausible group are refused before DCMTK sees them: DCMTK
// would read e.g. a block of zeros as a data set of empty elements.
//
// The data set's structure is walked before DCMTK reads it (see
// dicom_dataset_scan.cpp): a deflated data set whose elements claim more than
// it holds, and a DICOMDIR record type DCMTK's reader would throw on (losing
// the half-read record), are refused. What DCMTK may still throw while it
// reads is caught here; what it had allocated for the half-read part is lost.
//
// Every walk starts where DCMTK's data set starts and reads it in the
// encoding DCMTK will use. Both follow from DCMTK's own reading of the meta
// header (the group length may take in more than group 0002, a VR it does not
// know still has a length field it follows) and, where the meta header names
// no transfer syntax DCMTK knows, from its own look at the first element; a
// guess of ours that differed would walk other bytes than DCMTK reads.
#include "dicom/dicom_dataset_internal.h"
#include "system/exception_log.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcerror.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcistrmz.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace zv {

namespace {

// Deepest nesting accepted: 64 sequence levels (a sequence and its item are
// two levels of the tree). Real data sets stay far below.
constexpr int kMaxTreeDepth = 128;

// Stack for the reading thread: a base plus a share for each item the file may
// nest. Sanitizer builds use far larger frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStackPerItem = 24 * 1024;
#else
constexpr size_t kStackPerItem = 4 * 1024;
#endif
constexpr size_t kStackBase = 16u * 1024 * 1024;
// Stack that any thread calling LoadDS can spare for the read itself.
constexpr size_t kInlineStack = 1024 * 1024;
constexpr size_t kStackMax = size_t(1) << 30;
// Deflated data sets larger than this when inflated are refused.
constexpr uint64_t kMaxInflatedBytes = uint64_t(512) << 20;
// DCMTK's reading of the meta header is tried on at most the file's first
// bytes up to here (a meta header takes a few hundred).
constexpr size_t kMetaWindow = 64 * 1024;
// The part of it searched first: a page.
constexpr size_t kFirstMetaPart = 4 * 1024;
// The file's first bytes, read to check it: nearly every file's elements up
// to its pixel data lie in them. Mapping each file costs more than reading
// them (the unmap stops every thread of the process), so the whole file is
// mapped only when the checks need bytes beyond these.
constexpr size_t kHeadBytes = 16 * 1024;
static_assert(kHeadBytes >= kFirstMetaPart);
// Preamble and "DICM": read whole by DCMTK before anything is parsed.
constexpr size_t kPreambleAndPrefix = 132;
// Bytes DCMTK looks at beyond the end of the meta header (the first tag and
// VR of the data set, to tell its encoding).
constexpr size_t kLookAhead = 8;

// How DCMTK will read the data set.
struct Encoding {
    bool implicit = false;
    bool big = false;
    bool deflated = false;
};

// Thrown by a check that needs more of the file than the first bytes read.
struct NeedWholeFile {};

// bytes available of size: a check that would look at bytes beyond those
// starts again on the whole file.
void need_bytes(size_t end, size_t available, size_t size)
{
    if (end > available && available < size)
        throw NeedWholeFile{};
}

uint16_t rd16(const uint8_t* p, bool big)
{
    return big ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
}

uint32_t rd32(const uint8_t* p, bool big)
{
    return big ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
               : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool is_vr(const uint8_t* p)
{
    static const char* const vrs[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO",
                                      "LT", "OB", "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ",
                                      "SS", "ST", "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT",
                                      "UV"};
    for (const char* vr : vrs)
        if (p[0] == uint8_t(vr[0]) && p[1] == uint8_t(vr[1]))
            return true;
    return false;
}

bool is_long_vr(const uint8_t* p)
{
    static const char* const vrs[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
    for (const char* vr : vrs)
        if (p[0] == uint8_t(vr[0]) && p[1] == uint8_t(vr[1]))
            return true;
    return false;
}

bool plausible_first_group(uint16_t group)
{
    return group == 0x0002 || group == 0x0004 || group == 0x0008;
}

// A DICOM file's 128-byte preamble followed by "DICM".
bool has_preamble(const uint8_t* d, size_t size)
{
    return size >= kPreambleAndPrefix && std::memcmp(d + 128, "DICM", 4) == 0;
}

// False when the bytes are neither a DICOM file (preamble and "DICM") nor a
// bare data set starting with a plausible group.
bool looks_like_dicom(const uint8_t* d, size_t size)
{
    if (has_preamble(d, size))
        return true;
    return size >= 8 && (plausible_first_group(rd16(d, false)) || plausible_first_group(rd16(d, true)));
}

// First item tag (FFFE,E000), in either byte order, at or after from; size
// when there is none.
size_t first_item_pattern(const uint8_t* d, size_t size, size_t from)
{
    // Its 0xFE byte comes first in little endian (FE FF 00 E0), second in big (FF FE E0 00).
    for (size_t at = from; at < size; ++at) {
        const void* p = std::memchr(d + at, 0xFE, size - at);
        if (!p)
            break;
        at = size_t(static_cast<const uint8_t*>(p) - d);
        if (size - at >= 4 && d[at + 1] == 0xFF && d[at + 2] == 0x00 && d[at + 3] == 0xE0)
            return at;
        if (at > from && size - at >= 3 && d[at - 1] == 0xFF && d[at + 1] == 0xE0 && d[at + 2] == 0x00)
            return at - 1;
    }
    return size;
}

// Item tags (FFFE,E000) in either byte order, anywhere in the bytes. The
// search goes on just past a pattern's 0xFE byte, so each such byte counts at
// most once and patterns that share bytes all count.
uint64_t count_item_patterns(const uint8_t* d, size_t size)
{
    uint64_t n = 0;
    for (size_t at = first_item_pattern(d, size, 0); at < size;
         at = first_item_pattern(d, size, at + (d[at] == 0xFE ? 1 : 2)))
        ++n;
    return n;
}

// Upper bound of the items of a data set stored without deflation. Follows the
// element headers and skips the values that DCMTK never reads as sequences
// (so large pixel data is not read); where the structure is not plain, every
// item tag pattern in the rest of the bytes is counted instead.
// Only the first available bytes of d are there.
uint64_t count_items(const uint8_t* d, size_t size, size_t available, size_t pos, Encoding enc)
{
    const bool big = enc.big;
    const bool implicit = enc.implicit;
    uint64_t items = 0;
    bool in_fragments = false;  // inside encapsulated Pixel Data
    // Every item tag pattern from pos on: the rest of the file is needed.
    const auto rest_patterns = [&](size_t from) {
        need_bytes(size, available, size);
        return count_item_patterns(d + from, size - from);
    };
    // One element looks at 16 bytes at most: its header and the first bytes of its value.
    constexpr size_t kElementLook = 16;
    while (pos + 8 <= size) {
        need_bytes(pos + kElementLook, available, size);
        const uint16_t group = rd16(d + pos, big);
        const uint16_t element = rd16(d + pos + 2, big);
        if (group == 0xFFFE) {
            const uint32_t len = rd32(d + pos + 4, big);
            pos += 8;
            if (element == 0xE000) {
                ++items;
                if (in_fragments) {
                    if (len == 0xFFFFFFFFu)
                        return items + rest_patterns(pos);
                    if (len > size - pos)
                        return items;
                    pos += len;
                }
            } else if (element == 0xE0DD) {
                in_fragments = false;
            }
            continue;
        }
        if (in_fragments)
            return items + rest_patterns(pos);
        uint32_t len;
        bool sequence = false;
        if (implicit) {
            len = rd32(d + pos + 4, big);
            pos += 8;
        } else {
            const uint8_t* vr = d + pos + 4;
            if (!is_vr(vr))
                return items + rest_patterns(pos);
            if (is_long_vr(vr)) {
                if (pos + 12 > size)
                    return items;
                len = rd32(d + pos + 8, big);
                pos += 12;
            } else {
                len = rd16(d + pos + 6, big);
                pos += 8;
            }
            sequence = vr[0] == 'S' && vr[1] == 'Q';
            // A UN value may be an implicitly encoded sequence.
            if (vr[0] == 'U' && vr[1] == 'N'
                && (len == 0xFFFFFFFFu
                    || (len >= 8 && pos + 4 <= size && rd16(d + pos, false) == 0xFFFE
                        && rd16(d + pos + 2, false) == 0xE000)))
                return items + rest_patterns(pos);
        }
        if (len == 0xFFFFFFFFu) {
            if (group == 0x7FE0 && element == 0x0010)
                in_fragments = true;
            continue;  // what it holds follows
        }
        if (sequence)
            continue;  // its items follow
        // Without explicit VRs, a value that opens with an item may be a sequence.
        if (implicit && len >= 8 && pos + 4 <= size && rd16(d + pos, big) == 0xFFFE
            && rd16(d + pos + 2, big) == 0xE000)
            continue;
        if (len > size - pos)
            return items;  // truncated: DCMTK stops here too
        pos += len;
    }
    return items;
}

// A plain data set's bytes, in memory.
// Only the first available bytes of data are there.
class MemoryBytes : public DataSetBytes {
public:
    MemoryBytes(const uint8_t* data, size_t size, size_t available) : data_(data), size_(size), available_(available) {}
    bool read(uint8_t* out, size_t n) override
    {
        if (n > size_ - at_)
            return false;
        if (n == 0)
            return true;  // out may be null then (an empty value's buffer)
        need_bytes(at_ + n, available_, size_);
        std::memcpy(out, data_ + at_, n);
        at_ += n;
        return true;
    }
    bool skip(uint64_t n) override
    {
        if (n > size_ - at_)
            return false;
        at_ += size_t(n);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t available_;
    size_t at_ = 0;
};

// A deflated data set's bytes as they inflate, counting the item tag patterns
// among them (in either byte order) for the reading thread's stack.
class InflatedBytes : public DataSetBytes {
public:
    InflatedBytes(const QString& path, size_t offset)
        : producer_(OFFilename(QFile::encodeName(path).constData()), offile_off_t(offset)), buffer_(1 << 20)
    {
        if (producer_.good())
            filter_.append(producer_);
    }
    bool read(uint8_t* out, size_t n) override
    {
        while (n > 0) {
            if (at_ == have_ && !fill())
                return false;
            const size_t part = std::min(n, have_ - at_);
            std::memcpy(out, buffer_.data() + at_, part);
            at_ += part;
            out += part;
            n -= part;
        }
        return true;
    }
    bool skip(uint64_t n) override
    {
        while (n > 0) {
            if (at_ == have_ && !fill())
                return false;
            const size_t part = size_t(std::min<uint64_t>(n, have_ - at_));
            at_ += part;
            n -= part;
        }
        return true;
    }
    // Inflates what the walk left, to count it too.
    void drain()
    {
        while (fill()) {
        }
    }
    bool too_large() const { return too_large_; }
    uint64_t item_patterns() const { return patterns_; }

private:
    bool fill()
    {
        at_ = have_ = 0;
        if (too_large_ || !producer_.good() || !filter_.good() || filter_.eos())
            return false;
        const offile_off_t n = filter_.read(buffer_.data(), offile_off_t(buffer_.size()));
        if (n <= 0)
            return false;
        have_ = size_t(n);
        total_ += uint64_t(n);
        if (total_ > kMaxInflatedBytes) {
            too_large_ = true;
            have_ = 0;
            return false;
        }
        for (size_t i = 0; i < have_; ++i) {
            window_ = (window_ << 8) | buffer_[i];
            if (++seen_ >= 4 && (window_ == 0xFEFF00E0u || window_ == 0xFFFEE000u))
                ++patterns_;
        }
        return true;
    }

    DcmFileProducer producer_;
    DcmZLibInputFilter filter_;
    std::vector<uint8_t> buffer_;
    size_t at_ = 0;
    size_t have_ = 0;
    uint64_t total_ = 0;
    uint32_t window_ = 0;
    uint64_t seen_ = 0;
    uint64_t patterns_ = 0;
    bool too_large_ = false;
};

// A deflated data set: inflated once with its structure walked, so that no
// value claims more than the inflated data set holds (DCMTK would allocate
// the claim before reading); items counts the item tag patterns.
DicomStatus check_deflated(const QString& path, size_t offset, uint64_t& items)
{
    InflatedBytes bytes(path, offset);
    const DataSetScan scan = scan_data_set(bytes, false, false);
    if (bytes.too_large())
        return DicomStatus::TooLarge;
    if (scan.status != DicomStatus::Success)
        return scan.status;
    if (!scan.followed)
        return DicomStatus::Corrupt;  // no way to tell what DCMTK would allocate
    bytes.drain();
    if (bytes.too_large())
        return DicomStatus::TooLarge;
    items = bytes.item_patterns();
    return DicomStatus::Success;
}

// A plain data set: DCMTK leaves large values in the file and checks their
// length against it, so only DICOMDIR record types need checking. Where the
// walk stops early, the rest of the bytes are searched for record types.
DicomStatus check_plain(const uint8_t* d, size_t size, size_t available, size_t offset, Encoding encoding)
{
    if (offset >= size)
        return DicomStatus::Success;
    MemoryBytes bytes(d + offset, size - offset, available > offset ? available - offset : 0);
    const DataSetScan scan = scan_data_set(bytes, encoding.implicit, encoding.big);
    if (scan.status == DicomStatus::Corrupt)
        return DicomStatus::Corrupt;
    if (scan.complete)
        return DicomStatus::Success;
    const size_t from = offset + size_t(std::min<uint64_t>(scan.stopped_at, size - offset));
    need_bytes(size, available, size);
    return scan_record_type_patterns(d + from, size - from);
}

DicomStatus status_from_condition(const OFCondition& c)
{
    if (c == EC_StreamNotifyClient || c == EC_InvalidStream || c == EC_EndOfStream)
        return DicomStatus::Truncated;
    if (c == EC_MemoryExhausted)
        return DicomStatus::OutOfMemory;
    return DicomStatus::Corrupt;
}

// The file's first bytes as DCMTK's file stream serves them: a value longer
// than DCMTK keeps in memory is passed over and left in the file (and a pass
// beyond the bytes fails), as when DCMTK reads the file itself.
class PrefixStream : public DcmInputBufferStream {
public:
    PrefixStream(const std::string& filename, const uint8_t* d, size_t size) : filename_(filename.c_str())
    {
        setBuffer(d, offile_off_t(size));
        setEos();
    }
    DcmInputStreamFactory* newFactory() const override { return new DcmInputFileStreamFactory(filename_, tell()); }

private:
    OFFilename filename_;
};

// DCMTK's own look at a data set's first element, which tells it the
// encoding when the meta header names none it knows.
class EncodingProbe : public DcmItem {
public:
    E_TransferSyntax detect(DcmInputStream& in) { return checkTransferSyntax(in); }
};

// DCMTK's reading of the meta header from the file's first limit bytes;
// end is where it stopped.
struct MetaRead {
    MetaRead(const std::string& filename, const uint8_t* d, size_t limit) : stream(filename, d, limit)
    {
        meta.transferInit();
        condition = meta.read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
        meta.transferEnd();
        end = size_t(stream.tell());
    }
    PrefixStream stream;
    DcmMetaInfo meta;
    OFCondition condition;
    size_t end = 0;
};

// Where DCMTK's data set starts and how DCMTK will read it, found by DCMTK's
// own reading of the meta header. That reading is given the file's first
// bytes only up to the first item tag after the preamble, so that it can
// neither nest nor build directory records (a meta header holds neither);
// when it needed bytes beyond those, the meta header is one this check
// cannot follow and the file is refused. A failure DCMTK's reading would
// meet too is returned as DCMTK's load would return it.
//
// Nearly every meta header ends within the first few kilobytes, so the item
// tag is first looked for there only: a search of the whole window touches
// pages of pixel data that nothing else reads. When the reading ended well
// inside those first bytes it saw none beyond them and stands as it is;
// otherwise it is done again with the whole window.
DicomStatus locate_data_set(const std::string& filename, const uint8_t* d, size_t size, size_t available,
                            size_t& offset, Encoding& encoding)
{
    const size_t window = std::min(size, kMetaWindow);
    const size_t preamble = std::min(window, kPreambleAndPrefix);
    const size_t first_part = std::min(window, kFirstMetaPart);
    size_t limit = first_item_pattern(d, first_part, preamble);
    // An item tag found there is the first one; a first part that is the
    // whole window leaves nothing beyond it.
    bool whole = limit < first_part || first_part == window;
    // Without a preamble, items among the first bytes are read as they come:
    // records among them must not have a type that makes DCMTK throw.
    if (!has_preamble(d, size) && first_item_pattern(d, preamble, 0) < preamble) {
        if (!whole) {
            need_bytes(window, available, size);
            limit = first_item_pattern(d, window, preamble);
            whole = true;
        }
        if (scan_record_type_patterns(d, limit) != DicomStatus::Success)
            return DicomStatus::Corrupt;
    }
    auto read = std::make_unique<MetaRead>(filename, d, limit);
    // An item tag cut by the part's end starts up to 3 bytes before it.
    if (!whole && (read->condition.bad() || read->end + kLookAhead + 3 > limit)) {
        need_bytes(window, available, size);
        limit = first_item_pattern(d, window, preamble);
        read = std::make_unique<MetaRead>(filename, d, limit);
    }
    const size_t end = read->end;
    if (limit < size && end + kLookAhead > limit)
        return DicomStatus::Corrupt;
    if (read->condition.bad())
        return status_from_condition(read->condition);

    E_TransferSyntax xfer = EXS_Unknown;
    const char* uid = nullptr;
    if (read->meta.findAndGetString(DCM_TransferSyntaxUID, uid, OFTrue).good() && uid)
        xfer = DcmXfer(uid).getXfer();
    if (xfer == EXS_Unknown)
        xfer = EncodingProbe().detect(read->stream);
    const DcmXfer x(xfer);
    if (x.getStreamCompression() == ESC_unsupported)
        return DicomStatus::Corrupt;  // DCMTK refuses to read it
    offset = end;
    encoding.implicit = x.isImplicitVR();
    encoding.big = x.isBigEndian();
    encoding.deflated = x.getStreamCompression() != ESC_none;
    return DicomStatus::Success;
}

bool is_container(DcmObject* obj)
{
    const DcmEVR vr = obj->ident();
    return vr == EVR_SQ || vr == EVR_item || vr == EVR_dirRecord;
}

// Lists the data set's elements and items in file order, without recursion.
// False when it nests deeper than kMaxTreeDepth.
bool list_nodes(DcmDataset* ds, std::vector<DicomNode>& nodes)
{
    struct Level {
        DcmObject* container;
        int node;        // the container's node; -1 for the data set
        DcmObject* prev; // last child listed
        int last;        // its node
    };
    nodes.clear();
    std::vector<Level> stack;
    stack.push_back({ds, -1, nullptr, -1});
    while (!stack.empty()) {
        const size_t top = stack.size() - 1;
        DcmObject* next = stack[top].container->nextInContainer(stack[top].prev);
        if (!next) {
            if (stack[top].node >= 0)
                nodes[size_t(stack[top].node)].end = int(nodes.size());
            stack.pop_back();
            continue;
        }
        stack[top].prev = next;
        const int index = int(nodes.size());
        DicomNode n;
        n.obj = next;
        n.parent = stack[top].node;
        n.depth = int(top);
        const DcmTag& tag = next->getTag();
        n.tag = (uint32_t(tag.getGTag()) << 16) | tag.getETag();
        const DcmEVR vr = next->ident();
        n.is_item = vr == EVR_item || vr == EVR_dirRecord;
        n.is_sequence = vr == EVR_SQ;
        n.end = index + 1;
        if (stack[top].last >= 0)
            nodes[size_t(stack[top].last)].next_sibling = index;
        else if (stack[top].node >= 0)
            nodes[size_t(stack[top].node)].first_child = index;
        stack[top].last = index;
        nodes.push_back(n);
        if (is_container(next)) {
            if (int(stack.size()) > kMaxTreeDepth)
                return false;
            stack.push_back({next, index, nullptr, -1});
        }
    }
    return true;
}

// The file the checks before DCMTK's read look at: opened with the system's
// calls (Qt's file information and file classes cost as much again as the
// checks), its first bytes read, the whole of it mapped only when the checks
// need more.
class CheckedFile {
public:
    CheckedFile() = default;
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;
    ~CheckedFile() { close(); }

    DicomStatus open(const QString& path, const std::string& filename)
    {
        // Non-blocking: opening a named pipe must not wait for a writer.
        fd_ = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            return QFileInfo::exists(path) ? DicomStatus::FileUnreadable : DicomStatus::FileNotFound;
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return DicomStatus::FileUnreadable;
        if (st.st_size <= 0)
            return DicomStatus::NotDicom;
        if (uint64_t(st.st_size) > uint64_t(std::numeric_limits<size_t>::max()))
            return DicomStatus::TooLarge;
        size_ = size_t(st.st_size);
        return DicomStatus::Success;
    }
    size_t size() const { return size_; }
    // The first n bytes into out; false when they cannot all be read.
    bool read_head(uint8_t* out, size_t n) const
    {
        size_t done = 0;
        while (done < n) {
            const ssize_t r = ::pread(fd_, out + done, n - done, off_t(done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            done += size_t(r);
        }
        return true;
    }
    // The whole file, mapped until close(); null when it cannot be mapped.
    const uint8_t* map()
    {
        if (!data_) {
            void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
            if (p != MAP_FAILED)
                data_ = static_cast<const uint8_t*>(p);
        }
        return data_;
    }
    void close()
    {
        if (data_)
            ::munmap(const_cast<uint8_t*>(data_), size_);
        data_ = nullptr;
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

struct LoadJob {
    std::string filename;
    std::unique_ptr<DcmFileFormat> file;
    std::vector<DicomNode> nodes;
    DicomStatus status = DicomStatus::Success;
};

void run_load(LoadJob& job)
{
    try {
        auto file = std::make_unique<DcmFileFormat>();
        const OFCondition c = file->loadFile(OFFilename(job.filename.c_str()));
        if (c.bad()) {
            job.status = status_from_condition(c);
            return;  // freed here, on the large stack
        }
        if (!list_nodes(file->getDataset(), job.nodes)) {
            job.nodes.clear();
            job.status = DicomStatus::Corrupt;
            return;
        }
        job.file = std::move(file);
        job.status = DicomStatus::Success;
    } catch (const std::bad_alloc&) {
        job.nodes.clear();
        job.status = DicomStatus::OutOfMemory;
    } catch (...) {
        zv::log_caught("dicom_dataset_load: run_load");
        job.nodes.clear();
        job.status = DicomStatus::Corrupt;
    }
}

void* load_thread(void* arg)
{
    run_load(*static_cast<LoadJob*>(arg));
    return nullptr;
}

// The checks before DCMTK reads the file, on its first available bytes d of
// size; throws NeedWholeFile when they need more of them. items: an upper
// bound of the items the file may nest.
DicomStatus check_file(const QString& path, const std::string& filename, const uint8_t* d, size_t size,
                       size_t available, uint64_t& items)
{
    if (!looks_like_dicom(d, size))
        return DicomStatus::NotDicom;
    size_t offset = 0;
    Encoding encoding;
    DicomStatus located;
    try {
        located = locate_data_set(filename, d, size, available, offset, encoding);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const NeedWholeFile&) {
        throw;
    } catch (...) {
        zv::log_caught("dicom_dataset_load: reading the meta header");
        located = DicomStatus::Corrupt;
    }
    if (located != DicomStatus::Success)
        return located;
    if (encoding.deflated)
        return check_deflated(path, offset, items);
    items = count_items(d, size, available, offset, encoding);
    return check_plain(d, size, available, offset, encoding);
}

}  // namespace

DicomStatus load_dicom_file(const QString& path, std::unique_ptr<DcmFileFormat>& file,
                            std::vector<DicomNode>& nodes)
{
    file.reset();
    nodes.clear();

    const std::string filename = QFile::encodeName(path).toStdString();
    CheckedFile f;
    const DicomStatus opened = f.open(path, filename);
    if (opened != DicomStatus::Success)
        return opened;
    const size_t size = f.size();
    uint64_t items = 0;
    try {
        // The first bytes are read; the whole file is mapped only when the
        // checks need more of it.
        const size_t head_size = std::min(size, kHeadBytes);
        std::unique_ptr<uint8_t[]> head(new uint8_t[head_size]);
        if (!f.read_head(head.get(), head_size))
            return DicomStatus::FileUnreadable;
        DicomStatus checked;
        try {
            checked = check_file(path, filename, head.get(), size, head_size, items);
        } catch (const NeedWholeFile&) {
            head.reset();
            const uint8_t* d = f.map();
            if (!d)
                return DicomStatus::FileUnreadable;
            items = 0;
            checked = check_file(path, filename, d, size, size, items);
        }
        if (checked != DicomStatus::Success)
            return checked;
    } catch (const std::bad_alloc&) {
        return DicomStatus::OutOfMemory;
    }
    f.close();  // before DCMTK reads the file: one mapping of it at a time

    if (items > (kStackMax - kStackBase) / kStackPerItem)
        return DicomStatus::TooLarge;
    const size_t stack = kStackBase + size_t(items) * kStackPerItem;

    LoadJob job;
    job.filename = filename;
    // A file that cannot nest deeply enough to matter (nearly every real one)
    // is read right here: a thread for each file would cost more than the read.
    if (items * kStackPerItem <= kInlineStack) {
        run_load(job);
        if (job.status != DicomStatus::Success)
            return job.status;
        file = std::move(job.file);
        nodes = std::move(job.nodes);
        return DicomStatus::Success;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return DicomStatus::OutOfMemory;
    pthread_attr_setstacksize(&attr, stack);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, load_thread, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return DicomStatus::OutOfMemory;
    pthread_join(thread, nullptr);

    if (job.status != DicomStatus::Success)
        return job.status;
    file = std::move(job.file);
    nodes = std::move(job.nodes);
    return DicomStatus::Success;
}

}  // namespace zv
