// Checked lookups from the strip and the viewports into the catalogue.
#include "catalogue/thumbnail_map.h"

#include <QFileInfo>

namespace {

template <typename T>
const T* At(const QVector<T>& items, int32_t index)
{
    return index >= 0 && index < items.size() ? &items[index] : nullptr;
}

}  // namespace

const _Patient_Record* Catalogue_Patient(const Array_Patient_Record& records, int32_t patient)
{
    return At(records, patient);
}

const _Study_Record* Catalogue_Study(const Array_Patient_Record& records, int32_t patient, int32_t study)
{
    const _Patient_Record* p = Catalogue_Patient(records, patient);
    return p ? At(p->studies, study) : nullptr;
}

const _Series_Record* Catalogue_Series(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                       int32_t series)
{
    const _Study_Record* s = Catalogue_Study(records, patient, study);
    return s ? At(s->series, series) : nullptr;
}

const _Image_Record* Catalogue_Image(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                     int32_t series, int32_t image)
{
    const _Series_Record* s = Catalogue_Series(records, patient, study, series);
    return s ? At(s->images, image) : nullptr;
}

Thumbnail_Map Study_Thumbnail_Map(const _Study_Record& study)
{
    Thumbnail_Map map;
    map.reserve(study.series.size());
    for (qsizetype i = 0; i < study.series.size(); ++i)
        map.append(_Thumbnail_Record{int32_t(i), 0});
    return map;
}

QString Strip_Picture_File(const _Series_Record& series, const QString& placeholder)
{
    if (series.images.isEmpty())
        return placeholder;
    const QString& thumbnail = series.images.first().thumbnail_file;
    if (thumbnail.isEmpty() || !QFileInfo(thumbnail).isFile())
        return placeholder;
    return thumbnail;
}

int32_t Strip_Picture_Of_Series(const Thumbnail_Map& map, int32_t series)
{
    for (qsizetype n = 0; n < map.size(); ++n)
        if (map[n].series_index == series)
            return int32_t(n);
    return -1;
}

const _Thumbnail_Record* Thumbnail_Entry(const Thumbnail_Map& map, int32_t n)
{
    return At(map, n);
}

const _Image_Record* Resolve_Thumbnail(const Array_Patient_Record& records, int32_t patient, int32_t study,
                                       const Thumbnail_Map& map, int32_t n)
{
    const _Thumbnail_Record* entry = Thumbnail_Entry(map, n);
    if (!entry)
        return nullptr;
    return Catalogue_Image(records, patient, study, entry->series_index, entry->image_index);
}
