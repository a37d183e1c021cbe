#pragma once
#include <QString>

// Deletes the files of one folder whose names match the wildcard mask, letter
// case ignored as the original system did. Only that folder is touched: no
// sub-folders, no symbolic links. A file that cannot be deleted is skipped.
void delete_matching_files(const QString& folder, const QString& mask);
