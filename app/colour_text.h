#pragma once
// Colour values as text, in the desktop library's convention that the
// settings store uses: a colour constant's name ("clNavy", "clBtnFace"),
// otherwise "$" and eight upper-case hexadecimal digits ("$00030201").
// Plain colours are 0x00BBGGRR; system colours are 0xFF000000 | index.
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace zv {

constexpr int32_t rgb_colour(int r, int g, int b)
{
    return int32_t((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct NamedColour {
    int32_t value;
    const char* name;  // "clBlack" ...
};

// The 16 basic colours, black to white, as the desktop's font dialog lists them.
std::span<const NamedColour> basic_named_colours();

// The constant's name when one has this value, else "$XXXXXXXX".
QString colour_to_text(int32_t colour);

// A constant's name (any letter case), a 32-bit decimal number, or "$" and
// hexadecimal digits worth at most 32 bits (taken as the colour's bit
// pattern). Anything else, the empty text and blanks included, gives no value.
std::optional<int32_t> text_to_colour(const QString& text);

}  // namespace zv
