// The one place that chooses a viewport's loader by the file's kind, for
// every caller that puts a named file into a viewport: a strip picture, a
// page or browse step, the start-up file, the reload of the "Reset" button.
#include "app/tform1.h"
#include "catalogue/file_kind.h"

void TForm1::load_file_by_kind(zv::ImageControl* image, zv::PlayControl* cine, const QString& path)
{
    if (zv::is_dicom_kind(Get_File_Kind(path)))
        Load_Dicom_Into_Viewport(image, cine, path);
    else
        Load_Image_Into_Viewport(image, cine, path);
}
