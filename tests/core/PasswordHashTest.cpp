// Passwords kept as salted hashes.

#include "platform/crypto/PasswordHash.h"

#include <gtest/gtest.h>

TEST(PasswordHash, HashesAreSaltedVerifiedExactlyAndFitTheColumn)
{
    // Two hashes of one password differ because each gets its own salt, yet both must verify the
    // same typed text.
    const QString a = crypto::HashPassword(QStringLiteral("admin")), b = crypto::HashPassword(QStringLiteral("admin"));
    EXPECT_TRUE(crypto::IsPasswordHash(a));
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_FALSE(a.contains(QStringLiteral("admin")));
    // At most 128 characters, so the hash fits the password column.
    EXPECT_LE(a.size(), 128);
    const struct { const char *typed; bool matches; } cases[] = {
        {"admin", true}, {"Admin", false}, {"admin ", false}, {"", false}, {"admi", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(crypto::PasswordMatches(a, QString::fromUtf8(c.typed)), c.matches) << c.typed;
        EXPECT_EQ(crypto::PasswordMatches(b, QString::fromUtf8(c.typed)), c.matches) << c.typed;
    }
    // Chinese text with a full-width digit verifies after hashing too.
    EXPECT_TRUE(crypto::PasswordMatches(crypto::HashPassword(QStringLiteral("密码１")), QStringLiteral("密码１")));
    // No password stays none; a value an older file kept as text compares trimmed, as it did.
    EXPECT_EQ(crypto::HashPassword(QString()), QString());
    // An empty stored value matches only empty typed text.
    EXPECT_TRUE(crypto::PasswordMatches(QString(), QString()));
    EXPECT_FALSE(crypto::PasswordMatches(QString(), QStringLiteral("x")));
    EXPECT_TRUE(crypto::PasswordMatches(QStringLiteral(" pw "), QStringLiteral("pw")));
    EXPECT_FALSE(crypto::PasswordMatches(QStringLiteral("pw"), QStringLiteral("PW")));
}
