// The Jet dialect gives the same values on the file and on a PostgreSQL server: operators,
// functions, LIKE classes, Yes/No, text without case; and a server transaction with a
// failed statement never reports success.

#include "support/TestEnv.h"

namespace {

class EnginesAgree : public KelvoTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        m_backend = GetParam();
        KelvoTest::SetUp();
    }

    // The value of a Jet expression over the settings row, as the program reads it.
    QString Value(const QString &expression)
    {
        try {
            const db::Result r = db().query(QStringLiteral("select %1 as v from T_SysSet").arg(expression));
            return r.value(0, 0).isNull() ? QStringLiteral("<null>") : r.value(0, 0).asString();
        } catch (const db::DbError &e) {
            return QStringLiteral("ERROR: ") + e.text();
        }
    }
    // Whether a Jet condition holds.
    QString Holds(const QString &condition)
    {
        return Value(QStringLiteral("iif(%1, 'yes', 'no')").arg(condition));
    }
};

} // namespace

TEST_P(EnginesAgree, ExpressionsGiveTheSameValues)
{
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        // Arithmetic: never integer division; division by zero and Null give Null.
        {"7/2", "3.5"},
        {"7/0", "<null>"},
        {"null + 1", "<null>"},
        {"7 mod 3", "1"},
        {"round(2.5)", "2"},
        {"round(3.5)", "4"},
        // Columns and arithmetic go to the server's typed functions; places of any kind.
        {"round(LessMoney / 3, 2)", "16.67"},
        {"round(LessMoney - 0.5, len('a'))", "49.5"},
        {"round(LessMoney + 0.5)", "50"},
        {"round(LessMoney + 0.5, 0)", "50"},
        {"format(LessMoney * 2, '0.00')", "100.00"},
        {"clng(LessMoney - 0.5)", "50"},
        {"cdbl('1.5') + 1", "2.5"},
        // "+" on texts, numeric texts and dates; "&" with Null.
        {"'ab' + 'cd'", "abcd"},
        {"'5' + 3", "8"},
        {"'2026-02-28 10:00:00' + 1", "2026-03-01 10:00:00"},
        {"'a' & null", "a"},
        {"UnitName + '!'", "Kelvo会员店!"},
        // IIf with a text on one side and a number on the other.
        {"iif(1=1, 'a', 2)", "a"},
        {"iif(1=2, 'a', 2)", "2"},
        {"iif(isnull(null), 0, 1)", "0"},
        // format of numbers and dates.
        {"format(2.675, '0.00')", "2.68"},
        {"format(LessMoney, '0.00')", "50.00"},
        {"format('2026-12-01 10:05:09', 'yyyy-MM-dd HH:MM:SS')", "2026-12-01 10:05:09"},
        {"format('2026-12-01 10:05:09', 'm-d')", "12-1"},
        {"format('1990-01-02 00:00:00', '-mm-dd')", "-01-02"},
        {"format('2026-03-05 04:07:09', 'hh:mm')", "04:07"},   // m after an hour: minutes
        {"format('2026-03-05 04:07:09', 'm\"月\"d\"日\" h:m')", "3月5日 4:7"},
        {"format('kaputt', 'yyyy')", "kaputt"},
        // Dates: calendar days, month ends, weekdays from Sunday.
        {"datediff('d', '2026-12-31 23:59:59', '2027-01-02 00:00:00')", "2"},
        {"dateadd('yyyy', 1, '2028-02-29')", "2029-02-28 00:00:00"},
        {"weekday('2026-12-06')", "1"},
        {"day('2026-02-29')", "1"},
        {"instr('$2;$4;', 4)", "5"},
        // Texts.
        {"len('张三')", "2"},
        {"mid('abcdef', 2, 3)", "bcd"},
        // Yes/No columns read as True/False.
        {"IfUse_Birthday", "True"},
        {"IfUse_ModiMoney", "False"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Value(QString::fromUtf8(c.expression)).toStdString(), c.expected) << c.expression;
}

