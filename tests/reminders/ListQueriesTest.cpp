// The list statements read through indexes, so that they stay fast on a large shop.

#include "RemindersFixture.h"

#include "reminders/Reminders.h"

#include <sqlcipher/sqlite3.h>

namespace {

// Prepends EXPLAIN QUERY PLAN to the statement as translated for this database, then collects
// column 3 (the plan's detail text) from each row, one per line. If the prepare fails, the error
// text is returned so that the assertions fail with it shown.
QString QueryPlan(db::Database &db, const reminders::ListQuery &q)
{
    const QByteArray sql = ("EXPLAIN QUERY PLAN " + db.translate(q.sql)).toUtf8();
    sqlite3_stmt *st = nullptr;
    // Works through the raw SQLite handle, which is why the Postgres backend is skipped.
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("prepare failed: ") + QString::fromUtf8(sqlite3_errmsg(db.handle()));
    QString plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
    sqlite3_finalize(st);
    return plan;
}

} // namespace

using ListQueriesTest = RemindersTest;

TEST_F(ListQueriesTest, BirthdaysAreFoundThroughTheBirthdayIndex)
{
    if (db().dialect() == db::Dialect::Postgres)
        GTEST_SKIP() << "reads the file's query plans";
    // Covers a mid-year day and a day where the 30-day window runs into January, which exercises
    // the preselection's split into two month-day ranges.
    for (const char *today : {"2026-06-15", "2026-12-28"}) {
        const QDate day = QDate::fromString(QString::fromLatin1(today), QStringLiteral("yyyy-MM-dd"));
        const QString plan = QueryPlan(db(), reminders::BirthdayCandidates(day, 30, 1930, 2010));
        EXPECT_TRUE(plan.contains(QStringLiteral("IX_MemberInfo_birthday"))) << plan.toStdString();
        // A plan that reads the whole member table would contain this detail text. The index must
        // be used instead.
        EXPECT_FALSE(plan.contains(QStringLiteral("SCAN TABLE T_MemberInfo"))) << plan.toStdString();
    }
}

TEST_F(ListQueriesTest, TodaysRemindersFindTheirMembersByCard)
{
    if (db().dialect() == db::Dialect::Postgres)
        GTEST_SKIP() << "reads the file's query plans";
    const QString plan = QueryPlan(db(), reminders::RemindersDueOn(QDate(2026, 12, 12)));
    // The reminders due on a day reach their members through the unique index on CodeID, not by
    // scanning the member table.
    EXPECT_TRUE(plan.contains(QStringLiteral("UX_MemberInfo_CodeID"))) << plan.toStdString();
}

// Members born over more than a century: one range per year of birth, all in one statement.
TEST_F(ListQueriesTest, BirthdaysOverManyYearsOfBirth)
{
    // All 252 members, two for each of the 126 years, are inserted in one transaction.
    db().begin();
    for (int year = 1900; year <= 2025; ++year) {
        AddMember(QStringLiteral("D%1").arg(year), QStringLiteral("十二月"), QStringLiteral("%1-12-30").arg(year));
        AddMember(QStringLiteral("J%1").arg(year), QStringLiteral("六月"), QStringLiteral("%1-06-01").arg(year));
    }
    db().commit();
    // With today at 2026-12-28 and 7 days kept, the window runs to 2027-01-04. Every 12-30
    // birthday is 2 days away, and no 06-01 birthday falls inside.
    SetToday("2026-12-28");
    const db::Result r = reminders::BirthdaysWithin(db(), QDate(2026, 12, 28), 7);
    // 2025 − 1900 + 1 = 126, exactly the D members, one for each year of birth.
    EXPECT_EQ(r.rowCount(), 126);
    for (int row = 0; row < r.rowCount(); ++row)
        ASSERT_TRUE(r.value(row, "codeid").asString().startsWith('D')) << row;
}
