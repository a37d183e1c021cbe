#pragma once
// The catalogue: the in-memory index of everything one import brought in,
// patients > studies > series > images. Other code keeps plain indexes into
// these arrays, so after the tree build sorts it the catalogue stays as it is
// until the next import empties it.
#include "records/dicom_var.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct _Image_Record {
    QString file_name;       // as the caller passed it
    QString thumbnail_file;  // the series' strip picture; empty for picture files
    int32_t instance_number = 0;
};

struct _Series_Record {
    QString series_instance_uid;  // the series' key
    QString series_number;        // kept as text; its integer value orders the series
    QString modality;
    QVector<_Image_Record> images;
};

struct _Study_Record {
    QString study_instance_uid;    // the study's key
    double study_date_time = 0.0;  // days since 1899-12-30, time of day as fraction
    QString accession_number;
    QString study_id;
    QString study_description;
    QVector<_Series_Record> series;
};

struct _Patient_Record {
    QString patient_name;
    QString patient_id;
    QString patient_sex;
    double birth_date = 0.0;
    QVector<_Study_Record> studies;
};

using Array_Patient_Record = QVector<_Patient_Record>;

// The catalogue of the current import.
extern Array_Patient_Record patient_records;

// Adds one image. Patient (identifier, then name), study and series are
// matched by exact string equality, first match wins; a level missing is
// created from these attributes, and later images never change it. Returns
// true when the image opened a new series (new patient and new study
// included), false when it joined an existing series. Images are not
// compared: the same file added twice is listed twice.
bool Add_To_Catalogue(Array_Patient_Record& records, const dicom_var& attributes,
                      const QString& file_name, const QString& thumbnail_file);

namespace zv {
// Sort key of a series number text: leading blanks, an optional sign, then a
// decimal number or a hexadecimal one after "$", "x", "X", "0x" or "0X".
// Anything else (no digits, trailing characters or blanks, a fraction, a value
// outside int32) gives 0.
int32_t series_number_key(const QString& text);

// The exchange sort of the catalogue: every key is computed once, then for
// each i and each j over the whole array, elements i and j trade places when
// key[i] < key[j]. Ascending, but not stable: equal keys end in the order
// exactly these exchanges leave them, which the browsing order depends on.
// Each exchange swaps whole records (their nested arrays move, not copy).
template <typename T, typename KeyOf>
void exchange_sort(QVector<T>& items, KeyOf key_of)
{
    const qsizetype count = items.size();
    if (count < 2)
        return;
    std::vector<int32_t> keys;
    keys.reserve(size_t(count));
    for (const T& item : std::as_const(items))
        keys.push_back(int32_t(key_of(item)));
    T* data = items.data();  // detaches once, before the exchanges
    for (qsizetype i = 0; i < count; ++i) {
        for (qsizetype j = 0; j < count; ++j) {
            if (keys[size_t(i)] < keys[size_t(j)]) {
                using std::swap;
                swap(data[i], data[j]);
                swap(keys[size_t(i)], keys[size_t(j)]);
            }
        }
    }
}
}  // namespace zv

// Orders the series of every study by series_number_key, then the images of
// every series (Sort_Images_By_Instance). Patients and studies keep their order.
void Sort_Series_By_Number(Array_Patient_Record& records);

// Orders the images of every series of every study by instance number.
void Sort_Images_By_Instance(Array_Patient_Record& records);

namespace zv {
// The image a series' own thumbnail is made from when it has none: the one
// with the lowest instance number, the first of them on a tie; null for a
// series without images.
const _Image_Record* first_image_of_series(const _Series_Record& series);

// Gives every series a thumbnail that shows: the first thumbnail file of its
// images that exists, or else the one `make` returns for the series (empty
// when it can make none). Every image of the series whose own thumbnail file
// does not exist then names that one, so whichever image a sort puts first
// shows the series. A series for which nothing can be had keeps its names,
// and the strip shows its placeholder. `exists` says whether a thumbnail
// file is there.
void complete_series_thumbnails(Array_Patient_Record& records,
                                const std::function<QString(const _Series_Record&)>& make,
                                const std::function<bool(const QString&)>& exists);
}  // namespace zv
