// Which source plays a file: clips by their names, as the viewer chooses its
// loader by the name; any other file as DICOM first, then as a picture.
#include "media/frame_source.h"

#include "media/ffmpeg_frame_source.h"

namespace zv {

std::unique_ptr<FrameSource> open_frame_source(const QString& path, QString* error)
{
    if (is_clip_file_name(path))
        return ClipFrameSource::open(path, error);
    QString dicom_error;
    if (auto source = open_dicom_frame_source(path, &dicom_error))
        return source;
    if (auto source = open_picture_frame_source(path, nullptr))
        return source;
    if (error)
        *error = dicom_error;
    return nullptr;
}

}  // namespace zv
