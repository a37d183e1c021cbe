// The data-set reader on hostile files, cataloguing on: the walk that fills
// the record, the catalogue step and the series thumbnail written into the
// temporary folder by the main window's own writer (frame 0, kThumbnailSide
// square, 24-bit BMP, through a temporary name). Whatever the file's UIDs
// hold, the thumbnail stays inside that folder.
#include "catalogue/dataset_reader.h"
#include "catalogue/thumbnail_writer.h"
#include "dicom/dicom_dataset.h"
#include "fuzz/fuzz_support.h"
#include "imaging/image_document.h"
#include "system/temp_files.h"

#include <QDir>
#include <cmath>

using zv::DicomStatus;

namespace {

const QString& thumbnail_folder()
{
    static const QString folder = [] {
        const QString f = zv::fuzz::scratch_folder() + QStringLiteral("/temp");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

void write_thumbnail(zv::DicomDataSet& ds, const QString& thumbnail)
{
    zv::fuzz::require(zv::fuzz::path_inside(thumbnail, thumbnail_folder()) &&
                          QFileInfo(thumbnail).absolutePath() == thumbnail_folder(),
                      "series thumbnail outside the temporary folder", thumbnail);
    if (!zv::fuzz::frame_within_budget(ds))
        return;
    if (ds.GetBitmapValue(0) != DicomStatus::Success)
        return;
    const zv::BitmapPtr b = ds.Bitmap();
    ds.SetBitmap(nullptr);
    zv::fuzz::require(b != nullptr, "GetBitmapValue succeeded without a bitmap");
    zv::fuzz::require_well_formed(*b, "thumbnail frame");
    zv::ImageDocument image;
    zv::fuzz::require(image.SetBitmap(b) == 1, "the image document refuses a decoded frame");
    // Written beside its final name first, so the scratch folder is where
    // both the temporary file and the thumbnail land.
    zv::write_thumbnail_file(image, b, thumbnail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::fuzz::init_once();
    const QString path = zv::fuzz::write_input(zv::fuzz::scratch_folder(), QStringLiteral("input.dcm"), data, size);
    zv::DicomDataSet ds;
    ds.LoadDS(path);

    DatasetReadHooks hooks;
    hooks.add_to_catalogue = [](const dicom_var&, const QString& thumbnail) {
        zv::fuzz::require(thumbnail.isEmpty() || zv::fuzz::path_inside(thumbnail, thumbnail_folder()),
                          "catalogued thumbnail outside the temporary folder", thumbnail);
        return true;  // a new series each time, so the thumbnail is written
    };
    hooks.write_thumbnail = write_thumbnail;
    hooks.set_cine_speed = [](double fps) {
        zv::fuzz::require(std::isfinite(fps), "a cine speed that is not a number", QString::number(fps));
    };
    dicom_var dv;
    int32_t half_pixel_range = 0;
    read_dataset_attributes(ds, dv, half_pixel_range, true, thumbnail_folder() + u'/', hooks);
    // Thumbnails of a million UIDs would fill the disc.
    delete_matching_files(thumbnail_folder(), QStringLiteral("*"));
    return 0;
}
