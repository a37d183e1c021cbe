#pragma once
// The attributes of one image as the viewer uses them, plus the film printer's
// network and film settings that travel in the one global instance.
#include <QString>
#include <array>
#include <cstdint>

struct dicom_var {
    QString patient_name;
    QString patient_id;
    QString patient_sex;
    QString study_id;
    QString study_instance_uid;
    double birth_date = 0.0;   // days since 1899-12-30, 0.0 when absent
    double study_date = 0.0;
    double study_time = 0.0;   // fraction of a day
    QString series_number = QStringLiteral("1");
    QString series_instance_uid;
    int32_t instance_number = 0;
    QString modality;
    uint8_t image_record = 0;
    int32_t pixel_representation = 0;
    int32_t frames_count = 0;
    uint8_t bits_stored = 0;

    QString local_aet;
    QString local_host_name;
    QString local_ip;
    QString remote_aet;
    QString remote_host_name;
    QString remote_ip;
    uint16_t local_port = 0;
    uint16_t remote_port = 0;

    int32_t film_collation = 0;
    int32_t film_copies = 1;
    int32_t film_rows = 5;
    int32_t film_cols = 3;
    int32_t film_trim = -1;
    int32_t film_min_density = -1;
    int32_t film_max_density = -1;
    int32_t printer_colored = 0;
    QString film_priority = QStringLiteral("MED");
    QString film_medium_type = QStringLiteral("BLUE FILM");
    QString film_destination = QStringLiteral("MAGAZINE");
    QString film_session_label = QStringLiteral("Korvantex");
    QString film_orientation = QStringLiteral("PORTRAIT");
    QString film_size_id = QStringLiteral("14INX17IN");
    QString film_magnification_type = QStringLiteral("CUBIC");
    QString film_smoothing_type;
    QString film_border_density = QStringLiteral("BLACK");
    QString film_empty_image_density = QStringLiteral("BLACK");

    std::array<double, 6> image_orientation{};
    QString patient_orientation_row;
    QString patient_orientation_col;
    int32_t window_width1 = 0;
    int32_t window_center1 = 0;
    // Real numbers: a slope of 0.5 or an intercept of -1024.5 must survive.
    double rescale_slope = 0.0;
    double rescale_intercept = 0.0;
    uint8_t signed_pixels = 0;
    double frame_rate = 25.0;  // frames per second; a file without Frame Time plays at this rate
    double pixel_spacing_row = 1.0;
    double pixel_spacing_col = 1.0;
    uint8_t calibrated = 0;
    QString accession_number;
    QString study_description;
    std::array<double, 3> image_position{};
};

// The image read last (or the fixed values after a picture file).
extern dicom_var global_dicom_var;

namespace zv {

// dicom_var::printer_colored for a grayscale and for a colour film printer;
// any other value leaves the print classes to the print library's default.
constexpr int32_t kPrinterGrayscale = 1;
constexpr int32_t kPrinterColour = 2;

inline bool printer_kind_set(const dicom_var& dv)
{
    return dv.printer_colored == kPrinterGrayscale || dv.printer_colored == kPrinterColour;
}

// The levels of what names an image, from the patient down.
enum class IdentificationLevel { patient, study, series, image };

// Gives dv blank's values for the fields of level `from` and every level
// below it, so that nothing a record lacks can show what an earlier image or
// record held: the patient (name, ID, sex, birth date), the study (UID, ID,
// date and time, accession number, description), the series (UID, number,
// modality) and the image (instance number, patient orientation, image
// position, frame rate). The network and film settings, the pixel
// description and the window, rescale and spacing values stay.
void reset_identification(dicom_var& dv, IdentificationLevel from, const dicom_var& blank = dicom_var{});

// A record with every text empty and every number and date 0, where the
// directory reader starts from; the settings keep their defaults.
dicom_var empty_record();

}  // namespace zv
