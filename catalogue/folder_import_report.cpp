/*
 * Turns the facts a folder import gathered into the one message it ends with.
 * folder_import_message tests the cases in a fixed order: a folder that cannot be read, then an
 * import that catalogued nothing and was not cancelled, then files that did not load; anything
 * else ends without a message. nothing_found_message sums up the counts, and stray_files_message
 * names the failed files, on their own or under that summary.
 */
#include "catalogue/folder_import_report.h"

#include "catalogue/load_failure.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

namespace zv {

namespace {

// How many files that did not load at most are named in the message.
constexpr int kStrayFilesNamed = 5;

// "1 file", "3 files".
QString count_of(qsizetype n, const QString& one, const QString& many)
{
    // Only n equal to 1 takes the singular; the callers pass only counts above 0.
    return QString::number(n) + " " + (n == 1 ? one : many);
}

}  // namespace

QString stray_files_message(const QVector<StrayFile>& files)
{
    // A single file gets exactly the message a lone file load gives, reason included.
    if (files.size() == 1)
        return dicom_load_failure_message(files.first().status, QDir::toNativeSeparators(files.first().path));
    // Files that are simply no DICOM files share the heading; any other
    // reason is given file by file.
    const bool all_not_dicom = std::all_of(files.begin(), files.end(), [](const StrayFile& f) {
        return f.status == DicomStatus::NotDicom;
    });
    QString text = all_not_dicom ? QStringLiteral("Error loading %1 files, Not DICOM Files!").arg(files.size())
                                 : QStringLiteral("Error loading %1 files:").arg(files.size());
    // At most kStrayFilesNamed files are named; with 8 files the first 5 appear and the rest reads
    // "... and 3 more".
    for (const StrayFile& f : files.mid(0, kStrayFilesNamed)) {
        text += "\n[" + QDir::toNativeSeparators(f.path) + "]";
        if (!all_not_dicom)
            text += " " + dicom_failure_reason(f.status, f.path);
    }
    if (files.size() > kStrayFilesNamed)
        text += QStringLiteral("\n... and %1 more").arg(files.size() - kStrayFilesNamed);
    return text;
}

QString nothing_found_message(const QString& folder, qsizetype files, qsizetype dicom_without_images,
                              qsizetype stray, qsizetype other)
{
    const QString where = "[" + QDir::toNativeSeparators(folder) + "]";
    // An empty folder gets its own wording, since there are no counts to list.
    if (files == 0)
        return "Nothing to show: the folder " + where + " holds no files";
    QStringList found;
    if (dicom_without_images > 0)
        found << count_of(dicom_without_images, QStringLiteral("DICOM file without images"),
                          QStringLiteral("DICOM files without images"));
    if (stray > 0)
        found << count_of(stray, QStringLiteral("file that does not load as a DICOM file"),
                          QStringLiteral("files that do not load as DICOM files"));
    if (other > 0)
        found << count_of(other, QStringLiteral("file that is neither a DICOM file nor a picture"),
                          QStringLiteral("files that are neither DICOM files nor pictures"));
    // For example 2 data sets and 1 stray file read "it holds 2 DICOM files without images, 1 file
    // that does not load as a DICOM file."
    return "Nothing to show from the folder " + where + ": it holds " + found.join(QStringLiteral(", ")) + ".";
}

std::optional<ImportMessage> folder_import_message(const FolderImportFacts& facts)
{
    // An unreadable folder outranks every other case, a cancel included.
    if (!facts.unreadable.isEmpty())
        return ImportMessage{ImportMessage::Icon::critical, "Error reading folder [" +
                                                                QDir::toNativeSeparators(facts.folder) + "] " +
                                                                facts.unreadable};
    if (!facts.catalogued_any && !facts.cancelled) {
        // With nothing catalogued, every data set read is counted as a DICOM file without images.
        QString text = nothing_found_message(facts.folder, facts.files_found, facts.dicom_read,
                                             facts.not_loaded.size(), facts.other_files);
        if (!facts.not_loaded.isEmpty())
            text += "\n" + stray_files_message(facts.not_loaded);
        return ImportMessage{ImportMessage::Icon::information, text};
    }
    // Reached when something was catalogued or the import was cancelled: failed files are still
    // named, without an icon.
    if (!facts.not_loaded.isEmpty())
        return ImportMessage{ImportMessage::Icon::none, stray_files_message(facts.not_loaded)};
    return std::nullopt;
}

}  // namespace zv
