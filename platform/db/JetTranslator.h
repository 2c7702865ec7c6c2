#pragma once
// Jet SQL statement to SQLite SQL: parses select / insert / update / delete into an
// expression tree and writes it out in SQLite's dialect (see JetSql.h for the choices).

#include <QString>

namespace db::jet {

// Levels of brackets, sub-selects and NOT / sign runs a statement may nest, and the
// depth of one expression's tree (SQLite's own limit). Real statements stay far below;
// a deeper text is refused instead of running the parser out of stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxExpressionDepth = 1000;

// SQLite text of one Jet statement. Throws db::DbError with a clear text when the
// statement uses a construct that has no faithful translation, or nests too deeply.
QString translate(const QString &jetSql);

} // namespace db::jet
