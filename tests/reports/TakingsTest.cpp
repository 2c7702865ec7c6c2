// Shift hand-over and comprehensive summary on a fixture holding every payment path,
// with the totals written out by hand.

#include "support/TestEnv.h"

#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "core/Ut_Main.h"
#include "platform/report/PreparedReport.h"
#include "reports/MoneyOrUses.h"
#include "reports/Register.h"
#include "reports/Takings.h"
#include "reports/Ut_TourStatistic.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <sqlite3.h>

namespace {

class TakingsTest : public KelvoTest {
protected:
    // Logs in as admin before loading rows so the fixture's sales and recharges sit beside the
    // logged-in operator. The fixture holds a discount card, a stored-value card, a count card and
    // the 0000 no-card customer. Its sales straddle the 08:00:00 to 18:00:00 shift and the
    // neighbouring days. A second operator's code contains a quote, doubled inside the SQL
    // literals.
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        RegisterReportScreens();
        // D1 discount card, S1 stored-value card, C1 count card, 0000 the no-card customer.
        db().execScript(QStringLiteral(
            "INSERT INTO D_UserManage (UserCode, UserName, PassWord, Power, IFSys) VALUES ('o''k','欧阳','', '', 0);"
            "INSERT INTO T_MemberInfo (CodeID, memberName, Spell, memberKind, CardLevel, CurState) VALUES"
            " ('D1','折扣','ZK',1,'00',1), ('S1','储值','CZ',2,'00',1), ('C1','计次','JC',3,'00',1);"
            "INSERT INTO T_MemberCostInfo (CostID, CardID, CostMoney, XJJN, IfMoney, IfExitGoods, UserMan, CostDate,"
            " ExitCostID) VALUES"
            " ('X01','D1',50,NULL,0,NULL,'admin','2026-03-10 09:00:00',NULL),"    // discount card
            " ('X02','0000',12.5,NULL,0,NULL,'admin','2026-03-10 09:30:00',NULL),"  // no card
            " ('X03','S1',80,NULL,0,NULL,'admin','2026-03-10 10:00:00',NULL),"    // stored value from the card
            " ('X04','S1',40,NULL,1,NULL,'admin','2026-03-10 10:30:00',NULL),"    // stored value card, cash
            " ('X05','S1',100,30,2,NULL,'o''k','2026-03-10 11:00:00',NULL),"      // card plus 30 cash, other operator
            " ('X06','C1',3,NULL,0,NULL,'admin','2026-03-10 11:30:00',NULL),"     // three count-card uses
            " ('X07','S1',-20,-6,2,1,'admin','2026-03-10 12:00:00','X05'),"       // return of part of X05
            " ('X08','S1',-10,NULL,0,1,'admin','2026-03-10 12:30:00','X03'),"     // return to the card
            " ('X09','S1',-5,NULL,1,1,'admin','2026-03-10 13:00:00','X04'),"      // return in cash
            " ('X10','D1',7.77,NULL,0,NULL,'admin','2026-03-10 18:00:00',NULL),"  // the end second of the shift
            " ('X11','D1',1000,NULL,0,NULL,'admin','2026-03-10 18:00:01',NULL),"  // after the shift, same day
            " ('X12','D1',999,NULL,0,NULL,'admin','2026-03-09 23:59:59',NULL);"   // the day before
            "INSERT INTO T_CardPutMoney (CardID, PayMoney, PutMoney, CurScore, CheapMoney, PayDate, UserMan) VALUES"
            " ('S1',200,220,0,20,'2026-03-10 09:00:00','admin'),"
            " ('C1',10,10,0,0,'2026-03-10 10:00:00','o''k'),"
            " ('S1',300,300,0,0,'2026-03-11 00:00:00','admin');"
            "INSERT INTO D_ExchangeGoods (Code, GoodsName, GoodsSimple, GoodsCount, ExScore) VALUES ('E01','雨伞','YS',5,100);"
            "INSERT INTO T_ScoreExGoods (CardID, GoodsID, ExCount, Score, ExDate, UserMan) VALUES"
            " ('S1','E01',1,100,'2026-03-10 10:00:00','admin');"
            "DELETE FROM T_LoginDate;"
            "INSERT INTO T_LoginDate (UserMan, LoginDate, LastDate, IfChange) VALUES"
            " ('admin','2026-03-10 08:00:00','2026-03-10 08:00:00',0);"));
    }
    // Clears the fixed time set by At before the base teardown, so it is not left in place for
    // later tests.
    void TearDown() override
    {
        Clock::setNow({});
        KelvoTest::TearDown();
    }
    // Pins the clock to one moment by handing Clock a lambda that always returns t; screens that
    // default their dates from the clock then start from that moment.
    void At(const QDateTime &t)
    {
        Clock::setNow([t] { return t; });
    }
    // Reads the seven total fields in a fixed order: count uses, discount, stored value,
    // consumption sum, cash, recharges, received. The expected string lists below follow that
    // order.
    QStringList Totals(TakingsReport &s)
    {
        return {s.RzEd_TJJCK->text(), s.RzEd_TJZKK->text(), s.RzEd_TJCZK->text(), s.RzEd_TJSum->text(),
                s.RzEd_TJXJXF->text(), s.RzEd_TJCJJE->text(), s.RzEd_Sum->text()};
    }
};

