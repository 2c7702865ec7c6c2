#pragma once
// The schema version of a database and what the program does with it, in one place:
// the program's open, its restore and kelvo-admin check/restore all ask here.
//
// The version is the file's PRAGMA user_version (on a server: the one row of kelvo_meta);
// data/schema.sql gives it to a delivered database. A file from before versions were
// kept reads 0. An older database is upgraded, step by step, in one transaction; a newer
// one is refused with a text that names both versions.

#include "platform/db/Database.h"
#include "platform/db/Maintenance.h"

#include <QString>

namespace schema {

// The version this build works on. Raised together with a new entry of the step table
// in Schema.cpp (and the PRAGMA in data/schema.sql).
constexpr int kCurrentVersion = 11;

// A database this program will not use, for a reason its text says.
class RefusedError : public db::DbError {
public:
    using db::DbError::DbError;
};

int VersionOf(db::Database &d);

// Why a database of `version` cannot be used by this build; empty when it can (as it
// is, or after the upgrade).
QString VersionRefusal(int version);

// Why the open database is not one this program can use: not the program's tables, or a
// newer version. Empty when it is (current or older).
QString Refusal(db::Database &d);

// Brings the database to kCurrentVersion in one transaction; a current one is left as it
// is. Throws RefusedError for a newer one (or, on a server, one older than the server's
// first version), db::DbError when a step fails (nothing of it is kept).
void Upgrade(db::Database &d);

// The restore rule: refuses what Refusal refuses, upgrades the copy.
db::RestoreOptions RestoreRule();

} // namespace schema
