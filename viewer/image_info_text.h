#pragma once
// The fixed-layout text that describes the pixel data of a DICOM image.
#include "dicom/dicom_dataset.h"

#include <QString>

namespace zv {

// The photometric name is cut to this many characters, as the description holds it.
constexpr int kPhotometricNameLength = 30;

// Thirty lines separated by a single carriage return, values in decimal, no
// final line break.
QString image_information_text(const DicomImageInfo& info);

}  // namespace zv