TEST_F(TakingsTest, TotalsOfEveryPaymentPath)
{
    // Each case pairs a period with totals worked out by hand from the fixture. In the shift case,
    // X05's 100 splits into 70 card and 30 cash, and its return X07 of -20 into -14 card and -6
    // cash. That gives stored value 80-10+70-14=126 and cash 40-5+30-6=59.
    const struct {
        TakingsPeriod period;
        Takings expected;
    } cases[] = {
        // shift of admin, 08:00:00 to 18:00:00 inclusive: all operators' sales, admin's recharges;
        // the no-card sale counts as discount-card consumption
        {{TakingsKind::ShiftHandOver, "2026-03-10 08:00:00", "2026-03-10 18:00:00", "admin"},
         {3, 50 + 12.5 + 7.77, 80 - 10 + 70 - 14, 40 - 5 + 30 - 6, 200, 70.27 + 126, 70.27 + 59 + 200}},
        // the whole day for everybody; the no-card sale is cash
        {{TakingsKind::Summary, "2026-03-10", "2026-03-10", ""},
         {3, 50 + 7.77 + 1000, 126, 40 - 5 + 12.5 + 24, 210, 1057.77 + 126 + 71.5, 1057.77 + 71.5 + 210}},
        // nothing in the window
        {{TakingsKind::Summary, "2026-03-12", "2026-03-31", ""}, {}},
    };
    for (const auto &c : cases) {
        // Works straight on the database with no screen, so it checks the arithmetic apart from
        // any display formatting.
        const Takings t = ComputeTakings(db(), c.period);
        // Labels failures with the period start, so a mismatch shows which of the three cases
        // broke.
        SCOPED_TRACE(c.period.from.toStdString());
        // Every field uses EXPECT_DOUBLE_EQ, so sums such as 50+12.5+7.77 must match within a few
        // ulps, not to the cent. The empty third case expects all fields to be zero.
        EXPECT_DOUBLE_EQ(t.countUses, c.expected.countUses);
        EXPECT_DOUBLE_EQ(t.discount, c.expected.discount);
        EXPECT_DOUBLE_EQ(t.storedValue, c.expected.storedValue);
        EXPECT_DOUBLE_EQ(t.cash, c.expected.cash);
        EXPECT_DOUBLE_EQ(t.recharges, c.expected.recharges);
        EXPECT_DOUBLE_EQ(t.consumption, c.expected.consumption);
        EXPECT_DOUBLE_EQ(t.received, c.expected.received);
    }
}

