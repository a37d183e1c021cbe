#include "app/temp_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

void delete_matching_files(const QString& folder, const QString& mask)
{
    if (folder.isEmpty())
        return;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask),
                                QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System))
        if (re.match(f.fileName()).hasMatch())
            QFile::remove(f.absoluteFilePath());
}
