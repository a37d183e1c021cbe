/*
 * Turns DICOM value text into the viewer's numbers and names: integer and real parsing, DA and TM
 * parsing, dates as days since 1899-12-30 with the time of day as a fraction, and person names in
 * display order. The anonymous helpers do the digit checks, trimming and calendar arithmetic;
 * dicom_real_rounded is built on dicom_real. None of the functions reports an error: bad input
 * gives 0, 0.0, nullopt or the name as it came.
 */
#include "catalogue/dicom_value_conversion.h"

#include "imaging/rounding.h"
#include "system/decimal_text.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool is_digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool all_digits(const QString& s, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i)
        if (!is_digit(s[i]))
            return false;
    return true;
}

int two_digits(const QString& s, qsizetype at)
{
    // The caller must already have checked both characters are digits; "1987" at 0 gives 19 and at
    // 2 gives 87.
    return (s[at].unicode() - u'0') * 10 + (s[at + 1].unicode() - u'0');
}

// Blanks and control characters, as the desktop library's Trim sees them.
bool is_trim_char(QChar c)
{
    // Every UTF-16 unit up to 0x20 counts, so NUL, tab, CR and LF are trimmed as well as the
    // blank.
    return c.unicode() <= 0x20;
}

QString trim_controls(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && is_trim_char(s[from]))
        ++from;
    while (to > from && is_trim_char(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

// DA and TM values are padded with a blank to an even length; some writers
// pad with NUL instead.
QString strip_padding(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    auto pad = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0); };
    while (from < to && pad(s[from]))
        ++from;
    while (to > from && pad(s[to - 1]))
        --to;
    return s.mid(from, to - from);
}

bool is_leap_year(int year)
{
    // 2024 is a leap year, 1900 is not (divisible by 100), 2000 is (divisible by 400).
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool is_valid_date(int year, int month, int day)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The year range keeps the int arithmetic of days_from_civil from overflowing; February gets
    // 29 days only in a leap year, so 2023-02-29 fails.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    const int last = kDays[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
    return day <= last;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar; dates of years
// 1 to 9999 only, so every intermediate fits an int.
int days_from_civil(int year, int month, int day)
{
    // January and February are counted as the last months of the previous year, so a leap day
    // falls at the end of the counting year. Traced for 1970-01-01: year 1969, era 4, year_of_era
    // 369, day_of_year 306, day_of_era 135080, and 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // The year is at least 1 before the shift and at least 0 after it, so the truncating division
    // gives the right era.
    const int era = year / 400;  // year >= 0 here
    const int year_of_era = year - era * 400;
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// 1899-12-30, day 0 of the desktop library's dates, counted from 1970-01-01.
constexpr int kDateEpochFrom1970 = -25569;

}  // namespace

namespace zv {
int32_t dicom_integer_part(const QString& text)
{
    const zv::DecimalPrefix p = zv::scan_decimal(text);
    // A negative value may reach 2147483648 in magnitude, so the int32 minimum survives the
    // negation; "-3000000000" clamps to it.
    const int64_t limit = p.negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                     : int64_t(std::numeric_limits<int32_t>::max());
    const int64_t value = std::min(limit, p.magnitude);
    return int32_t(p.negative ? -value : value);
}

double dicom_real(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only blanks are skipped here, not tabs or other control characters.
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;

    // Copy the number's characters into plain ASCII for std::from_chars,
    // which ignores the locale (std::strtod would not).
    std::string number;
    // A '+' is dropped because std::from_chars does not accept a leading plus sign.
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            number.push_back('-');
        ++i;
    }
    // Digits before and after the point count together, so ".5" and "5." both read, while "." or
    // "-" alone give 0.0.
    int mantissa_digits = 0;
    for (; i < n && is_digit(text[i]); ++i, ++mantissa_digits)
        number.push_back(char(text[i].unicode()));
    if (i < n && text[i] == QLatin1Char('.')) {
        number.push_back('.');
        for (++i; i < n && is_digit(text[i]); ++i, ++mantissa_digits)
            number.push_back(char(text[i].unicode()));
    }
    if (mantissa_digits == 0)
        return 0.0;

    // An exponent counts only when digits follow; otherwise the "e" is
    // trailing text.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            exponent.push_back(char(text[j++].unicode()));
        if (j < n && is_digit(text[j])) {
            for (; j < n && is_digit(text[j]); ++j)
                exponent.push_back(char(text[j].unicode()));
            number += exponent;
        }
    }

    // Only the copied characters are parsed, so trailing text is ignored: "3.5mm" gives 3.5.
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    // Out of range: an infinity would poison every later computation.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

double dicom_real_rounded(const QString& text)
{
    return zv::round_half_even_real(zv::dicom_real(text));
}

std::optional<DicomDateParts> parse_dicom_date(const QString& text)
{
    // Padding is stripped first, so "20230115" with a blank or NUL after it still has eight
    // characters.
    const QString s = strip_padding(text);
    zv::DicomDateParts parts;
    // No range check here: "20231345" gives month 13 and day 45, and it is dicom_date_value that
    // tries them exchanged.
    if (s.size() == 8 && all_digits(s, 0, 8)) {
        parts.year = two_digits(s, 0) * 100 + two_digits(s, 2);
        parts.month = two_digits(s, 4);
        parts.day = two_digits(s, 6);
        return parts;
    }
    // The older dotted form YYYY.MM.DD is read the same way.
    if (s.size() == 10 && s[4] == QLatin1Char('.') && s[7] == QLatin1Char('.')
        && all_digits(s, 0, 4) && all_digits(s, 5, 7) && all_digits(s, 8, 10)) {
        parts.year = two_digits(s, 0) * 100 + two_digits(s, 2);
        parts.month = two_digits(s, 5);
        parts.day = two_digits(s, 8);
        return parts;
    }
    return std::nullopt;
}

std::optional<DicomTimeParts> parse_dicom_time(const QString& text)
{
    QString s = strip_padding(text);
    // The fraction must be digits only: "101530.25" reads as 101530, "1015.x" gives nullopt.
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (!all_digits(s, dot + 1, s.size()))
            return std::nullopt;
        s.truncate(dot);  // fractions of a second are not used
    }

    zv::DicomTimeParts parts;
    if (s.contains(QLatin1Char(':'))) {
        // Old form: HH:MM or HH:MM:SS.
        const bool hm = s.size() == 5 && s[2] == QLatin1Char(':');
        const bool hms = s.size() == 8 && s[2] == QLatin1Char(':') && s[5] == QLatin1Char(':');
        if (!hm && !hms)
            return std::nullopt;
        if (!all_digits(s, 0, 2) || !all_digits(s, 3, 5) || (hms && !all_digits(s, 6, 8)))
            return std::nullopt;
        parts.hours = two_digits(s, 0);
        parts.minutes = two_digits(s, 3);
        if (hms)
            parts.seconds = two_digits(s, 6);
        return parts;
    }
    // HH, HHMM or HHMMSS; fields that are absent keep the values DicomTimeParts starts with, and
    // no range check is done here.
    if ((s.size() != 2 && s.size() != 4 && s.size() != 6) || !all_digits(s, 0, s.size()))
        return std::nullopt;
    parts.hours = two_digits(s, 0);
    if (s.size() >= 4)
        parts.minutes = two_digits(s, 2);
    if (s.size() >= 6)
        parts.seconds = two_digits(s, 4);
    return parts;
}