TEST_F(TakingsTest, HandOverListsTheOperatorsShiftAndShowsTotals)
{
    // Pinning the clock to 18:00:00 makes the query's end moment equal X10's timestamp, so X10 is
    // inside the window and X11 one second later is outside.
    At(QDateTime(QDate(2026, 3, 10), QTime(18, 0, 0)));
    TFrm_TourStatistic screen;
    // Before any query, the start date and time come from admin's T_LoginDate row, 2026-03-10
    // 08:00:00, and the grid and totals are empty.
    EXPECT_EQ(screen.DT_FromDate->date(), QDate(2026, 3, 10));
    EXPECT_EQ(screen.DT_FromTime->time(), QTime(8, 0, 0));
    EXPECT_EQ(screen.DBGridEh2->RowCount(), 0);
    EXPECT_EQ(screen.RzEd_Sum->text(), QString());
    screen.RzBit_Query->click();
    EXPECT_EQ(screen.RzEd_TourTime->text(), QStringLiteral("2026-03-10 18:00:00"));
    EXPECT_EQ(screen.RzEd_UserMan->text(), CurUserName);
    // Admin's rows X01, X02, X03, X04, X06, X07, X08, X09 and X10 make 9. X05 belongs to the other
    // operator and X11 falls after the end second.
    EXPECT_EQ(screen.DBGridEh2->RowCount(), 9) << "admin's sales up to the end second, not o'k's";
    // Only admin's 200 recharge falls in the shift. The other operator's 10 recharge is excluded,
    // and the 300 recharge is on the next day.
    EXPECT_EQ(screen.DBGridEh1->RowCount(), 1);
    EXPECT_EQ(screen.DBGridEh1->FooterText(5), QStringLiteral("200.00"));
    // 70.27+126=196.27 consumed, and 70.27+59+200=329.27 received, the same figures as the shift
    // case of ComputeTakings, now formatted with two decimals.
    EXPECT_EQ(Totals(screen), (QStringList{"3", "70.27", "126.00", "196.27", "59.00", "200.00", "329.27"}));

    // An operator code with a quote is matched as written.
    LoginAs("o'k");
    // After switching operator, the same screen is queried again without reopening it. The rows
    // must come from the quoted code: X05 as the one sale and the C1 recharge of 10.
    screen.RzBit_Query->click();
    EXPECT_EQ(screen.DBGridEh2->RowCount(), 1);
    EXPECT_EQ(screen.DBGridEh1->RowCount(), 1);
    EXPECT_EQ(screen.RzEd_TJCJJE->text(), QStringLiteral("10.00"));
    // An empty message list shows the quote did not produce an SQL error dialog.
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
}

TEST_F(TakingsTest, MainWindowHandOverButtonOpensTheScreen)
{
    TFrm_Main main;
    main.show();
    // Registers a handler that rejects the hand-over dialog at once, so the test only records that
    // it was executed and does not block.
    messages.dialogs[QStringLiteral("TFrm_TourStatistic")] = [](QDialog *) { return int(QDialog::Rejected); };
    Find<QAbstractButton>(&main, QStringLiteral("RzBmpButton6"))->click();
    EXPECT_TRUE(messages.executedDialogs.contains(QStringLiteral("TFrm_TourStatistic")));
    // The button must reach the real screen rather than the not-yet-open notice.
    EXPECT_FALSE(messages.wasShown(QStringLiteral("该功能尚未开放")));
}

TEST_F(TakingsTest, HandOverWithoutShiftStartSaysSo)
{
    // Skipped on Postgres because a timestamp column there cannot hold the non-date text written
    // below.
    if (db().dialect() == db::Dialect::Postgres)
        GTEST_SKIP() << "a server's moment columns hold no text that is not a date";
    db().exec(QStringLiteral("update T_LoginDate set LoginDate='kaputt'"));
    TFrm_TourStatistic screen;
    // Opening the screen with an unparseable shift start must show a message that quotes the bad
    // value.
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("kaputt"))) << messages.lastText().toStdString();
}

