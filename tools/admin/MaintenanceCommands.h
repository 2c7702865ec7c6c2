#pragma once
// kelvo-admin backup and restore: the program's own backup and restore, from a shell.

#include <QString>

namespace admin {

// Writes a consistent, checked copy of the database FILE to TARGET.
int backupDb(const QString &file, const QString &target, const QString &password);

// Replaces the database FILE with the backup SOURCE after checking it; the replaced
// file is kept as FILE.before-restore.
int restoreDb(const QString &file, const QString &source, const QString &password);

} // namespace admin
