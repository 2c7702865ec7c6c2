#pragma once
// Jet SQL statement to the engine's SQL: parses select / insert / update / delete into an
// expression tree and writes it out in SQLite's dialect (see JetSql.h for the choices) or
// in PostgreSQL's, where the Jet functions are the server-side jet_* functions that
// `kelvo-admin initdb` installs.

#include <QHash>
#include <QString>

namespace db {

enum class Dialect { Sqlite, Postgres };

namespace jet {

// Levels of brackets, sub-selects and NOT / sign runs a statement may nest, and the
// depth of one expression's tree (SQLite's own limit). Real statements stay far below;
// a deeper text is refused instead of running the parser out of stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxExpressionDepth = 1000;

// SQLite text of one Jet statement. Throws db::DbError with a clear text when the
// statement uses a construct that has no faithful translation, or nests too deeply.
QString translate(const QString &jetSql);

struct Translation {
    QString sql;
    // The statement reads the clock: the caller binds it as one parameter after the
    // statement's own (PostgreSQL; SQLite calls its now() function).
    bool usesNow = false;
    // Output names as written, by their lower-case form (PostgreSQL).
    QHash<QString, QString> spellings;
    // A "*" in the select list: on a server the tables' hidden rowid columns are left out
    // of the result, as SQLite leaves out its rowid.
    bool selectsAll = false;
};

Translation translate(const QString &jetSql, Dialect dialect);

} // namespace jet
} // namespace db
