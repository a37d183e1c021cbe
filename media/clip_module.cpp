// Finds and loads the clip plugin once, on the first clip or AVI file.
#include "media/clip_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <mutex>

namespace zv {

namespace {

using ClipModuleEntry = const ClipModule* (*)();

// The folder of the running program: the plugin is installed beside it.
QString program_folder()
{
    // Read from the system, so that it is known with or without an
    // application object (the plain tests have none).
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

// Where to look, in order: beside the program, then the folder the build
// made the plugin in (the tests and benchmarks run from sub-folders of it).
QStringList plugin_candidates()
{
    QStringList paths;
    const QString here = program_folder();
    if (!here.isEmpty())
        paths << QDir(here).filePath(QString::fromLatin1(kClipModuleFileName));
#ifdef ZV_CLIP_MODULE_BUILD_DIR
    const QString built = QDir(QStringLiteral(ZV_CLIP_MODULE_BUILD_DIR)).filePath(QString::fromLatin1(kClipModuleFileName));
    if (!paths.contains(built))
        paths << built;
#endif
    return paths;
}

}  // namespace

const ClipModule* load_clip_module(const QStringList& paths, QString* why)
{
    QStringList failures;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) {
            failures << path + QStringLiteral(": no such file");
            continue;
        }
        // Never unloaded (QLibrary leaves a library loaded when it goes):
        // frames and writers it made may live to the end.
        QLibrary library(path);
        if (!library.load()) {
            failures << path + QStringLiteral(": ") + library.errorString();
            continue;
        }
        const auto entry = reinterpret_cast<ClipModuleEntry>(library.resolve(kClipModuleEntry));
        if (!entry) {
            failures << path + QStringLiteral(": no function %1 in it").arg(QString::fromLatin1(kClipModuleEntry));
            continue;
        }
        const ClipModule* module = entry();
        if (!module || module->interface_version != kClipModuleInterfaceVersion) {
            failures << path + QStringLiteral(": built for another version of the program");
            continue;
        }
        return module;
    }
    if (why)
        *why = QStringLiteral("clips and AVI files need the FFmpeg plugin %1, which could not be loaded (%2)")
                   .arg(QString::fromLatin1(kClipModuleFileName), failures.join(QStringLiteral("; ")));
    return nullptr;
}

const ClipModule* clip_module(QString* error)
{
    static std::mutex lock;
    static const ClipModule* loaded = nullptr;
    const std::lock_guard<std::mutex> guard(lock);
    if (!loaded) {
        QString why;
        loaded = load_clip_module(plugin_candidates(), &why);
        if (!loaded && error)
            *error = why;
    }
    return loaded;
}

}  // namespace zv
