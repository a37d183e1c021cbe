// The main window's side of the data-set reader: the data set in Dicom1, the
// catalogue, the series thumbnail and the cine speed.
#include "app/global.h"
#include "app/temp_files.h"
#include "app/tform1.h"
#include "catalogue/dataset_reader.h"
#include "catalogue/dicom_value_conversion.h"
#include "platform/dialog_seam.h"
#include "platform/dicom_dataset.h"
#include "platform/exception_log.h"
#include "platform/image_document.h"

#include <QCoreApplication>
#include <QDir>

#include <exception>

void TForm1::Read_Dataset_Attributes(zv::ImageDocument* image, bool catalogue, const QString& path)
{
    DatasetReadHooks hooks;
    hooks.set_cine_speed = [this](double fps) { Set_Cine_Speed(fps); };
    if (catalogue) {
        hooks.add_to_catalogue = [this, path](const dicom_var& dv, const QString& thumbnail) {
            return Add_To_Catalogue(dv, path, thumbnail);
        };
        // Frame 0 at 150 x 150 (the aspect ratio is not kept) as a 24-bit BMP.
        // A thumbnail that cannot be made is skipped: the strip shows its placeholder.
        // A thumbnail is written into the temporary folder only, never beside
        // the current directory; the close removes what this run wrote.
        hooks.write_thumbnail = [image](zv::DicomDataSet& ds, const QString& thumbnail) {
            try {
                if (!image || !QDir::isAbsolutePath(thumbnail) || ds.GetBitmapValue(0) != zv::DicomStatus::Success ||
                    !ds.Bitmap())
                    return;
                image->SetBitmap(ds.Bitmap());
                ds.SetBitmap(nullptr);
                image->Size(150, 150, 0);
                if (image->Save(thumbnail, 6, 24, 0, 0) == 1)
                    zv::remember_temp_file(thumbnail);
            } catch (const std::exception& e) {
                qWarning("series thumbnail %s: %s", qUtf8Printable(thumbnail), e.what());
            } catch (...) {
                zv::log_caught("tform1_dataset_reader: Read_Dataset_Attributes");
            }
        };
    }
    if (read_dataset_attributes(*Dicom1, global_dicom_var, half_pixel_range, catalogue, temp_folder, hooks) ==
        DatasetReadResult::NoDataSet) {
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    QStringLiteral("Error Reading DICOM Data Set!"));
    }
}

bool TForm1::find_and_get_dcmvalue_real(uint32_t tag, int32_t n, double& value)
{
    return find_dataset_value_real(*Dicom1, tag, n, value);
}

double TForm1::get_dcmvalue_real(int32_t n, double default_value)
{
    return dataset_value_real(*Dicom1, n, default_value);
}

QString TForm1::Format_Person_Name(const QString& name) const
{
    return ::Format_Person_Name(name);
}
