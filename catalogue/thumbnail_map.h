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

using Thumbnail_Map = QVector<_Thumbnail_Record>;

// Checked access to the catalogue: null when any index is out of range.
const _Patient_Record* Catalogue_Patient(const Array_Patient_Record& records, int32_t patient);
const _Study_Record* Catalogue_Study(const Array_Patient_Record& records, int32_t patient, int32_t study);
const _Series_Record* Catalogue_Series(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                       int32_t series);
const _Image_Record* Catalogue_Image(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                     int32_t series, int32_t image);

// The map of a study's strip: entry i is (i, 0), one per series.
Thumbnail_Map Study_Thumbnail_Map(const _Study_Record& study);

// The file a strip picture of the series shows: the thumbnail of its first
// image when that file exists, the placeholder otherwise (picture files have
// no thumbnail, so they always show the placeholder).
QString Strip_Picture_File(const _Series_Record& series, const QString& placeholder);

// The first strip picture that stands for the series, or -1 when the strip
// shows none of it (a series node's strip shows its one series alone).
int32_t Strip_Picture_Of_Series(const Thumbnail_Map& map, int32_t series);

// The map entry of strip picture n, or null when the map has no entry n.
const _Thumbnail_Record* Thumbnail_Entry(const Thumbnail_Map& map, int32_t n);

// The image that strip picture n stands for, or null when the map has no
// entry n or the entry lies outside the current study.
const _Image_Record* Resolve_Thumbnail(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                       const Thumbnail_Map& map, int32_t n);
