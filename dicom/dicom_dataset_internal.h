#pragma once
// Shared between the parts of the DICOM data set (loading, values, pixels);
// not for use outside them.
#include "dicom/dicom_dataset.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcfcache.h>

#include <QString>
#include <memory>
#include <vector>

class DcmElement;
class DcmItem;
class DcmObject;
class DcmPixelSequence;

namespace zv {

// One element or item of the loaded data set, in file order (pre-order: an
// element, then what it holds, then its next sibling).
struct DicomNode {
    DcmObject* obj = nullptr;
    int parent = -1;        // the item or sequence that holds it; -1 at the top level
    int first_child = -1;
    int next_sibling = -1;
    int end = 0;            // one past its last descendant
    int depth = 0;
    uint32_t tag = 0;
    bool is_item = false;
    bool is_sequence = false;
};

// The bytes of a data set, read once from its start to its end.
class DataSetBytes {
public:
    virtual ~DataSetBytes() = default;
    // Exactly n bytes; false when fewer are left. With n 0, out may be null
    // (the buffer of an empty value).
    virtual bool read(uint8_t* out, size_t n) = 0;
    // Passes n bytes; false when fewer are left.
    virtual bool skip(uint64_t n) = 0;
};

// What scan_data_set found.
struct DataSetScan {
    // Truncated: a value claims more bytes than are left; Corrupt: a
    // directory record type DCMTK's own reader would throw on.
    DicomStatus status = DicomStatus::Success;
    // False when the walk stopped before the end: the status above, or a
    // structure it could not follow (followed says which).
    bool complete = true;
    bool followed = true;
    uint64_t stopped_at = 0;  // bytes read or passed when it stopped
};

// Walks a data set's elements, items and fragments as DCMTK will read them,
// passing over the values, before DCMTK reads it: that every value's length
// fits in what is left, and that DCMTK's check of each DICOMDIR record's
// Directory Record Type passes (run on a copy of the value).
DataSetScan scan_data_set(DataSetBytes& in, bool implicit_vr, bool big_endian);

// Directory Record Types found by their tag pattern alone in bytes a walk
// could not follow, read as explicit and as implicit VR; Corrupt when one
// would make DCMTK throw.
DicomStatus scan_record_type_patterns(const uint8_t* d, size_t size);

// Reads the file at path into file and lists its nodes; guards DCMTK against
// files it cannot take (see the .cpp). On failure file is null.
DicomStatus load_dicom_file(const QString& path, std::unique_ptr<DcmFileFormat>& file,
                            std::vector<DicomNode>& nodes);

// A validated description of one Pixel Data element, with what decoding needs.
struct PixelDescription {
    DicomImageInfo info;
    DcmItem* holder = nullptr;        // item with Rows, Columns ... (the data set for the image)
    DcmElement* element = nullptr;    // the Pixel Data element
    DcmPixelSequence* sequence = nullptr;  // its fragments when encapsulated, else null
    E_TransferSyntax xfer = EXS_Unknown;   // transfer syntax of the encapsulated data
    bool big_endian = false;          // native samples are stored big endian
    bool is_j2k = false;              // decoded here with OpenJPEG
    uint64_t frame_bits = 0;          // native: bits of one frame in the file
    uint64_t decoded_frame_bytes = 0; // one frame as DCMTK or OpenJPEG hands it out
    // Encapsulated: for each frame its first fragment (item index in the
    // sequence, the offset table being item 0) and its number of fragments.
    std::vector<std::pair<uint32_t, uint32_t>> fragments;
};

// Describes the Pixel Data element elem held by holder; ds is the data set
// (for the transfer syntax and the character set).
DicomStatus describe_pixel_data(DcmDataset* ds, DcmItem* holder, DcmElement* elem,
                                PixelDescription& out);

// Decodes frame k of a described element into out; value_shift receives the
// right shift applied to grey samples deeper than 16 bits.
DicomStatus decode_pixel_frame(const PixelDescription& desc, int k, DcmFileCache* cache,
                               Bitmap& out, int& value_shift);

}  // namespace zv
