/*
 * Tests recharging member cards through the member list and the recharge dialog, and the bytes of
 * the printed recharge receipt. Recharge opens the list, selects the card's row and clicks the
 * recharge button. The registered handler then types the payment, sets the print box, saves and
 * reports the dialog's Saved. Each case checks the payment row, the member's balance, score and
 * level, and the log line; refusals check that none of them changed. The receipt tests build the
 * expected bytes from GBK-encoded text and compare them byte for byte, once in memory and once
 * from a CUPS capture queue.
 */
#include "MembersFixture.h"

#include "core/Clock.h"
#include "core/ReceiptFrame.h"
#include "members/RechargeReceipt.h"
#include "members/Ut_CardCost.h"
#include "members/Ut_HYManage.h"
#include "members/Ut_MemberAdd.h"
#include "platform/print/RawPrinter.h"
#include "platform/text/Gbk.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QThread>
#include <memory>

class RechargeTest : public MembersTest {
protected:
    // Recharges the card through the member list; returns the dialog's Saved.
    bool Recharge(const QString &card, const QString &payment, bool print = false)
    {
        // Captured by reference by the handler. It stays false when the dialog never opens, as for
        // a card whose state forbids recharging.
        bool saved = false;
        messages.dialogs["TFrm_CardCost"] = [&](QDialog *d) {
            auto *c = static_cast<TFrm_CardCost *>(d);
            c->RzEd_Costpay->setText(payment);
            c->RzChk_PrintTicket->setChecked(print);
            c->RzBit_Save->click();
            saved = c->Saved;
            return c->result();
        };
        // The member list is built and shown here, so its grid is filled from the database before
        // the row is looked up.
        TFrm_HYManage s;
        s.show();
        const int row = RowOf(s.DBGridEh1, "CodeID", card);
        EXPECT_GE(row, 0);
        s.DBGridEh1->SetCurrentRow(row);
        s.RzBit_InputMoney->click();
        // Confirms the grid's current row is still this card after the dialog closed.
        EXPECT_EQ(s.DBGridEh1->Value("CodeID").asString(), card);
        return saved;
    }
};

TEST_F(RechargeTest, StoredValueRechargeCreditsScoresAndUpgrades)
{
    // Style 02 turns 150 into 180 (30 bonus), and 150 earns 15 points. 995 + 15 = 1010 moves the
    // level from 01 to 02 because the card allows upgrades.
    AddMember({.card = "1001", .name = "张三", .style = "02", .level = "01", .money = 20, .score = 995,
               .sumScore = 995, .upgrade = true});
    ASSERT_TRUE(Recharge("1001", "150"));

    const db::Result p = db().query("select * from T_CardPutMoney where CardID='1001'");
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.value(0, "PayMoney").asFloat(), 150);
    EXPECT_EQ(p.value(0, "PutMoney").asFloat(), 180);
    EXPECT_EQ(p.value(0, "CurScore").asFloat(), 15);
    EXPECT_EQ(p.value(0, "CheapMoney").asFloat(), 30);
    EXPECT_EQ(p.value(0, "UserMan").asString(), QStringLiteral("admin"));
    const db::Result m = db().query("select * from T_MemberInfo where CodeID='1001'");
    EXPECT_EQ(m.value(0, "CurMoney").asFloat(), 200);
    EXPECT_EQ(m.value(0, "memberScore").asFloat(), 1010);
    EXPECT_EQ(m.value(0, "SumScore").asInt(), 1010);
    EXPECT_EQ(m.value(0, "CardLevel").asString(), QStringLiteral("02"));
    EXPECT_TRUE(Logged(QStringLiteral("会员卡：[1001] 充值金额：150.00元 实际存入卡内：180.00")));
    // A confirmation question showing the amount with two decimals comes before the save.
    EXPECT_TRUE(messages.wasShown(QStringLiteral("你确定要给会员卡：[1001] 充值:150.00元 吗？")));
}

