#pragma once
// Reads a loaded DICOM data set into a dicom_var record: one walk over every
// element in file order, the pixel spacing, and half the pixel value range.
// While it reads it can hand the image to the catalogue and have the series
// thumbnail written; the main window supplies those steps.
#include "records/dicom_var.h"

#include <QString>
#include <functional>

namespace zv {
class DicomDataSet;
}

struct DatasetReadHooks {
    // Cataloguing reads only: adds the image, true when it opened a new series.
    std::function<bool(const dicom_var& attributes, const QString& thumbnail_file)> add_to_catalogue;
    // Writes the series thumbnail from the current Pixel Data element.
    std::function<void(zv::DicomDataSet& data_set, const QString& thumbnail_file)> write_thumbnail;
    // The file's rate gives the cine speed (frames per second): its Frame
    // Time's, or the default rate when it has no usable one.
    std::function<void(double fps)> set_cine_speed;
};

enum class DatasetReadResult { Read, NoDataSet };

// Reads the data set into dv and half_pixel_range. When the data set has no
// top-level element nothing changes and NoDataSet is returned. Otherwise the
// read starts from empty identification (reset_identification): every
// patient, study, series and image field the data set lacks is empty or at
// its default; the settings and the pixel description of the data set read
// before stay. An element of
// the data set itself always gives the value; one nested in a sequence item
// gives it only where the data set has no element of that tag, and then the
// first such one in file order. The cursor ends on the Pixel Spacing element
// read (the data set's own, else the first nested one), or on the first
// element without one.
DatasetReadResult read_dataset_attributes(zv::DicomDataSet& data_set, dicom_var& dv, int32_t& half_pixel_range,
                                          bool catalogue, const QString& temp_folder, const DatasetReadHooks& hooks);

// The series thumbnail's file: temp_folder + "di" + the Series Instance UID +
// ".bmp" for a UID as DICOM writes it (digits joined by single dots, at most
// 64 characters) and for none. Any other UID gets a name of its own that
// names no other folder and no other series' thumbnail: "dix" + the UID with
// each character but a digit escaped, or "dih" + its hash when that is long.
QString series_thumbnail_path(const QString& temp_folder, const QString& series_instance_uid);

// Value n (from 1) of the element at the cursor as a real; the default when it
// has no such value. The cursor does not move. Never throws.
double dataset_value_real(zv::DicomDataSet& data_set, int n, double default_value);

// The first element of the data set with the tag (file order, nested ones
// included), its value n (from 1) as a real. False, value untouched, when the
// element is missing, has no value n or cannot be read. Never throws.
bool find_dataset_value_real(zv::DicomDataSet& data_set, uint32_t tag, int n, double& value);
