#pragma once
// The maintenance commands of kelvo-admin. Each returns the process exit code and
// writes its output to stdout and its errors to stderr; no text ever holds the
// database password.

#include <QString>

namespace db {
class Database;
}

namespace admin {

// Creates a delivered database (schema and seed rows, one transaction) in a file or in
// an empty database on a server (a postgresql:// URL). Refuses an existing file and a
// server database that holds tables.
int initDb(const QString &path, const QString &password);
// Opens a file with its password, or a server's database by its postgresql:// URL.
void open(db::Database &database, const QString &target, const QString &password);
// Creates the file (or fills an empty server database) as initDb does and leaves it
// open in db; throws db::DbError.
void createDatabase(db::Database &db, const QString &path, const QString &password);

// Runs one Jet statement: a select prints a tab-separated table, anything else the
// number of rows changed.
int runSql(const QString &path, const QString &password, const QString &statement);

// Tells a file the program can use from one it cannot: missing, empty, plain SQLite,
// wrong password or foreign bytes, truncated, damaged (PRAGMA integrity_check), another
// schema version (PRAGMA user_version) or tables missing; then checks the books and
// lists every difference. Prints "ok" when none applies. booksOnly skips to the books.
int checkDb(const QString &path, const QString &password, bool booksOnly = false);

// Upgrades a file or a server's database made by an older version, every step since its
// version in one transaction, and says from which version to which; refuses a newer one
// naming both versions. A database at this version is left as it is.
int upgradeDb(const QString &path, const QString &password);

// Console output in UTF-8.
void printOut(const QString &text);
void printErr(const QString &text);

} // namespace admin