TEST_F(RechargeTest, CreditAndScoreCases)
{
    const struct {
        MemberRow member;
        const char *payment;
        double credit, bonus, score;
        const char *level;
    } cases[] = {
        // fraction of a yuan earns no credit; no upgrade without CardIfUpGrade
        {{.card = "1001", .style = "02", .sumScore = 995}, "150.50", 180, 29.5, 15, "01"},
        {{.card = "1002", .style = "0"}, "33", 33, 0, 3, "01"},
        {{.card = "1003", .kind = 3, .style = "04", .money = 2}, "100", 12, 0, 10, "01"},
        // a score above every band leaves the level alone
        {{.card = "1004", .style = "02", .sumScore = 200000, .upgrade = true}, "100", 120, 20, 10, "01"},
    };
    // Traced: 150.50 on style 02 credits 180 from the whole 150, with bonus 180 - 150.50 = 29.5
    // and 15 points. Style 0 stores 33 as paid, with 3 points from 3.3. The count card turns 100
    // into 12 uses, with no bonus and 10 points. A total of 200000 is past every level band.
    for (const auto &c : cases) {
        AddMember(c.member);
        const QString card = c.member.card;
        ASSERT_TRUE(Recharge(card, c.payment)) << card.toStdString() << messages.lastText().toStdString();
        EXPECT_EQ(Number("select PutMoney from T_CardPutMoney where CardID=?", {card}), c.credit);
        EXPECT_EQ(Number("select CheapMoney from T_CardPutMoney where CardID=?", {card}), c.bonus);
        EXPECT_EQ(Number("select CurScore from T_CardPutMoney where CardID=?", {card}), c.score);
        // Starting balance plus credit; for the count card, 2 uses plus 12 makes 14.
        EXPECT_EQ(Number("select CurMoney from T_MemberInfo where CodeID=?", {card}), c.member.money + c.credit);
        EXPECT_EQ(Scalar("select CardLevel from T_MemberInfo where CodeID='" + card + "'"), QString::fromUtf8(c.level));
    }
}

TEST_F(RechargeTest, RefusalsWriteNothing)
{
    db().exec("insert into D_CardCheapStyle(CheapID,CheapKind,CheapName,CostMoney,CheapMoney,ReMark,sysSet) "
              "values('09','02','坏的',0,5,'',0)");
    AddMember({.card = "1001", .kind = 3, .style = "04"});
    AddMember({.card = "1002", .kind = 3, .style = "09"});
    AddMember({.card = "1003", .style = "02", .state = 3});
    const struct { const char *card, *payment; int answer; const char *message; } cases[] = {
        {"1001", "120", QMessageBox::Yes, "输入的钱数必需是50整数倍"},
        {"1001", "0", QMessageBox::Yes, "充值金额不能为空或者为0！请输入..."},
        {"1001", "", QMessageBox::Yes, "充值金额不能为空或者为0！请输入..."},
        {"1001", "100", QMessageBox::No, "你确定要给会员卡：[1001] 充值:100.00元 吗？"},
        {"1002", "100", QMessageBox::Yes, "此会员卡的优惠方式交费金额为0，无法计算充值数额！请先在“会员卡类型设置”中修改该优惠方式。"},
        {"1003", "100", QMessageBox::Yes, "会员卡为\"挂失\"与\"不可用\"状态,不能充值！"},
    };
    for (const auto &c : cases) {
        messages.clear();
        // Only the confirmation question reads this answer; No there cancels without a write.
        messages.answers.push_back(c.answer);
        // 1001 is a count card with the 50-yuan style 04, 1002 has the zero-price style 09, and
        // 1003 is in state 3. Card 1003 is refused by the member list before the recharge dialog
        // opens, so needsDialog is false only for it.
        const bool needsDialog = QString::fromUtf8(c.card) != QLatin1String("1003");
        EXPECT_FALSE(Recharge(c.card, c.payment)) << c.message;
        EXPECT_EQ(messages.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(messages.executedDialogs.contains("TFrm_CardCost"), needsDialog);
    }
    // After all refusals no payment row exists and every balance is still 0.
    EXPECT_EQ(Number("select count(*) from T_CardPutMoney"), 0);
    EXPECT_EQ(Number("select sum(CurMoney) from T_MemberInfo"), 0);
}

TEST_F(RechargeTest, FailedRechargeIsReportedAndLeavesNothing)
{
    AddMember({.card = "1001", .style = "02", .money = 20});
    // With the balance update failing, the payment row and the log line must be absent too, and an
    // error caption shown.
    FailWrites("fail_member", "UPDATE", "T_MemberInfo", "injected failure");
    EXPECT_FALSE(Recharge("1001", "100"));
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("错误"));
    EXPECT_EQ(Count("T_CardPutMoney", "1001"), 0);
    EXPECT_FALSE(Logged(QStringLiteral("会员卡：[1001] 充值金额：100.00元 实际存入卡内：120.00")));
}

TEST_F(RechargeTest, LargePaymentKeepsItsTwoDecimals)
{
    AddMember({.card = "1001", .style = "0"});
    // Style 0 credits the payment as it is: 10000 paid and 10000 stored, both written with two
    // decimals.
    ASSERT_TRUE(Recharge("1001", "10000"));
    EXPECT_TRUE(Logged(QStringLiteral("会员卡：[1001] 充值金额：10000.00元 实际存入卡内：10000.00")));

    // Typing stops at seven characters.
    TFrm_CardCost c;
    c.MemberKind = "2";
    c.StyleCode = "0";
    c.show();
    c.RzEd_Costpay->clear();
    // Each key event carries only text (key code 0), which is enough for the line edit to insert
    // it, so every character meets the same limits as real typing.
    for (const QChar ch : QStringLiteral("12345.678")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(c.RzEd_Costpay, &press);
    }
    EXPECT_EQ(c.RzEd_Costpay->text(), QStringLiteral("12345.6"));
}

