#pragma once
// kelvo-admin import members|goods FILE DATABASE [--apply] [--skip-bad-rows]: the dry run
// of the member list's and goods screen's import (what would be added, every refused row
// with its column and reason), and with --apply the import itself, all or nothing.

#include <QString>

namespace admin {

struct ImportOptions {
    bool apply = false;
    bool skipBadRows = false;
};

// Exit code 0: the dry run found no refused row, or the import was stored; 1 otherwise.
int importSheet(const QString &what, const QString &file, const QString &database, const QString &password,
                const ImportOptions &options);

} // namespace admin
