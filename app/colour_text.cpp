/*
 * Converts colour values to and from text using one table of named constants. Writing searches the
 * table for the first entry with a matching value and falls back to "$" with eight upper-case hex
 * digits. Reading tries the names case-insensitively, then "$" hexadecimal, then decimal. The
 * first sixteen entries also form the basic-colour span.
 */
#include "app/colour_text.h"

#include "system/decimal_text.h"

#include <array>
#include <limits>

namespace zv {

namespace {

// The top byte is set and the index sits in the low bits: index 0x0F becomes 0xFF00000F, which is
// negative as an int32_t.
constexpr int32_t system_colour(int index)
{
    return int32_t(0xFF000000u | uint32_t(index));
}

// The library's colour constants; writing takes the first name whose value
// matches. The basic colours come first.
constexpr size_t kBasicColours = 16;
// Order matters: colour_to_text returns the first entry whose value matches, and the first
// kBasicColours entries must stay the basic colours. The declared count has to equal the number of
// entries.
constexpr std::array<NamedColour, 47> kNamedColours{{
    {rgb_colour(0, 0, 0), "clBlack"},
    {rgb_colour(128, 0, 0), "clMaroon"},
    {rgb_colour(0, 128, 0), "clGreen"},
    {rgb_colour(128, 128, 0), "clOlive"},
    {rgb_colour(0, 0, 128), "clNavy"},
    {rgb_colour(128, 0, 128), "clPurple"},
    {rgb_colour(0, 128, 128), "clTeal"},
    {rgb_colour(128, 128, 128), "clGray"},
    {rgb_colour(192, 192, 192), "clSilver"},
    {rgb_colour(255, 0, 0), "clRed"},
    {rgb_colour(0, 255, 0), "clLime"},
    {rgb_colour(255, 255, 0), "clYellow"},
    {rgb_colour(0, 0, 255), "clBlue"},
    {rgb_colour(255, 0, 255), "clFuchsia"},
    {rgb_colour(0, 255, 255), "clAqua"},
    {rgb_colour(255, 255, 255), "clWhite"},
    {rgb_colour(192, 220, 192), "clMoneyGreen"},
    {rgb_colour(166, 202, 240), "clSkyBlue"},
    {rgb_colour(255, 251, 240), "clCream"},
    {rgb_colour(160, 160, 164), "clMedGray"},
    {system_colour(0x00), "clScrollBar"},
    {system_colour(0x01), "clBackground"},
    {system_colour(0x02), "clActiveCaption"},
    {system_colour(0x03), "clInactiveCaption"},
    {system_colour(0x04), "clMenu"},
    {system_colour(0x05), "clWindow"},
    {system_colour(0x06), "clWindowFrame"},
    {system_colour(0x07), "clMenuText"},
    {system_colour(0x08), "clWindowText"},
    {system_colour(0x09), "clCaptionText"},
    {system_colour(0x0A), "clActiveBorder"},
    {system_colour(0x0B), "clInactiveBorder"},
    {system_colour(0x0C), "clAppWorkSpace"},
    {system_colour(0x0D), "clHighlight"},
    {system_colour(0x0E), "clHighlightText"},
    {system_colour(0x0F), "clBtnFace"},
    {system_colour(0x10), "clBtnShadow"},
    {system_colour(0x11), "clGrayText"},
    {system_colour(0x12), "clBtnText"},
    {system_colour(0x13), "clInactiveCaptionText"},
    {system_colour(0x14), "clBtnHighlight"},
    {system_colour(0x15), "cl3DDkShadow"},
    {system_colour(0x16), "cl3DLight"},
    {system_colour(0x17), "clInfoText"},
    {system_colour(0x18), "clInfoBk"},
    {int32_t(0x1FFFFFFF), "clNone"},
    {int32_t(0x20000000), "clDefault"},
}};

// Digits are summed in 64 bits, and the parse fails as soon as the value passes the 32-bit
// maximum. Leading zeros are therefore allowed ("000000001" gives 1), while any sign, blank or
// other character gives no value. "FF000005" gives the bit pattern 0xFF000005, the system colour
// at index 5.
std::optional<int32_t> parse_hex(const QString& digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    uint64_t value = 0;
    for (const QChar c : digits) {
        const int d = (c >= u'0' && c <= u'9')   ? c.unicode() - u'0'
                      : (c >= u'a' && c <= u'f') ? c.unicode() - u'a' + 10
                      : (c >= u'A' && c <= u'F') ? c.unicode() - u'A' + 10
                                                 : -1;
        if (d < 0)
            return std::nullopt;
        value = value * 16 + uint64_t(d);
        if (value > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
    }
    // The cast keeps the bit pattern, so values from 0x80000000 upward come back negative.
    return int32_t(uint32_t(value));
}

}  // namespace

std::span<const NamedColour> basic_named_colours()
{
    // A view of the table's first sixteen entries; it stays valid because the table is static.
    return std::span<const NamedColour>(kNamedColours).first(kBasicColours);
}

QString colour_to_text(int32_t colour)
{
    for (const NamedColour& c : kNamedColours)
        if (c.value == colour)
            return QString::fromLatin1(c.name);
    // The colour is cast to unsigned first, so a negative colour prints its bit pattern,
    // zero-padded to eight digits. toUpper changes only the hex letters: 0x00ABCDEF becomes
    // "$00ABCDEF".
    return QStringLiteral("$%1").arg(uint32_t(colour), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<int32_t> text_to_colour(const QString& text)
{
    // Names are tried first, so text such as "clRed" never reaches the numeric parsers.
    for (const NamedColour& c : kNamedColours)
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.value;
    if (text.startsWith(u'$'))
        return parse_hex(text.mid(1));
    // A decimal value is written without blanks; one that starts with a blank
    // is no colour.
    if (text.startsWith(u' '))
        return std::nullopt;
    // What is left goes to the decimal parser.
    return str_to_int(text);
}

}  // namespace zv
