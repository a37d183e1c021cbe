#include "system/plugin_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace zv {

namespace {

// The folder of the running program: the plugins are installed beside it.
QString program_folder()
{
    // Read from the system, so that it is known with or without an
    // application object (the plain tests have none).
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

}  // namespace

QStringList plugin_candidates(const QString& file_name)
{
    QStringList paths;
    const QString here = program_folder();
    if (!here.isEmpty())
        paths << QDir(here).filePath(file_name);
#ifdef ZV_PLUGIN_BUILD_DIR
    const QString built = QDir(QStringLiteral(ZV_PLUGIN_BUILD_DIR)).filePath(file_name);
    if (!paths.contains(built))
        paths << built;
#endif
    return paths;
}

QFunctionPointer resolve_plugin_entry(const QString& path, const char* entry, QString* failure)
{
    if (!QFileInfo::exists(path)) {
        *failure = path + QStringLiteral(": no such file");
        return nullptr;
    }
    // Never unloaded (QLibrary leaves a library loaded when it goes).
    QLibrary library(path);
    if (!library.load()) {
        *failure = path + QStringLiteral(": ") + library.errorString();
        return nullptr;
    }
    const QFunctionPointer function = library.resolve(entry);
    if (!function)
        *failure = path + QStringLiteral(": no function %1 in it").arg(QString::fromLatin1(entry));
    return function;
}

}  // namespace zv
