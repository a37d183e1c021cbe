// Reasons and messages for DICOM files that do not load.
#include "catalogue/load_failure.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zv {

namespace {

// What the file system says when the file is opened for reading.
QString unreadable_reason(const QString& path)
{
    const QFileInfo info(path);
    // Tested before open, since opening a folder read-only can succeed.
    if (info.isDir())
        return QStringLiteral("is a folder, not a file");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // The file opens now, so no cause from the file system is known.
    if (fd >= 0) {
        ::close(fd);
        return QStringLiteral("file cannot be read");
    }
    // errno is saved before any further call can change it.
    const int error = errno;
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case ENOENT: return QStringLiteral("file not found");
    case EISDIR: return QStringLiteral("is a folder, not a file");
    // Other errors take the system text in lower case, to follow the bracketed path.
    default: return QString::fromLocal8Bit(std::strerror(error)).toLower();
    }
}

}  // namespace

QString dicom_failure_reason(DicomStatus status, const QString& path)
{
    switch (status) {
    case DicomStatus::FileNotFound: return QStringLiteral("file not found");
    // Only an unreadable file asks the file system for its cause.
    case DicomStatus::FileUnreadable: return unreadable_reason(path);
    case DicomStatus::NotDicom: return QStringLiteral("Not a DICOM File!");
    case DicomStatus::Truncated: return QStringLiteral("file ends early");
    case DicomStatus::Corrupt: return QStringLiteral("file is damaged");
    case DicomStatus::DecodeFailed: return QStringLiteral("the compressed picture cannot be decoded");
    default: return dicom_status_text(status);
    }
}

QString dicom_load_failure_message(DicomStatus status, const QString& path)
{
    // For example "Error loading file [/x/a.dcm] file ends early" for a truncated file.
    return "Error loading file [" + path + "] " + dicom_failure_reason(status, path);
}

QString dicom_show_failure_message(const QString& reason, const QString& path)
{
    return "Error Loading Dicom file [" + path + "] " + reason;
}

}  // namespace zv

namespace zv {

QString folder_unreadable_reason(const QString& folder)
{
    const QFileInfo info(folder);
    // Existence, then kind, then whether it can be listed, so each case gets its own reason.
    if (!info.exists())
        return QStringLiteral("folder not found");
    if (!info.isDir())
        return QStringLiteral("is not a folder");
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir) {
        ::closedir(dir);
        // Empty means searchable; folder_import_message reports only a non-empty reason.
        return {};
    }
    const int error = errno;
    if (error == EACCES || error == EPERM)
        return QStringLiteral("permission denied");
    return QString::fromLocal8Bit(std::strerror(error)).toLower();
}

}  // namespace zv
