#pragma once
// The two halves of the clip plugin that its entry point hands out.
#include "media/clip_module.h"

namespace zv {

// A clip opened through FFmpeg (media/ffmpeg_frame_source.cpp).
ClipDecoder* open_ffmpeg_clip(const QString& path, const ClipSourceOptions& options, QString* error, bool* too_large);
// An AVI file written through FFmpeg's muxer (output/ffmpeg_avi_writer.cpp).
AviStreamWriter* new_ffmpeg_avi_writer();

}  // namespace zv
