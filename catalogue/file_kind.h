#pragma once
// Classifies a file by the extension of its name alone; the file is never opened.
#include <QString>
#include <cstdint>

namespace zv::file_kind {
// The kind codes: the number each extension is classified as.
constexpr uint8_t kOther = 0;
constexpr uint8_t kBmp = 1;          // bmp
constexpr uint8_t kJpeg = 2;         // jpg, jpeg
constexpr uint8_t kLosslessJpeg = 3; // ljpg
constexpr uint8_t kJp2 = 4;          // jp2
constexpr uint8_t kJ2k = 5;          // j2k
constexpr uint8_t kCmw = 6;          // cmw
constexpr uint8_t kDicom = 7;        // dcm, dic, dcn, or no extension
constexpr uint8_t kTiff = 8;         // tif, tiff
constexpr uint8_t kRaw = 9;          // raw
constexpr uint8_t kAvi = 10;         // avi
constexpr uint8_t kMpeg = 11;        // mpg, mpeg, mpv
constexpr uint8_t kWav = 12;         // wav
constexpr uint8_t kMp3 = 13;         // mp3
constexpr uint8_t kDoc = 14;         // doc
constexpr uint8_t kRtf = 15;         // rtf
constexpr uint8_t kHtml = 16;        // htm, html
constexpr uint8_t kText = 17;        // txt
constexpr uint8_t kDicomJpeg = 19;   // dcmj
}  // namespace zv::file_kind

namespace zv {

// Only these kinds steer the callers: a DICOM data set goes to the DICOM
// loader, a clip to the play control; every other kind, 0 included, to the
// picture loader, which decides by trying to load the file.
constexpr bool is_dicom_kind(uint8_t kind)
{
    return kind == file_kind::kDicom;
}
constexpr bool is_clip_kind(uint8_t kind)
{
    return kind == file_kind::kAvi || kind == file_kind::kMpeg;
}

}  // namespace zv

// Kind code of the file's extension (zv::file_kind), 0 for any extension not
// listed. Path separators are "/", "\" and a drive's ":", so names taken
// from a Windows-made disc classify the same way.
uint8_t Get_File_Kind(const QString& path);
