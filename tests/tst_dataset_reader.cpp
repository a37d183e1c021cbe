// The data-set reader: every attribute the record takes from a data set, what
// a read resets and what it carries over from the file before, the pixel
// spacing and half the pixel range, cataloguing with the series thumbnail,
// the cursor it leaves behind, and the two real-value look-ups. Fixtures are
// small files written here with DCMTK, beside pydicom's real CT and MR files.
#include "catalogue/dataset_reader.h"
#include "platform/dicom_dataset.h"
#include "tests/dicom_fixtures.h"
#include "tests/test_support.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <QtTest>

#include <functional>
#include <memory>
#include <set>

using zv::DicomDataSet;
using zv::DicomStatus;
using zv::dicom_tag;
using zv_test::ImageAttributes;

namespace {

using Fields = QList<std::pair<QString, QString>>;

constexpr uint32_t kPixelSpacing = dicom_tag(0x0028, 0x0030);

QString num(double v)
{
    return QString::number(v, 'g', 17);
}

// Days since 1899-12-30 from Qt's own calendar, independent of the reader.
double date_number(int year, int month, int day)
{
    return double(QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

// A time of day as a fraction of a day, from Qt's own time arithmetic.
double time_number(int h, int m, int s)
{
    return QTime(h, m, s).msecsSinceStartOfDay() / 86400000.0;
}

template <size_t N>
QString join(const std::array<double, N>& values)
{
    QStringList parts;
    for (double v : values)
        parts << num(v);
    return parts.join(QLatin1Char('\\'));
}

// The image fields of the record by name, as text; doubles exactly.
QString field_text(const dicom_var& dv, const QString& name)
{
    static const QHash<QString, std::function<QString(const dicom_var&)>> fields = {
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
        {"pixel_representation", [](const dicom_var& d) { return QString::number(d.pixel_representation); }},
        {"bits_stored", [](const dicom_var& d) { return QString::number(d.bits_stored); }},
        {"image_orientation", [](const dicom_var& d) { return join(d.image_orientation); }},
        {"patient_orientation",
         [](const dicom_var& d) { return d.patient_orientation_row + "\\" + d.patient_orientation_col; }},
        {"window_width1", [](const dicom_var& d) { return QString::number(d.window_width1); }},
        {"window_center1", [](const dicom_var& d) { return QString::number(d.window_center1); }},
        {"rescale_slope", [](const dicom_var& d) { return num(d.rescale_slope); }},
        {"rescale_intercept", [](const dicom_var& d) { return num(d.rescale_intercept); }},
        {"signed_pixels", [](const dicom_var& d) { return QString::number(d.signed_pixels); }},
        {"frame_rate", [](const dicom_var& d) { return num(d.frame_rate); }},
        {"pixel_spacing", [](const dicom_var& d) { return num(d.pixel_spacing_row) + "\\" + num(d.pixel_spacing_col); }},
        {"calibrated", [](const dicom_var& d) { return QString::number(d.calibrated); }},
        {"accession_number", [](const dicom_var& d) { return d.accession_number; }},
        {"study_description", [](const dicom_var& d) { return d.study_description; }},
        {"image_position", [](const dicom_var& d) { return join(d.image_position); }},
        {"frames_count", [](const dicom_var& d) { return QString::number(d.frames_count); }},
        {"image_record", [](const dicom_var& d) { return QString::number(d.image_record); }},
        {"film_rows", [](const dicom_var& d) { return QString::number(d.film_rows); }},
        {"remote_aet", [](const dicom_var& d) { return d.remote_aet; }},
    };
    const auto it = fields.find(name);
    if (it == fields.end())
        qFatal("unknown field %s", qPrintable(name));
    return it.value()(d_ref(dv));
}

}  // namespace
