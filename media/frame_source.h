#pragma once
// A source of frames for the play control: a multi-frame DICOM file, the
// pages of a picture file or a clip (AVI, MPEG). A source is used by one
// thread at a time: the play control opens it, then decodes on a thread of
// its own. The sources of one DICOM file share its decoded frames, so several
// viewports can play it on their own threads while it is decoded once.
#include "imaging/bitmap.h"

#include <QString>
#include <memory>

namespace zv {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Exact number of frames.
    virtual int frame_count() const = 0;
    // The source's own speed in frames per second (0 when it gives none).
    virtual double frame_rate() const = 0;
    // Frame k (from 0) at its native depth; null when it cannot be decoded.
    virtual BitmapPtr frame(int k) = 0;
    // The source is about to be let go: a frame() under way on another
    // thread may give up early (null), so that whoever lets it go does not
    // wait out a long decoding. Safe to call from any thread.
    virtual void cancel() {}
};

class DicomDataSet;

// Opens a multi-frame DICOM file, sharing the frames of a viewport that plays
// it already; null with a reason when it cannot be played.
std::unique_ptr<FrameSource> open_dicom_frame_source(const QString& path, QString* error = nullptr);

// Plays a data set that is loaded already, so that its file is not read a
// second time; first_frame, when given, is its frame 0 decoded already. Null
// with a reason when it cannot be played.
std::unique_ptr<FrameSource> open_dicom_frame_source(std::unique_ptr<DicomDataSet> data_set,
                                                     BitmapPtr first_frame = nullptr, QString* error = nullptr);
// The same for the data set of the file at path: when a viewport plays that
// file already, as it is on disc now, the frames it has are shared and the
// data set is let go; otherwise the next viewport to open it shares these.
std::unique_ptr<FrameSource> open_dicom_frame_source(const QString& path, std::unique_ptr<DicomDataSet> data_set,
                                                     BitmapPtr first_frame = nullptr, QString* error = nullptr);

// Opens the pages of a picture file (TIFF, GIF ...) as frames: the pages the
// file lists, each read when asked for (null when it does not decode), played
// at kPictureFrameRate. Null with a reason when the first page cannot be
// shown; too_large, when given, then receives why, when its size or the
// memory it needs is the reason.
std::unique_ptr<FrameSource> open_picture_frame_source(const QString& path, QString* error = nullptr,
                                                       QString* too_large = nullptr);
inline constexpr double kPictureFrameRate = 10.0;

// A clip (by its name: ".avi", ".mpg", ".mpeg", ".mpv") through FFmpeg;
// anything else as a DICOM file, else as the pages of a picture file.
std::unique_ptr<FrameSource> open_frame_source(const QString& path, QString* error = nullptr);

}  // namespace zv
