// Clearing by kind and date range: both end days included, each kind in a transaction of
// its own, and a report that says what was removed or what failed.

#include "support/TestEnv.h"
#include "core/Routines.h"
#include "maintenance/DataClearing.h"

using maintenance::ClearData;
using maintenance::ClearRequest;
using maintenance::ClearResult;

// Fixture for the clearing tests; Count turns the first value of a query into an int so the tests
// can compare row counts directly.
class ClearingTest : public KelvoTest {
protected:
    int Count(const QString &sql) { return Scalar(sql).toInt(); }

    // Rows just outside and just inside the range 2024-03-10 .. 2024-03-20.
    void AddEdgeRows()
    {
        // Four moments in order: the last second before the start day, the first second of the
        // start day, the last second of the end day, and the first second after it. Only the
        // second and third fall inside the range, so each seeded table holds two rows inside it
        // and two outside.
        const char *moments[] = {"2024-03-09 23:59:59", "2024-03-10 00:00:00", "2024-03-20 23:59:59", "2024-03-21 00:00:00"};
        int n = 0;
        for (const char *m : moments) {
            // The counter is incremented before use, so the ids run C1 to C4 in the order of the
            // moments; C2 and C3 are the rows inside the range.
            const QString id = QStringLiteral("C%1").arg(++n);
            const QString at = QString::fromLatin1(m);
            db().exec(QStringLiteral("insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostDate) values(?,'1001',1,?)"), {id, at});
            // Each cost gets two detail lines (G1 and G2), so the detail table holds 8 rows and 4
            // of them are inside the range.
            db().exec(QStringLiteral("insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,CostDate) values(?,'1001','G1',?)"), {id, at});
            db().exec(QStringLiteral("insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,CostDate) values(?,'1001','G2',?)"), {id, at});
            db().exec(QStringLiteral("insert into T_ScoreExGoods(CardID,GoodsID,ExCount,Score,ExDate) values('1001','L1',1,10,?)"), {at});
            // OperInfo stores the cost id, which lets a trigger pick out one log row by its text.
            db().exec(QStringLiteral("insert into T_SysLog(OperDate,UserMan,OperInfo) values(?,'admin',?)"), {at, id});
        }
        // The member and goods rows carry non-zero values that the score and goods kinds must
        // reset. CurMoney is 80 so the test can check that balances survive.
        db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName,memberKind,CurState,memberScore,HisSumMoney,CurMoney) "
                                 "values('1001','张三',2,1,50,300,80)"));
        db().exec(QStringLiteral("insert into D_GoodsStore(GoodsID,GoodsName,SalePrice,BuyPrice,GoodsCount,GoodsDisc) "
                                 "values('G1','可乐',3,2,10,0.9)"));
    }

    static maintenance::DateRange range() { return {QDate(2024, 3, 10), QDate(2024, 3, 20)}; }
};

TEST_F(ClearingTest, DefaultRangeIsFrom24To12MonthsBack)
{
    // From 2026-02-28 the default range starts 24 months back (2024-02-28) and ends 12 months back
    // (2025-02-28).
    const maintenance::DateRange r = maintenance::DefaultClearRange(QDate(2026, 2, 28));
    EXPECT_EQ(r.from, QDate(2024, 2, 28));
    EXPECT_EQ(r.to, QDate(2025, 2, 28));
}