TEST_F(RechargeTest, CountCardLabels)
{
    // Kind 3 switches the labels to counts and states the 50-yuan multiple. 100 then shows as 12
    // uses in the real-amount field.
    AddMember({.card = "1001", .kind = 3, .style = "04"});
    TFrm_CardCost c;
    c.MemberKind = "3";
    c.StyleCode = "04";
    c.show();
    EXPECT_EQ(c.RzLab_1->text(), QStringLiteral("剩余次数："));
    EXPECT_EQ(c.RzLab_3->text(), QStringLiteral("充入次数："));
    EXPECT_EQ(c.RzLab_CountInfo->text(), QStringLiteral("充值金额必须是50的倍数"));
    c.RzEd_Costpay->setText("100");
    EXPECT_EQ(c.RzEd_CostPayReal->text(), QStringLiteral("12"));
}

// ---- receipt ---------------------------------------------------------------------

namespace {

// The second footnote is empty and prints as an empty CRLF line between the other two. The
// operator line is added only when asked for.
receipt::Frame DemoFrame(bool withOperator)
{
    receipt::Frame f;
    f.unitName = QStringLiteral("Kelvo会员店");
    f.footNote1 = QStringLiteral("谢谢惠顾");
    f.footNote2 = QString();
    f.footNote3 = QStringLiteral("欢迎再来");
    if (withOperator)
        f.operatorText = QStringLiteral("操作员：管理员");
    return f;
}

QByteArray Gbk(const char *utf8)
{
    return text::toGbk(QString::fromUtf8(utf8));
}

} // namespace

TEST(RechargeReceipt, BytesOfAStoredValueAndACountCardReceipt)
{
    // GBK itself, pinned: 卡号 is BF A8 BA C5.
    EXPECT_EQ(Gbk("卡号"), QByteArray("\xBF\xA8\xBA\xC5"));
    const QDateTime when(QDate(2009, 1, 18), QTime(10, 5, 9));
    // The head bytes surround the space-padded shop name. Head and date line are the same for both
    // receipts.
    const QByteArray head = QByteArray("\x1b\x40\x0a\x1b\x21\x14", 6) + "      " + Gbk("Kelvo会员店") + "       "
                          + QByteArray("\x1b\x21\x00\x0a", 4);
    const QByteArray date = "======2009/01/18 10:05:09=======\n";

    // Payment and credit come in already formatted and are printed as given, so the count card's
    // 20 shows without decimals.
    RechargeReceiptData d{"1001", QStringLiteral("张三"), 2, QStringLiteral("交费100元相当于存入卡中120元"), "150.00", "180.00"};
    // Stored-value layout: the kind name, the style remark, the amount paid and the amount
    // actually stored. Header lines end in LF, body lines in CRLF, and five LFs end the receipt.
    QByteArray expected = head + Gbk("卡号:1001        姓名:张三") + "\n" + QByteArray(32, '=') + "\n"
                        + Gbk("会员卡类型：储值卡") + "\r\n" + Gbk("优惠方式：交费100元相当于存入卡中120元") + "\r\n"
                        + Gbk("交费金额：150.00元") + "\r\n" + Gbk("实际存入：180.00元") + "\n" + date
                        + Gbk("谢谢惠顾") + "\r\n" + "\r\n" + Gbk("欢迎再来") + "\r\n" + Gbk("操作员：管理员")
                        + "\n\n\n\n\n";
    EXPECT_EQ(RechargeReceipt(d, DemoFrame(true), when), expected);

    d.memberKind = 3;
    d.styleRemark = QStringLiteral("交费50元 可以消费10次");
    d.paymentText = "100.00";
    d.creditText = "20";
    // For kind 3 the last body line gives the count charged instead of the amount stored. Without
    // an operator, the last footnote is followed directly by the feed.
    expected = head + Gbk("卡号:1001        姓名:张三") + "\n" + QByteArray(32, '=') + "\n"
             + Gbk("会员卡类型：计次卡") + "\r\n" + Gbk("优惠方式：交费50元 可以消费10次") + "\r\n"
             + Gbk("交费金额：100.00元") + "\r\n" + Gbk("充入次数:20次") + "\n" + date
             + Gbk("谢谢惠顾") + "\r\n\r\n" + Gbk("欢迎再来") + "\r\n" + "\n\n\n\n\n";
    EXPECT_EQ(RechargeReceipt(d, DemoFrame(false), when), expected);
}

