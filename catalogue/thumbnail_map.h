#pragma once
// The thumbnail index map: strip picture n stands for one image of one series
// of the current patient's current study. Every lookup through it is checked,
// because after a series double click the viewports' indexes may refer to
// a study other than the one shown.
#include "catalogue/catalogue.h"

#include <QString>
#include <QVector>
#include <cstdint>

struct _Thumbnail_Record {
    int32_t series_index = 0;  // into the current study's series
    int32_t image_index = 0;   // into that series' images
};

namespace zv {
using ThumbnailMap = QVector<_Thumbnail_Record>;

// Checked access to the catalogue: null when any index is out of range.
const _Patient_Record* catalogue_patient(const Array_Patient_Record& records, int32_t patient);
const _Study_Record* catalogue_study(const Array_Patient_Record& records, int32_t patient, int32_t study);
const _Series_Record* catalogue_series(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                       int32_t series);
const _Image_Record* catalogue_image(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                     int32_t series, int32_t image);

// The map of a study's strip: entry i is (i, 0), one per series.
ThumbnailMap study_thumbnail_map(const _Study_Record& study);

// The file a strip picture of the series shows: the thumbnail of its first
// image when that file exists, the placeholder otherwise (picture files have
// no thumbnail, so they always show the placeholder).
QString strip_picture_file(const _Series_Record& series, const QString& placeholder);

// The first strip picture that stands for the series, or -1 when the strip
// shows none of it (a series node's strip shows its one series alone).
int32_t strip_picture_of_series(const ThumbnailMap& map, int32_t series);

// The map entry of strip picture n, or null when the map has no entry n.
const _Thumbnail_Record* thumbnail_entry(const ThumbnailMap& map, int32_t n);

// The image that strip picture n stands for, or null when the map has no
// entry n or the entry lies outside the current study.
const _Image_Record* resolve_thumbnail(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                       const ThumbnailMap& map, int32_t n);
}  // namespace zv
