#include "catalogue/file_kind.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct KindRow {
    std::string_view extension;
    uint8_t kind;
};

using namespace zv::file_kind;

// Searched in this order; the first row holding the extension wins.
constexpr std::array<KindRow, 26> kKinds{{
    {"bmp", kBmp},
    {"jpg", kJpeg}, {"jpeg", kJpeg},
    {"ljpg", kLosslessJpeg},
    {"jp2", kJp2},
    {"j2k", kJ2k},
    {"cmw", kCmw},
    {"dcm", kDicom}, {"dic", kDicom}, {"dcn", kDicom}, {"", kDicom},
    {"dcmj", kDicomJpeg},
    {"tif", kTiff}, {"tiff", kTiff},
    {"raw", kRaw},
    {"avi", kAvi},
    {"mpg", kMpeg}, {"mpeg", kMpeg}, {"mpv", kMpeg},
    {"wav", kWav},
    {"mp3", kMp3},
    {"doc", kDoc},
    {"rtf", kRtf},
    {"htm", kHtml}, {"html", kHtml},
    {"txt", kText},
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
        return kDicom;  // no extension: DICOMDIR and friends

    // ASCII lower-casing only; a character outside ASCII can match no row.
    std::string ext;
    for (qsizetype i = dot + 1; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (c >= u'A' && c <= u'Z')
            ext.push_back(char(c - u'A' + 'a'));
        else if (c < 0x80)
            ext.push_back(char(c));
        else
            return kOther;
    }
    const auto row = std::find_if(kKinds.begin(), kKinds.end(),
                                  [&](const KindRow& r) { return r.extension == ext; });
    return row != kKinds.end() ? row->kind : kOther;
}
