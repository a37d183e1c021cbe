// The catalogue: additions level by level, the series-number key and the two sorts.
#include "catalogue/catalogue.h"

#include <cmath>
#include <limits>

// Builds and orders a four-level catalogue of patients, studies, series and images, one file's
// attributes at a time. Add_To_Catalogue walks down the levels, matching a patient by ID and name
// and a study or series by instance UID, and at the first level with no match builds a fresh
// branch from there down through the Add_ helpers, each making its record and calling the next
// lower one. Sort_Series_By_Number orders series by a key parsed from their series-number text,
// then images by instance number. complete_series_thumbnails gives each image of a series a
// thumbnail that exists, where one can be found or made.
Array_Patient_Record patient_records;

namespace {

// Only the file, the thumbnail and the instance number are kept per image; the other attributes
// live at the higher levels.
void Add_Image(_Series_Record& series, const dicom_var& attributes, const QString& file_name,
               const QString& thumbnail_file)
{
    _Image_Record image;
    image.file_name = file_name;
    image.thumbnail_file = thumbnail_file;
    image.instance_number = attributes.instance_number;
    series.images.append(std::move(image));
}

// A new series always starts with the image that caused it, so no series made here is empty.
void Add_Series(_Study_Record& study, const dicom_var& attributes, const QString& file_name,
                const QString& thumbnail_file)
{
    _Series_Record series;
    series.series_instance_uid = attributes.series_instance_uid;
    series.series_number = attributes.series_number;
    series.modality = attributes.modality;
    Add_Image(series, attributes, file_name, thumbnail_file);
    study.series.append(std::move(series));
}

void Add_Study(_Patient_Record& patient, const dicom_var& attributes, const QString& file_name,
               const QString& thumbnail_file)
{
    _Study_Record study;
    study.study_instance_uid = attributes.study_instance_uid;
    // Whole days of the date plus the time of day; trunc drops the fraction
    // toward zero for dates before 1899-12-30 too.
    const double day = std::trunc(attributes.study_date);
    // Only the fraction of study_time counts: date 45000.9 with time 2.25 gives 45000 + 0.25 =
    // 45000.25.
    const double time_of_day = attributes.study_time - std::trunc(attributes.study_time);
    study.study_date_time = day + time_of_day;
    study.accession_number = attributes.accession_number;
    study.study_id = attributes.study_id;
    study.study_description = attributes.study_description;
    Add_Series(study, attributes, file_name, thumbnail_file);
    patient.studies.append(std::move(study));
}

// New patients are appended, so records keep the order in which each patient's first file arrived.
void Add_Patient(Array_Patient_Record& records, const dicom_var& attributes,
                 const QString& file_name, const QString& thumbnail_file)
{
    _Patient_Record patient;
    patient.patient_name = attributes.patient_name;
    patient.patient_id = attributes.patient_id;
    patient.patient_sex = attributes.patient_sex;
    patient.birth_date = attributes.birth_date;
    Add_Study(patient, attributes, file_name, thumbnail_file);
    records.append(std::move(patient));
}

int hex_digit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

}  // namespace

// Returns true when a new patient, study or series was made, false when the image joined an
// existing series; a file added twice becomes two images.
bool Add_To_Catalogue(Array_Patient_Record& records, const dicom_var& attributes,
                      const QString& file_name, const QString& thumbnail_file)
{
    // QString equality compares every code unit: exact, case-sensitive, untrimmed.
    _Patient_Record* patient = nullptr;
    for (_Patient_Record& candidate : records) {
        if (candidate.patient_id == attributes.patient_id
            && candidate.patient_name == attributes.patient_name) {
            patient = &candidate;
            break;
        }
    }
    if (!patient) {
        Add_Patient(records, attributes, file_name, thumbnail_file);
        return true;
    }

    _Study_Record* study = nullptr;
    // Studies are matched only within the found patient, so the same study UID under another
    // patient gives a separate study.
    for (_Study_Record& candidate : patient->studies) {
        if (candidate.study_instance_uid == attributes.study_instance_uid) {
            study = &candidate;
            break;
        }
    }
    if (!study) {
        Add_Study(*patient, attributes, file_name, thumbnail_file);
        return true;
    }

    _Series_Record* series = nullptr;
    for (_Series_Record& candidate : study->series) {
        if (candidate.series_instance_uid == attributes.series_instance_uid) {
            series = &candidate;
            break;
        }
    }
    if (!series) {
        Add_Series(*study, attributes, file_name, thumbnail_file);
        return true;
    }

    Add_Image(*series, attributes, file_name, thumbnail_file);
    return false;
}

