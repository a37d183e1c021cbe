#include "catalogue/file_kind.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct KindRow {
    std::string_view extension;
    uint8_t kind;
};

// Searched in this order; the first row holding the extension wins.
constexpr std::array<KindRow, 26> kKinds{{
    {"bmp", 1},
    {"jpg", 2}, {"jpeg", 2},
    {"ljpg", 3},
    {"jp2", 4},
    {"j2k", 5},
    {"cmw", 6},
    {"dcm", 7}, {"dic", 7}, {"dcn", 7}, {"", 7},
    {"dcmj", 19},
    {"tif", 8}, {"tiff", 8},
    {"raw", 9},
    {"avi", 10},
    {"mpg", 11}, {"mpeg", 11}, {"mpv", 11},
    {"wav", 12},
    {"mp3", 13},
    {"doc", 14},
    {"rtf", 15},
    {"htm", 16}, {"html", 16},
    {"txt", 17},
}};

bool is_separator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':');
}

}  // namespace

uint8_t Get_File_Kind(const QString& path)
{
    // The extension starts after the last dot of the name itself; a dot in a
    // folder name does not count.
    qsizetype name_start = path.size();
    while (name_start > 0 && !is_separator(path[name_start - 1]))
        --name_start;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < name_start)
        return 7;  // no extension: DICOMDIR and friends

    // ASCII lower-casing only; a character outside ASCII can match no row.
    std::string ext;
    for (qsizetype i = dot + 1; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c >= u'A' && c <= u'Z')
            ext.push_back(char(c - u'A' + 'a'));
        else if (c < 0x80)
            ext.push_back(char(c));
        else
            return 0;
    }
    const auto row = std::find_if(kKinds.begin(), kKinds.end(),
                                  [&](const KindRow& r) { return r.extension == ext; });
    return row != kKinds.end() ? row->kind : 0;
}
