#pragma once
// The texts of the study tree's nodes.
#include "catalogue/catalogue.h"

#include <QLocale>
#include <QString>

// Level codes of the tree's nodes; each is also the node's picture in the
// tree's image list.
inline constexpr int kPatientNodeLevel = 0;
inline constexpr int kStudyNodeLevel = 1;
inline constexpr int kSeriesNodeLevel = 2;

namespace zv {
// name + ", ID: " + identifier + ", " + sex
QString patient_node_text(const _Patient_Record& patient);

// "ST: " + study identifier + ", " + the date of the study in the locale's
// short date format; nothing after the comma for a study without a date
// (day 0, 1899-12-30).
QString study_node_text(const _Study_Record& study, const QLocale& locale = QLocale());

// "SE: " + series number + ", " + modality + " (" + number of images + ")"
QString series_node_text(const _Series_Record& series);

// The calendar day of a day count from 1899-12-30 (the fraction is the time
// of day and is dropped toward zero); invalid for a value no date can hold.
QDate day_of_date_time(double date_time);
}  // namespace zv
