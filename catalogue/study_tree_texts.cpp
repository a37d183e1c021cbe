// Texts of the study tree's nodes.
#include "catalogue/study_tree_texts.h"

#include <QDate>
#include <cmath>

namespace zv {
QString patient_node_text(const _Patient_Record& patient)
{
    return patient.patient_name + ", ID: " + patient.patient_id + ", " + patient.patient_sex;
}

QDate day_of_date_time(double date_time)
{
    // QDate covers far more than any study date; anything beyond is no date.
    constexpr double kLimit = 1.0e9;
    if (!std::isfinite(date_time) || std::fabs(date_time) > kLimit)
        return {};
    return QDate(1899, 12, 30).addDays(qint64(std::trunc(date_time)));
}

QString study_node_text(const _Study_Record& study, const QLocale& locale)
{
    // Day 0 is what a study without a (readable) date holds: no day is shown.
    const QDate day = zv::day_of_date_time(study.study_date_time);
    const QString date = day == QDate(1899, 12, 30) ? QString() : locale.toString(day, QLocale::ShortFormat);
    return "ST: " + study.study_id + ", " + date;
}

QString series_node_text(const _Series_Record& series)
{
    return "SE: " + series.series_number + ", " + series.modality + " (" + QString::number(series.images.size())
           + ")";
}
}  // namespace zv
