// Recharge and exchange reports on a small fixture, sums written out by hand.

#include "support/TestEnv.h"

#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "reports/MemberReports.h"
#include "reports/Register.h"
#include "reports/Ut_ReportCostInfo.h"
#include "reports/Ut_ReportSet.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Fixture with an operator whose code o'k holds a quote and three members. Recharges fall on 1
// March (100 paid, 120 put, 20 bonus), in the last second of March and in April, and there are two
// exchanges in March.
class MemberReportsTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        RegisterReportScreens();
        db().execScript(QStringLiteral(
            "INSERT INTO D_UserManage (UserCode, UserName, PassWord, Power, IFSys) VALUES ('o''k','欧阳','', '', 0);"
            "INSERT INTO T_MemberInfo (CodeID, memberName, Spell, memberKind, CardLevel, CurState) VALUES"
            " ('1001','张三','ZS',2,'00',1), ('1002','李四','LS',3,'00',1), ('5%_1','王五','WW',2,'00',1);"
            "INSERT INTO T_CardPutMoney (CardID, PayMoney, PutMoney, CurScore, CheapMoney, PayDate, UserMan) VALUES"
            " ('1001',100,120,0,20,'2026-03-01 08:00:00','admin'),"
            " ('1002',10,10,0,0,'2026-03-31 23:59:59','o''k'),"
            " ('1001',50,50,0,0,'2026-04-01 00:00:00','admin');"
            "INSERT INTO D_ExchangeGoods (Code, GoodsName, GoodsSimple, GoodsCount, ExScore) VALUES ('E01','雨伞','YS',5,100);"
            "INSERT INTO T_ScoreExGoods (CardID, GoodsID, ExCount, Score, ExDate, UserMan) VALUES"
            " ('1001','E01',1,100,'2026-03-02 10:00:00','admin'), ('5%_1','E01',2,200,'2026-03-03 10:00:00','admin');"));
    }
};

TEST_F(MemberReportsTest, RechargeSumsAmountAndBonusSeparately)
{
    TFrm_ReportCostInfo screen;
    EXPECT_EQ(screen.DBGridEh1->RowCount(), 0);
    screen.RzDT_From->setDate(QDate(2026, 3, 1));
    screen.RzDT_End->setDate(QDate(2026, 3, 31));
    screen.RzBit_Query->click();
    // The April recharge is outside the range, which leaves the 1 March recharge and the one at
    // 23:59:59 on the last day.
    ASSERT_EQ(screen.DBGridEh1->RowCount(), 2);
    EXPECT_EQ(screen.DBGridEh1->FooterText(5), QStringLiteral("110.00"));   // 100 + 10
    EXPECT_EQ(screen.DBGridEh1->FooterText(6), QStringLiteral("20.00"));    // the bonus; count card 0

    // The quoted operator code filters down to its one recharge without an error box.
    SelectComboValue(screen.RzCmb_OperMan, QStringLiteral("o'k"));
    screen.RzBit_Query->click();
    ASSERT_EQ(screen.DBGridEh1->RowCount(), 1);
    EXPECT_EQ(screen.DBGridEh1->Value(0, QStringLiteral("CardID")).asString(), QStringLiteral("1002"));

    screen.RzDT_From->setDate(QDate(2026, 4, 2));
    screen.RzBit_Query->click();
    EXPECT_EQ(screen.DBGridEh1->RowCount(), 0) << "start after end";
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MemberReportsTest, ExchangeSearchIsUpperCaseAndLiteral)
{
    TFrm_ReportExGoods screen;
    screen.RzDT_From->setDate(QDate(2026, 3, 1));
    screen.RzDT_End->setDate(QDate(2026, 3, 31));
    // Typed lower case comes out as upper case, so ZS matches card 1001's spell and its one
    // exchange.
    for (const QChar ch : QStringLiteral("zs")) {
        // The key code is counted from Key_A, so 'z' gives Key_A + 25, which is Key_Z.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (ch.unicode() - 'a'), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(screen.RzEd_Query, &press);
    }
    EXPECT_EQ(screen.RzEd_Query->text(), QStringLiteral("ZS"));
    screen.RzBit_Query->click();
    ASSERT_EQ(screen.DBGridEh1->RowCount(), 1);
    EXPECT_EQ(screen.DBGridEh1->Value(0, QStringLiteral("GoodsName")).asString(), QStringLiteral("雨伞"));

    const struct {
        const char *text;
        int rows;
    } cases[] = {{"%", 1}, {"_", 1}, {"'", 0}, {"", 2}, {" 1001 ", 1}};
    for (const auto &c : cases) {
        screen.RzEd_Query->setText(QString::fromUtf8(c.text));
        screen.RzBit_Query->click();
        EXPECT_EQ(screen.DBGridEh1->RowCount(), c.rows) << c.text;
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MemberReportsTest, ReportSettingsGetTheDefinitionOfTheScreen)
{
    TFrm_ReportCostInfo screen;
    // Before any query, only the empty-data message appears.
    screen.RzBit_ReportSet->click();
    EXPECT_TRUE(messages.wasShown(QStringLiteral("报表数据为空，请先选择然后进行设置！")));
    screen.RzDT_From->setDate(QDate(2026, 3, 1));
    screen.RzDT_End->setDate(QDate(2026, 3, 31));
    screen.RzBit_Query->click();
    int rows = -1;
    QString subTitle;
    // The handler receives the settings dialog, runs FormShow, records its rows and subtitle, and
    // answers Rejected. The subtitle joins the range with the combo's all-operators text.
    messages.dialogs[QStringLiteral("TFrm_ReportSet")] = [&](QDialog *d) {
        auto *set = static_cast<TFrm_ReportSet *>(d);
        set->FormShow();
        rows = set->DBGridEh1->RowCount();
        subTitle = set->SubTitle;
        return int(QDialog::Rejected);
    };
    screen.RzBit_ReportSet->click();
    // These are the two March recharges.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(subTitle, QStringLiteral("充值时间 从：2026-03-01到2026-03-31  操作人员：-所有人员-"));
}

} // namespace
