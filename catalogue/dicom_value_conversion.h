#pragma once
// Conversions of DICOM value texts into the numbers, dates and names the
// record keeps. Shared by the data-set reader and the DICOMDIR reader.
// None of them looks at the C or Qt locale: DICOM always writes a "." as the
// decimal point, whatever the user's settings.
#include <QString>
#include <cstdint>
#include <optional>

namespace zv {
// Integer part of the number the text spells: leading blanks skipped, an
// optional sign, then decimal digits up to the first other character; the
// fraction is dropped ("40.5" -> 40, "-600.5" -> -600). No digits give 0;
// values beyond the int32 range are clamped to it.
int32_t dicom_integer_part(const QString& text);

// The decimal number at the start of the text: leading blanks, optional sign,
// digits, optional point and digits, optional exponent. Characters after the
// number are ignored. No number, or one beyond the range of a double, gives 0.0.
double dicom_real(const QString& text);

// dicom_real rounded half to even ("-1024.5" -> -1024, "2.5" -> 2, "3.5" -> 4).
double dicom_real_rounded(const QString& text);

// Year, month and day as written in a DA value, not validated.
struct DicomDateParts {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Hours, minutes and seconds as written in a TM value, not validated;
// components the value leaves out are 0, fractions of a second are dropped.
struct DicomTimeParts {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// A DA text "YYYYMMDD" or the old "YYYY.MM.DD" (padding blanks and NULs at
// either end ignored). Nothing when the text has neither shape.
std::optional<DicomDateParts> parse_dicom_date(const QString& text);

// A TM text "HH", "HHMM", "HHMMSS" or "HHMMSS.F..." or the old "HH:MM",
// "HH:MM:SS" or "HH:MM:SS.F..." (padding ignored). Nothing for other shapes.
std::optional<DicomTimeParts> parse_dicom_time(const QString& text);

// The date as the desktop library's date number: days since 1899-12-30.
// When year, month and day form no valid date (years 1 to 9999), month and
// day are tried exchanged; when that fails too, 0.0.
double dicom_date_value(int year, int month, int day);

// The time as a fraction of a day. Hours above 23, minutes or seconds above
// 59 (or any negative part) give 0.0.
double dicom_time_value(int hours, int minutes, int seconds);

// A DICOM person name "family^given^middle^prefix^suffix" in display order:
// prefix, given, middle and family joined by single blanks, then "," and the
// suffix when there is one; trimmed of blanks and control characters. The
// suffix takes the rest of the text, carets included. A name without a caret
// is returned unchanged, untrimmed. Of a name with component groups
// (alphabetic=ideographic=phonetic) only the first non-empty group is used.
QString format_person_name(const QString& name);

}  // namespace zv
