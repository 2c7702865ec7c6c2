// Member report: registration range, filters typed with quotes and wildcards, the chart
// counts, and this month's recharges and consumption per member.

#include "support/TestEnv.h"

#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "platform/report/PreparedReport.h"
#include "reports/Register.h"
#include "reports/SpendReports.h"
#include "reports/Ut_ReportMemberInfo.h"

#include "reports/MemberChart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Fixture with the clock fixed at noon on 10 March and three members: D1 registered in the last
// second of 1 March, C1 at midnight on 2 March, and 5%_1 on 28 February with no birthday. There
// are recharges on either side of the month start and two consumptions this month.
class MemberInfoReportTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        RegisterReportScreens();
        Clock::setNow([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
        db().execScript(QStringLiteral(
            "DELETE FROM T_MemberInfo;"
            "INSERT INTO T_MemberInfo (CodeID, memberName, Spell, memberKind, CardLevel, CurState, CurMoney, AddDate,"
            " birthday) VALUES ('D1','O''Neil','ON',1,'00',1,0,'2026-03-01 23:59:59','1980-05-01'),"
            " ('C1','计次','JC',3,'00',1,7,'2026-03-02 00:00:00','1990-01-01'),"
            " ('5%_1','王五','WW',2,'00',1,88.8,'2026-02-28 10:00:00',NULL);"
            "INSERT INTO T_CardPutMoney (CardID, PayMoney, PutMoney, CurScore, CheapMoney, PayDate, UserMan) VALUES"
            " ('5%_1',100,100,0,0,'2026-03-01 00:00:00','admin'), ('5%_1',50,50,0,0,'2026-02-28 23:59:59','admin');"
            "INSERT INTO T_MemberCostInfo (CostID, CardID, CostMoney, IfMoney, UserMan, CostDate) VALUES"
            " ('X1','5%_1',11.2,0,'admin','2026-03-10 20:00:00'), ('X2','C1',2,0,'admin','2026-03-05 08:00:00');"));
    }
    void TearDown() override
    {
        // Resets the clock so the fixed time does not carry into later tests.
        Clock::setNow({});
        KelvoTest::TearDown();
    }
    // Sorted, so the expectations do not depend on row order.
    QStringList Column(DBGridEh *grid, const QString &field)
    {
        QStringList v;
        for (int i = 0; i < grid->RowCount(); ++i)
            v << grid->Value(i, field).asString();
        v.sort();
        return v;
    }
};

TEST_F(MemberInfoReportTest, MemberListByRegistrationDateAndFilters)
{
    TFrm_ReportMemberInfo screen;
    EXPECT_EQ(screen.DBGridEh1->RowCount(), 0);
    // 1 to 2 March takes D1 from the last second of the first day and C1 from midnight of the
    // second, but not 5%_1.
    screen.RzDT_From->setDate(QDate(2026, 3, 1));
    screen.RzDT_End->setDate(QDate(2026, 3, 2));
    const struct {
        const char *search;
        QStringList cards;
    } cases[] = {{"", {"C1", "D1"}}, {"'", {"D1"}}, {"%", {}}, {"jc", {"C1"}}};
    for (const auto &c : cases) {
        screen.RzEd_Query->setText(QString::fromUtf8(c.search));
        screen.RzBit_Query->click();
        EXPECT_EQ(Column(screen.DBGridEh1, QStringLiteral("CodeID")), c.cards) << c.search;
    }
    // With the range widened to 28 February, "_" finds only 5%_1, so the underscore is literal.
    screen.RzDT_From->setDate(QDate(2026, 2, 28));
    screen.RzEd_Query->setText(QStringLiteral("_"));
    screen.RzBit_Query->click();
    EXPECT_EQ(Column(screen.DBGridEh1, QStringLiteral("CodeID")), QStringList{"5%_1"});
    // The report definition uses the same condition as the list.
    EXPECT_EQ(screen.Definition().TailText, MemberListCondition(screen.ListFilter()));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
}

TEST_F(MemberInfoReportTest, ChartCountsIncludeEmptyCategoriesAndUnknownYears)
{
    // Each count is written as label=count, the same form the drawn bars are compared in.
    const auto counts = [&](int mode) {
        QStringList v;
        for (const MemberCount &c : MemberCounts(db(), mode))
            v << c.label + QLatin1Char('=') + QString::number(c.count);
        return v;
    };
    // By kind, each of the three members counts once.
    EXPECT_EQ(counts(2), (QStringList{"折扣卡=1", "储值卡=1", "计次卡=1"}));
    // The NULL birthday of 5%_1 counts under 未知年份.
    EXPECT_TRUE(counts(3).contains(QStringLiteral("未知年份=1"))) << counts(3).join(',').toStdString();
    EXPECT_TRUE(counts(3).contains(QStringLiteral("1980=1")));
    // All members share level 00, so one level holds all three and every other level shows 0.
    const QStringList levels = counts(1);
    EXPECT_GT(levels.size(), 1);
    EXPECT_EQ(levels.filter(QStringLiteral("=0")).size(), levels.size() - 1) << "levels without members show 0";

    TFrm_ReportMemberInfo screen;
    EXPECT_EQ(screen.Chart1->title(), QStringLiteral("会员统计"));
    // For each mode, the drawn title, labels and value texts must equal MemberCounts.
    for (int mode : {1, 2, 3}) {
        SelectComboValue(screen.RzCmb_NR, QString::number(mode));
        screen.RzBit_ChatQuery->click();
        EXPECT_EQ(screen.Chart1->title(), MemberChartTitle(mode));
        QStringList drawn;
        for (const ChartBar &b : screen.Chart1->currentLayout().bars)
            drawn << b.label + QLatin1Char('=') + b.valueText;
        EXPECT_EQ(drawn, counts(mode)) << "every category is drawn with its value, mode " << mode;
    }
}

