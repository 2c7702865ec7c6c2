// Consumption reports on a small fixture: money and count-card uses in one column, the
// goods lines of a consumption, filters typed with quotes and wildcards, idle members.

#include "support/TestEnv.h"

#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "platform/report/PreparedReport.h"
#include "reports/MoneyOrUses.h"
#include "reports/Register.h"
#include "reports/SpendReports.h"
#include "reports/Ut_ReportSpendInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <sqlite3.h>

namespace {

// Fixture for the spend reports. It logs in as admin, registers the report screens, fixes the
// clock and seeds four members of kinds 1, 3, 2 and 1. It adds three consumptions and two goods
// lines for consumption X1. N1 never consumes.
class SpendReportsTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        RegisterReportScreens();
        // The clock stands at noon on 10 March. X1 at 23:59:59 falls later than "now" on the same
        // day, and X2 falls on its first second.
        Clock::setNow([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
        // O''Neil is SQL quote doubling and stores O'Neil. The code '5%_1' holds both LIKE
        // wildcards, for the filter test. X2's NULL CostScore must show as "0" later.
        db().execScript(QStringLiteral(
            "INSERT INTO T_MemberInfo (CodeID, memberName, Spell, memberKind, CardLevel, CurState, HisSumMoney,"
            " memberScore) VALUES ('D1','O''Neil','ON',1,'00',1,50.5,5), ('C1','计次','JC',3,'00',1,7,0),"
            " ('5%_1','王五','WW',2,'00',1,100,10), ('N1','从未','CW',1,'00',1,0,0);"
            "INSERT INTO T_MemberCostInfo (CostID, CardID, CostMoney, CostScore, IfMoney, UserMan, CostDate) VALUES"
            " ('X1','D1',50.5,5,0,'admin','2026-03-10 23:59:59'),"
            " ('X2','C1',3,NULL,0,'admin','2026-03-10 00:00:00'),"
            " ('X3','5%_1',20,2,0,'admin','2026-03-09 12:00:00');"
            "INSERT INTO D_GoodsStore (GoodsID, GoodsName, GoodsKind, GoodsSimple, GoodsUnit, BuyPrice, SalePrice,"
            " GoodsCount, GoodsDisc) VALUES ('G1','可乐','01','KL','瓶',1,3,10,1);"
            "INSERT INTO T_GoodsCostDetailInfo (CostID, CardID, GoodsId, GoodsPrice, GoodsDisc, GoodsCount,"
            " GoodsDiscPrice, SumPrice, CostDate) VALUES"
            " ('X1','D1','G1',3,1,1,3,3,'2026-03-10 23:59:59'), ('X1','D1','G1',3,1,2,3,6,'2026-03-10 23:59:59');"));
    }
    void TearDown() override
    {
        // Passing an empty function drops the fixed time set in SetUp before the base teardown
        // runs.
        Clock::setNow({});
        KelvoTest::TearDown();
    }
    // The values are sorted, so checks compare which cards a grid holds regardless of the order it
    // shows them in.
    QStringList Column(DBGridEh *grid, const QString &field)
    {
        QStringList v;
        for (int i = 0; i < grid->RowCount(); ++i)
            v << grid->Value(i, field).asString();
        v.sort();
        return v;
    }
};

TEST_F(SpendReportsTest, ConsumptionsOfADayWithMoneyAndUsesAndTheirGoodsLines)
{
    TFrm_ReportSpendInfo screen;
    // The grid starts empty until the first query.
    EXPECT_EQ(screen.DBGridEh2->RowCount(), 0);
    screen.RzDT_From->setDate(QDate(2026, 3, 10));
    screen.RzDT_End->setDate(QDate(2026, 3, 10));
    // The range 10..10 March takes X1 and X2 and leaves out X3 of the 9th.
    screen.RzBit_Query->click();
    ASSERT_EQ(screen.DBGridEh2->RowCount(), 2) << "the whole day, whatever the time";
    // Footer column 4 adds money and uses together: 50.50 + 3 = 53.50.
    EXPECT_EQ(screen.DBGridEh2->FooterText(4), QStringLiteral("53.50")) << "50.50 plus three uses";
    EXPECT_EQ(screen.DBGridEh2->Value(0, QStringLiteral("CardID")).asString(), QStringLiteral("D1")) << "newest first";
    // Row 1 is X2, whose CostScore was inserted as NULL.
    EXPECT_EQ(screen.DBGridEh2->Value(1, QStringLiteral("CostScore")).asString(), QStringLiteral("0"));
    // DBGridEh3 follows the current consumption row, here X1 with its two lines. The count footer
    // adds 1 + 2 = 3.
    EXPECT_EQ(screen.DBGridEh3->RowCount(), 2);
    EXPECT_EQ(screen.DBGridEh3->FooterText(3), QStringLiteral("3"));
    screen.DBGridEh2->SetCurrentRow(1);
    EXPECT_EQ(screen.DBGridEh3->RowCount(), 0) << "a count-card use has no goods lines";
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
}

// The text a grid cell shows, through the column's delegate.
QString CellText(DBGridEh *grid, int row, int column)
{
    QTableView *view = grid->View();
    auto *d = qobject_cast<MoneyOrUsesDelegate *>(view->itemDelegateForColumn(column));
    const QModelIndex index = view->model()->index(row, column);
    return d ? d->text(index) : index.data().toString();
}

QString CellOf(DBGridEh *grid, const QString &keyField, const QString &key, int column)
{
    for (int r = 0; r < grid->RowCount(); ++r)
        if (grid->Value(r, keyField).asString() == key)
            return CellText(grid, r, column);
    return QStringLiteral("<no row>");
}

TEST_F(SpendReportsTest, CountCardUsesShowAsWholeNumbersMoneyWithCents)
{
    // Kind 3 prints a whole number and kind 2 prints two decimals, even when both values come as
    // strings. NULL money gives empty text.
    EXPECT_EQ(MoneyOrUsesText(db::Field(3.0, false), db::Field(qint64(3), false)), QStringLiteral("3"));
    EXPECT_EQ(MoneyOrUsesText(db::Field(39.0, false), db::Field(qint64(2), false)), QStringLiteral("39.00"));
    EXPECT_EQ(MoneyOrUsesText(db::Field(QStringLiteral("39"), false), db::Field(QStringLiteral("1"), false)),
              QStringLiteral("39.00"));
    EXPECT_EQ(MoneyOrUsesText(db::Field(QVariant(), false), db::Field(qint64(3), false)), QString());

    // With no goods lines here, the rest of the test reads column 4 on three pages and then on the
    // printed not-consumed list.
    TFrm_ReportSpendInfo screen;
    screen.RzDT_From->setDate(QDate(2026, 3, 1));
    screen.RzBit_Query->click();
    // C1 is kind 3 and shows 3 uses, while the money cards show cents.
    EXPECT_EQ(CellOf(screen.DBGridEh2, QStringLiteral("CardID"), QStringLiteral("C1"), 4), QStringLiteral("3"));
    EXPECT_EQ(CellOf(screen.DBGridEh2, QStringLiteral("CardID"), QStringLiteral("5%_1"), 4), QStringLiteral("20.00"));
    EXPECT_EQ(CellOf(screen.DBGridEh2, QStringLiteral("CardID"), QStringLiteral("D1"), 4), QStringLiteral("50.50"));
    // Limiting to kind 3 leaves only C1, so the footer also drops the cents.
    SelectComboValue(screen.RzCmb_CardKind, QStringLiteral("3"));
    screen.RzBit_Query->click();
    EXPECT_EQ(screen.DBGridEh2->FooterText(4), QStringLiteral("3")) << "count cards alone sum uses";

    // The ranking page shows each member's HisSumMoney: C1's 7 uses and D1's 50.5.
    screen.RzDT_ArrayFrom->setDate(QDate(2026, 3, 1));
    screen.RzBit_ArrayQuery->click();
    EXPECT_EQ(CellOf(screen.DBGridEh1, QStringLiteral("CodeID"), QStringLiteral("C1"), 4), QStringLiteral("7"));
    EXPECT_EQ(CellOf(screen.DBGridEh1, QStringLiteral("CodeID"), QStringLiteral("D1"), 4), QStringLiteral("50.50"));
    screen.RzBit_NotCost->click();
    EXPECT_EQ(CellOf(screen.DBGridEh4, QStringLiteral("CodeID"), QStringLiteral("C1"), 4), QStringLiteral("7"));

    // The printed list too.
    const auto report = screen.NotConsumedReport();
    // This finds the master-data object bound to HisSumMoney1. Its index lets formatOn choose the
    // format for each row, as printing does.
    const report::Band *data = report->layout().band(report::BandKind::MasterData);
    int money = -1;
    for (int i = 0; i < data->objects.size(); ++i)
        if (data->objects[i].field == QLatin1String("HisSumMoney1"))
            money = i;
    ASSERT_GE(money, 0);
    QStringList printed;
    auto rows = report->rows().open(0);
    QVector<QVariant> row;
    const int card = report->rows().columnIndex(QStringLiteral("CodeID"));
    const int value = report->rows().columnIndex(QStringLiteral("HisSumMoney1"));
    while (rows->next(row))
        printed << row[card].toString() + QLatin1Char('=') +
                       report::PreparedReport::valueText(row[value], report->formatOn(money, row));
    printed.sort();
    // Card 0000 is expected here although SetUp does not insert it. The zero sums of 0000 and N1
    // print with cents, while C1 prints whole.
    EXPECT_EQ(printed, (QStringList{"0000=0.00", "C1=7", "D1=50.50", "N1=0.00"}));
}

TEST_F(SpendReportsTest, FixedReportPrintsInTheGridsOrder)
{
    TFrm_ReportSpendInfo screen;
    // Page 2 holds the not-consumed list in DBGridEh4.
    screen.RzPageControl1->setCurrentIndex(2);
    screen.RzBit_NotCost->click();
    // printedOrder walks the report's rows as they print, and shownOrder walks the grid rows in
    // view order.
    const auto printedOrder = [&] {
        QStringList cards;
        const auto report = screen.NotConsumedReport();
        auto rows = report->rows().open(0);
        QVector<QVariant> row;
        while (rows->next(row))
            cards << row[report->rows().columnIndex(QStringLiteral("CodeID"))].toString();
        return cards;
    };
    const auto shownOrder = [&] {
        QStringList cards;
        for (int r = 0; r < screen.DBGridEh4->RowCount(); ++r)
            cards << screen.DBGridEh4->Value(r, QStringLiteral("CodeID")).asString();
        return cards;
    };
    // The report must follow each sort of column 4. The first row is pinned only when descending,
    // where D1 is expected on top.
    for (const auto order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        screen.DBGridEh4->View()->sortByColumn(4, order);   // 累计金额/次数
        const QStringList shown = shownOrder();
        ASSERT_EQ(shown.size(), 4);
        EXPECT_EQ(shown.first(), order == Qt::DescendingOrder ? QStringLiteral("D1") : shown.first());
        EXPECT_EQ(printedOrder(), shown);
    }
    screen.DBGridEh4->View()->sortByColumn(0, Qt::DescendingOrder);
    // After sorting by card code descending, the printed order is N1, D1, C1, 0000.
    EXPECT_EQ(printedOrder(), (QStringList{"N1", "D1", "C1", "0000"}));
}

TEST_F(SpendReportsTest, FiltersFindQuotesAndWildcardsAsTyped)
{
    TFrm_ReportSpendInfo screen;
    screen.RzDT_From->setDate(QDate(2026, 3, 1));
    screen.RzDT_ArrayFrom->setDate(QDate(2026, 3, 1));
    // Kind "9999" means every kind. A lone quote finds only O'Neil. '%' and '_' find only the card
    // containing them, not every card. Lowercase "on" finds D1. Kind 3 finds C1. N1 never appears
    // because it has no consumption.
    const struct {
        const char *search;
        const char *kind;
        QStringList cards;
    } cases[] = {{"", "9999", {"5%_1", "C1", "D1"}}, {"'", "9999", {"D1"}},  {"%", "9999", {"5%_1"}},
                 {"_", "9999", {"5%_1"}},            {"on", "9999", {"D1"}}, {"", "3", {"C1"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        screen.RzEd_Query->setText(QString::fromUtf8(c.search));
        // The consumption page and the ranking page have separate search and kind controls, and
        // each case sets both with the same values.
        SelectComboValue(screen.RzCmb_CardKind, QString::fromLatin1(c.kind));
        screen.RzBit_Query->click();
        EXPECT_EQ(Column(screen.DBGridEh2, QStringLiteral("CardID")), c.cards);
        screen.RzEd_ArrayQuery->setText(QString::fromUtf8(c.search));
        SelectComboValue(screen.RzCmb_ArrayCardKind, QString::fromLatin1(c.kind));
        screen.RzBit_ArrayQuery->click();
        EXPECT_EQ(Column(screen.DBGridEh1, QStringLiteral("CodeID")), c.cards);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
}

TEST_F(SpendReportsTest, RankingShowsAllTimeFiguresOfTheMembersOfTheRange)
{
    TFrm_ReportSpendInfo screen;
    screen.RzDT_ArrayFrom->setDate(QDate(2026, 3, 10));
    screen.RzDT_ArrayEnd->setDate(QDate(2026, 3, 10));
    screen.RzBit_ArrayQuery->click();
    // On 10 March only D1 and C1 consumed. 5%_1's X3 is on the 9th.
    EXPECT_EQ(Column(screen.DBGridEh1, QStringLiteral("CodeID")), (QStringList{"C1", "D1"}));
    // The footer adds the members' all-time HisSumMoney, 50.5 + 7 = 57.50, not the day's
    // consumption.
    EXPECT_EQ(screen.DBGridEh1->FooterText(4), QStringLiteral("57.50"));

    // Printing takes the dates as they are now, without a new query.
    screen.RzPageControl1->setCurrentIndex(1);
    screen.RzDT_ArrayFrom->setDate(QDate(2026, 3, 9));
    // Definition reads the dates now in the controls. Moving the start to 9 March brings in 5%_1,
    // so the tail yields 3 members.
    const ReportDefinition d = screen.Definition();
    EXPECT_EQ(d.ReportKey, QStringLiteral("T_Array"));
    EXPECT_EQ(db().query(QStringLiteral("select a.CodeID from T_MemberInfo a ") + d.TailText).rowCount(), 3);
}

TEST_F(SpendReportsTest, ARankingOnItsWayKeepsTheRowsShownAndPaintsThemWithoutReading)
{
    TFrm_ReportSpendInfo screen;
    // The screen is shown at a real size so that grab() actually paints the grid.
    screen.resize(1280, 800);
    screen.RzPageControl1->setCurrentIndex(1);
    screen.show();
    screen.RzDT_ArrayFrom->setDate(QDate(2026, 3, 1));
    // The loop pumps events in 20 ms slices until the grid has no rows pending or 10 seconds pass.
    // It reports whether loading finished.
    const auto waitForRows = [&screen] {
        QElapsedTimer t;
        t.start();
        while (screen.DBGridEh1->RowsPending() && t.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !screen.DBGridEh1->RowsPending();
    };
    screen.RzBit_ArrayQuery->click();
    ASSERT_TRUE(waitForRows());
    const QStringList shown = Column(screen.DBGridEh1, QStringLiteral("CodeID"));

    // Narrowing to 10 March starts a new read while the earlier rows remain.
    screen.RzDT_ArrayFrom->setDate(QDate(2026, 3, 10));
    screen.RzBit_ArrayQuery->click();
    EXPECT_TRUE(screen.DBGridEh1->RowsPending());
    EXPECT_EQ(screen.DBGridEh1->View()->model()->rowCount(), shown.size());   // no blank list meanwhile
    screen.grab();   // the money column's delegate paints the rows shown
    // Painting must not force the pending read to complete.
    EXPECT_TRUE(screen.DBGridEh1->RowsPending());
    ASSERT_TRUE(waitForRows());
    EXPECT_EQ(Column(screen.DBGridEh1, QStringLiteral("CodeID")), (QStringList{"C1", "D1"}));
}

TEST_F(SpendReportsTest, MembersWithoutRecentConsumption)
{
    TFrm_ReportSpendInfo screen;
    screen.RzPageControl1->setCurrentIndex(2);
    // Printing before any query shows a message instead of a report.
    screen.RzBit_ReportSet->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("报表数据为空，请先查询数据！"));
    const QStringList idle{"0000", "C1", "D1", "N1"};   // today's consumption keeps nobody off
    // Each month choice gives the same four cards. 5%_1, with its consumption on 9 March, stays
    // out, while D1 stays in.
    for (const QString &choice : {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}) {
        SelectComboValue(screen.RzCmb_Month, choice);
        screen.RzBit_NotCost->click();
        EXPECT_EQ(Column(screen.DBGridEh4, QStringLiteral("CodeID")), idle) << choice.toStdString();
    }
    auto report = screen.NotConsumedReport();
    // The report holds the rows of the last query, choice 4, and its print-date memo names that
    // span.
    EXPECT_EQ(report->rowCount(), 4);
    EXPECT_EQ(report->layout().findObject(QStringLiteral("Memo_PrintDate"))->text, QStringLiteral("统计时间：12个月以上"));
}

// Plan prefixes EXPLAIN QUERY PLAN to the translated statement and joins the detail text (column
// 3) of each plan row. A prepare error is returned as text so the failing assertion shows it.
QString Plan(db::Database &db, const QString &jetSql)
{
    QString plan;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = (QStringLiteral("EXPLAIN QUERY PLAN ") + db.translate(jetSql)).toUtf8();
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db.handle()));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))) + QLatin1Char('\n');
    sqlite3_finalize(stmt);
    return plan;
}

