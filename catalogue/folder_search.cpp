/*
 * Walks every file below the folder with QDirIterator, handing each one not named "*.tum" to
 * found.
 */
#include "catalogue/folder_search.h"

#include <QDir>
#include <QDirIterator>

namespace zv {

void search_folder_files(const QString& folder, const std::function<void(const QString&)>& found,
                         const std::function<bool()>& pump)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    int examined = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (!it.fileName().endsWith(QLatin1String(".tum"), Qt::CaseInsensitive))
            found(path);
        // Skipped thumbnails count too, so pump runs every 256 files examined, not found.
        if (++examined % kFilesPerPump == 0 && !pump())
            break;
    }
}

}  // namespace zv
