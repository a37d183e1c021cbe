/*
 * Builds the viewer's per-user file locations from the XDG variables or home-relative defaults,
 * and makes a per-user temporary folder that only its owner can use.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace zv {

// An empty or relative value falls back to the home path, so an unset XDG_CONFIG_HOME with home
// /home/u gives /home/u/.config.
static QString xdg_dir(const char* var, const QString& fallback_below_home)
{
    const QString v = qEnvironmentVariable(var);
    // The XDG rules say a relative value is ignored.
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::cleanPath(QDir::homePath() + "/" + fallback_below_home);
}

QString settings_file_path()
{
    return xdg_dir("XDG_CONFIG_HOME", ".config") + "/KORVANTEX/Zentavue/Settings.json";
}

QString data_folder()
{
    return xdg_dir("XDG_DATA_HOME", ".local/share") + "/korvantex/zentavue";
}

QString private_temp_folder()
{
    const uid_t uid = getuid();
    const QString path = QDir::cleanPath(QDir::tempPath()) + QString("/zentavue-%1").arg(uid);
    const QByteArray native = QFile::encodeName(path);
    // An existing folder (EEXIST) is not an error; the checks below decide whether it may be used.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // lstat: a symbolic link planted by someone else is refused, not followed.
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return {};
    // Group or other permission bits are removed, so the folder ends up at 0700.
    if ((st.st_mode & 0077) != 0 && chmod(native.constData(), 0700) != 0)
        return {};
    return path + "/";
}

QString program_folder()
{
    QString dir = QCoreApplication::applicationDirPath();
    // When the program's folder cannot be found, the working folder is used instead.
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return QDir::cleanPath(dir);
}

}  // namespace zv