TEST(ReceiptFrame, CellsNeverSplitADoubleByteCharacter)
{
    // Cell fits text to a width in GBK bytes. "ab" plus one two-byte character fills 4 of 5 bytes,
    // and the next character would need 6, so one space pads it. The right-aligned cell puts three
    // spaces before "ab".
    receipt::Builder b{receipt::Frame{}};
    b.Cell(QStringLiteral("ab会员卡"), 5).Text("|").Cell(QStringLiteral("ab"), 5, true);
    EXPECT_EQ(b.Bytes(), Gbk("ab会 |   ab"));
}

TEST_F(RechargeTest, ReceiptReachesTheCaptureQueue)
{
    const QString queue = QStringLiteral("receipt");
    // Needs a CUPS queue named receipt whose output lands in the file below; without the queue the
    // test is skipped.
    if (!print::printerNames().contains(queue))
        GTEST_SKIP() << "CUPS queue 'receipt' is not set up";
    const QString out = QStringLiteral("/tmp/kelvo-receipt.bin");
    QFile::remove(out);
    // The clock is pinned, so the date line is fixed and the expected bytes can be built here the
    // same way.
    Clock::setNow([] { return QDateTime(QDate(2009, 1, 18), QTime(10, 5, 9)); });
    SysSet.PrintName = queue;
    SysSet.IfUse_Oper = "1";
    AddMember({.card = "1001", .name = "张三", .style = "02"});
    ASSERT_TRUE(Recharge("1001", "150", true));

    RechargeReceiptData d{"1001", QStringLiteral("张三"), 2, QStringLiteral("交费100元相当于存入卡中120元"), "150.00", "180.00"};
    const QByteArray expected = RechargeReceipt(d, receipt::Frame::FromSettings(), Clock::now());
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    // The output file is polled every 100 ms for up to 15 s, until it holds at least as many bytes
    // as expected.
    while (timer.elapsed() < 15000) {
        QFile f(out);
        if (f.open(QIODevice::ReadOnly) && (got = f.readAll()).size() >= expected.size())
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(got, expected);
}

// What a clerk types or pastes into the number fields of the recharge dialog and the
// member editor: signs, letters and surplus places never reach the field.
TEST_F(RechargeTest, NumberFieldsRefuseNegativeAndPastedText)
{
    // Neither form is shown; the checks act on the line edits alone.
    TFrm_CardCost recharge;
    TFrm_MemberAdd editor;
    const struct {
        QLineEdit *edit;
        const char *pasted;
        const char *kept;
    } cases[] = {
        {recharge.RzEd_Costpay, "-50", ""},
        {recharge.RzEd_Costpay, "五十", ""},
        {recharge.RzEd_Costpay, "50.123", ""},
        {recharge.RzEd_Costpay, "1e3", ""},
        {recharge.RzEd_Costpay, "50.12", "50.12"},
        {editor.findChild<QLineEdit *>("RzDBEd_Money"), "-100", ""},
        {editor.findChild<QLineEdit *>("RzDBEd_Money"), "100.5", ""},
        {editor.findChild<QLineEdit *>("RzDBEd_Money"), "100", "100"},
        {editor.findChild<QLineEdit *>("RzDBEdit12"), "-3", ""},
    };
    // A rejected insert leaves the cleared field empty. The payment field takes up to two
    // decimals, the editor's money field only whole numbers, and none of these fields takes a
    // sign, letters or an exponent.
    for (const auto &c : cases) {
        ASSERT_NE(c.edit, nullptr);
        c.edit->clear();
        c.edit->insert(QString::fromUtf8(c.pasted));   // what a paste does
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.kept)) << c.pasted;
    }
}

// A negative amount that got past the field is still refused by the dialog and the
// operation, with nothing written.
TEST_F(RechargeTest, NegativePaymentIsRefusedAtTheOperationToo)
{
    AddMember({.card = "1001", .style = "02", .money = 20});
    messages.dialogs["TFrm_CardCost"] = [&](QDialog *d) {
        auto *c = static_cast<TFrm_CardCost *>(d);
        c->RzEd_Costpay->setText("-50");   // bypasses the field's validator
        c->RzBit_Save->click();
        return c->result();
    };
    TFrm_HYManage s;
    s.show();
    // The member list opens the dialog, whose handler types -50 directly. The save must refuse it
    // with the negative-amount message and leave the balance at 20.
    s.DBGridEh1->SetCurrentRow(RowOf(s.DBGridEh1, "CodeID", "1001"));
    s.RzBit_InputMoney->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("充值金额不能为负数！"));
    EXPECT_EQ(Count("T_CardPutMoney", "1001"), 0);
    EXPECT_EQ(Number("select CurMoney from T_MemberInfo where CodeID='1001'"), 20);
}