TEST_F(TakingsTest, ShiftChangeWritesItsLogLineWhateverTheLogin)
{
    // One case rejects the login dialog and the other logs in as the quoted operator. The
    // change-of-shift log line must be written by whoever is logged in once the dialog finishes.
    const struct {
        bool loginSucceeds;
        const char *loggedBy;
    } cases[] = {{false, "admin"}, {true, "o'k"}};
    for (const auto &c : cases) {
        // Resetting the login and clearing T_SysLog on each pass keeps the first case's log line
        // from satisfying the second case's check.
        LoginAs("admin");
        db().exec(QStringLiteral("delete from T_SysLog"));
        // The dialog handler either rejects or picks the operator in the combo and presses login.
        // It returns the dialog's own result, so a failed login would surface as rejection.
        messages.dialogs[QStringLiteral("TFrm_Login")] = [&](QDialog *d) {
            if (!c.loginSucceeds)
                return int(QDialog::Rejected);
            SelectComboValue(d->findChild<QComboBox *>(QStringLiteral("RzCmb_WorkID")), QStringLiteral("o'k"));
            d->findChild<QPushButton *>(QStringLiteral("RzBit_Login"))->click();
            return d->result();
        };
        auto *screen = new TFrm_TourStatistic;
        // Turning off delete-on-close keeps the object alive after the button closes it, so
        // isVisible can be checked and the test deletes it itself.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->show();
        Find<QPushButton>(screen, QStringLiteral("RzBit_ReLogin"))->click();
        EXPECT_FALSE(screen->isVisible()) << "the screen closes";
        delete screen;
        EXPECT_EQ(Scalar(QStringLiteral("select UserMan from T_SysLog where OperInfo='操作员进行换班'")),
                  QString::fromUtf8(c.loggedBy));
    }
}

