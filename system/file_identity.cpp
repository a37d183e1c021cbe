/*
 * Builds a FileIdentity by resolving the path to its canonical form and taking device, inode, size
 * and nanosecond modification time from stat.
 */
#include "system/file_identity.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace zv {

std::optional<FileIdentity> file_identity(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    struct stat st {};
    // A folder, a device file or a failing stat yields none.
    if (::stat(QFile::encodeName(canonical).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileIdentity id;
    id.canonical_path = canonical;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1000000000LL + int64_t(st.st_mtim.tv_nsec);
    return id;
}

}  // namespace zv
