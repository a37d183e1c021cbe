// Finds and loads the clip plugin once, on the first clip or AVI file.
#include "media/clip_module.h"

#include "system/plugin_library.h"

#include <QStringList>
#include <mutex>

namespace zv {

const ClipModule* load_clip_module(const QStringList& paths, QString* why)
{
    QStringList failures;
    const ClipModule* module =
        load_plugin_table<ClipModule>(paths, kClipModuleEntry, kClipModuleInterfaceVersion, &failures);
    if (!module && why)
        *why = QStringLiteral("clips and AVI files need the FFmpeg plugin %1, which could not be loaded (%2)")
                   .arg(QString::fromLatin1(kClipModuleFileName), failures.join(QStringLiteral("; ")));
    return module;
}

const ClipModule* clip_module(QString* error)
{
    static std::mutex lock;
    static const ClipModule* loaded = nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    if (!loaded) {
        QString why;
        loaded = load_clip_module(plugin_candidates(QString::fromLatin1(kClipModuleFileName)), &why);
        if (!loaded && error)
            *error = why;
    }
    return loaded;
}

}  // namespace zv