TEST_F(TakingsTest, SummaryPeriodsAndTotals)
{
    // The clock is pinned to 2028-02-10, a date with no fixture rows, so "today" gives all-zero
    // totals. The same date is a leap-year February for the this-month case.
    At(QDateTime(QDate(2028, 2, 10), QTime(9, 0)));
    TFrm_CollectSum screen;
    EXPECT_TRUE(screen.RZ_1->isChecked());
    screen.RzBit_Query->click();
    EXPECT_EQ(screen.Period().from, QStringLiteral("2028-02-10"));
    EXPECT_EQ(screen.RzEd_TourTime->text(), QStringLiteral("2028-02-10"));
    EXPECT_EQ(Totals(screen), (QStringList{"0", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00"}));
    screen.RZ_2->setChecked(true);
    screen.RzBit_Query->click();
    // This-month runs from the first to the last day of the month, here 29 days because 2028 is a
    // leap year.
    EXPECT_EQ(screen.RzEd_TourTime->text(), QStringLiteral("2028-02-01至2028-02-29")) << "leap February";

    screen.RZ_3->setChecked(true);
    screen.DT_FromDate->setDate(QDate(2026, 3, 10));
    screen.DT_EndDate->setDate(QDate(2026, 3, 10));
    screen.RzBit_Query->click();
    // All 11 sales dated 2026-03-10 appear, including X11 after the shift end and X05 by the other
    // operator. X12 from the day before does not.
    EXPECT_EQ(screen.DBGridEh2->RowCount(), 11);
    EXPECT_EQ(screen.DBGridEh1->RowCount(), 2);
    EXPECT_EQ(screen.DBGridEh1->FooterText(5), QStringLiteral("210.00"));
    // Column 6's footer shows 20.00, matching the 20 extra on the 200 recharge.
    EXPECT_EQ(screen.DBGridEh1->FooterText(6), QStringLiteral("20.00"));
    // Whole-day totals: 50+7.77+1000=1057.77 discount, 40-5+12.5+24=71.5 cash, 200+10=210
    // recharges, and 1057.77+71.5+210=1339.27 received.
    EXPECT_EQ(Totals(screen), (QStringList{"3", "1057.77", "126.00", "1255.27", "71.50", "210.00", "1339.27"}));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
}

TEST(SummaryPeriod, TodayThisMonthOrTheChosenDays)
{
    const struct {
        SummaryChoice choice;
        const char *today, *from, *to, *shown;
    } cases[] = {{SummaryChoice::Today, "2028-02-10", "2028-02-10", "2028-02-10", "2028-02-10"},
                 {SummaryChoice::ThisMonth, "2028-02-10", "2028-02-01", "2028-02-29", "2028-02-01至2028-02-29"},
                 {SummaryChoice::ThisMonth, "2027-02-28", "2027-02-01", "2027-02-28", "2027-02-01至2027-02-28"},
                 {SummaryChoice::ThisMonth, "2026-12-31", "2026-12-01", "2026-12-31", "2026-12-01至2026-12-31"},
                 {SummaryChoice::Range, "2028-02-10", "2026-03-01", "2026-03-10", "2026-03-01至2026-03-10"}};
    for (const auto &c : cases) {
        QString shown;
        // SummaryPeriod is a pure function of the choice, today and the two range dates, and it
        // writes the display text through the pointer. The range dates 2026-03-01 and 2026-03-10
        // are passed in every case but only appear in the Range case.
        const TakingsPeriod p = SummaryPeriod(c.choice, QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate),
                                              QDate(2026, 3, 1), QDate(2026, 3, 10), &shown);
        EXPECT_EQ(p.kind, TakingsKind::Summary);
        EXPECT_EQ(p.from, QString::fromLatin1(c.from)) << c.today;
        EXPECT_EQ(p.to, QString::fromLatin1(c.to)) << c.today;
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
}

// Three count-card uses show as 3 in the consumption list and its printout; money keeps its cents.
TEST_F(TakingsTest, CountCardUsesShowAsUses)
{
    TFrm_CollectSum screen;
    screen.RZ_3->setChecked(true);
    screen.DT_FromDate->setDate(QDate(2026, 3, 10));
    screen.DT_EndDate->setDate(QDate(2026, 3, 10));
    screen.RzBit_Query->click();
    QHash<QString, QString> shown;
    // Column 5 shows the money column through MoneyOrUsesDelegate. The delegate's text is read per
    // cost id, because the row order of the grid is not fixed.
    auto *d = qobject_cast<MoneyOrUsesDelegate *>(screen.DBGridEh2->View()->itemDelegateForColumn(5));
    ASSERT_NE(d, nullptr);
    for (int r = 0; r < screen.DBGridEh2->RowCount(); ++r)
        shown[screen.DBGridEh2->Value(r, QStringLiteral("CostID")).asString()] =
            d->text(screen.DBGridEh2->View()->model()->index(r, 5));
    // X06 is a count-card sale, so its 3 is shown as a whole count of uses, while money rows keep
    // two decimals.
    EXPECT_EQ(shown.value(QStringLiteral("X06")), QStringLiteral("3"));
    EXPECT_EQ(shown.value(QStringLiteral("X01")), QStringLiteral("50.00"));
    EXPECT_EQ(shown.value(QStringLiteral("X10")), QStringLiteral("7.77"));

    screen.RzPageControl1->setCurrentIndex(0);
    const auto report = screen.BuildReport();
    // Finds the master-data object bound to CostMoney, ignoring case. The printout then formats
    // each row with that object's per-row format, matching the grid's rule.
    const report::Band *data = report->layout().band(report::BandKind::MasterData);
    int money = -1;
    for (int i = 0; i < data->objects.size(); ++i)
        if (data->objects[i].field.compare(QLatin1String("CostMoney"), Qt::CaseInsensitive) == 0)
            money = i;
    ASSERT_GE(money, 0);
    QHash<QString, QString> printed;
    auto rows = report->rows().open(0);
    QVector<QVariant> row;
    while (rows->next(row))
        printed[row[report->rows().columnIndex(QStringLiteral("CostID"))].toString()] = report::PreparedReport::valueText(
            row[report->rows().columnIndex(QStringLiteral("CostMoney"))], report->formatOn(money, row));
    EXPECT_EQ(printed.value(QStringLiteral("X06")), QStringLiteral("3"));
    EXPECT_EQ(printed.value(QStringLiteral("X01")), QStringLiteral("50.00"));

    // The printed list follows the grid's order.
    screen.DBGridEh2->View()->sortByColumn(0, Qt::AscendingOrder);
    const auto sorted = screen.BuildReport();
    auto cursor = sorted->rows().open(0);
    ASSERT_TRUE(cursor->next(row));
    EXPECT_EQ(row[sorted->rows().columnIndex(QStringLiteral("CostID"))].toString(), QStringLiteral("X01"));
}

TEST_F(TakingsTest, PrintsTheActivePage)
{
    TFrm_CollectSum screen;
    screen.RzPageControl1->setCurrentIndex(2);
    // Before any query the totals page prints labels with empty values.
    auto before = screen.BuildReport();
    // Before a query the totals text holds the label with an empty value between the colon and the
    // unit.
    EXPECT_EQ(before->layout().findObject(QStringLiteral("Memo_XJHJ"))->text, QStringLiteral("实收金额： 元"));
    screen.RZ_3->setChecked(true);
    screen.DT_FromDate->setDate(QDate(2026, 3, 10));
    screen.DT_EndDate->setDate(QDate(2026, 3, 10));
    screen.RzBit_Query->click();
    auto totals = screen.BuildReport();
    EXPECT_EQ(totals->layout().findObject(QStringLiteral("Memo_XJHJ"))->text, QStringLiteral("实收金额：1339.27 元"));
    EXPECT_EQ(totals->layout().findObject(QStringLiteral("Memo_PrintDate"))->text,
              QStringLiteral("统计日期 从：2026-03-10 到 2026-03-10"));
    // Page 0 prints the 11 sales and page 1 the 2 recharges, showing that BuildReport follows the
    // current page.
    for (int page : {0, 1}) {
        screen.RzPageControl1->setCurrentIndex(page);
        auto list = screen.BuildReport();
        EXPECT_EQ(list->rowCount(), page == 0 ? 11 : 2);
    }
}

// The plan of a Jet statement as SQLite runs it.
QString Plan(db::Database &db, const QString &jetSql)
{
    QString plan;
    sqlite3_stmt *stmt = nullptr;
    // The Jet-dialect statement is first translated into the SQLite dialect, then prefixed with
    // EXPLAIN QUERY PLAN.
    const QByteArray sql = (QStringLiteral("EXPLAIN QUERY PLAN ") + db.translate(jetSql)).toUtf8();
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db.handle()));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))) + QLatin1Char('\n');
    sqlite3_finalize(stmt);
    return plan;
}

