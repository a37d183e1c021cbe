#pragma once
// What both readers (data set and DICOMDIR) take from the element at the
// cursor: the tags they know, and value 1 as text, date or time by the
// viewer's conversion rules.
#include "catalogue/dicom_var.h"
#include "platform/dicom_dataset.h"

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

// A text field: cleared, then value 1 when there is one; empty on a failure.
void read_element_text(zv::DicomDataSet& ds, QString& field);

// A person name field: cleared, then value 1 in display order; "Unknown" when
// reading it fails.
void read_element_person_name(zv::DicomDataSet& ds, QString& field);

// Value 1 as a date number (days since 1899-12-30, month and day exchanged
// when that gives the only valid date) or a fraction of a day; 0.0 when it
// does not read.
double element_date(zv::DicomDataSet& ds);
double element_time(zv::DicomDataSet& ds);

// The text field of dicom_var that an element of this tag fills (Accession
// Number, Modality, Study Description, Patient ID and Sex, the study and
// series UIDs, Study ID, Series Number), or null for any other tag.
QString dicom_var::*text_field_for_tag(uint32_t tag);