TEST_F(SpendReportsTest, DateRangesRunAsIndexRanges)
{
    // The plan comes through the sqlite3 API, so a Postgres database skips the test.
    if (db().dialect() == db::Dialect::Postgres)
        GTEST_SKIP() << "reads the file's query plans";
    // Filter fields in order: kind, level, from, to, search. Here every kind, every level, March,
    // and no search.
    MemberFilter f{QStringLiteral("9999"), QStringLiteral("9999"), QDate(2026, 3, 1), QDate(2026, 3, 31), QString()};
    const QString sale = Plan(db(), ConsumptionSql() + ConsumptionCondition(f) + ConsumptionOrder());
    // Both the consumption list and the not-consumed query must reach rows through the CostDate
    // index.
    EXPECT_TRUE(sale.contains(QStringLiteral("IX_MemberCostInfo_CostDate"))) << sale.toStdString();
    const QString idle = Plan(db(), NotConsumedSql(1, QDate(2026, 3, 10)));
    EXPECT_TRUE(idle.contains(QStringLiteral("IX_MemberCostInfo_CostDate"))) << idle.toStdString();
}

TEST_F(SpendReportsTest, TheRankingsFooterReadsIndexesOnly)
{
    if (db().dialect() == db::Dialect::Postgres)
        GTEST_SKIP() << "reads the file's query plans";
    // As the upgrade leaves a shop's file: the statistics of the members' index.
    db().execScript(QStringLiteral("ANALYZE IX_MemberInfo_CodeID_Sums"));
    // A one-month range must read both covering indexes, without touching table rows.
    MemberFilter month{QStringLiteral("9999"), QStringLiteral("9999"), QDate(2026, 3, 1), QDate(2026, 3, 31), QString()};
    const QString set = Plan(db(), RankingTotalsSql(month));
    EXPECT_TRUE(set.contains(QStringLiteral("COVERING INDEX IX_MemberInfo_CodeID_Sums"))) << set.toStdString();
    EXPECT_TRUE(set.contains(QStringLiteral("COVERING INDEX IX_MemberCostInfo_CostDate_CardID"))) << set.toStdString();
    MemberFilter year = month;
    // Widening the start to April 2025 must switch the consumption side to the CardID_Sums
    // covering index.
    year.from = QDate(2025, 4, 1);
    const QString probes = Plan(db(), RankingTotalsSql(year));
    EXPECT_TRUE(probes.contains(QStringLiteral("COVERING INDEX IX_MemberInfo_CodeID_Sums"))) << probes.toStdString();
    EXPECT_TRUE(probes.contains(QStringLiteral("COVERING INDEX IX_MemberCostInfo_CardID_Sums"))) << probes.toStdString();
}

} // namespace
