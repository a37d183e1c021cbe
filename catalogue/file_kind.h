#pragma once
// Classifies a file by the extension of its name alone; the file is never opened.
#include <QString>
#include <cstdint>

// Kind code of the file's extension: 1 bmp, 2 jpg/jpeg, 3 ljpg, 4 jp2, 5 j2k,
// 6 cmw, 7 dcm/dic/dcn or no extension, 19 dcmj, 8 tif/tiff, 9 raw, 10 avi,
// 11 mpg/mpeg/mpv, 12 wav, 13 mp3, 14 doc, 15 rtf, 16 htm/html, 17 txt,
// 0 anything else. Only 7 (DICOM), 10 and 11 (video) steer the callers.
// Path separators are "/", "\" and a drive's ":", so names taken from a
// Windows-made disc classify the same way.
uint8_t Get_File_Kind(const QString& path);
