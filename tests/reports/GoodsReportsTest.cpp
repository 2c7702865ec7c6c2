// Goods reports: stock, movements, sales summary and detail on a small shop, with the
// sums written out by hand; filters typed with quotes and wildcards.

#include "support/TestEnv.h"

#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "reports/GoodsReportPage.h"
#include "reports/GoodsReports.h"
#include "reports/MemberReports.h"
#include "reports/Register.h"
#include "reports/Ut_ReportScoreGoods.h"
#include "reports/Ut_ReportSet.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <sqlcipher/sqlite3.h>

namespace {

// Shop fixture with two kinds and four goods whose names hold a percent sign, an underscore and a
// quote. It has sales lines in and around March, including a return with count -1 and a line for a
// goods code with no goods row, plus three stock movements.
class GoodsReportsTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        RegisterReportScreens();
        db().execScript(QStringLiteral(
            "INSERT INTO D_GoodsKind (KindID, KindName, SysSet) VALUES ('01','食品',0), ('02','饮料',0);"
            "INSERT INTO D_GoodsStore (GoodsID, GoodsName, GoodsKind, GoodsSimple, GoodsUnit, BuyPrice, SalePrice, GoodsCount, GoodsDisc) VALUES"
            " ('G001','面包','01','MB','个',2,3.5,10,0.8),"
            " ('G002','牛奶','02','NN','盒',1.5,2.5,4,1),"
            " ('G003','折扣50%_装','01','ZKZ','袋',1,2,3,1),"
            " ('G004','O''Neil 咖啡','02','ONKF','杯',5,9,6,1);"
            // Sales in March: bread twice at 3.5, once at 4.0 (price change), one bread
            // returned at 3.5; milk once; a line of a goods that no longer exists.
            "INSERT INTO T_GoodsCostDetailInfo (CostID, CardID, GoodsId, GoodsPrice, GoodsDisc, GoodsCount, GoodsDiscPrice, SumPrice, CostDate) VALUES"
            " ('S1','1001','G001',3.5,1,2,3.5,7,'2026-03-01 09:00:00'),"
            " ('S2','1001','G001',3.5,0.8,3,2.8,8.4,'2026-03-05 10:00:00'),"
            " ('S3','1002','G001',4,1,1,4,4,'2026-03-31 23:59:59'),"
            " ('S4','1001','G001',3.5,1,-1,3.5,-3.5,'2026-03-10 11:00:00'),"
            " ('S5','0000','G002',2.5,1,4,2.5,10,'2026-03-15 12:00:00'),"
            " ('S6','0000','GONE',1,1,1,1,1,'2026-03-15 12:00:00'),"
            " ('S7','0000','G002',2.5,1,9,2.5,22.5,'2026-04-01 00:00:00');"
            "INSERT INTO T_GoodsBuySale (GoodsID, GoodsCount, Kind, Remark, CreateDate) VALUES"
            " ('G001',20,1,'进货','2026-02-01 08:00:00'), ('G001',5,2,'退回供应商','2026-02-20 08:00:00'),"
            " ('G003',7,1,'','2025-01-01 08:00:00');"));
    }

    // Sums one field over the rows of one goods code. A negative price takes every price;
    // otherwise only rows whose GoodsPrice equals it under qFuzzyCompare are counted.
    static double Sum(const DBGridEh *grid, const QString &field, const QString &goods, double price = -1)
    {
        double s = 0;
        for (int r = 0; r < grid->RowCount(); ++r)
            if (grid->Value(r, QStringLiteral("GoodsID")).asString() == goods &&
                (price < 0 || qFuzzyCompare(grid->Value(r, QStringLiteral("GoodsPrice")).asFloat(), price)))
                s += grid->Value(r, field).asFloat();
        return s;
    }
    // Sets both date edits; the caller then runs the query.
    static void SetRange(GoodsReportPage *page, QDate from, QDate to)
    {
        page->From->setDate(from);
        page->To->setDate(to);
    }
};

