// Finds and loads the clip plugin once, on the first clip or AVI file.
#include "media/clip_module.h"

#include "system/plugin_library.h"

#include <QStringList>

namespace zv {

const ClipModule* load_clip_module(const QStringList& paths, QString* why)
{
    return load_plugin_table<ClipModule>(paths, kClipModuleEntry, kClipModuleInterfaceVersion,
                                         QStringLiteral("clips and AVI files need the FFmpeg plugin"),
                                         kClipModuleFileName, why);
}

const ClipModule* clip_module(QString* error)
{
    static PluginOnce<ClipModule> once;
    return once.get(
        [](QString* why) {
            return load_clip_module(plugin_candidates(QString::fromLatin1(kClipModuleFileName)), why);
        },
        error);
}

}  // namespace zv