TEST_F(TakingsTest, PeriodsRunAsIndexRanges)
{
    // Skipped on Postgres because the plan is read through the SQLite handle.
    if (db().dialect() == db::Dialect::Postgres)
        GTEST_SKIP() << "reads the file's query plans";
    const TakingsPeriod periods[] = {{TakingsKind::ShiftHandOver, "2026-03-10 08:00:00", "2026-03-10 18:00:00", "admin"},
                                     {TakingsKind::Summary, "2026-03-10", "2026-03-10", ""}};
    for (const TakingsPeriod &p : periods) {
        const QString sale = Plan(db(), TakingsConsumptionSql(p));
        // The sales query must use either the cost-date index or the operator index. It must never
        // fall back to "SCAN a", a full scan of alias a. The recharge query is held to the same
        // no-scan rule.
        EXPECT_TRUE(sale.contains(QStringLiteral("IX_MemberCostInfo_CostDate")) ||
                    sale.contains(QStringLiteral("IX_MemberCostInfo_UserMan")))
            << sale.toStdString();
        EXPECT_FALSE(sale.contains(QStringLiteral("SCAN a"))) << sale.toStdString();
        const QString recharge = Plan(db(), TakingsRechargeSql(p));
        EXPECT_FALSE(recharge.contains(QStringLiteral("SCAN a"))) << recharge.toStdString();
    }
}

} // namespace
