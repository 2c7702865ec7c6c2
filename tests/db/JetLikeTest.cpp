/*
 * Tests db::jet::compileLike, which turns a LIKE pattern into a LikePattern carrying an error text
 * and a contains flag, and likeMatches, which tests a value's bytes against it. "%" and "*" match
 * any run, including an empty one, while "_" and "?" match exactly one character. Bracket classes
 * take ranges and "!" negation, and a class of one character stands for that character. Letters
 * compare without case, beyond ASCII too, and "#" is a literal.
 */
#include "platform/db/JetLike.h"

#include <gtest/gtest.h>

namespace {

bool Like(const char *value, const char *pattern)
{
    // The pattern is checked for a compile error first, so a mismatch cannot hide a pattern that
    // failed to compile.
    const db::jet::LikePattern p = db::jet::compileLike(QByteArray(pattern));
    EXPECT_TRUE(p.error.isEmpty()) << pattern;
    // The value is matched as its UTF-8 bytes with an explicit length.
    return db::jet::likeMatches(p, value, int(qstrlen(value)));
}

TEST(JetLike, Patterns)
{
    const struct {
        const char *value, *pattern;
        bool matches;
    } cases[] = {
        {"张三丰", "%三%", true},    {"张三丰", "张%", true},       {"张三丰", "%丰", true},
        {"张三丰", "三%", false},    {"Alice", "al%", true},        {"ÄRGER", "%ärg%", true},
        {"abc", "a_c", true},        {"abc", "a?c", true},           {"abc", "a*", true},
        {"ac", "a_c", false},        {"", "%", true},                {"", "_", false},
        {"b", "[a-c]", true},        {"B", "[a-c]", true},           {"d", "[a-c]", false},
        {"d", "[!a-c]", true},       {"b", "[!a-c]", false},         {"x", "[]x", true},
        // Escaped by a class of one: the character itself.
        {"50%", "%0[%]", true},      {"500", "%0[%]", false},        {"a_b", "a[_]b", true},
        {"axb", "a[_]b", false},     {"a[b", "a[[]b", true},         {"a*b", "a[*]b", true},
        {"axb", "a[*]b", false},     {"a?b", "a[?]b", true},         {"axb", "a[?]b", false},
        {"a#b", "a[#]b", true},      {"a1b", "a[#]b", false},        {"a]b", "a]b", true},
        // "#" is no digit wildcard here.
        {"a1b", "a#b", false},       {"a#b", "a#b", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Like(c.value, c.pattern), c.matches) << c.value << " LIKE " << c.pattern;
}

TEST(JetLike, EscapedContainsKeepsTheFastPath)
{
    // The searches' "%...%" patterns, escapes included, are matched on the bytes.
    EXPECT_TRUE(db::jet::compileLike(QByteArray("%王[%]小%")).contains);
    EXPECT_TRUE(db::jet::compileLike(QByteArray("%mb%")).contains);
    EXPECT_FALSE(db::jet::compileLike(QByteArray("%a_b%")).contains);
    EXPECT_FALSE(db::jet::compileLike(QByteArray("%[a-c]%")).contains);
    EXPECT_FALSE(db::jet::compileLike(QByteArray("%ä%")).contains);   // folds beyond ASCII
}

TEST(JetLike, OpenClassIsAnError)
{
    // An unclosed "[" yields an error text rather than a pattern that matches literally.
    EXPECT_FALSE(db::jet::compileLike(QByteArray("a[bc")).error.isEmpty());
    EXPECT_FALSE(db::jet::compileLike(QByteArray("[")).error.isEmpty());
}

} // namespace
