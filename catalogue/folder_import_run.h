#pragma once
// The decisions of a folder import's file loop, apart from the widgets and
// the data-set component it loads with: the files it goes over and in which
// order, what each is by its kind, when the loop stops for a cancel, where
// the progress stands, what is counted, and the message the import ends with.
// The main window searches the folder into the session, walks the files this
// run hands out, loads each one and tells the run what became of it.
#include "catalogue/folder_import_report.h"
#include "catalogue/import_session.h"
#include "dicom/dicom_dataset.h"
#include "records/dicom_var.h"

#include <QString>

#include <functional>
#include <optional>

namespace zv {

// One file of the folder, as the loop takes it.
struct FolderFile {
    int index = 0;  // its position among the files found, from 0
    QString path;
    FolderFileStep step = FolderFileStep::try_picture;  // by the kind its name gives
    // Its catalogue entry when it is catalogued as a picture: every picture of
    // a folder is a patient of its own, named by its position.
    dicom_var picture_entry() const;
};

// What became of a file the loop took.
enum class FolderFileResult {
    data_set_read,        // read from its data set (catalogued, or without images)
    data_set_not_loaded,  // a DICOM-kind file that did not load
    catalogued,           // a picture or clip entry
    not_a_picture,        // neither a DICOM file nor a picture; left out without a word
    failed,               // the attempt threw; logged, and the loop goes on
};

// The result as far as the attempt got, with the data set's load status for
// a DICOM-kind file. An attempt that throws leaves it at `failed`, unless it
// had come to its result before.
struct FolderFileOutcome {
    FolderFileResult result = FolderFileResult::failed;
    DicomStatus loaded = DicomStatus::Success;
};

class FolderImportRun {
public:
    // Whether the folder can be searched is asked now.
    FolderImportRun(ImportSession& session, const QString& folder);

    // The search has filled the session's list: the loop goes over those
    // files and the progress runs from the first to the last.
    void start();

    // The next file, after `serve` has served events once; none when every
    // file is done or "Cancel Loading" was asked for (before or during the
    // serving).
    std::optional<FolderFile> next(const std::function<void()>& serve);

    // What became of the file next() gave. True while the loop goes on: the
    // progress then stands at that file, unless it was a DICOM file that did
    // not load. After a cancel it is false and the progress stays.
    bool file_done(const FolderFileOutcome& outcome);

    // The import has ended: the session's file list is emptied, and the
    // message it ends with, if any.
    std::optional<ImportMessage> finish(bool catalogued_any);

    const FolderImportFacts& facts() const { return facts_; }

private:
    ImportSession& session_;
    FolderImportFacts facts_;
    int next_index_ = 0;
    std::optional<FolderFile> current_;
};

}  // namespace zv
