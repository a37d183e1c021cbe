#include "system/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

QString xdg_dir(const char* var, const QString& fallback_below_home)
{
    const QString v = qEnvironmentVariable(var);
    // The XDG rules say a relative value is ignored.
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::cleanPath(QDir::homePath() + "/" + fallback_below_home);
}

// The system's temporary folder; a relative TMPDIR would put files beside the
// current directory, so it is not taken.
QString temp_root()
{
    const QString tmp = QDir::cleanPath(QDir::tempPath());
    return QDir::isAbsolutePath(tmp) ? tmp : QStringLiteral("/tmp");
}

// A real folder (not a link) that this user owns.
bool is_own_folder(const QByteArray& native, struct stat& st)
{
    // lstat: a symbolic link planted by someone else is refused, not followed.
    return lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// <tmp>/zentavue-<uid>, made 0700 when missing; empty when the name is taken
// by something this user cannot trust (another owner, a link, a file).
QString shared_private_folder(const QString& tmp)
{
    const QString path = tmp + QString("/zentavue-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (!is_own_folder(native, st))
        return {};
    if ((st.st_mode & 0077) != 0 && chmod(native.constData(), 0700) != 0)
        return {};
    return path + "/";
}

// Fresh folders made for this run, by temporary root; one per root, so every
// caller in the run gets the same one.
QMutex fresh_lock;
QHash<QString, QString>& fresh_folders()
{
    static QHash<QString, QString> folders;
    return folders;
}

// A fresh private folder <tmp>/zentavue-<uid>-XXXXXX made by mkdtemp (0700).
QString fresh_private_folder(const QString& tmp)
{
    const QMutexLocker lock(&fresh_lock);
    const QString made = fresh_folders().value(tmp);
    struct stat st {};
    if (!made.isEmpty() && is_own_folder(QFile::encodeName(made), st) && (st.st_mode & 0077) == 0)
        return made + "/";
    QByteArray pattern = QFile::encodeName(tmp + QString("/zentavue-%1-XXXXXX").arg(getuid()));
    if (!mkdtemp(pattern.data()))
        return {};
    const QString path = QFile::decodeName(pattern);
    fresh_folders().insert(tmp, path);
    return path + "/";
}

}  // namespace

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
    const QString tmp = temp_root();
    const QString shared = shared_private_folder(tmp);
    return shared.isEmpty() ? fresh_private_folder(tmp) : shared;
}

void remove_fresh_temp_folders()
{
    const QMutexLocker lock(&fresh_lock);
    for (const QString& folder : std::as_const(fresh_folders()))
        rmdir(QFile::encodeName(folder).constData());  // only when empty
    fresh_folders().clear();
}

QString instance_lock_file()
{
    const QString name = QStringLiteral("zentavue.lock");
    struct stat st {};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && is_own_folder(QFile::encodeName(QDir::cleanPath(runtime)), st))
        return QDir::cleanPath(runtime) + "/" + name;
    const QString shared = shared_private_folder(temp_root());
    if (!shared.isEmpty())
        return shared + name;
    // A fresh temporary folder is this run's alone, so a lock there would
    // never meet another instance: the user's own data folder holds it.
    const QString data = data_folder();
    if (QDir().mkpath(data) && is_own_folder(QFile::encodeName(data), st))
        return data + "/" + name;
    return {};
}

QString program_folder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return QDir::cleanPath(dir);
}

}  // namespace zv
