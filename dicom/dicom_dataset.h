#pragma once
// The DICOM data set of one file, as the readers and the viewer see it: a
// cursor that walks the elements in file order (sequences hold items, items
// hold elements), searches from the cursor, element values as text, dates and
// times as written, the description of a Pixel Data element and its frames as
// bitmaps.
//
// Built on DCMTK's DcmFileFormat, which keeps the items of a sequence - the
// records of a DICOMDIR too - in the order the file holds them; a DICOMDIR is
// loaded with LoadDS like any other file. Within an item the elements come in
// ascending tag order, which is the order a conforming file holds them in.
//
// The members that stand in for the former DICOM component (LoadDS,
// MoveRootElement, GetConvertValue, GetBitmapValue ...) keep its names and
// its way of failing: they return DicomStatus::Success (1) or a failure code,
// and raise DicomException instead when EnableMethodErrors is set.
#include "imaging/bitmap.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace zv {

enum class DicomStatus : int {
    Success = 1,
    FileNotFound = -1,         // no file at the path
    FileUnreadable = -2,       // there, but not a readable file (a folder, no permission)
    NotDicom = -3,             // empty, or neither a DICOM file nor a bare DICOM data set
    Truncated = -4,            // ends inside an element, or holds less pixel data than the image claims
    Corrupt = -5,              // malformed structure, or sequences nested too deeply
    NoDataSet = -6,            // nothing is loaded
    NoElement = -7,            // no element there: a move or a search found none
    NoValue = -8,              // the element has no value of the kind asked for
    BadValue = -9,             // a value that does not read as a date or a time
    NotPixelData = -10,        // the current element is not a Pixel Data element
    BadImageDescription = -11, // Rows, Columns, bits, samples or photometric missing or inconsistent
    TooLarge = -12,            // beyond the sane limits for an image or a file
    UnsupportedTransferSyntax = -13,
    UnsupportedImage = -14,    // a pixel layout this reader does not offer
    FrameOutOfRange = -15,
    DecodeFailed = -16,        // a compressed frame that does not decode
    OutOfMemory = -17,
};

// A short English description of the status, for logs and messages.
QString dicom_status_text(DicomStatus status);

class DicomException : public std::runtime_error {
public:
    explicit DicomException(DicomStatus status);
    DicomStatus status() const { return status_; }

private:
    DicomStatus status_;
};

// Registers DCMTK's JPEG, JPEG-LS and RLE decoders. Safe to call any number
// of times from any thread; LoadDS calls it too. JPEG 2000 is decoded by the
// data set itself (OpenJPEG).
void register_codecs();

// Tag as group * 65536 + element.
constexpr uint32_t dicom_tag(uint16_t group, uint16_t element)
{
    return (uint32_t(group) << 16) | element;
}
constexpr uint32_t kTagPixelData = dicom_tag(0x7FE0, 0x0010);
constexpr uint32_t kTagItem = dicom_tag(0xFFFE, 0xE000);

// A date value's fields exactly as written, not validated: month 13 stays 13.
struct DicomDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// A time value's fields exactly as written, not validated: hour 25 stays 25.
// Components the value leaves out are 0.
struct DicomTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    QString fraction;      // the digits after the point, as written ("" when none)
    int microseconds = 0;  // the same fraction in microseconds
};

// Codes of DicomImageInfo::compression.
enum DicomCompression : int {
    kCompressionNone = 0,         // native pixel data (also in a deflated file)
    kCompressionRle = 1,
    kCompressionJpegLossless = 2,
    kCompressionJpegLossy = 3,
    kCompressionJpegLsLossless = 4,
    kCompressionJpegLsNearLossless = 5,
    kCompressionJ2kLossless = 6,
    kCompressionJ2k = 7,
    kCompressionOther = 8,        // an encapsulated syntax without a decoder here
};

