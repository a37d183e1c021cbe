/*
 * Scans blanks, an optional sign and decimal digits into a DecimalPrefix. str_to_int accepts the
 * text only when the digits run to its end and the value fits in an int32.
 */
#include "system/decimal_text.h"

#include <algorithm>
#include <limits>

namespace zv {

namespace {

// Past the magnitude of every int32, negative ones included.
constexpr int64_t kMagnitudeCap = -int64_t(std::numeric_limits<int32_t>::min()) + 1;

}  // namespace

DecimalPrefix scan_decimal(const QString& text)
{
    DecimalPrefix p;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only space characters are skipped; tabs stop the scan.
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        p.negative = text[i] == QLatin1Char('-');
        ++i;
    }
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        p.has_digits = true;
        // The cap bounds the magnitude before each multiplication, so multiplying by 10 in int64
        // cannot overflow, however many digits follow.
        p.magnitude = std::min(kMagnitudeCap, p.magnitude * 10 + (text[i].unicode() - u'0'));
    }
    p.end = i;
    return p;
}

std::optional<int32_t> str_to_int(const QString& text)
{
    const DecimalPrefix p = scan_decimal(text);
    // This rejects an empty text, a lone sign, and anything after the digits, including trailing
    // blanks.
    if (!p.has_digits || p.end != text.size())
        return std::nullopt;
    // Negative numbers allow one more unit of magnitude, so "-2147483648" is accepted while
    // "2147483648" is rejected.
    const int64_t limit = p.negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                     : int64_t(std::numeric_limits<int32_t>::max());
    if (p.magnitude > limit)
        return std::nullopt;
    return int32_t(p.negative ? -p.magnitude : p.magnitude);
}

}  // namespace zv
