#pragma once
// Clips (AVI, MPEG program and elementary streams) played frame by frame
// through FFmpeg. Opening reads the file once: every picture is counted and
// the key frames noted, so the frame count is exact at once and a seek
// decodes forward from the key frame before it. Decoded frames near the
// frame asked for last stay in a cache bounded in bytes, so stepping back is
// cheap and memory does not grow with the frames played. A clip whose frames
// are too large to hold a few of, or larger than its data can describe, is
// refused on opening, before a frame is decoded.
//
// The decoding itself lives in the clip plugin (media/clip_module.h),
// loaded when the first clip opens; a clip opened without it is refused
// with the reason.
#include "media/frame_source.h"

#include <cstddef>
#include <memory>

namespace zv {

class ClipDecoder;

// Whether a file name marks a clip played through FFmpeg: ".avi", ".mpg",
// ".mpeg" or ".mpv", in any letter case.
bool is_clip_file_name(const QString& path);

struct ClipSourceOptions {
    // Bytes of decoded frames kept around the frame asked for last; a frame
    // larger than this is handed out and not kept.
    size_t cache_bytes = size_t(64) << 20;
    // Moves to a key frame through the demuxer's seek, checked by the
    // packets found there; false: always by reading again from the start
    // (what a seek that misses falls back on).
    bool demuxer_seeks = true;
};

class ClipFrameSource : public FrameSource {
public:
    // Null with a reason when the file holds no video FFmpeg decodes, no
    // frame, or frames too large to play; too_large, when given, tells the
    // last apart.
    static std::unique_ptr<ClipFrameSource> open(const QString& path, QString* error = nullptr,
                                                 const ClipSourceOptions& options = {}, bool* too_large = nullptr);
    ~ClipFrameSource() override;

    int frame_count() const override;
    double frame_rate() const override;
    // Frame k (from 0, in showing order) at its own size: 8-bit grey for a
    // clip in a grey pixel format, 24-bit colour otherwise; null when it
    // does not decode.
    BitmapPtr frame(int k) override;

    // What finding the frames has cost so far: pictures decoded, times the
    // reading was moved to a key frame, and of those the times the file had
    // to be read again from its start because the demuxer's seek missed.
    long long pictures_decoded() const;
    long long repositionings() const;
    long long rereadings() const;
    // The frame a decode for frame k starts from (a key frame, or frame 0).
    int start_frame_for(int k) const;
    // Bytes of the decoded frames the cache holds now.
    size_t cached_bytes() const;
    // Why the clip's frames are too large to play, once a decoded frame has
    // shown what the file did not declare; empty otherwise.
    QString too_large() const;

private:
    explicit ClipFrameSource(std::unique_ptr<ClipDecoder> decoder);
    std::unique_ptr<ClipDecoder> d_;
};

}  // namespace zv
