#pragma once
// The series thumbnail exactly as the scratch image made it when it was
// written on the user-interface thread, file by file: frame 0 of the data
// set's own Pixel Data into an image that raises on failure, resized to
// 150 x 150 with the aspect ratio lost, saved as a 24-bit BMP.
#include "dicom/dicom_dataset.h"
#include "imaging/image_document.h"
#include "tests/test_support.h"

#include <QByteArray>
#include <QString>

namespace zv_test {

// The bytes of that thumbnail of file, written to `to` on the way; empty when
// the file gives none.
inline QByteArray thumbnail_written_at_once(const QString& file, const QString& to)
{
    zv::DicomDataSet ds;
    if (ds.LoadDS(file) != zv::DicomStatus::Success || ds.MoveFirstElement() != zv::DicomStatus::Success ||
        ds.FindFirstElement(zv::kTagPixelData) != zv::DicomStatus::Success ||
        ds.GetBitmapValue(0) != zv::DicomStatus::Success)
        return {};
    zv::ImageDocument scratch;
    scratch.SetEnableMethodErrors(true);
    scratch.SetBitmap(ds.Bitmap());
    scratch.Size(150, 150, 0);
    scratch.Save(to, 6, 24, 0, 0);
    return read_bytes(to);
}

}  // namespace zv_test
