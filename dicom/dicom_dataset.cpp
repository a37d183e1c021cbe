/*
 * Implements DicomDataSet on top of DCMTK. Loading fills a vector of nodes laid out so that each
 * item's subtree is a contiguous run ending at its end index; the cursor is an index into that
 * vector that moves and searches change. Value readers take the DCMTK element under the cursor and
 * fill per-call caches (texts, dates, times), which the indexed accessors then read. Pixel data
 * goes through describe(), which caches the description of the last Pixel Data node asked about,
 * and then decode_pixel_frame with a cache made per load. Every failure passes through result(),
 * and DCMTK exceptions are turned into status codes by try blocks or guarded().
 */
#include "dicom/dicom_dataset.h"

#include "dicom/dicom_dataset_internal.h"
#include "imaging/frame_buffers.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <atomic>
#include <mutex>
#include <new>

namespace zv {

// The switch names every enumerator; the final return serves only values cast from other integers.
QString dicom_status_text(DicomStatus status)
{
    switch (status) {
    case DicomStatus::Success: return QStringLiteral("success");
    case DicomStatus::FileNotFound: return QStringLiteral("file not found");
    case DicomStatus::FileUnreadable: return QStringLiteral("file cannot be read");
    case DicomStatus::NotDicom: return QStringLiteral("not a DICOM file");
    case DicomStatus::Truncated: return QStringLiteral("file is truncated");
    case DicomStatus::Corrupt: return QStringLiteral("file is corrupt");
    case DicomStatus::NoDataSet: return QStringLiteral("no data set loaded");
    case DicomStatus::NoElement: return QStringLiteral("no such element");
    case DicomStatus::NoValue: return QStringLiteral("element has no such value");
    case DicomStatus::BadValue: return QStringLiteral("value cannot be read");
    case DicomStatus::NotPixelData: return QStringLiteral("element is not pixel data");
    case DicomStatus::BadImageDescription: return QStringLiteral("image description is missing or inconsistent");
    case DicomStatus::TooLarge: return QStringLiteral("image or file is too large");
    case DicomStatus::UnsupportedTransferSyntax: return QStringLiteral("transfer syntax not supported");
    case DicomStatus::UnsupportedImage: return QStringLiteral("pixel layout not supported");
    case DicomStatus::FrameOutOfRange: return QStringLiteral("frame out of range");
    case DicomStatus::DecodeFailed: return QStringLiteral("compressed frame cannot be decoded");
    case DicomStatus::OutOfMemory: return QStringLiteral("out of memory");
    }
    return QStringLiteral("unknown error");
}

// what() carries the same text as dicom_status_text, so logs read alike whichever way a failure is
// reported.
DicomException::DicomException(DicomStatus status)
    : std::runtime_error(dicom_status_text(status).toStdString()), status_(status)
{
}

void register_codecs()
{
    // call_once makes concurrent first callers wait for the single registration; every later call
    // returns at once.
    static std::once_flag once;
    std::call_once(once, [] {
        // Colour frames come out colour-by-pixel, YCbCr JPEG as RGB.
        DJDecoderRegistration::registerCodecs(EDC_photometricInterpretation, EUC_never, EPC_colorByPixel);
        DJLSDecoderRegistration::registerCodecs(EJLSUC_never, EJLSPC_colorByPixel);
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

// The cursor, the value caches and the pixel description all live here, so const members such as
// FrameCount can still update the description cache through d_.
struct DicomDataSet::Impl {
    std::unique_ptr<DcmFileFormat> file;
    std::vector<DicomNode> nodes;
    // Kept either -1 (no current element) or a valid index into nodes; node() does no bounds check
    // and relies on this.
    int cur = -1;
    QStringList texts;
    std::vector<DicomDate> dates;
    std::vector<DicomTime> times;
    DicomImageInfo info;
    BitmapPtr bitmap;
    // Right shift applied to grey samples deeper than 16 bits by the last successful decode; reset
    // to 0 by SetBitmap.
    int value_shift = 0;
    // Made only by a successful load and dropped by ClearDataSet; passed to each frame decode.
    std::unique_ptr<DcmFileCache> cache;
    // Description of the Pixel Data node last asked about.
    int described = -1;
    // Status of the last describe(), returned again without rereading while the same node index is
    // asked about.
    DicomStatus described_status = DicomStatus::NotPixelData;
    PixelDescription desc;

    DcmDataset* dataset() const { return file ? file->getDataset() : nullptr; }
    const DicomNode* node() const { return cur >= 0 ? &nodes[size_t(cur)] : nullptr; }
    // Items are not DcmElement, so they give null; a sequence does come back, and has_text_values
    // later turns it away.
    DcmElement* element() const
    {
        const DicomNode* n = node();
        if (!n || n->is_item)
            return nullptr;
        return static_cast<DcmElement*>(n->obj);
    }
    bool utf8_at(int index) const;
    DicomStatus describe(int index);
    void reset_values()
    {
        texts.clear();
        dates.clear();
        times.clear();
    }
};

namespace {

// Values that read as text: strings and numbers, not binary data.
bool has_text_values(DcmElement* e)
{
    // A null element counts as having no text, which lets ValueText pass element() without its own
    // check.
    if (!e || e->ident() == EVR_SQ || e->ident() == EVR_PixelData)
        return false;
    if (e->isaString())
        return true;
    switch (e->ident()) {
    case EVR_US: case EVR_SS: case EVR_UL: case EVR_SL: case EVR_FL: case EVR_FD:
    case EVR_AT: case EVR_up: case EVR_xs: case EVR_SV: case EVR_UV:
        return true;
    default:
        return false;
    }
}

QString decode_text(const OFString& s, bool utf8)
{
    size_t n = s.length();
    // A value such as "1.2.3" followed by a NUL comes back as "1.2.3"; only trailing NULs go, and
    // embedded ones stay.
    while (n > 0 && s[n - 1] == '\0')  // padding of UIDs, never content
        --n;
    return utf8 ? QString::fromUtf8(s.c_str(), qsizetype(n)) : QString::fromLatin1(s.c_str(), qsizetype(n));
}

QString trimmed_value(const OFString& s)
{
    // Unlike decode_text, it always reads Latin-1, removes NULs anywhere and trims blanks at both
    // ends; it serves only date and time values.
    return QString::fromLatin1(s.c_str(), qsizetype(s.length())).remove(QChar(0)).trimmed();
}

bool all_digits(const QString& s)
{
    // An empty string is not all digits, so an empty date, time or fraction part fails the checks
    // that use this.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// DA "YYYYMMDD", or the old "YYYY.MM.DD"; DT from its first 4, 6 or 8 digits.
bool parse_date(QString s, bool datetime, DicomDate& out)
{
    out = DicomDate();
    // The dotted form must be exactly 10 characters with dots at positions 4 and 7; after removal
    // the 8 remaining characters must still all be digits.
    if (!datetime && s.size() == 10 && s[4] == QLatin1Char('.') && s[7] == QLatin1Char('.'))
        s.remove(QLatin1Char('.'));
    if (datetime) {
        // Counts at most 8 leading digits: a DT value with 10 leading digits keeps its first 8,
        // while one with 5 or 7 is rejected.
        int n = 0;
        while (n < s.size() && n < 8 && s[n].isDigit())
            ++n;
        if (n != 4 && n != 6 && n != 8)
            return false;
        s = s.left(n);
    } else if (s.size() != 8 || !all_digits(s)) {
        return false;
    }
    // Fields missing from a 4- or 6-digit DT stay 0, as DicomDate's defaults set them.
    out.year = s.left(4).toInt();
    if (s.size() >= 6)
        out.month = s.mid(4, 2).toInt();
    if (s.size() >= 8)
        out.day = s.mid(6, 2).toInt();
    return true;
}

// TM "HH[MM[SS[.F...]]]", or the old "HH:MM[:SS[.F...]]".
bool parse_time(QString s, DicomTime& out)
{
    out = DicomTime();
    // The fraction is split off before colons are removed, so "12:30:05.5" gives "123005" with
    // fraction "5".
    QString fraction;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        fraction = s.mid(dot + 1);
        s = s.left(dot);
        if (!fraction.isEmpty() && !all_digits(fraction))
            return false;
    }
    // After removal, "1:30" leaves 3 digits and fails the length check; only 2, 4 or 6 digits
    // pass.
    s.remove(QLatin1Char(':'));
    if ((s.size() != 2 && s.size() != 4 && s.size() != 6) || !all_digits(s))
        return false;
    out.hours = s.left(2).toInt();
    if (s.size() >= 4)
        out.minutes = s.mid(2, 2).toInt();
    if (s.size() >= 6)
        out.seconds = s.mid(4, 2).toInt();
    out.fraction = fraction;
    // Fraction "5" pads to "500000", giving 500000 µs; "1234567" is cut to "123456". A bare
    // trailing point leaves an empty fraction and 0.
    out.microseconds = fraction.isEmpty() ? 0 : fraction.left(6).leftJustified(6, QLatin1Char('0')).toInt();
    return true;
}

// The time part of a DT value: after the 8 date digits, before any offset.
QString time_of_datetime(const QString& s)
{
    // A DT value holding only its 8 date digits yields an empty time, which parse_time rejects, so
    // GetTimeValue reports BadValue for it.
    if (s.size() <= 8)
        return QString();
    QString t = s.mid(8);
    for (int i = 0; i < t.size(); ++i)
        if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
            return t.left(i);
    return t;
}

}  // namespace

// Walks the parent chain from the node, checking items only; the first item holding Specific
// Character Set decides, otherwise the data set's value does. Only a value containing "ISO_IR 192"
// selects UTF-8; any other reads as Latin-1.
bool DicomDataSet::Impl::utf8_at(int index) const
{
    // The nearest item up the tree that names a character set decides.
    for (int i = index; i >= 0; i = nodes[size_t(i)].parent) {
        if (!nodes[size_t(i)].is_item)
            continue;
        OFString cs;
        if (static_cast<DcmItem*>(nodes[size_t(i)].obj)->findAndGetOFStringArray(DCM_SpecificCharacterSet, cs).good())
            return cs.find("ISO_IR 192") != OFString_npos;
    }
    OFString cs;
    DcmDataset* ds = dataset();
    return ds && ds->findAndGetOFStringArray(DCM_SpecificCharacterSet, cs).good()
        && cs.find("ISO_IR 192") != OFString_npos;
}

DicomStatus DicomDataSet::Impl::describe(int index)
{
    // A cursor of -1 lands here, so pixel members report NoElement when nothing is current.
    if (index < 0)
        return DicomStatus::NoElement;
    if (described == index)
        return described_status;
    const DicomNode& n = nodes[size_t(index)];
    // The index and a failing status are cached as well, so a damaged Pixel Data node is not
    // reparsed on every call.
    described = index;
    desc = PixelDescription();
    if (n.is_item || n.is_sequence || n.tag != kTagPixelData) {
        described_status = DicomStatus::NotPixelData;
        return described_status;
    }
    // A nested Pixel Data element takes its Rows, Columns and so on from the item that holds it; a
    // top-level one takes them from the data set.
    DcmItem* holder = n.parent >= 0 ? static_cast<DcmItem*>(nodes[size_t(n.parent)].obj) : dataset();
    try {
        described_status = describe_pixel_data(dataset(), holder, static_cast<DcmElement*>(n.obj), desc);
    } catch (const std::bad_alloc&) {
        described_status = DicomStatus::OutOfMemory;
    } catch (...) {
        described_status = DicomStatus::Corrupt;
    }
    return described_status;
}

DicomDataSet::DicomDataSet() : d_(std::make_unique<Impl>()) {}

DicomDataSet::~DicomDataSet() = default;

DicomStatus DicomDataSet::result(DicomStatus status) const
{
    // Only failures raise; Success is always returned as a value.
    if (status != DicomStatus::Success && EnableMethodErrors)
        throw DicomException(status);
    return status;
}

// ---- Loading

namespace {
// Relaxed order is enough: the counter orders no other data, and tests read only its total.
std::atomic<uint64_t> loads_started{0};
}  // namespace

uint64_t DicomDataSet::load_count()
{
    return loads_started.load(std::memory_order_relaxed);
}

DicomStatus DicomDataSet::LoadDS(const QString& path)
{
    // Counted before anything else, so loads that fail count too.
    loads_started.fetch_add(1, std::memory_order_relaxed);
    // Clearing first makes a failed load leave an empty data set; the bitmap and the last image
    // information survive, since ClearDataSet leaves them.
    ClearDataSet();
    register_codecs();
    const DicomStatus s = load_dicom_file(path, d_->file, d_->nodes);
    if (s != DicomStatus::Success) {
        d_->file.reset();
        d_->nodes.clear();
        return result(s);
    }
    // A file with no elements loads but leaves no current element, so cursor moves report
    // NoElement.
    d_->cur = d_->nodes.empty() ? -1 : 0;
    d_->cache = std::make_unique<DcmFileCache>();
    return result(DicomStatus::Success);
}

void DicomDataSet::ClearDataSet()
{
    // Resetting the cached index keeps a later load from reusing a description cached for the same
    // node index in another file.
    d_->described = -1;
    d_->desc = PixelDescription();
    d_->cache.reset();
    d_->nodes.clear();
    d_->cur = -1;
    d_->reset_values();
    d_->file.reset();
}

bool DicomDataSet::IsLoaded() const
{
    return d_->file != nullptr;
}

// ---- Cursor

DicomStatus DicomDataSet::MoveFirstElement()
{
    return MoveRootElement();
}

DicomStatus DicomDataSet::MoveRootElement()
{
    if (!d_->file)
        return result(DicomStatus::NoDataSet);
    if (d_->nodes.empty())
        return result(DicomStatus::NoElement);
    d_->cur = 0;
    // Success returns directly; only failures need result().
    return DicomStatus::Success;
}

DicomStatus DicomDataSet::MoveChildElement()
{
    const DicomNode* n = d_->node();
    if (!n)
        return result(d_->file ? DicomStatus::NoElement : DicomStatus::NoDataSet);
    // A failed move leaves cur unchanged, so the caller stays where it was.
    if (n->first_child < 0)
        return result(DicomStatus::NoElement);
    d_->cur = n->first_child;
    return DicomStatus::Success;
}

DicomStatus DicomDataSet::MoveNextElement(bool same_level)
{
    const DicomNode* n = d_->node();
    if (!n)
        return result(d_->file ? DicomStatus::NoElement : DicomStatus::NoDataSet);
    // Without same_level, cur + 1 is the next node in file order: from a sequence it steps into
    // its first item, from an item's last element it steps out.
    const int next = same_level ? n->next_sibling : (d_->cur + 1 < int(d_->nodes.size()) ? d_->cur + 1 : -1);
    if (next < 0)
        return result(DicomStatus::NoElement);
    d_->cur = next;
    return DicomStatus::Success;
}

DicomStatus DicomDataSet::MoveParentElement()
{
    const DicomNode* n = d_->node();
    if (!n)
        return result(d_->file ? DicomStatus::NoElement : DicomStatus::NoDataSet);
    if (n->parent < 0)
        return result(DicomStatus::NoElement);
    d_->cur = n->parent;
    return DicomStatus::Success;
}

uint32_t DicomDataSet::ElementTag() const
{
    const DicomNode* n = d_->node();
    return n ? n->tag : 0;
}

QString DicomDataSet::ElementVR() const
{
    const DicomNode* n = d_->node();
    if (!n || n->is_item)
        return QString();
    return QString::fromLatin1(DcmVR(n->obj->getVR()).getValidVRName());
}

uint32_t DicomDataSet::ElementLength() const
{
    const DicomNode* n = d_->node();
    if (!n)
        return 0;
    // Items and sequences report the length field they hold; elements report the length of their
    // value.
    if (n->is_item || n->is_sequence)
        return n->obj->getLengthField();
    return static_cast<DcmElement*>(n->obj)->getLength();
}

int DicomDataSet::ElementLevel() const
{
    const DicomNode* n = d_->node();
    return n ? n->depth : 0;
}

bool DicomDataSet::IsSequence() const
{
    const DicomNode* n = d_->node();
    return n && n->is_sequence;
}

bool DicomDataSet::IsItem() const
{
    const DicomNode* n = d_->node();
    return n && n->is_item;
}

int DicomDataSet::ValueCount() const
{
    const DicomNode* n = d_->node();
    if (!n || n->is_item || n->is_sequence)
        return 0;
    DcmElement* e = static_cast<DcmElement*>(n->obj);
    try {
        // An empty element counts 0 values whatever getVM says, and a getVM that throws on a
        // damaged value also gives 0.
        return e->getLength() == 0 ? 0 : int(e->getVM());
    } catch (...) {
        return 0;
    }
}

// ---- Searching

DicomStatus DicomDataSet::FindFirstElement(uint32_t tag)
{
    if (!d_->file)
        return result(DicomStatus::NoDataSet);
    if (d_->cur < 0)
        return result(DicomStatus::NoElement);
    const int count = int(d_->nodes.size());
    // The search starts at the cursor itself, so repeating it with the same tag finds the same
    // element; to find the next one, move past it first.
    for (int i = d_->cur; i < count; ++i) {
        const DicomNode& n = d_->nodes[size_t(i)];
        if (n.tag == tag && !n.is_item && (tag != kTagPixelData || n.depth == 0)) {
            d_->cur = i;
            return DicomStatus::Success;
        }
    }
    return result(DicomStatus::NoElement);
}

DicomStatus DicomDataSet::FindFirstElementInItem(uint32_t tag)
{
    if (!d_->file)
        return result(DicomStatus::NoDataSet);
    const DicomNode* n = d_->node();
    if (!n)
        return result(DicomStatus::NoElement);
    // The item: the current node when it is one, else the one holding it.
    int item = n->is_item ? d_->cur : n->parent;
    // Climbs past any sequence to reach the enclosing item; at the top level this ends at -1,
    // meaning the whole data set.
    while (item >= 0 && !d_->nodes[size_t(item)].is_item)
        item = d_->nodes[size_t(item)].parent;
    const int begin = item >= 0 ? item + 1 : 0;
    const int end = item >= 0 ? d_->nodes[size_t(item)].end : int(d_->nodes.size());
    // For an icon item at depth 1, its own elements are at depth 2, so only a Pixel Data element
    // at depth 2 matches and deeper ones are skipped.
    const int own_depth = item >= 0 ? d_->nodes[size_t(item)].depth + 1 : 0;
    for (int i = begin; i < end; ++i) {
        const DicomNode& c = d_->nodes[size_t(i)];
        if (c.tag == tag && !c.is_item && (tag != kTagPixelData || c.depth == own_depth)) {
            d_->cur = i;
            return DicomStatus::Success;
        }
    }
    return result(DicomStatus::NoElement);
}

// ---- Values

namespace {

// DCMTK's string handling throws on some damaged values; no such exception
// leaves the data set.
template <typename F>
DicomStatus guarded(F&& body, DicomStatus on_throw)
{
    // bad_alloc always maps to OutOfMemory; other exceptions take the caller's code; a status
    // returned normally passes through unchanged.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return DicomStatus::OutOfMemory;
    } catch (...) {
        return on_throw;
    }
}

}  // namespace

DicomStatus DicomDataSet::GetConvertValue()
{
    // Cleared first, and replaced only once every value has read, so any failure leaves no texts
    // rather than a partial list.
    d_->texts.clear();
    DcmElement* e = d_->element();
    if (!e)
        return result(d_->file ? DicomStatus::NoElement : DicomStatus::NoDataSet);
    const DicomStatus s = guarded(
        [&] {
            const int n = ValueCount();
            if (!has_text_values(e) || n <= 0)
                return DicomStatus::NoValue;
            const bool utf8 = d_->utf8_at(d_->cur);
            QStringList texts;
            for (int i = 0; i < n; ++i) {
                OFString text;
                if (e->getOFString(text, unsigned(i), OFFalse).bad())
                    return DicomStatus::NoValue;
                texts.append(decode_text(text, utf8));
            }
            d_->texts = std::move(texts);
            return DicomStatus::Success;
        },
        DicomStatus::NoValue);
    return result(s);
}

QString DicomDataSet::GetStringValues(int i) const
{
    if (i < 0 || i >= d_->texts.size())
        throw DicomException(DicomStatus::NoValue);
    return d_->texts[i];
}

QString DicomDataSet::ValueText() const
{
    DcmElement* e = d_->element();
    QString text;
    // The status is dropped: ValueText never fails or raises, and any error gives empty text.
    guarded(
        [&] {
            OFString s;
            if (has_text_values(e) && e->getLength() != 0 && e->getOFStringArray(s, OFFalse).good())
                text = decode_text(s, d_->utf8_at(d_->cur));
            return DicomStatus::Success;
        },
        DicomStatus::NoValue);
    return text;
}

DicomStatus DicomDataSet::GetDateValue(int index, int count)
{
    d_->dates.clear();
    DcmElement* e = d_->element();
    if (!e)
        return result(d_->file ? DicomStatus::NoElement : DicomStatus::NoDataSet);
    const DicomStatus s = guarded(
        [&] {
            const DcmEVR vr = e->ident();
            if (vr != EVR_DA && vr != EVR_DT)
                return DicomStatus::NoValue;
            // With 2 values, index 1 and count 2 reach value 3 and are refused; a count below 1 is
            // refused too.
            if (index < 0 || count < 1 || index + count > ValueCount())
                return DicomStatus::NoValue;
            std::vector<DicomDate> dates;
            for (int i = index; i < index + count; ++i) {
                OFString text;
                DicomDate date;
                // One value that fails to parse fails the whole call with BadValue, and no dates
                // are kept.
                if (e->getOFString(text, unsigned(i), OFFalse).bad()
                    || !parse_date(trimmed_value(text), vr == EVR_DT, date))
                    return DicomStatus::BadValue;
                dates.push_back(date);
            }
            d_->dates = std::move(dates);
            return DicomStatus::Success;
        },
        DicomStatus::BadValue);
    return result(s);
}

DicomDate DicomDataSet::DateValues(int i) const
{
    if (i < 0 || size_t(i) >= d_->dates.size())
        throw DicomException(DicomStatus::NoValue);
    return d_->dates[size_t(i)];
}

DicomStatus DicomDataSet::GetTimeValue(int index, int count)
{
    d_->times.clear();
    DcmElement* e = d_->element();
    if (!e)
        return result(d_->file ? DicomStatus::NoElement : DicomStatus::NoDataSet);
    const DicomStatus s = guarded(
        [&] {
            const DcmEVR vr = e->ident();
            if (vr != EVR_TM && vr != EVR_DT)
                return DicomStatus::NoValue;
            if (index < 0 || count < 1 || index + count > ValueCount())
                return DicomStatus::NoValue;
            std::vector<DicomTime> times;
            for (int i = index; i < index + count; ++i) {
                OFString text;
                DicomTime time;
                if (e->getOFString(text, unsigned(i), OFFalse).bad())
                    return DicomStatus::BadValue;
                QString value = trimmed_value(text);
                // A DT value keeps only what follows its 8 date digits, with any +/- offset
                // removed, before the time is parsed.
                if (vr == EVR_DT)
                    value = time_of_datetime(value);
                if (!parse_time(value, time))
                    return DicomStatus::BadValue;
                times.push_back(time);
            }
            d_->times = std::move(times);
            return DicomStatus::Success;
        },
        DicomStatus::BadValue);
    return result(s);
}

DicomTime DicomDataSet::TimeValues(int i) const
{
    if (i < 0 || size_t(i) >= d_->times.size())
        throw DicomException(DicomStatus::NoValue);
    return d_->times[size_t(i)];
}

// ---- Pixel data

DicomStatus DicomDataSet::GetImageInformation(int frame)
{
    if (!d_->file)
        return result(DicomStatus::NoDataSet);
    const DicomStatus s = d_->describe(d_->cur);
    if (s != DicomStatus::Success)
        return result(s);
    // Checked after describe, since the frame count comes from the description; a frame out of
    // range leaves info untouched.
    if (frame < 0 || uint32_t(frame) >= d_->desc.info.frames)
        return result(DicomStatus::FrameOutOfRange);
    d_->info = d_->desc.info;
    return DicomStatus::Success;
}

const DicomImageInfo& DicomDataSet::ImageInformation() const
{
    return d_->info;
}

int DicomDataSet::FrameCount() const
{
    // Goes through describe but never through result(), so it returns 0 rather than raising, even
    // with EnableMethodErrors set.
    if (!d_->file || d_->describe(d_->cur) != DicomStatus::Success)
        return 0;
    return int(d_->desc.info.frames);
}

DicomStatus DicomDataSet::GetBitmapValue(int frame)
{
    if (!d_->file)
        return result(DicomStatus::NoDataSet);
    const DicomStatus s = d_->describe(d_->cur);
    if (s != DicomStatus::Success)
        return result(s);
    if (frame < 0 || uint32_t(frame) >= d_->desc.info.frames)
        return result(DicomStatus::FrameOutOfRange);
    try {
        // Its pixels serve the next frame read once the viewer lets it go.
        BitmapPtr bitmap = make_recycled_bitmap();
        int shift = 0;
        const DicomStatus ds = decode_pixel_frame(d_->desc, frame, d_->cache.get(), *bitmap, shift);
        if (ds != DicomStatus::Success)
            return result(ds);
        // The bitmap and shift are replaced only after a successful decode; a failure keeps the
        // previous frame.
        d_->bitmap = std::move(bitmap);
        d_->value_shift = shift;
    } catch (const std::bad_alloc&) {
        return result(DicomStatus::OutOfMemory);
    } catch (const DicomException&) {
        throw;
    } catch (...) {
        return result(DicomStatus::DecodeFailed);
    }
    return DicomStatus::Success;
}

BitmapPtr DicomDataSet::Bitmap() const
{
    return d_->bitmap;
}

void DicomDataSet::SetBitmap(BitmapPtr bitmap)
{
    d_->bitmap = std::move(bitmap);
    // The shift is reset because a bitmap set from outside was not shifted by this data set.
    d_->value_shift = 0;
}

int DicomDataSet::BitmapValueShift() const
{
    return d_->value_shift;
}

DicomStatus DicomDataSet::GetBitmapListValue(BitmapList& out, int first, int count)
{
    out.clear();
    if (!d_->file)
        return result(DicomStatus::NoDataSet);
    const DicomStatus s = d_->describe(d_->cur);
    if (s != DicomStatus::Success)
        return result(s);
    const int frames = int(d_->desc.info.frames);
    // With 10 frames, first 3 and count -1 give count 7.
    if (count < 0)
        count = frames - first;
    if (first < 0 || count < 1 || first >= frames || count > frames - first)
        return result(DicomStatus::FrameOutOfRange);
    // All frames are held at once; refuse lists no machine here can hold.
    const uint64_t per_frame = uint64_t(d_->desc.info.rows) * uint64_t(d_->desc.info.columns)
        * uint64_t(d_->desc.info.bits_per_pixel / 8);
    constexpr uint64_t kMaxListBytes = uint64_t(4) << 30;
    if (per_frame * uint64_t(count) > kMaxListBytes)
        return result(DicomStatus::TooLarge);
    try {
        BitmapList list;
        list.reserve(size_t(count));
        for (int k = first; k < first + count; ++k) {
            // Each frame gets a fresh Bitmap, unlike GetBitmapValue's recycled one, and none of
            // them touches Bitmap() or value_shift.
            auto bitmap = std::make_shared<zv::Bitmap>();
            int shift = 0;
            const DicomStatus ds = decode_pixel_frame(d_->desc, k, d_->cache.get(), *bitmap, shift);
            if (ds != DicomStatus::Success)
                return result(ds);
            list.push_back(std::move(bitmap));
        }
        // out receives the list only when every frame has decoded; otherwise it stays as cleared
        // above.
        out = std::move(list);
    } catch (const std::bad_alloc&) {
        return result(DicomStatus::OutOfMemory);
    } catch (const DicomException&) {
        throw;
    } catch (...) {
        return result(DicomStatus::DecodeFailed);
    }
    return DicomStatus::Success;
}

}  // namespace zv
