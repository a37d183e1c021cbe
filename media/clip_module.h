#pragma once
// The parts of the viewer that need FFmpeg (playing clips, writing AVI
// files) live in a plugin, libzv_clips.so, loaded when the first clip opens
// or the first AVI file is written. Starting the viewer then does not load
// FFmpeg and the hundred libraries it pulls in, which is most of the time
// the program takes to show a file given on its command line.
//
// Only this interface crosses between the program and the plugin: plain
// abstract classes, Qt's strings and the viewer's bitmaps. Errors come back
// as texts, never as exceptions, and the plugin stays loaded until the
// process ends, since the frames it made may outlive any one clip.
#include "imaging/bitmap.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>

namespace zv {

struct ClipSourceOptions;

// One open clip, frame by frame (ClipFrameSource forwards to it).
class ClipDecoder {
public:
    virtual ~ClipDecoder() = default;
    virtual int frame_count() const = 0;
    virtual double frame_rate() const = 0;
    virtual BitmapPtr frame(int k) = 0;
    virtual long long pictures_decoded() const = 0;
    virtual long long repositionings() const = 0;
    virtual long long rereadings() const = 0;
    virtual int start_frame_for(int k) const = 0;
    virtual size_t cached_bytes() const = 0;
    virtual QString too_large() const = 0;
};

// The settings of an AVI file as AviWriter holds them when it opens one.
struct AviFileSettings {
    QString file_name;
    double frame_time = 0.0;
    int width = 0;
    int height = 0;
    int frame_count = 0;
};

// One AVI file being written (AviWriter forwards to it). The calls that can
// fail return the text AviWriter throws, empty when they succeed.
class AviStreamWriter {
public:
    virtual ~AviStreamWriter() = default;
    virtual QString open(const AviFileSettings& settings) = 0;
    // The bitmap is drawn unscaled at the frame's top-left.
    virtual QString add_frame(int index, const Bitmap& bitmap) = 0;
    virtual void close_stream() = 0;
    virtual QString write(const QString& file_name) = 0;
    virtual void release() = 0;
    virtual bool failed() const = 0;
};

// What the plugin gives, through its one exported function.
struct ClipModule {
    int interface_version;
    // Null with the reason in *error (and *too_large set when the clip's
    // frames are too large to play) when the clip cannot be played.
    ClipDecoder* (*open_clip)(const QString& path, const ClipSourceOptions& options, QString* error,
                              bool* too_large);
    AviStreamWriter* (*new_avi_writer)();
};

// Raised whenever ClipModule or the classes above change, so that a plugin
// from another build is refused instead of called wrongly.
inline constexpr int kClipModuleInterfaceVersion = 2;

// The plugin's file name, and its exported function's name.
inline constexpr const char* kClipModuleFileName = "libzv_clips.so";
inline constexpr const char* kClipModuleEntry = "zv_clip_module";

// Loads the plugin on the first call, from the folder of the program file
// (or, for the tests and benchmarks, the build folder it was built in).
// Null, with why in *error, when it is missing or does not fit; a later call
// tries again.
const ClipModule* clip_module(QString* error = nullptr);

// The loading itself, from the first of `paths` that loads and fits; null,
// with why each failed in *error, when none does.
const ClipModule* load_clip_module(const QStringList& paths, QString* error);

}  // namespace zv
