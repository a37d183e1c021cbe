#pragma once
// What a folder import tells the user when it ends: why nothing shows, or
// which files that looked like DICOM files did not load. One message at the
// end, not one per file; a cancelled import was stopped on purpose and says
// nothing of what it did not reach.
#include "dicom/dicom_dataset.h"

#include <QString>
#include <QVector>

#include <optional>

namespace zv {

// A DICOM-kind file of the folder that did not load, and why.
struct StrayFile {
    QString path;
    DicomStatus status = DicomStatus::NotDicom;
};

// What the folder import found and did.
struct FolderImportFacts {
    QString folder;
    QString unreadable;         // why the folder cannot be searched; empty when it can
    bool catalogued_any = false;
    bool cancelled = false;
    qsizetype files_found = 0;  // files the loop went over
    qsizetype dicom_read = 0;   // data sets read (catalogued or without images)
    qsizetype other_files = 0;  // neither DICOM files nor pictures
    QVector<StrayFile> not_loaded;
};

struct ImportMessage {
    enum class Icon { none, information, critical };
    Icon icon = Icon::none;
    QString text;
};

// The message the import ends with; none when all went well or it was cancelled.
std::optional<ImportMessage> folder_import_message(const FolderImportFacts& facts);

// The files that did not load, each named with its reason (at most a few). A
// single file keeps the message it would have had on its own.
QString stray_files_message(const QVector<StrayFile>& files);

// What a folder import that catalogued nothing found, and why nothing shows.
QString nothing_found_message(const QString& folder, qsizetype files, qsizetype dicom_without_images,
                              qsizetype stray, qsizetype other);

}  // namespace zv
