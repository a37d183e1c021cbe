#include "app/temp_files.h"

#include <QDirIterator>
#include <QFile>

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

// What this run wrote; thumbnails are written on the user-interface thread only.
QStringList& written()
{
    static QStringList files;
    return files;
}

}  // namespace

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
    if (!written().contains(path))
        written().append(path);
}

QStringList temp_files_written()
{
    return written();
}

void delete_temp_files_written()
{
    QStringList files;
    files.swap(written());
    for (const QString& path : std::as_const(files))
        QFile::remove(path);
}

}  // namespace zv
