/*
 * Drives a folder import's file loop over the session's found_files and keeps its tally in facts_.
 * The calls go in order: start once the search has filled the list, then next and file_done in
 * turn for each file, then finish, which empties the list and builds the closing message. current_
 * holds the file next handed out until file_done takes it, so each file is counted once.
 */
#include "catalogue/folder_import_run.h"

#include "catalogue/file_kind.h"
#include "catalogue/load_failure.h"

#include <utility>

namespace zv {

dicom_var FolderFile::picture_entry() const { return zv::picture_entry(QString::number(index)); }

FolderImportRun::FolderImportRun(ImportSession& session, const QString& folder) : session_(session)
{
    facts_.folder = folder;
    facts_.unreadable = folder_unreadable_reason(folder);
}

void FolderImportRun::start()
{
    const int files = int(session_.found_files.size());
    facts_.files_found = files;
    next_index_ = 0;
    current_.reset();
    session_.set_progress(folder_progress(files));
}

std::optional<FolderFile> FolderImportRun::next(const std::function<void()>& serve)
{
    // Clearing first means a file_done after a none is refused.
    current_.reset();
    // A cancel seen while the last file was done stops the loop without
    // serving events once more.
    if (session_.cancelled() || next_index_ >= session_.found_files.size())
        return std::nullopt;
    serve();
    // serve may run a "Cancel Loading", so the flag is tested again.
    if (session_.cancelled())
        return std::nullopt;
    FolderFile file;
    file.index = next_index_++;
    file.path = session_.found_files[file.index];
    file.step = folder_file_step(Get_File_Kind(file.path));
    current_ = file;
    return current_;
}

bool FolderImportRun::file_done(const FolderFileOutcome& outcome)
{
    // Without a file from next, for example a second report of the same file, nothing is counted.
    if (!current_)
        return false;
    const FolderFile file = *std::exchange(current_, std::nullopt);
    switch (outcome.result) {
    case FolderFileResult::data_set_read:
        ++facts_.dicom_read;
        break;
    case FolderFileResult::data_set_not_loaded:
        facts_.not_loaded << StrayFile{file.path, outcome.loaded};
        break;
    case FolderFileResult::not_a_picture:
        ++facts_.other_files;
        break;
    case FolderFileResult::catalogued:
    case FolderFileResult::failed:
        break;
    }
    // The outcome is counted before the cancel test, so the last file still appears in the closing
    // message.
    if (session_.cancelled())
        return false;
    // A DICOM file that did not load leaves the progress where it was.
    if (outcome.result != FolderFileResult::data_set_not_loaded)
        session_.set_progress_value(file.index);
    return true;
}

std::optional<ImportMessage> FolderImportRun::finish(bool catalogued_any)
{
    session_.found_files.clear();
    facts_.catalogued_any = catalogued_any;
    facts_.cancelled = session_.cancelled();
    return folder_import_message(facts_);
}

}  // namespace zv