// Each bar stands centred on its own label, inside its own slot, as high as its value, with the
// value written just above it; also with 57 categories, where the labels stand upright.
TEST(MemberChartLayout, OneBarPerCategoryOnItsLabel)
{
    // The counts (i * 37) % 23 give 0, 14 and 5 for the first three categories, so some bars are
    // zero; the last category is the unknown year.
    for (int n : {1, 3, 8, 30, 57}) {
        QList<MemberCount> counts;
        for (int i = 0; i < n; ++i)
            counts.append({i == n - 1 ? QStringLiteral("未知年份") : QString::number(1950 + i), (i * 37) % 23});
        // 900 wide, unless the layout needs more.
        const QSizeF size(qMax(900, ChartMinimumWidth(n)), 400);
        const ChartLayout l = LayoutChart(counts, size);
        ASSERT_EQ(l.bars.size(), n);
        // Labels stand upright past 30 categories, or where they would not fit their place.
        if (n > 30) {
            EXPECT_TRUE(l.uprightLabels);
        }
        if (n <= 8) {
            EXPECT_FALSE(l.uprightLabels);
        }
        EXPECT_EQ(l.fontPixels, n > 30 ? 10 : 12);
        // Slots are equal: with a 600-wide plot and 3 categories, bar 1 is centred 300 from the
        // plot's left edge.
        const double slot = l.plot.width() / n;
        int highest = 0;
        for (const MemberCount &c : counts)
            highest = qMax(highest, c.count);
        // The axis top reaches the highest count, so no bar rises above the plot.
        EXPECT_GE(l.top, highest);
        for (int i = 0; i < n; ++i) {
            const ChartBar &b = l.bars[i];
            SCOPED_TRACE(QStringLiteral("%1 bars, bar %2").arg(n).arg(i).toStdString());
            EXPECT_EQ(b.label, counts[i].label);
            EXPECT_EQ(b.valueText, QString::number(counts[i].count));
            EXPECT_NEAR(b.bar.center().x(), l.plot.left() + slot * (i + 0.5), 0.01);
            // Bar, label and value share one centre line.
            EXPECT_NEAR(b.bar.center().x(), b.labelRect.center().x(), 0.01);
            EXPECT_NEAR(b.bar.center().x(), b.valueRect.center().x(), 0.01);
            EXPECT_GT(b.bar.width(), 0);
            EXPECT_GE(b.bar.left(), l.plot.left() + slot * i);
            EXPECT_LE(b.bar.right(), l.plot.left() + slot * (i + 1));
            EXPECT_NEAR(b.bar.bottom(), l.plot.bottom(), 0.01);
            // Height is count over top, times plot height, so a zero count gives a bar of zero
            // height.
            EXPECT_NEAR(b.bar.height(), l.plot.height() * counts[i].count / l.top, 0.01);
            EXPECT_GE(b.bar.top(), l.plot.top() - 0.01);
            EXPECT_NEAR(b.valueRect.bottom(), b.bar.top(), 0.01);
            EXPECT_GE(b.valueRect.top(), 0);
            EXPECT_GE(b.labelRect.top(), l.plot.bottom());
            EXPECT_LE(b.labelRect.bottom(), size.height() + 0.01);
            if (i > 0) {
                EXPECT_NE(b.colour, l.bars[i - 1].colour) << "neighbours differ in colour";
            }
        }
    }
    EXPECT_GT(ChartMinimumWidth(57), ChartMinimumWidth(30)) << "many categories scroll rather than crowd";
}

TEST_F(MemberInfoReportTest, MonthlyRechargesAndConsumption)
{
    TFrm_ReportMemberInfo screen;
    EXPECT_EQ(screen.MonthlyReport()->rowCount(), 0) << "printing before the query prints headings alone";
    screen.RzBitBtn2->click();
    ASSERT_EQ(screen.DBGridEh2->RowCount(), 3) << "members without activity too";
    // The 100 recharged at midnight on 1 March counts, and the 50 a second earlier does not. The
    // 11.2 spent at 20:00 counts although the clock says noon, and D1 has nothing.
    for (int i = 0; i < 3; ++i) {
        const QString card = screen.DBGridEh2->Value(i, QStringLiteral("CodeID")).asString();
        const double pay = screen.DBGridEh2->Value(i, QStringLiteral("Pay")).asFloat();
        const double cost = screen.DBGridEh2->Value(i, QStringLiteral("CostSum1")).asFloat();
        if (card == QLatin1String("5%_1")) {
            EXPECT_DOUBLE_EQ(pay, 100) << "the February recharge is not this month's";
            EXPECT_DOUBLE_EQ(cost, 11.2) << "the whole of today";
        } else if (card == QLatin1String("C1")) {
            EXPECT_DOUBLE_EQ(cost, 2);
        } else {
            EXPECT_DOUBLE_EQ(pay + cost, 0);
        }
    }
    // The card filter takes "%" literally, leaving only 5%_1, and the printable monthly report
    // follows with one row.
    screen.RzCmb_CostCard->setText(QStringLiteral("%"));
    screen.RzBitBtn2->click();
    EXPECT_EQ(Column(screen.DBGridEh2, QStringLiteral("CodeID")), QStringList{"5%_1"});
    EXPECT_EQ(screen.MonthlyReport()->rowCount(), 1);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.lastText().toStdString();
}

} // namespace
