#include "catalogue/image_file_loader.h"

#include "app/tform1.h"
#include "platform/image_control.h"
#include "platform/exception_log.h"

bool Load_Image_File(zv::ImageControl* image, const QString& path, int viewport)
{
    bool loaded = false;
    try {
        loaded = image->Load(path, 0, 0, 1) == 1;
    } catch (...) {
        zv::log_caught("image_file_loader: Load_Image_File");
        loaded = false;
    }
    const int n = (viewport >= 0 ? viewport : image->Tag()) & 3;
    if (Form1) {
        Form1->image_forms.calibration_value[size_t(n)] = 1.0;
        Form1->image_forms.calibration_measured[size_t(n)] = 1.0;
        Form1->image_forms.unit_text[size_t(n)] = QStringLiteral("mm");
        Form1->image_forms.unit_text2[size_t(n)] = QStringLiteral("mm");
        if (zv::ImageControl* target = Form1->viewport_image(n))
            Form1->Clear_Drawing_Objects(target);
    }
    return loaded;
}
