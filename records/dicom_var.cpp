/*
 * Defines the global image record and two helpers. One resets identification fields level by level
 * from a blank record, and the other builds the zeroed record that directory reading starts from.
 */
#include "records/dicom_var.h"

dicom_var global_dicom_var;

namespace zv {

void reset_identification(dicom_var& dv, IdentificationLevel from, const dicom_var& blank)
{
    // The levels are ordered from the patient down, so each test includes every level below. With
    // from = series, only the series and image fields are reset.
    if (from <= IdentificationLevel::patient) {
        dv.patient_name = blank.patient_name;
        dv.patient_id = blank.patient_id;
        dv.patient_sex = blank.patient_sex;
        dv.birth_date = blank.birth_date;
    }
    if (from <= IdentificationLevel::study) {
        dv.study_instance_uid = blank.study_instance_uid;
        dv.study_id = blank.study_id;
        dv.study_date = blank.study_date;
        dv.study_time = blank.study_time;
        dv.accession_number = blank.accession_number;
        dv.study_description = blank.study_description;
    }
    if (from <= IdentificationLevel::series) {
        dv.series_instance_uid = blank.series_instance_uid;
        dv.series_number = blank.series_number;
        dv.modality = blank.modality;
    }
    // Image-level fields are reset whatever the level.
    dv.instance_number = blank.instance_number;
    dv.patient_orientation_row = blank.patient_orientation_row;
    dv.patient_orientation_col = blank.patient_orientation_col;
    dv.image_position = blank.image_position;
    dv.frame_rate = blank.frame_rate;
}

dicom_var empty_record()
{
    dicom_var dv;
    // A default record holds series number "1", frame rate 25 and spacing 1.0; these three are
    // overridden to empty or zero.
    dv.series_number.clear();
    dv.frame_rate = 0.0;
    dv.pixel_spacing_row = dv.pixel_spacing_col = 0.0;
    return dv;
}

}  // namespace zv
