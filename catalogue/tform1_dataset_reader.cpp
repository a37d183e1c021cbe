// The main window's side of the data-set reader: the data set in Dicom1, the
// catalogue, the series thumbnail and the cine speed.
#include "app/global.h"
#include "app/tform1.h"
#include "catalogue/dataset_reader.h"
#include "catalogue/dicom_value_conversion.h"
#include "catalogue/thumbnail_writer.h"
#include "dicom/dicom_dataset.h"
#include "imaging/image_document.h"
#include "system/exception_log.h"
#include "system/temp_files.h"
#include "widgets/dialog_seam.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>
#include <utility>

void TForm1::Read_Dataset_Attributes(zv::ImageDocument* image, bool catalogue, const QString& path)
{
    DatasetReadHooks hooks;
    hooks.set_cine_speed = [this](double fps) { Set_Cine_Speed(fps); };
    // The thumbnail the read found due, when a folder import's pool writes it.
    QString due_thumbnail;
    if (catalogue) {
        hooks.add_to_catalogue = [this, path](const dicom_var& dv, const QString& thumbnail) {
            return Add_To_Catalogue(dv, path, thumbnail);
        };
        // Frame 0 at 150 x 150 (the aspect ratio is not kept) as a 24-bit BMP.
        // A thumbnail that cannot be made is skipped: the strip shows its placeholder.
        // A thumbnail is written into the temporary folder only, never beside
        // the current directory; the close removes what this run wrote.
        hooks.write_thumbnail = [this, image, &due_thumbnail](zv::DicomDataSet& ds, const QString& thumbnail) {
            if (!image || !QDir::isAbsolutePath(thumbnail))
                return;
            // Under a folder import the pool decodes and writes it once the
            // read is over; the read goes on meanwhile.
            if (import_session.thumbnail_writer) {
                due_thumbnail = thumbnail;
                return;
            }
            try {
                if (ds.GetBitmapValue(0) != zv::DicomStatus::Success || !ds.Bitmap())
                    return;
                zv::BitmapPtr frame = ds.Bitmap();
                ds.SetBitmap(nullptr);
                if (zv::write_thumbnail_file(*image, std::move(frame), thumbnail))
                    zv::remember_temp_file(thumbnail);
            } catch (...) {
                zv::log_caught("series thumbnail");
            }
        };
    }
    if (read_dataset_attributes(*Dicom1, global_dicom_var, half_pixel_range, catalogue, temp_folder, hooks) ==
        DatasetReadResult::NoDataSet) {
        zv::DialogSeam::message_box(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                                    QStringLiteral("Error Reading DICOM Data Set!"));
    }
    if (!due_thumbnail.isEmpty() && import_session.thumbnail_writer) {
        // The job takes this file's data set over and Dicom1 starts afresh, as
        // the next file of the import would make it anyway.
        const bool errors = Dicom1->EnableMethodErrors;
        std::unique_ptr<zv::DicomDataSet> loaded = std::exchange(Dicom1, std::make_unique<zv::DicomDataSet>());
        Dicom1->EnableMethodErrors = errors;
        import_session.thumbnail_writer->write(std::move(loaded), due_thumbnail);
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
    return zv::format_person_name(name);
}
