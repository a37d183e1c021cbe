#pragma once
// Whole numbers written as decimal text. The viewer reads them by two rules,
// which share the scan of blanks, sign and digits: DICOM's integer part of a
// value (catalogue/dicom_value_conversion.h) and the desktop library's strict
// conversion of a typed or stored number.
#include <QString>
#include <cstdint>
#include <optional>

namespace zv {

// The whole number at the start of a text: blanks before it, an optional
// sign, decimal digits. The magnitude stops growing just past the int32
// range, so any number of digits is safe; end is where the digits stop.
struct DecimalPrefix {
    bool negative = false;
    bool has_digits = false;
    int64_t magnitude = 0;
    qsizetype end = 0;
};
DecimalPrefix scan_decimal(const QString& text);

// A whole number as the desktop library converts text: blanks before it, an
// optional sign, decimal digits, nothing after them, within 32 bits.
std::optional<int32_t> str_to_int(const QString& text);

}  // namespace zv