TEST_P(EnginesAgree, ConditionsHoldAlike)
{
    const struct {
        const char *condition;
        const char *expected;
    } cases[] = {
        {"UnitName = 'KELVO会员店'", "yes"},          // text without case
        {"'Zhang San' like 'zhang%'", "yes"},
        {"'张三' like '%张%'", "yes"},
        {"'a[b' like '%[[]%'", "yes"},                // "[[]" is a literal "["
        {"'a1' like 'a[0-9]'", "yes"},
        {"'ab' like 'a[!0-9]'", "yes"},
        {"'a1' like 'a[!0-9]'", "no"},
        {"'a.c' like 'a_c'", "yes"},
        {"'abc' like 'a.c'", "no"},                   // "." stands for itself
        {"'50%' like '50[%]'", "yes"},
        {"IfUse_Birthday = true", "yes"},
        {"IfUse_ModiMoney = false", "yes"},
        {"not (IfUse_ModiMoney <> 0)", "yes"},
        {"format(now(), 'yyyy-MM-dd') >= '2000-01-01'", "yes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Holds(QString::fromUtf8(c.condition)).toStdString(), c.expected) << c.condition;
}

TEST_P(EnginesAgree, WritesStoreTheJetForms)
{
    db().exec("update T_SysSet set IfUse_ModiMoney=-1, KeepDay=?", {3});
    EXPECT_EQ(Scalar("select IfUse_ModiMoney from T_SysSet"), "True");
    db().exec("insert into D_GoodsKind (KindID,KindName,SysSet) values (?,?,?)", {"09", QString("杂货"), true});
    EXPECT_EQ(Scalar("select KindName from D_GoodsKind where KindID='09' and SysSet=1"), "杂货");
    db().exec("insert into T_TipOffSet (AddDate,CardID,TipOFFMode,TipOffDate,TipOffState) values (now(),'0000',1,'2026-12-01',1)");
    const qint64 id = db().lastInsertId();
    EXPECT_GT(id, 0);
    EXPECT_EQ(Scalar(QStringLiteral("select TipOffDate from T_TipOffSet where ID=%1").arg(id)), "2026-12-01");
    EXPECT_EQ(db().query("select top 2 * from D_MemberCardKind order by CardId desc").rowCount(), 2);
    EXPECT_EQ(db().query("select * from T_SysLog where 1=0").columns(), QStringList({"OperDate", "UserMan", "OperInfo"}));
}

TEST_P(EnginesAgree, AFailedStatementInATransactionFailsItsCommit)
{
    db().begin();
    db().exec("insert into T_SysLog (OperDate,UserMan,OperInfo) values (now(),'admin','half done')");
    // The file fails the statement at once; on a server, where a write nobody reads the
    // count of is not waited for, the failure comes with the next statement at the latest.
    bool failedAtOnce = false;
    try {
        db().exec("insert into T_MemberInfo (CodeID) values ('0000')");   // the key is taken
    } catch (const db::DbError &) {
        failedAtOnce = true;
    }
    if (db().dialect() == db::Dialect::Postgres) {
        // The server has given up the transaction: COMMIT must not look like success.
        EXPECT_THROW(db().commit(), db::DbError);
        EXPECT_EQ(Scalar("select count(*) from T_SysLog where OperInfo='half done'"), "0");
    } else {
        EXPECT_TRUE(failedAtOnce);
        db().rollback();
    }
}

TEST_P(EnginesAgree, WritesInATransactionCountTheirRowsAndFailTheNextStatement)
{
    {
        db::Transaction tx(db());
        const int none = db().exec("update T_SysSet set KeepDay=4 where 1=0");
        db().exec("update T_SysSet set KeepDay=5");
        const int one = db().exec("update T_SysSet set KeepDay=KeepDay+1");
        EXPECT_EQ(Scalar("select KeepDay from T_SysSet"), "6");
        tx.commit();
        EXPECT_EQ(none, 0);
        EXPECT_EQ(one, 1);
    }
    db().begin();
    bool failed = false;
    try {
        db().exec("insert into T_MemberInfo (CodeID) values ('0000')");
        db().query("select count(*) from T_SysSet");
    } catch (const db::DbError &e) {
        failed = true;
        EXPECT_TRUE(e.text().contains(QStringLiteral("T_MemberInfo"))) << e.text().toStdString();   // names the statement
    }
    db().rollback();
    EXPECT_TRUE(failed);
    EXPECT_EQ(Scalar("select KeepDay from T_SysSet"), "6");
}

// Selects read together give what each gives alone, in order; inside a transaction they
// see its writes; a failing one fails the read, names its statement and leaves the
// connection as it was (no transaction left open), so the next read and write work.
TEST_P(EnginesAgree, SelectsReadTogetherGiveWhatEachGivesAlone)
{
    const QVector<db::Database::Select> reads = {
        {QStringLiteral("select KeepDay from T_SysSet"), {}},
        {QStringLiteral("select CodeID from T_MemberInfo where CodeID=?"), {QStringLiteral("0000")}},
        {QStringLiteral("select count(*) as n from D_MemberLevel where ID like ?"), {QStringLiteral("*")}},
        {QStringLiteral("select CodeID from T_MemberInfo where 1=0"), {}},
    };
    const QVector<db::Result> together = db().queryAll(reads);
    ASSERT_EQ(together.size(), reads.size());
    for (int i = 0; i < reads.size(); ++i) {
        const db::Result alone = db().query(reads[i].jetSql, reads[i].params);
        EXPECT_EQ(together[i].columns(), alone.columns()) << i;
        ASSERT_EQ(together[i].rowCount(), alone.rowCount()) << i;
        for (int row = 0; row < alone.rowCount(); ++row)
            for (int c = 0; c < alone.columnCount(); ++c)
                EXPECT_EQ(together[i].value(row, c).asString(), alone.value(row, c).asString()) << i;
    }

    {
        db::Transaction tx(db());
        db().exec("update T_SysSet set KeepDay=KeepDay+40");
        const QVector<db::Result> inside = db().queryAll({reads[0]});
        EXPECT_EQ(inside[0].value(0, 0).asInt(), together[0].value(0, 0).asInt() + 40);
    }   // rolled back

    try {
        db().queryAll({reads[0], {QStringLiteral("select NoSuchColumn from T_SysSet"), {}}, reads[1]});
        ADD_FAILURE() << "a failing read was not reported";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("NoSuchColumn"), Qt::CaseInsensitive)) << e.text().toStdString();
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(Scalar("select KeepDay from T_SysSet"), together[0].value(0, 0).asString());
    db().exec("update T_SysSet set KeepDay=KeepDay+1");
    EXPECT_EQ(Scalar("select KeepDay from T_SysSet"), QString::number(together[0].value(0, 0).asInt() + 1));
}

INSTANTIATE_TEST_SUITE_P(Backends, EnginesAgree, ::testing::Values(Backend::File, Backend::Server), BackendName);
