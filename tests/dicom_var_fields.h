/*
 * Gives each dicom_var field a name and a function that renders it as text, kept in one fixed
 * list. field_text looks a single field up by name, and snapshot renders every field in list
 * order. Doubles go through num, and arrays go through join, so two records give equal text only
 * when their values match. Two entries each combine a pair of members: patient_orientation (row,
 * then column) and pixel_spacing (row, then column). A new dicom_var member shows up in snapshots
 * and comparisons only once it is added to the list.
 */
#pragma once
// Every field of a dicom_var record by name, as text (doubles exactly), so
// that tests can compare records field by field and name the one that
// differs.
#include "records/dicom_var.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <utility>

namespace zv_test {

// Formats with 17 significant digits in 'g' style, which is enough to tell any two distinct
// doubles apart. For example, 0.1 gives "0.10000000000000001" and 2.0 gives "2". Values that
// differ only in the last bit therefore never print the same.
inline QString num(double v)
{
    return QString::number(v, 'g', 17);
}

// Renders the values in array order, each through num, separated by single backslashes. For
// example, {1, 0, 0.5} gives "1\0\0.5". An empty array gives an empty string.
template <size_t N>
QString join(const std::array<double, N>& values)
{
    QStringList parts;
    for (double v : values)
        parts << num(v);
    return parts.join(QLatin1Char('\\'));
}

using FieldGetter = std::function<QString(const dicom_var&)>;

// The list is built once, on the first call, as a function-local static whose initialisation C++
// makes thread-safe. Every caller gets the same list in the same order. That order is the line
// order of snapshot.
inline const QList<std::pair<QString, FieldGetter>>& dicom_var_fields()
{
    // Most names equal the member they read. Integer members use QString::number, doubles use num,
    // and string members are returned as they are.
    static const QList<std::pair<QString, FieldGetter>> fields = {
        {"patient_name", [](const dicom_var& d) { return d.patient_name; }},
        {"patient_id", [](const dicom_var& d) { return d.patient_id; }},
        {"patient_sex", [](const dicom_var& d) { return d.patient_sex; }},
        {"study_id", [](const dicom_var& d) { return d.study_id; }},
        {"study_instance_uid", [](const dicom_var& d) { return d.study_instance_uid; }},
        {"birth_date", [](const dicom_var& d) { return num(d.birth_date); }},
        {"study_date", [](const dicom_var& d) { return num(d.study_date); }},
        {"study_time", [](const dicom_var& d) { return num(d.study_time); }},
        {"series_number", [](const dicom_var& d) { return d.series_number; }},
        {"series_instance_uid", [](const dicom_var& d) { return d.series_instance_uid; }},
        {"instance_number", [](const dicom_var& d) { return QString::number(d.instance_number); }},
        {"modality", [](const dicom_var& d) { return d.modality; }},
        {"image_record", [](const dicom_var& d) { return QString::number(d.image_record); }},
        {"pixel_representation", [](const dicom_var& d) { return QString::number(d.pixel_representation); }},
        {"frames_count", [](const dicom_var& d) { return QString::number(d.frames_count); }},
        {"bits_stored", [](const dicom_var& d) { return QString::number(d.bits_stored); }},
        {"local_aet", [](const dicom_var& d) { return d.local_aet; }},
        {"local_host_name", [](const dicom_var& d) { return d.local_host_name; }},
        {"local_ip", [](const dicom_var& d) { return d.local_ip; }},
        {"remote_aet", [](const dicom_var& d) { return d.remote_aet; }},
        {"remote_host_name", [](const dicom_var& d) { return d.remote_host_name; }},
        {"remote_ip", [](const dicom_var& d) { return d.remote_ip; }},
        {"local_port", [](const dicom_var& d) { return QString::number(d.local_port); }},
        {"remote_port", [](const dicom_var& d) { return QString::number(d.remote_port); }},
        {"film_collation", [](const dicom_var& d) { return QString::number(d.film_collation); }},
        {"film_copies", [](const dicom_var& d) { return QString::number(d.film_copies); }},
        {"film_rows", [](const dicom_var& d) { return QString::number(d.film_rows); }},
        {"film_cols", [](const dicom_var& d) { return QString::number(d.film_cols); }},
        {"film_trim", [](const dicom_var& d) { return QString::number(d.film_trim); }},
        {"film_min_density", [](const dicom_var& d) { return QString::number(d.film_min_density); }},
        {"film_max_density", [](const dicom_var& d) { return QString::number(d.film_max_density); }},
        {"printer_colored", [](const dicom_var& d) { return QString::number(d.printer_colored); }},
        {"film_priority", [](const dicom_var& d) { return d.film_priority; }},
        {"film_medium_type", [](const dicom_var& d) { return d.film_medium_type; }},
        {"film_destination", [](const dicom_var& d) { return d.film_destination; }},
        {"film_session_label", [](const dicom_var& d) { return d.film_session_label; }},
        {"film_orientation", [](const dicom_var& d) { return d.film_orientation; }},
        {"film_size_id", [](const dicom_var& d) { return d.film_size_id; }},
        {"film_magnification_type", [](const dicom_var& d) { return d.film_magnification_type; }},
        {"film_smoothing_type", [](const dicom_var& d) { return d.film_smoothing_type; }},
        {"film_border_density", [](const dicom_var& d) { return d.film_border_density; }},
        {"film_empty_image_density", [](const dicom_var& d) { return d.film_empty_image_density; }},
        {"image_orientation", [](const dicom_var& d) { return join(d.image_orientation); }},
        {"patient_orientation",
         [](const dicom_var& d) { return d.patient_orientation_row + "\\" + d.patient_orientation_col; }},
        {"window_width1", [](const dicom_var& d) { return QString::number(d.window_width1); }},
        {"window_center1", [](const dicom_var& d) { return QString::number(d.window_center1); }},
        {"rescale_slope", [](const dicom_var& d) { return num(d.rescale_slope); }},
        {"rescale_intercept", [](const dicom_var& d) { return num(d.rescale_intercept); }},
        {"signed_pixels", [](const dicom_var& d) { return QString::number(d.signed_pixels); }},
        {"frame_rate", [](const dicom_var& d) { return num(d.frame_rate); }},
        {"pixel_spacing",
         [](const dicom_var& d) { return num(d.pixel_spacing_row) + "\\" + num(d.pixel_spacing_col); }},
        {"calibrated", [](const dicom_var& d) { return QString::number(d.calibrated); }},
        {"accession_number", [](const dicom_var& d) { return d.accession_number; }},
        {"study_description", [](const dicom_var& d) { return d.study_description; }},
        {"image_position", [](const dicom_var& d) { return join(d.image_position); }},
    };
    return fields;
}

// Scans the list in order and returns the text of the first entry whose name matches exactly, case
// included. A name that is not in the list is a fatal error, so a misspelt name in a test stops
// the run instead of comparing empty strings.
inline QString field_text(const dicom_var& dv, const QString& name)
{
    for (const auto& [n, get] : dicom_var_fields())
        if (n == name)
            return get(dv);
    // qFatal ends the process, so the return below is never reached.
    qFatal("unknown field %s", qPrintable(name));
    return {};
}

// The whole record as "name=value" lines, to compare two records at once.
inline QStringList snapshot(const dicom_var& dv)
{
    // Gives one "name=value" line per field, in the list's order. Two snapshots therefore line up
    // index by index, and a mismatch names its field. For example, a record whose modality is "CT"
    // contributes the line "modality=CT".
    QStringList out;
    // Each getter runs once per call. A record that differs only in a field missing from the list
    // gives an identical snapshot.
    for (const auto& [n, get] : dicom_var_fields())
        out << n + "=" + get(dv);
    return out;
}

}  // namespace zv_test
