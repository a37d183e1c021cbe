#include "system/temp_files.h"

#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Wildcard match of '*' and '?' ignoring letter case. Hand-written because the
// temporary folder is tidied before every file an import reads, and building a
// regular expression each time cost more than the reading itself.
bool wildcard_match(QStringView name, QStringView mask)
{
    qsizetype n = 0, m = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            resume = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

// What this run wrote. Series thumbnails are written on worker threads while
// an import runs, so every use holds the lock.
QMutex& written_lock()
{
    static QMutex m;
    return m;
}
QStringList& written()
{
    static QStringList files;
    return files;
}

}  // namespace

bool file_name_matches(const QString& name, const QString& mask)
{
    return wildcard_match(name, mask);
}

void delete_matching_files(const QString& folder, const QString& mask)
{
    if (folder.isEmpty())
        return;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        if (wildcard_match(it.fileName(), mask))
            QFile::remove(it.filePath());
    }
}

namespace zv {

void remember_temp_file(const QString& path)
{
    if (path.isEmpty())
        return;
    const QMutexLocker lock(&written_lock());
    if (!written().contains(path))
        written().append(path);
}

QStringList temp_files_written()
{
    const QMutexLocker lock(&written_lock());
    return written();
}

void delete_temp_files_written()
{
    QStringList files;
    {
        const QMutexLocker lock(&written_lock());
        files.swap(written());
    }
    for (const QString& path : std::as_const(files))
        QFile::remove(path);
}

}  // namespace zv
