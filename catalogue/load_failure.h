#pragma once
// Why a DICOM file did not load, in words for the user. Every message about
// a file that does not load names the file in square brackets and then the
// reason, so that "permission denied" and "file ends early" are told apart
// from a file that is no DICOM file at all.
#include "dicom/dicom_dataset.h"

#include <QString>

namespace zv {

// The reason for a load that gave `status`. For a file that cannot be read
// the file system is asked why: a folder in place of the file, or permission
// denied.
QString dicom_failure_reason(DicomStatus status, const QString& path);

// "Error loading file [path] " + the reason; a file that is no DICOM file
// reads "Not a DICOM File!" as the reason.
QString dicom_load_failure_message(DicomStatus status, const QString& path);

// "Error Loading Dicom file [path] " + the reason, for a data set that loaded
// but whose picture cannot be shown.
QString dicom_show_failure_message(const QString& reason, const QString& path);

}  // namespace zv

namespace zv {

// Why a folder cannot be searched ("folder not found", "permission denied",
// "is not a folder"); empty when it can.
QString folder_unreadable_reason(const QString& folder);

}  // namespace zv
