#pragma once
// The decoded frames of the DICOM files playing now, one store a file, so
// that a file shown in several viewports is read and decoded once. The
// registry holds the stores by weak reference: the play controls own them,
// and the last one to let go of a file frees its frames. A store serves the
// file only as it was when read: once the file on disc has another identity
// (rewritten, replaced, touched), the next viewport to open it gets a new one.
#include "media/dicom_frame_store.h"

#include <QString>
#include <functional>
#include <memory>

namespace zv {

// The live store of the file at path as it is on disc now; without one,
// make() reads it (outside the registry's lock, so other files are not held
// up) and its store is kept for the next viewport. A null make() result is
// handed back as it is and kept for no one; so is any store of a file whose
// identity cannot be read.
std::shared_ptr<DicomFrameStore> shared_dicom_frame_store(
    const QString& path, const std::function<std::shared_ptr<DicomFrameStore>()>& make);

// Files whose store is alive now.
int live_dicom_frame_stores();

}  // namespace zv