TEST_F(ClearingTest, EachKindClearsOnlyItsOwnRowsWithinTheRangeEdges)
{
    struct Case {
        const char *name;
        ClearRequest request;
        int costs, lines, exchanges, logs;   // left afterwards (of 4, 8, 4, 4)
        QStringList report;
    } cases[] = {
        {"consumptions", {.costInfo = true, .costRange = range()}, 2, 4, 4, 4,
         {QStringLiteral("清除成功!"), QStringLiteral("会员消费记录：2 条")}},
        {"exchanges", {.exGoods = true, .exRange = range()}, 4, 8, 2, 4,
         {QStringLiteral("清除成功!"), QStringLiteral("会员商品兑换记录：2 条")}},
        {"log", {.log = true, .logRange = range()}, 4, 8, 4, 2,
         {QStringLiteral("清除成功!"), QStringLiteral("日志记录：2 条")}},
        {"nothing ticked", {}, 4, 8, 4, 4, {QStringLiteral("清除成功!"), QStringLiteral("没有选择要清除的数据。")}},
    };
    for (const Case &c : cases) {
        // All six tables are emptied before every case, so each case starts from the same seed.
        // Without this the member and goods rows would be inserted a second time.
        for (const char *t : {"T_MemberCostInfo", "T_GoodsCostDetailInfo", "T_ScoreExGoods", "T_SysLog", "T_MemberInfo", "D_GoodsStore"})
            db().exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        AddEdgeRows();
        // In the consumption case the detail lines of the removed costs go too (8 to 4), yet the
        // report counts only the 2 cost records.
        const ClearResult r = ClearData(db(), c.request);
        EXPECT_TRUE(r.ok()) << c.name;
        // The report is its lines joined with a newline; the success line comes first, then one
        // line per kind, or the nothing-selected line.
        EXPECT_EQ(r.Report(), c.report.join(QLatin1Char('\n'))) << c.name;
        EXPECT_EQ(Count(QStringLiteral("select count(*) from T_MemberCostInfo")), c.costs) << c.name;
        EXPECT_EQ(Count(QStringLiteral("select count(*) from T_GoodsCostDetailInfo")), c.lines) << c.name;
        EXPECT_EQ(Count(QStringLiteral("select count(*) from T_ScoreExGoods")), c.exchanges) << c.name;
        EXPECT_EQ(Count(QStringLiteral("select count(*) from T_SysLog")), c.logs) << c.name;
        // The rows outside the range are the ones that stay.
        if (c.costs == 2) {
            // Only the consumption case leaves 2 costs. QueryLines joins rows with CRLF, and the
            // ids left are C1 and C4, the two outside the range.
            EXPECT_EQ(QueryLines(ConnectionString, QStringLiteral("select CostID from T_MemberCostInfo order by CostID")),
                      QStringLiteral("C1\r\nC4"));
        }
    }
}

TEST_F(ClearingTest, ScoresAndGoods)
{
    AddEdgeRows();
    // The score kind zeroes memberScore and HisSumMoney, and goodsValues zeroes price, count and
    // discount, all without deleting rows.
    ClearResult r = ClearData(db(), {.score = true, .goodsValues = true});
    ASSERT_TRUE(r.ok());
    const db::Result m = db().query(QStringLiteral("select memberScore,HisSumMoney,CurMoney from T_MemberInfo where CodeID='1001'"));
    EXPECT_EQ(m.value(0, 0).asFloat(), 0);
    EXPECT_EQ(m.value(0, 1).asFloat(), 0);
    EXPECT_EQ(m.value(0, 2).asFloat(), 80);   // balances stay
    EXPECT_EQ(Scalar(QStringLiteral("select SalePrice+BuyPrice+GoodsCount+GoodsDisc from D_GoodsStore")), QStringLiteral("0"));
    // With both goods kinds ticked, each is recorded in done, and the goods rows themselves are
    // deleted.
    r = ClearData(db(), {.goodsValues = true, .goods = true});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.done.size(), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from D_GoodsStore")), 0);
}

TEST_F(ClearingTest, AFailingKindIsReportedAndRolledBack)
{
    AddEdgeRows();
    // The log kind fails half-way: a trigger refuses the third deletion.
    FailWrites("refuse", "DELETE", "T_SysLog", "refused", "old.OperInfo='C3'");
    const ClearResult r = ClearData(db(), {.costInfo = true, .costRange = range(), .log = true, .logRange = range()});
    // The cost kind ran in its own transaction and stays committed with 2 rows left. The log kind
    // is rolled back to all 4 rows. The report drops the success line but still lists what was
    // removed.
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.failedKind, QStringLiteral("日志记录"));
    EXPECT_FALSE(r.Report().contains(QStringLiteral("清除成功")));
    EXPECT_TRUE(r.Report().contains(QStringLiteral("会员消费记录：2 条")));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from T_SysLog")), 4);   // none of the range went
    EXPECT_EQ(Count(QStringLiteral("select count(*) from T_MemberCostInfo")), 2);
}
