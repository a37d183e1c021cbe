#pragma once
// What both readers (data set and DICOMDIR) take from the element at the
// cursor: the tags they know, and value 1 as text, date or time by the
// viewer's conversion rules.
#include "dicom/dicom_dataset.h"
#include "records/dicom_var.h"

#include <QString>

namespace dicom_tags {
using zv::dicom_tag;
constexpr uint32_t kStudyDate = dicom_tag(0x0008, 0x0020);
constexpr uint32_t kStudyTime = dicom_tag(0x0008, 0x0030);
constexpr uint32_t kAccessionNumber = dicom_tag(0x0008, 0x0050);
constexpr uint32_t kModality = dicom_tag(0x0008, 0x0060);
constexpr uint32_t kStudyDescription = dicom_tag(0x0008, 0x1030);
constexpr uint32_t kPatientName = dicom_tag(0x0010, 0x0010);
constexpr uint32_t kPatientId = dicom_tag(0x0010, 0x0020);
constexpr uint32_t kBirthDate = dicom_tag(0x0010, 0x0030);
constexpr uint32_t kPatientSex = dicom_tag(0x0010, 0x0040);
constexpr uint32_t kStudyInstanceUid = dicom_tag(0x0020, 0x000D);
constexpr uint32_t kSeriesInstanceUid = dicom_tag(0x0020, 0x000E);
constexpr uint32_t kStudyId = dicom_tag(0x0020, 0x0010);
constexpr uint32_t kSeriesNumber = dicom_tag(0x0020, 0x0011);
constexpr uint32_t kInstanceNumber = dicom_tag(0x0020, 0x0013);
}  // namespace dicom_tags

// Value 1 of the current element as text, when it has one.
bool element_first_text(zv::DicomDataSet& ds, QString& text);

// The Instance Number at the cursor: 0 without a value or when it does not read.
int32_t element_instance_number(zv::DicomDataSet& ds);

// Reads the element at the cursor into dv when it is one of the identification
// elements both readers share: the texts (Accession Number, Modality, Study
// Description, Patient ID and Sex, the study and series UIDs, Study ID, Series
// Number; cleared first, empty when they do not read), Patient's Name in
// display order ("Unknown" when it does not read), the study date and time and
// the birth date (0.0 when they do not read; a date tried again with month and
// day exchanged), and Instance Number. False for any other tag.
bool read_identification_element(zv::DicomDataSet& ds, dicom_var& dv);

namespace zv {

// A reader works with method errors off, whatever its caller set, and gives
// the data set back as it found it.
class QuietMethodErrors {
public:
    explicit QuietMethodErrors(DicomDataSet& ds) : ds_(ds), errors_(ds.EnableMethodErrors)
    {
        ds.EnableMethodErrors = false;
    }
    ~QuietMethodErrors() { ds_.EnableMethodErrors = errors_; }
    QuietMethodErrors(const QuietMethodErrors&) = delete;
    QuietMethodErrors& operator=(const QuietMethodErrors&) = delete;

private:
    DicomDataSet& ds_;
    bool errors_;
};

}  // namespace zv