// Codes of DicomImageInfo::photometric.
enum DicomPhotometric : int {
    kPhotometricUnknown = -1,
    kPhotometricMonochrome1 = 0,
    kPhotometricMonochrome2 = 1,
    kPhotometricPaletteColor = 2,
    kPhotometricRgb = 3,
    kPhotometricYbrFull = 4,
    kPhotometricYbrFull422 = 5,
    kPhotometricYbrPartial422 = 6,
    kPhotometricYbrPartial420 = 7,
    kPhotometricYbrIct = 8,
    kPhotometricYbrRct = 9,
    kPhotometricArgb = 10,
    kPhotometricCmyk = 11,
    kPhotometricHsv = 12,
};

// The description of a Pixel Data element, read from the item that holds it
// (the data set for the image, the icon item for an icon).
struct DicomImageInfo {
    int compression = kCompressionNone;
    int photometric = kPhotometricUnknown;
    QString photometric_name;  // Photometric Interpretation as written, trimmed
    int rows = 0;
    int columns = 0;
    uint32_t bits_allocated = 0;
    uint32_t bits_stored = 0;
    uint32_t high_bit = 0;
    int pixel_representation = 0;  // 1: signed samples
    int planar_configuration = 0;
    int samples_per_pixel = 0;
    // Pixels per inch from Pixel Spacing (Imager Pixel Spacing when it is
    // missing) of the same item, rounded; 0 without either.
    int resolution_x = 0;
    int resolution_y = 0;
    int smallest_pixel_value = 0;
    int smallest_pixel_value_flag = 0;  // 1 when Smallest Image Pixel Value is present
    int largest_pixel_value = 0;
    int largest_pixel_value_flag = 0;   // 1 when Largest Image Pixel Value is present
    // Palette Color Lookup Table Descriptors: entries (0 read as 65536),
    // first mapped value, bits an entry; 0 without a palette.
    uint32_t red_entries = 0, red_first = 0, red_bits = 0;
    uint32_t green_entries = 0, green_first = 0, green_bits = 0;
    uint32_t blue_entries = 0, blue_first = 0, blue_bits = 0;
    // The red descriptor's entries and first mapped value when the image is
    // PALETTE COLOR, else 0.
    uint32_t palette_entries = 0;
    uint32_t palette_first = 0;
    int bits_per_pixel = 0;  // of the bitmap a frame decodes to: 8, 16 or 24
    int gray = 0;            // 1 for a grey image, 0 for colour
    uint32_t frames = 0;
    QString transfer_syntax_uid;
};

class DicomDataSet {
public:
    DicomDataSet();
    ~DicomDataSet();
    DicomDataSet(const DicomDataSet&) = delete;
    DicomDataSet& operator=(const DicomDataSet&) = delete;

    // When true, a member that fails raises DicomException instead of
    // returning the failure code.
    bool EnableMethodErrors = false;

    // ---- Loading
    // Reads the file (with or without the 128-byte preamble and "DICM", in any
    // transfer syntax DCMTK reads, deflated included) and puts the cursor on
    // the first element. On failure the data set is empty. Large values stay
    // in the file until they are asked for.
    DicomStatus LoadDS(const QString& path);
    // Calls of LoadDS so far in this process, on any data set, whether the
    // file read or not: how tests see that a load reads its file once.
    static uint64_t load_count();
    // Empties the data set; the bitmap stays until SetBitmap(nullptr).
    void ClearDataSet();
    bool IsLoaded() const;

    // ---- Cursor. The elements form a tree in file order: a sequence's
    // children are its items, an item's children are its elements.
    // First element of the data set (= the first top-level element).
    DicomStatus MoveFirstElement();
    // First top-level element; NoElement when the data set has none.
    DicomStatus MoveRootElement();
    // First child of the current element; the cursor stays when it has none.
    DicomStatus MoveChildElement();
    // Next element after the current one: on the same level when same_level
    // is true (the cursor stays at the level's end), otherwise the next in
    // file order with nested elements included.
    DicomStatus MoveNextElement(bool same_level = true);
    // The element that holds the current level; the cursor stays at the top.
    DicomStatus MoveParentElement();

