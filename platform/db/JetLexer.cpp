/*
 * Splits a Jet SQL statement into Tokens: quoted texts, [bracketed] or backquoted names, #date#
 * constants rewritten as 'yyyy-MM-dd HH:mm:ss', numbers, words, ? parameters and one- or
 * two-character symbols, each with its start position. Whitespace is skipped and any other
 * character raises syntaxError. The vector ends with a Token at pos n, left at its default kind.
 */
#include "JetLexer.h"
#include "Database.h"

#include <QDateTime>

namespace db::jet {

// Throws DbError quoting the 1-based position, up to 30 characters from pos with whitespace
// collapsed, and the whole statement. It never returns, which lets dateLiteral end without a
// return.
[[noreturn]] void syntaxError(const QString &what, const QString &sql, int pos)
{
    const QString near = sql.mid(pos, 30).simplified();
    throw DbError(QStringLiteral("无法转换的SQL语句: %1 (位置 %2%3)\n语句: %4")
                      .arg(what)
                      .arg(pos + 1)
                      .arg(near.isEmpty() ? QString() : QStringLiteral(", \"%1\"").arg(near))
                      .arg(sql.simplified()));
}

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordChar(QChar c)
{
    // $ is allowed inside a name but cannot start one.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// #date# literal content to the stored text form.
QString dateLiteral(const QString &body, const QString &sql, int pos)
{
    const QString s = body.trimmed();
    // Formats are tried in order and the first valid parse wins, with month/day/year order last.
    // Date-only forms come out at midnight, 00:00:00. When none matches, the error points at the
    // opening #.
    static const char *formats[] = {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy/M/d H:m:s",
                                    "yyyy/M/d H:m",   "yyyy/M/d",     "M/d/yyyy H:m:s", "M/d/yyyy H:m",
                                    "M/d/yyyy"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    syntaxError(QStringLiteral("无效的日期常量 #%1#").arg(body), sql, pos);
}

} // namespace

std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> out;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Jet takes both quotes for text; a doubled quote stands for itself.
            QString v;
            int j = i + 1;
            // 'it''s' gives the text it's; a quote of the other kind inside needs no doubling.
            for (;;) {
                if (j >= n)
                    syntaxError(QStringLiteral("文本常量没有结束引号"), sql, i);
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        v += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                v += sql[j++];
            }
            t.kind = Tok::String;
            t.text = v;
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            // Bracketed names have no escape: the first ] ends the name.
            const int j = sql.indexOf(QLatin1Char(']'), i + 1);
            if (j < 0)
                syntaxError(QStringLiteral("方括号名称没有结束"), sql, i);
            t.kind = Tok::Bracket;
            t.text = sql.mid(i + 1, j - i - 1);
            i = j + 1;
        } else if (c == QLatin1Char('`')) {
            const int j = sql.indexOf(QLatin1Char('`'), i + 1);
            if (j < 0)
                syntaxError(QStringLiteral("名称没有结束"), sql, i);
            t.kind = Tok::Bracket;
            t.text = sql.mid(i + 1, j - i - 1);
            i = j + 1;
        } else if (c == QLatin1Char('#')) {
            const int j = sql.indexOf(QLatin1Char('#'), i + 1);
            if (j < 0)
                syntaxError(QStringLiteral("日期常量没有结束的 #"), sql, i);
            t.kind = Tok::Date;
            t.text = dateLiteral(sql.mid(i + 1, j - i - 1), sql, i);
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql[i + 1].isDigit())) {
            int j = i;
            while (j < n && sql[j].isDigit())
                ++j;
            if (j < n && sql[j] == QLatin1Char('.')) {
                ++j;
                while (j < n && sql[j].isDigit())
                    ++j;
            }
            // The exponent is taken only when digits follow it, so in 1e the e is left over and is
            // then rejected as a name right after a number.
            if (j < n && (sql[j] == QLatin1Char('e') || sql[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (sql[k] == QLatin1Char('+') || sql[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && sql[k].isDigit()) {
                    while (k < n && sql[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            // Inputs like 12abc are rejected instead of being split into a number and a word.
            if (j < n && isWordStart(sql[j]))
                syntaxError(QStringLiteral("数字后面紧跟名称"), sql, i);
            t.kind = Tok::Number;
            t.text = sql.mid(i, j - i);
            // .5 is stored as 0.5.
            if (t.text.startsWith(QLatin1Char('.')))
                t.text.prepend(QLatin1Char('0'));
            i = j;
        } else if (isWordStart(c)) {
            int j = i + 1;
            while (j < n && isWordChar(sql[j]))
                ++j;
            t.kind = Tok::Word;
            t.text = sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            t.kind = Tok::Param;
            t.text = QStringLiteral("?");
            ++i;
        } else {
            // Two-character operators are tried first, so <= is not read as < followed by =.
            static const char *two[] = {"<>", "<=", ">="};
            t.kind = Tok::Symbol;
            for (const char *s : two) {
                if (sql.mid(i, 2) == QLatin1String(s)) {
                    t.text = QLatin1String(s);
                    break;
                }
            }
            if (t.text.isEmpty()) {
                if (!QStringLiteral("=<>+-*/\\^&(),.!;").contains(c))
                    syntaxError(QStringLiteral("无法识别的字符 '%1'").arg(c), sql, i);
                t.text = c;
            }
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

} // namespace db::jet
