/*
 * Reads the identification elements that both readers share from the element at the cursor into a
 * dicom_var. read_identification_element routes text tags through a pointer-to-member table to one
 * reader that clears the field first; the name, dates, time and Instance Number each have their
 * own reader. Each reader catches any exception, logs it and leaves a fixed fallback (empty text,
 * "Unknown", 0.0 or 0), so one bad element does not stop the caller's walk.
 */
#include "catalogue/dicom_element_values.h"

#include "catalogue/dicom_value_conversion.h"
#include "system/exception_log.h"

#include <QtGlobal>

using zv::DicomStatus;

namespace {

// The text field of dicom_var that an element of this tag fills, or null.
QString dicom_var::*text_field_for_tag(uint32_t tag)
{
    using namespace dicom_tags;
    // Maps each plain-text tag to the member it fills, so all nine go through read_element_text;
    // null passes the tag on to the switch in read_identification_element.
    switch (tag) {
    case kAccessionNumber:
        return &dicom_var::accession_number;
    case kModality:
        return &dicom_var::modality;
    case kStudyDescription:
        return &dicom_var::study_description;
    case kPatientId:
        return &dicom_var::patient_id;
    case kPatientSex:
        return &dicom_var::patient_sex;
    case kStudyInstanceUid:
        return &dicom_var::study_instance_uid;
    case kSeriesInstanceUid:
        return &dicom_var::series_instance_uid;
    case kStudyId:
        return &dicom_var::study_id;
    case kSeriesNumber:
        return &dicom_var::series_number;
    default:
        return nullptr;
    }
}

void read_element_text(zv::DicomDataSet& ds, QString& field)
{
    // Cleared before reading, so an element without a value leaves the field empty instead of
    // holding an earlier file's text.
    field.clear();
    try {
        QString v;
        if (element_first_text(ds, v))
            field = v;
    } catch (...) {
        zv::log_caught("dicom_element_values: read_element_text");
        field.clear();
    }
}

void read_element_person_name(zv::DicomDataSet& ds, QString& field)
{
    field.clear();
    try {
        QString v;
        if (element_first_text(ds, v))
            field = zv::format_person_name(v);
    } catch (...) {
        zv::log_caught("dicom_element_values: read_element_person_name");
        // A plain text that throws ends empty, but a name that throws shows as "Unknown"; a name
        // with no value stays empty.
        field = QStringLiteral("Unknown");
    }
}

double element_date(zv::DicomDataSet& ds)
{
    try {
        // 0.0 stands for no date, both here and from dicom_date_value, which also returns it for a
        // day that is invalid as given and with month and day exchanged.
        if (ds.GetDateValue(0, 1) != DicomStatus::Success)
            return 0.0;
        const zv::DicomDate d = ds.DateValues(0);
        return zv::dicom_date_value(d.year, d.month, d.day);
    } catch (...) {
        zv::log_caught("dicom_element_values: element_date");
        return 0.0;
    }
}

double element_time(zv::DicomDataSet& ds)
{
    try {
        if (ds.GetTimeValue(0, 1) != DicomStatus::Success)
            return 0.0;
        const zv::DicomTime t = ds.TimeValues(0);
        return zv::dicom_time_value(t.hours, t.minutes, t.seconds);
    } catch (...) {
        zv::log_caught("dicom_element_values: element_time");
        return 0.0;
    }
}

}  // namespace

bool element_first_text(zv::DicomDataSet& ds, QString& text)
{
    // A failed conversion and an element with zero values both count as no text, and text is then
    // left as it was.
    if (ds.GetConvertValue() != DicomStatus::Success || ds.ValueCount() < 1)
        return false;
    text = ds.GetStringValues(0);
    return true;
}

int32_t element_instance_number(zv::DicomDataSet& ds)
{
    // dicom_integer_part clamps to the int32 range, so an oversized number still gives a value; a
    // throw is logged and gives 0, like a missing value.
    try {
        QString v;
        if (element_first_text(ds, v))
            return zv::dicom_integer_part(v);
    } catch (...) {
        qWarning("Instance Number could not be read");
    }
    return 0;
}

bool read_identification_element(zv::DicomDataSet& ds, dicom_var& dv)
{
    using namespace dicom_tags;
    const uint32_t tag = ds.ElementTag();
    // Text tags are tried first; true tells the caller the element was used, so its own tag switch
    // is skipped.
    if (QString dicom_var::*field = text_field_for_tag(tag)) {
        read_element_text(ds, dv.*field);
        return true;
    }
    switch (tag) {
    case kStudyDate:
        dv.study_date = element_date(ds);
        return true;
    case kStudyTime:
        dv.study_time = element_time(ds);
        return true;
    case kBirthDate:
        dv.birth_date = element_date(ds);
        return true;
    case kPatientName:
        read_element_person_name(ds, dv.patient_name);
        return true;
    case kInstanceNumber:
        dv.instance_number = element_instance_number(ds);
        return true;
    default:
        return false;
    }
}
