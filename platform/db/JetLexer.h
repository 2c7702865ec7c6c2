#pragma once
// Jet SQL text to tokens: names (plain, [bracketed] or `quoted`), texts in single or
// double quotes (a doubled quote stands for itself), numbers, #date# literals in the
// stored text form, the parameter ? and symbols.

#include <QString>
#include <vector>

namespace db::jet {

enum class Tok { End, Word, Bracket, String, Number, Date, Symbol, Param };

struct Token {
    Tok kind = Tok::End;
    QString text;   // word, bracketed name, string value, number, canonical date, symbol
    int pos = 0;
};

// The tokens of a statement, ending with one Tok::End. Throws db::DbError on text
// that is no Jet token (an open quote, bracket or #, an unknown character).
std::vector<Token> tokenize(const QString &sql);

// Throws the translator's db::DbError: what is wrong, where, and the statement.
[[noreturn]] void syntaxError(const QString &what, const QString &sql, int pos);

} // namespace db::jet
