#pragma once
// Jet's LIKE: % or * any run, _ or ? one character, [abc] [a-z] [!a-z] classes ("[[]" is
// a literal "["); letters compare without case (all of Unicode). Other characters,
// "#" among them, stand for themselves.

#include <QByteArray>
#include <QString>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace db::jet {

struct LikeElement {
    enum Kind { Literal, One, Any, Class } kind = Literal;
    char32_t ch = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;

    bool matches(char32_t c) const
    {
        switch (kind) {
        case Literal:
            return c == ch;
        case One:
            return true;
        case Any:
            return false;
        case Class: {
            bool in = false;
            for (const auto &r : ranges)
                if (c >= r.first && c <= r.second) {
                    in = true;
                    break;
                }
            return in != negated;
        }
        }
        return false;
    }
};

struct LikePattern {
    std::vector<LikeElement> elements;
    QString error;
    // "%text%" whose letters have no case beyond ASCII: matched on the UTF-8 bytes
    // (ASCII folded), without decoding the value. The searches of every screen take it,
    // escaped characters ("[%]") included.
    bool contains = false;
    std::string needle;
};

// A pattern in UTF-8; error is set when a class has no closing "]".
LikePattern compileLike(const QByteArray &utf8Pattern);
bool likeMatches(const LikePattern &pattern, const char *utf8Value, int size);

// like(pattern, value), which SQLite calls for "value LIKE pattern".
void registerLikeFunction(sqlite3 *db);

} // namespace db::jet
