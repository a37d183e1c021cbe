#pragma once
// The file search of a folder import: every file below the folder, in the
// order the file system gives them.
#include <QString>

#include <functional>

namespace zv {

// How many files the search reports between two calls of its pump.
constexpr int kFilesPerPump = 256;

// Hands `found` every file below `folder` (hidden and system files included,
// "*.tum" thumbnails of any letter case left out), subfolders included.
// Linked folders are not followed, so a link loop cannot trap the search.
// `pump` is called after every kFilesPerPump files examined; the search ends
// when it returns false.
void search_folder_files(const QString& folder, const std::function<void(const QString&)>& found,
                         const std::function<bool()>& pump);

}  // namespace zv