    // ---- The current element (0 / empty / false without one)
    uint32_t ElementTag() const;       // group * 65536 + element; items are FFFE,E000
    QString ElementVR() const;         // "PN", "SQ" ...; empty for an item
    uint32_t ElementLength() const;    // value length in bytes
    int ElementLevel() const;          // 0 for a top-level element, +1 per item and sequence
    bool IsSequence() const;
    bool IsItem() const;
    // Number of values (value multiplicity); 0 for an empty element, a
    // sequence or an item, 1 for a binary value.
    int ValueCount() const;

    // ---- Searching. The image's own Pixel Data is the one at the top level
    // of the data set; a Pixel Data element nested in an item (an icon) is
    // found only by FindFirstElementInItem with the cursor in that item.
    //
    // From the current element (itself included) to the end of the data set
    // in file order, nested elements included - nested Pixel Data excepted.
    // The cursor moves to the element found and stays otherwise.
    DicomStatus FindFirstElement(uint32_t tag);
    // Within the item that is current or holds the current element (the data
    // set itself at the top level), from its first element, nested elements
    // included; Pixel Data only among the item's own elements.
    DicomStatus FindFirstElementInItem(uint32_t tag);

    // ---- Values of the current element
    // Turns the values into texts, read with GetStringValues(i). Success when
    // the element holds at least one value that reads as text (strings and
    // numbers; not sequences, items or binary values).
    DicomStatus GetConvertValue();
    // Text i (from 0) of the last GetConvertValue. Texts keep the blanks the
    // file holds, but for a last blank, which DCMTK takes for the padding to
    // even length; numbers are in DICOM's text form. Raises DicomException
    // (NoValue) past the last text, whatever EnableMethodErrors says.
    QString GetStringValues(int i) const;
    // All values of the current element joined by "\", as written; empty for
    // an element without text values.
    QString ValueText() const;

    // Reads count dates from value index on (DA, or the date part of DT),
    // exactly as written; read them with DateValues(i), i from 0.
    DicomStatus GetDateValue(int index = 0, int count = 1);
    DicomDate DateValues(int i) const;
    // The same for times (TM, or the time part of DT).
    DicomStatus GetTimeValue(int index = 0, int count = 1);
    DicomTime TimeValues(int i) const;

    // ---- Pixel data: the current element must be a Pixel Data element
    // (NotPixelData otherwise), at the top level or in an item.
    // Describes the image of the current Pixel Data element (frame is checked,
    // all frames share one description). On failure the description of the
    // last success stays.
    DicomStatus GetImageInformation(int frame = 0);
    const DicomImageInfo& ImageInformation() const;
    // Number of frames of the current Pixel Data element; 0 when it is not one
    // or its image cannot be read.
    int FrameCount() const;
    // Decodes frame (from 0) into Bitmap(): Gray8 for 1- and 8-bit unsigned
    // grey, Gray16 for 16-bit grey and signed 8-bit grey (samples masked to
    // Bits Stored, sign-extended when signed), Rgb24 for every colour image
    // (RGB, YBR_FULL, YBR_FULL_422, YBR_ICT/RCT, PALETTE COLOR; deeper samples
    // are cut to 8 bits). MONOCHROME1 sets monochrome1. Grey samples deeper
    // than 16 bits are shifted right until the frame fits 16 bits; the shift is
    // BitmapValueShift(). A JPEG 2000 frame that codes more bits than Bits
    // Stored says keeps them all (bits_stored of the bitmap tells).
    DicomStatus GetBitmapValue(int frame = 0);
    BitmapPtr Bitmap() const;
    void SetBitmap(BitmapPtr bitmap);
    int BitmapValueShift() const;
    // Decodes count frames from first on (count < 0: to the last) into out.
    DicomStatus GetBitmapListValue(BitmapList& out, int first = 0, int count = -1);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    DicomStatus result(DicomStatus status) const;
};

}  // namespace zv
