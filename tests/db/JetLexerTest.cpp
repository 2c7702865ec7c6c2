/*
 * Tests db::jet::tokenize, which splits Jet SQL into Tokens with a kind, a text and a position,
 * ending with an End token. Texts come out normalised: quotes unescaped, bracket and backtick
 * names stripped, ".5" as "0.5", and dates in full moment form. Text that forms no token throws a
 * DbError that names the problem and quotes the whole statement.
 */
#include "platform/db/Database.h"
#include "platform/db/JetLexer.h"

#include <gtest/gtest.h>

namespace {

using db::jet::Tok;

// Tokens as "kind:text" joined by blanks, without the final End.
QString Tokens(const char *sql)
{
    // Indexed by int(t.kind), so its order has to follow the Tok enumerators, with End first.
    static const char *kinds[] = {"end", "word", "name", "text", "num", "date", "sym", "param"};
    QStringList out;
    for (const db::jet::Token &t : db::jet::tokenize(QString::fromUtf8(sql)))
        if (t.kind != Tok::End)
            out << QString::fromLatin1(kinds[int(t.kind)]) + QLatin1Char(':') + t.text;
    return out.join(QLatin1Char(' '));
}

TEST(JetLexer, Tokens)
{
    const struct {
        const char *sql, *tokens;
    } cases[] = {
        {"select a.b from T", "word:select word:a sym:. word:b word:from word:T"},
        {"[my name] `x y` T!c", "name:my name name:x y word:T sym:! word:c"},
        {"'it''s' \"say \"\"hi\"\"\"", "text:it's text:say \"hi\""},
        {"1 2.50 .5 1e3 7E-2", "num:1 num:2.50 num:0.5 num:1e3 num:7E-2"},
        {"#2026-1-5# #1/31/2026 8:05#", "date:2026-01-05 00:00:00 date:2026-01-31 08:05:00"},
        {"a<>b<=c>=d=? & \\ ^", "word:a sym:<> word:b sym:<= word:c sym:>= word:d sym:= param:? sym:& sym:\\ sym:^"},
        {"会员_1 a$b", "word:会员_1 word:a$b"},   // '$' may continue a name, not start one
    };
    // Doubled quotes stand for one quote, "!" comes out as a symbol between a table and a column,
    // and "#1/31/2026#" reads month first.
    for (const auto &c : cases)
        EXPECT_EQ(Tokens(c.sql), QString::fromUtf8(c.tokens)) << c.sql;
}

TEST(JetLexer, PositionsPointAtTheTokens)
{
    // "select" ends at 6, two blanks follow, so "x" starts at 8, and End sits at 9, the text's
    // length.
    const auto t = db::jet::tokenize(QStringLiteral("select  x"));
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[1].pos, 8);
    EXPECT_EQ(t[2].kind, Tok::End);
    EXPECT_EQ(t[2].pos, 9);
}

TEST(JetLexer, TextThatIsNoTokenIsAClearError)
{
    const struct {
        const char *sql, *message;
    } cases[] = {
        {"select 'abc", "文本常量没有结束引号"},
        {"select [abc", "方括号名称没有结束"},
        {"select `abc", "名称没有结束"},
        {"select #2026-01-05", "日期常量没有结束的 #"},
        {"select #not a date#", "无效的日期常量"},
        {"select 12abc", "数字后面紧跟名称"},
        {"select @x", "无法识别的字符 '@'"},
        {"select $x", "无法识别的字符 '$'"},
    };
    for (const auto &c : cases) {
        try {
            db::jet::tokenize(QString::fromUtf8(c.sql));
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
            // The error must also quote the statement, so the failing text can be found.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.sql))) << e.text().toStdString();
        }
    }
}

} // namespace
