#include "catalogue/dicom_element_values.h"

#include "catalogue/dicom_value_conversion.h"

using zv::DicomStatus;

bool element_first_text(zv::DicomDataSet& ds, QString& text)
{
    if (ds.GetConvertValue() != DicomStatus::Success || ds.ValueCount() < 1)
        return false;
    text = ds.GetStringValues(0);
    return true;
}

void read_element_text(zv::DicomDataSet& ds, QString& field)
{
    field.clear();
    try {
        QString v;
        if (element_first_text(ds, v))
            field = v;
    } catch (...) {
        field.clear();
    }
}

double element_date(zv::DicomDataSet& ds)
{
    try {
        if (ds.GetDateValue(0, 1) != DicomStatus::Success)
            return 0.0;
        const zv::DicomDate d = ds.DateValues(0);
        return Dicom_Date_Value(d.year, d.month, d.day);
    } catch (...) {
        return 0.0;
    }
}

double element_time(zv::DicomDataSet& ds)
{
    try {
        if (ds.GetTimeValue(0, 1) != DicomStatus::Success)
            return 0.0;
        const zv::DicomTime t = ds.TimeValues(0);
        return Dicom_Time_Value(t.hours, t.minutes, t.seconds);
    } catch (...) {
        return 0.0;
    }
}
