/*
 * Loads a picture with exceptions caught and logged, and runs the viewport reset whether the load
 * succeeded, failed or threw.
 */
#include "catalogue/image_file_loader.h"

#include "imaging/image_document.h"
#include "system/exception_log.h"

bool Load_Image_File(zv::ImageDocument& image, const QString& path, const std::function<void()>& reset_viewport)
{
    bool loaded = false;
    try {
        loaded = image.Load(path, 0, 0, 1) == 1;
    } catch (...) {
        zv::log_caught("image_file_loader: Load_Image_File");
        loaded = false;
    }
    if (reset_viewport)
        reset_viewport();
    return loaded;
}
