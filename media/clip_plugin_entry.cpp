// The clip plugin's one exported function: everything else in it is hidden.
#include "media/clip_plugin_parts.h"

namespace {

const zv::ClipModule kModule{zv::kClipModuleInterfaceVersion, &zv::open_ffmpeg_clip, &zv::new_ffmpeg_avi_writer};

}  // namespace

extern "C" __attribute__((visibility("default"))) const zv::ClipModule* zv_clip_module()
{
    return &kModule;
}