TEST_F(GoodsReportsTest, SalesSummaryIsNetOfReturnsAndSplitByPrice)
{
    TFrm_ReportSpendGoods screen;
    GoodsReportPage *page = screen.Summary;
    EXPECT_EQ(page->Grid->RowCount(), 0) << "opens with columns and no rows";
    SetRange(page, QDate(2026, 3, 1), QDate(2026, 3, 31));
    Find<QPushButton>(&screen, QStringLiteral("RzBit_SaleQuery"))->click();
    // Bread at 3.5: 2 + 3 - 1 = 4 pieces, 7 + 8.4 - 3.5 = 11.9; at 4.0: 1 piece, 4; milk 4, 10.
    ASSERT_EQ(page->Grid->RowCount(), 3);
    // Line S2 sold at a discounted 2.8, but it still groups under its GoodsPrice of 3.5.
    EXPECT_DOUBLE_EQ(Sum(page->Grid, QStringLiteral("GoodsCount"), QStringLiteral("G001"), 3.5), 4);
    EXPECT_NEAR(Sum(page->Grid, QStringLiteral("SumPrice"), QStringLiteral("G001"), 3.5), 11.9, 1e-9);
    EXPECT_DOUBLE_EQ(Sum(page->Grid, QStringLiteral("GoodsCount"), QStringLiteral("G001"), 4), 1);
    EXPECT_DOUBLE_EQ(Sum(page->Grid, QStringLiteral("SumPrice"), QStringLiteral("G002")), 10);
    // The footer of column 5 totals the count, 4 + 1 + 4 = 9; the GONE line and the 1 April milk
    // line are left out.
    EXPECT_EQ(page->Grid->FooterText(5), QStringLiteral("9"));

    // The detail page: every line of existing goods in the range, both ends included.
    GoodsReportPage *detail = screen.Detail;
    // Takes the 23:59:59 line of 31 March and the midnight line of 1 April, so each end of the
    // range covers its whole day.
    SetRange(detail, QDate(2026, 3, 31), QDate(2026, 4, 1));
    detail->Open(false);
    EXPECT_EQ(detail->Grid->RowCount(), 2);
    SetRange(detail, QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Despite the padding and lower case, milk is still found by its simple code NN.
    detail->Search->setText(QStringLiteral("  nn "));
    detail->Open(false);
    ASSERT_EQ(detail->Grid->RowCount(), 1);
    // The field is also found under its lower-case name.
    EXPECT_EQ(detail->Grid->Value(0, QStringLiteral("goodsid")).asString(), QStringLiteral("G002"));
}

// Runs the stock statement directly, with kind 9999 for all kinds. "%" and "_" find only G003, "'"
// finds G004 without breaking the statement, "mb" finds G001 by its simple code, "[" finds
// nothing, and an empty text finds all four.
TEST_F(GoodsReportsTest, SearchTextWithQuotesAndWildcardsFindsItLiterally)
{
    const struct {
        const char *text;
        QStringList goods;
    } cases[] = {{"50%_", {"G003"}}, {"%", {"G003"}}, {"_", {"G003"}}, {"O'Neil", {"G004"}}, {"'", {"G004"}},
                 {"mb", {"G001"}},   {"[", {}},          {"", {"G001", "G002", "G003", "G004"}}};
    for (const auto &c : cases) {
        GoodsFilter f;
        f.kind = QStringLiteral("9999");
        f.search = QString::fromUtf8(c.text);
        const db::Result r = db().query(StockSql() + StockCondition(f) + QStringLiteral(" order by GoodsID"));
        QStringList got;
        for (int i = 0; i < r.rowCount(); ++i)
            got << r.value(i, QStringLiteral("GoodsID")).asString();
        EXPECT_EQ(got, c.goods) << c.text;
    }
    GoodsFilter kind;
    // A quote in the kind value is also taken as text: the statement runs and matches no kind.
    kind.kind = QStringLiteral("0'2");
    EXPECT_EQ(db().query(StockSql() + StockCondition(kind)).rowCount(), 0);
}

TEST_F(GoodsReportsTest, StockAndMovementsPages)
{
    TFrm_ReportScoreGoods screen;
    EXPECT_EQ(screen.RzPageControl1->tabText(0), QStringLiteral("商品库存情况"));
    // On this screen the kind filter is the combo named RzCmb_OperMan.
    auto *kind = Find<QComboBox>(&screen, QStringLiteral("RzCmb_OperMan"));
    EXPECT_EQ(kind->currentText(), QStringLiteral("-所有类别-"));
    SelectComboValue(kind, QStringLiteral("01"));
    Find<QPushButton>(&screen, QStringLiteral("RzBit_Query"))->click();
    // Kind 01 holds G001 and G003; footer column 6 sums their stock, 10 + 3 = 13.
    EXPECT_EQ(screen.Stock->Grid->RowCount(), 2);
    EXPECT_EQ(screen.Stock->Grid->FooterText(6), QStringLiteral("13"));

    GoodsReportPage *moves = screen.Movements;
    // 1 to 20 February takes both G001 movements, including the one at 08:00 on the last day, but
    // not G003's movement from 2025.
    SetRange(moves, QDate(2026, 2, 1), QDate(2026, 2, 20));
    moves->Open(false);
    ASSERT_EQ(moves->Grid->RowCount(), 2);
    QStringList kinds;
    for (int r = 0; r < 2; ++r)
        kinds << moves->Grid->Value(r, QStringLiteral("Kind")).asString();
    kinds.sort();
    // The kind column shows text for the incoming line and the returned line.
    EXPECT_EQ(kinds, (QStringList{"进货", "退货"}));
    for (int c = 0; c < 10; ++c)
        EXPECT_FALSE(moves->Grid->FooterText(c).contains(QLatin1String("25"))) << "20 in and 5 back are not 25 of anything";
    // Column 6 holds no total, because incoming and returned quantities do not add up.
    EXPECT_TRUE(moves->Grid->FooterText(6).isEmpty());
    auto *search = Find<QLineEdit>(&screen, QStringLiteral("RzEd_BuyQuery"));
    // Real key presses make the edit's handling of typed keys run. The key code is counted from
    // Key_M, so 'b' gives Key_M - 11, which is Key_B, and the lower-case mb comes out as MB.
    for (const QChar ch : QStringLiteral("mb")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_M + (ch.unicode() - 'm'), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(search, &press);
    }
    EXPECT_EQ(search->text(), QStringLiteral("MB"));
}

TEST_F(GoodsReportsTest, ReportSettingsTakeTheFiltersAsTheyAreNow)
{
    TFrm_ReportSpendGoods screen;
    screen.RzPageControl1->setCurrentIndex(0);
    // Before any query, the settings button only reports that the report data is empty.
    screen.RzBit_ReportSet->click();
    EXPECT_TRUE(messages.wasShown(QStringLiteral("报表数据为空，请先选择然后进行设置！")));

    SetRange(screen.Summary, QDate(2026, 3, 1), QDate(2026, 3, 31));
    screen.Summary->Open(false);
    SelectComboValue(screen.Summary->Kind, QStringLiteral("02"));   // changed after the query
    QString tail, subTitle;
    int rows = -1;
    // Registered under the dialog's class name, this handler receives the settings dialog, runs
    // FormShow, copies its tail, subtitle and row count, and answers Rejected.
    messages.dialogs[QStringLiteral("TFrm_ReportSet")] = [&](QDialog *d) {
        auto *set = static_cast<TFrm_ReportSet *>(d);
        set->FormShow();
        tail = set->TailText;
        subTitle = set->SubTitle;
        rows = set->DBGridEh1->RowCount();
        return int(QDialog::Rejected);
    };
    screen.RzBit_ReportSet->click();
    // Tail, subtitle and rows follow the kind chosen after the query, 02, whose single March line
    // is milk.
    EXPECT_TRUE(tail.contains(QStringLiteral("b.goodsKind='02'"))) << tail.toStdString();
    EXPECT_EQ(subTitle, QStringLiteral("销售时间 从：2026-03-01到2026-03-31商品种类：饮料"));
    EXPECT_EQ(rows, 1) << "the grouped statement runs with the printable columns";
}

} // namespace