// For year 2023, month 13, day 5 the second try reads 13 May. The result is the day count from
// 1899-12-30: 1900-01-01 gives -25567 - (-25569) = 2.
double dicom_date_value(int year, int month, int day)
{
    if (is_valid_date(year, month, day))
        return double(days_from_civil(year, month, day) - kDateEpochFrom1970);
    if (is_valid_date(year, day, month))
        return double(days_from_civil(year, day, month) - kDateEpochFrom1970);
    return 0.0;
}

double dicom_time_value(int hours, int minutes, int seconds)
{
    // A field out of range gives 0.0 instead of being clamped; 10:30:00 gives 37800 / 86400 =
    // 0.4375.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return 0.0;
    return double(hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

QString format_person_name(const QString& name)
{
    // Component groups (alphabetic=ideographic=phonetic) would otherwise run
    // into one another's fields; the first group that holds a name is used.
    QString n = name;
    // If every group is blank, the first one is kept.
    if (n.contains(QLatin1Char('='))) {
        const QStringList groups = n.split(QLatin1Char('='));
        n = groups.first();
        for (const QString& group : groups) {
            if (!trim_controls(group).isEmpty()) {
                n = group;
                break;
            }
        }
    }
    // A name without components is returned untrimmed.
    if (!n.contains(QLatin1Char('^')))
        return n;

    // Components are family^given^middle^prefix^suffix; anything past the fifth is joined back
    // into the suffix with its carets.
    const QStringList parts = n.split(QLatin1Char('^'));
    const QString family = parts.value(0);
    const QString given = parts.value(1);
    const QString middle = parts.value(2);
    const QString prefix = parts.value(3);
    const QString suffix = parts.size() > 4 ? parts.mid(4).join(QLatin1Char('^')) : QString();

    // "A^B^C^Dr" gives "Dr B C A". Missing parts leave their blanks inside the name ("A^B" gives
    // "B  A"), and only the ends are trimmed.
    QString result = prefix + QLatin1Char(' ') + given + QLatin1Char(' ') + middle + QLatin1Char(' ') + family;
    if (!suffix.isEmpty())
        result += QLatin1Char(',') + suffix;
    return trim_controls(result);
}

}  // namespace zv
