#pragma once
#include <QString>

namespace zv {
class ImageControl;
}

// Loads the first page of a picture file into the image control, then resets
// the calibration of viewport n (by default the control's Tag) and clears its
// drawing objects. A picture that cannot be loaded is not reported; the reset
// happens all the same. Returns whether the picture loaded.
bool Load_Image_File(zv::ImageControl* image, const QString& path, int viewport = -1);