namespace {

// The plan of a Jet statement as SQLite runs it.
QString Plan(db::Database &db, const QString &jetSql)
{
    QString plan;
    sqlite3_stmt *stmt = nullptr;
    // The Jet statement is first translated for SQLite; the prefix makes SQLite describe its plan
    // instead of running it.
    const QByteArray sql = (QStringLiteral("EXPLAIN QUERY PLAN ") + db.translate(jetSql)).toUtf8();
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db.handle()));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))) + QLatin1Char('\n');
    sqlite3_finalize(stmt);
    return plan;
}

// Each report statement is built for March from its pieces and must name, in its plan, the index
// on its date column, or UX_GoodsSales for the grouped summary.
TEST_F(GoodsReportsTest, DateRangesOfTheReportStatementsRunAsIndexRanges)
{
    // Postgres has no SQLite plan to read.
    if (db().dialect() == db::Dialect::Postgres)
        GTEST_SKIP() << "reads the file's query plans";
    GoodsFilter f;
    f.kind = QStringLiteral("9999");
    f.from = QDate(2026, 3, 1);
    f.to = QDate(2026, 3, 31);
    const struct {
        QString sql;
        const char *index;
    } cases[] = {{SalesSummarySql() + SalesSummarySource(f) + SalesSummaryCondition(f) + SalesSummaryGrouping(), "UX_GoodsSales"},
                 {SalesDetailSql() + SalesCondition(f), "IX_GoodsCostDetail_CostDate"},
                 {MovementSql() + MovementCondition(f), "IX_GoodsBuySale_CreateDate"},
                 {RechargeSql() + RechargeCondition(f.from, f.to, QStringLiteral("9999")), "IX_CardPutMoney_PayDate"},
                 {ExchangeSql() + ExchangeCondition(f.from, f.to, QString()), "IX_ScoreExGoods_ExDate"}};
    for (const auto &c : cases) {
        const QString plan = Plan(db(), c.sql);
        EXPECT_TRUE(plan.contains(QString::fromLatin1(c.index))) << plan.toStdString();
    }
}

} // namespace
