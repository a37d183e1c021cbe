// Checked lookups from the strip and the viewports into the catalogue.
#include "catalogue/thumbnail_map.h"

#include <QFileInfo>

namespace {

template <typename T>
const T* At(const QVector<T>& items, int32_t index)
{
    // Negative or past-the-end indexes give null instead of a reference, so each lookup below
    // chains these calls and stops at the first level that is missing.
    return index >= 0 && index < items.size() ? &items[index] : nullptr;
}

}  // namespace

namespace zv {
const _Patient_Record* catalogue_patient(const Array_Patient_Record& records, int32_t patient)
{
    return At(records, patient);
}

const _Study_Record* catalogue_study(const Array_Patient_Record& records, int32_t patient, int32_t study)
{
    const _Patient_Record* p = zv::catalogue_patient(records, patient);
    // A bad patient index already gives null here, so the study, series and image lookups all
    // return null without reading further.
    return p ? At(p->studies, study) : nullptr;
}

const _Series_Record* catalogue_series(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                       int32_t series)
{
    const _Study_Record* s = zv::catalogue_study(records, patient, study);
    return s ? At(s->series, series) : nullptr;
}

const _Image_Record* catalogue_image(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                     int32_t series, int32_t image)
{
    const _Series_Record* s = zv::catalogue_series(records, patient, study, series);
    return s ? At(s->images, image) : nullptr;
}

ThumbnailMap study_thumbnail_map(const _Study_Record& study)
{
    zv::ThumbnailMap map;
    // A study with three series gives the entries (0,0), (1,0) and (2,0), each pointing at its
    // series' first image.
    map.reserve(study.series.size());
    for (qsizetype i = 0; i < study.series.size(); ++i)
        map.append(_Thumbnail_Record{int32_t(i), 0});
    return map;
}

QString strip_picture_file(const _Series_Record& series, const QString& placeholder)
{
    if (series.images.isEmpty())
        return placeholder;
    const QString& thumbnail = series.images.first().thumbnail_file;
    // A name that points at a folder counts as missing, not only an empty or absent one.
    if (thumbnail.isEmpty() || !QFileInfo(thumbnail).isFile())
        return placeholder;
    return thumbnail;
}

int32_t strip_picture_of_series(const ThumbnailMap& map, int32_t series)
{
    // A linear scan that returns the first match, so a series listed twice answers with its
    // earlier strip picture.
    for (qsizetype n = 0; n < map.size(); ++n)
        if (map[n].series_index == series)
            return int32_t(n);
    return -1;
}

const _Thumbnail_Record* thumbnail_entry(const ThumbnailMap& map, int32_t n)
{
    return At(map, n);
}

const _Image_Record* resolve_thumbnail(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                       const ThumbnailMap& map, int32_t n)
{
    const _Thumbnail_Record* entry = zv::thumbnail_entry(map, n);
    if (!entry)
        return nullptr;
    // The entry's indexes are checked against the patient and study passed in, not the ones the
    // map was built from; a stale map gives null or a different image.
    return zv::catalogue_image(records, patient, study, entry->series_index, entry->image_index);
}
}  // namespace zv
