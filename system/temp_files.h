#pragma once
#include <QString>
#include <QStringList>

// Deletes the files of one folder whose names match the wildcard mask, letter
// case ignored as the original system did. Only that folder is touched: no
// sub-folders, no symbolic links. A file that cannot be deleted is skipped.
void delete_matching_files(const QString& folder, const QString& mask);
// The same match of one file name against the mask ('*' and '?', letter case
// ignored).
bool file_name_matches(const QString& name, const QString& mask);

namespace zv {

// The pictures this run wrote into the temporary folder (series thumbnails),
// so that the close removes exactly those: patient pictures must not outlive
// the run, and files this run did not write are not its to remove. Safe to
// call from any thread.
void remember_temp_file(const QString& path);
QStringList temp_files_written();
// Deletes every remembered file (a link in its place goes, not what it
// points to) and forgets them. A file that cannot be deleted is skipped.
void delete_temp_files_written();

}  // namespace zv
