#pragma once
#include <QString>
#include <functional>

namespace zv {
class ImageDocument;
}

// Loads the first page of a picture file into the image document, at its own
// depth, then calls reset_viewport: the caller resets the calibration and the
// drawing objects of the viewport the picture is for. A picture that cannot be
// loaded is not reported; the reset happens all the same. Returns whether the
// picture loaded.
bool Load_Image_File(zv::ImageDocument& image, const QString& path, const std::function<void()>& reset_viewport);