namespace zv {
// Accepts leading spaces, an optional sign, an optional hex prefix ($, x, X or 0x) and digits; any
// other text gives 0. For example " -0x1F" gives -31, "12 " gives 0 and "" gives 0.
int32_t series_number_key(const QString& text)
{
    const qsizetype length = text.size();
    qsizetype at = 0;
    while (at < length && text.at(at) == u' ')
        ++at;

    bool negative = false;
    if (at < length && (text.at(at) == u'+' || text.at(at) == u'-')) {
        negative = text.at(at) == u'-';
        ++at;
    }

    int base = 10;
    if (at < length && text.at(at) == u'$') {
        base = 16;
        ++at;
    } else if (at < length && (text.at(at) == u'x' || text.at(at) == u'X')) {
        base = 16;
        ++at;
    } else if (at + 1 < length && text.at(at) == u'0'
               && (text.at(at + 1) == u'x' || text.at(at + 1) == u'X')) {
        base = 16;
        at += 2;
    }

    // A lone sign or prefix, such as "-" or "$", also ends here.
    if (at == length)
        return 0;  // no digits at all

    // The magnitude may reach 2^31 only for a negative value.
    const int64_t limit = negative ? int64_t(std::numeric_limits<int32_t>::max()) + 1
                                   : int64_t(std::numeric_limits<int32_t>::max());
    int64_t magnitude = 0;
    for (; at < length; ++at) {
        const int digit = hex_digit(text.at(at));
        if (digit < 0 || digit >= base)
            return 0;  // trailing blank, point, letter or anything else
        magnitude = magnitude * base + digit;
        // Checked after every digit, so magnitude stays far inside int64; "-2147483648" gives the
        // int32 minimum, "2147483648" gives 0.
        if (magnitude > limit)
            return 0;
    }
    return int32_t(negative ? -magnitude : magnitude);
}
}  // namespace zv

// Series are reordered within each study only, then images within every series, so both orders
// hold on return.
void Sort_Series_By_Number(Array_Patient_Record& records)
{
    for (_Patient_Record& patient : records)
        for (_Study_Record& study : patient.studies)
            zv::exchange_sort(study.series, [](const _Series_Record& series) {
                return zv::series_number_key(series.series_number);
            });
    Sort_Images_By_Instance(records);
}

void Sort_Images_By_Instance(Array_Patient_Record& records)
{
    for (_Patient_Record& patient : records)
        for (_Study_Record& study : patient.studies)
            for (_Series_Record& series : study.series)
                zv::exchange_sort(series.images,
                                  [](const _Image_Record& image) { return image.instance_number; });
}

namespace zv {
// Finds the lowest instance number without relying on any sort; on a tie the earlier image in the
// list wins, and an empty series gives nullptr.
const _Image_Record* first_image_of_series(const _Series_Record& series)
{
    const _Image_Record* first = nullptr;
    for (const _Image_Record& image : series.images)
        if (!first || image.instance_number < first->instance_number)
            first = &image;
    return first;
}

void complete_series_thumbnails(Array_Patient_Record& records,
                                const std::function<QString(const _Series_Record&)>& make,
                                const std::function<bool(const QString&)>& exists)
{
    for (_Patient_Record& patient : records) {
        for (_Study_Record& study : patient.studies) {
            for (_Series_Record& series : study.series) {
                QString shown;
                for (const _Image_Record& image : std::as_const(series.images)) {
                    // The first image whose thumbnail exists supplies the series' picture; make is
                    // asked only when none does.
                    if (!image.thumbnail_file.isEmpty() && exists(image.thumbnail_file)) {
                        shown = image.thumbnail_file;
                        break;
                    }
                }
                if (shown.isEmpty() && make)
                    shown = make(series);
                // A series where neither an existing nor a made thumbnail is found is left
                // unchanged.
                if (shown.isEmpty())
                    continue;
                // Images whose thumbnail is empty or missing take the shown one; exists is called
                // again for each image.
                for (_Image_Record& image : series.images)
                    if (image.thumbnail_file.isEmpty() || !exists(image.thumbnail_file))
                        image.thumbnail_file = shown;
            }
        }
    }
}
}  // namespace zv
