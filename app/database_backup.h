// The copy of the patients database over its backup, made when the main
// window closes.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zv {

// The largest database the close copies. No code writes records into the
// file, so a real one stays tiny; anything near this size is not ours.
inline constexpr qint64 kMaxDatabaseBackupBytes = qint64(256) * 1024 * 1024;

// Copies `database` beside `backup` and puts the copy in the backup's place
// with one rename(), so there is never a moment without a backup. Only a
// regular file of at most kMaxDatabaseBackupBytes is copied: a pipe or a
// device in the database's place would block the close or fill the disc.
// Anything that fails leaves the old backup as it was. Returns true when the
// backup was replaced.
bool copy_over_backup(const QString& database, const QString& backup);

}  // namespace zv
