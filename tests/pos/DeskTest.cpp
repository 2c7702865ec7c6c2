// The consumption desk and what it opens: search and lookup, count cards, returns,
// score exchange and deleting a consumption.

#include "PosFixture.h"

#include "core/Clock.h"
#include "core/DM.h"
#include "core/Routines.h"
#include "pos/Ut_BackCodeName.h"
#include "pos/Ut_CostCardCount.h"
#include "pos/Ut_CostCardMoney_Exit.h"
#include "pos/Ut_HYCost.h"
#include "pos/Ut_SocreExGoods.h"
#include "core/ScreenRegistry.h"
#include "pos/Register.h"
#include "pos/Reversal.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTableView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

// Freezes Clock at a moment written yyyy-MM-dd HH:mm:ss. Every later Clock::now() returns it, so
// stamped dates and CostIDs are predictable.
void At(const QString &moment)
{
    const QDateTime t = QDateTime::fromString(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Clock::setNow([t] { return t; });
}

// Sends a key press straight to the widget and handles it before returning, so the desk's
// function-key shortcuts run synchronously.
void Key(QWidget *w, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class DeskTest : public PosTest {
protected:
    // Opens a consumption desk on the heap; each test deletes it.
    TFrm_HYCost *Desk()
    {
        auto *d = new TFrm_HYCost;
        d->show();
        return d;
    }
    // Types text into the query field and clicks query, the desk's normal way to load a card.
    void Search(TFrm_HYCost *d, const QString &text)
    {
        d->RzEd_Query->setText(text);
        d->RzBit_Query->click();
    }
    // A discount-card or stored-value sale of `count` pieces through the sale screen.
    void Sell(TFrm_HYCost *desk, const QString &goods, const QString &count)
    {
        // goods and count are captured by value because the handler stays in messages.dialogs
        // after this call returns.
        messages.dialogs[QStringLiteral("TFrm_CostCardMoney")] = [goods, count](QDialog *d) {
            auto *s = static_cast<TFrm_CostCardMoney *>(d);
            AddToCart(s, goods, count);
            s->RzBit_CheckOut->click();
            return QDialog::Accepted;
        };
        // F3 in the query field opens the sale screen, which the handler above fills and checks
        // out.
        Key(desk->RzEd_Query, Qt::Key_F3);
    }
};

// A search loads a single match directly, opens the lookup for several, and leaves everything
// alone on none.
TEST_F(DeskTest, SearchFindsOneCardOrOpensTheLookup)
{
    // Positional fields here: code, kind, level, money, then the name last.
    AddMember({QStringLiteral("5001"), 1, QStringLiteral("01"), 0, 0, 0, 0, QStringLiteral("张三")});
    AddMember({QStringLiteral("5002"), 2, QStringLiteral("02"), 80, 0, 0, 0, QStringLiteral("O'Brien")});
    AddMember({QStringLiteral("6003"), 1, QStringLiteral("01"), 0, 0, 0, 0, QStringLiteral("50%折")});
    TFrm_HYCost *desk = Desk();

    // A percent sign is a percent sign: only the third member has "0%".
    Search(desk, QStringLiteral("0%"));
    // Only 6003, named 50%折, matched "0%", so the percent sign was matched as a character.
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("6003"));
    // Upper-case O'BRIEN still finds O'Brien: the match ignores case, and the quote is matched as
    // part of the text.
    Search(desk, QStringLiteral("O'BRIEN"));
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("5002"));
    EXPECT_EQ(desk->RzEd_CardLevel->text(), QStringLiteral("银卡会员"));
    EXPECT_EQ(desk->RzEd_CardMoney->text(), QStringLiteral("80.00"));
    // A single match loads the card without opening the lookup.
    EXPECT_TRUE(messages.executedDialogs.isEmpty());

    // Several matches: the lookup lists them and hands back the choice.
    messages.dialogs[QStringLiteral("TFrm_BackCodeName")] = [](QDialog *d) {
        // "500" matches 5001 and 5002. Row 0 is chosen, and the desk then loads 5001.
        auto *l = static_cast<TFrm_BackCodeName *>(d);
        EXPECT_EQ(l->DBGridEh1->RowCount(), 2);
        l->DBGridEh1->SetCurrentRow(0);
        l->RzBit_Ok->click();
        return QDialog::Accepted;
    };
    Search(desk, QStringLiteral("500"));
    EXPECT_EQ(messages.executedDialogs, QStringList{QStringLiteral("TFrm_BackCodeName")});
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("5001"));

    // Esc in the lookup keeps the card.
    messages.dialogs[QStringLiteral("TFrm_BackCodeName")] = [](QDialog *d) {
        // Escape closes the lookup unaccepted, and returning its result reports that.
        Key(d, Qt::Key_Escape);
        return d->result();
    };
    Search(desk, QStringLiteral("500"));
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("5001"));

    // No match: nothing changes, nothing is said.
    messages.clear();
    // No match leaves 5001 loaded and shows no message.
    Search(desk, QStringLiteral("nobody"));
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("5001"));
    EXPECT_TRUE(messages.shown.isEmpty());
    delete desk;
}

// Narrowing the lookup does not match the identity number.
TEST_F(DeskTest, LookupNarrowsWithoutTheIdentityNumber)
{
    AddMember({QStringLiteral("7001"), 1});
    AddMember({QStringLiteral("7002"), 1});
    // The identity number contains 7777, yet filtering on 7777 must match neither card.
    db().exec(QStringLiteral("update T_MemberInfo set IDCard='110101199003077777' where CodeID='7001'"));
    TFrm_BackCodeName l;
    l.SearchText = QStringLiteral("700");
    l.show();
    EXPECT_EQ(l.DBGridEh1->RowCount(), 2);
    l.Lab_Query->setText(QStringLiteral("7777"));
    EXPECT_EQ(l.DBGridEh1->RowCount(), 0);
    // OK on an empty list still marks the lookup as selected, with an empty card code.
    l.RzBit_Ok->click();
    EXPECT_TRUE(l.Selected);
    EXPECT_TRUE(l.SelCodeID.isEmpty());
}

// Balance warnings, lost and expired cards, count cards, and the F2 and F6 keys.
TEST_F(DeskTest, CardStateWarningsAndTheNoCardCustomer)
{
    // Warns below a balance of 50.
    SysSet.IfUse_Balance = QStringLiteral("1");
    SysSet.LessMoney = 50;
    // Today is 2026-03-10, and EXP's validity ends on 03-09.
    At(QStringLiteral("2026-03-10 09:00:00"));
    AddMember({QStringLiteral("L30"), 2, QStringLiteral("01"), 30});
    AddMember({QStringLiteral("EXP"), 1});
    db().exec(QStringLiteral("update T_MemberInfo set CardVailFlag=1,CardVailDate='2026-03-09 00:00:00' where CodeID='EXP'"));
    // A count card with 5 uses left and 7 in total.
    AddMember({QStringLiteral("CNT"), 3, QStringLiteral("01"), 5, 0, 0, 7});
    AddMember({QStringLiteral("L50"), 2, QStringLiteral("01"), 50});
    AddMember({QStringLiteral("LOST"), 2, QStringLiteral("01"), 80});
    // CurState 2 makes LOST unusable.
    db().exec(QStringLiteral("update T_MemberInfo set CurState=2 where CodeID='LOST'"));
    TFrm_HYCost *desk = Desk();

    Search(desk, QStringLiteral("L30"));
    // 30 is below 50, so the warning is shown, yet adding a sale stays enabled.
    EXPECT_EQ(desk->RzMemo_Less->toPlainText(), QStringLiteral("你的卡内余额已经少于50元,请充值!"));
    EXPECT_TRUE(desk->RzBit_Add->isEnabled());
    Search(desk, QStringLiteral("L50"));
    EXPECT_TRUE(desk->RzMemo_Less->toPlainText().isEmpty()) << "a balance of exactly LessMoney is enough";

    // A lost card shows the banner and disables adding, returns and exchange.
    Search(desk, QStringLiteral("LOST"));
    EXPECT_FALSE(desk->RzLab_NoUse->isHidden());
    EXPECT_EQ(desk->RzLab_NoUse->text(), QStringLiteral("会员卡挂失或者到期"));
    EXPECT_FALSE(desk->RzBit_Add->isEnabled());
    EXPECT_FALSE(desk->RzBit_ExitGoods->isEnabled());
    EXPECT_FALSE(desk->RzBit_ExChangeGoods->isEnabled());

    Search(desk, QStringLiteral("EXP"));
    EXPECT_TRUE(desk->RzMemo_Less->toPlainText().isEmpty());
    EXPECT_FALSE(desk->RzLab_NoUse->isHidden());
    EXPECT_FALSE(desk->RzBit_Add->isEnabled());
    EXPECT_FALSE(desk->RzBit_ExChangeGoods->isEnabled());
    // A validity date equal to today still counts as valid.
    db().exec(QStringLiteral("update T_MemberInfo set CardVailDate='2026-03-10 00:00:00' where CodeID='EXP'"));
    Search(desk, QStringLiteral("EXP"));
    EXPECT_TRUE(desk->RzLab_NoUse->isHidden()) << "the validity date itself is still valid";

    // A count card shows uses instead of money and cannot take returns.
    Search(desk, QStringLiteral("CNT"));
    EXPECT_EQ(desk->RzEd_CardMoney->text(), QStringLiteral("5"));
    EXPECT_EQ(desk->RzEd_CardSum->text(), QStringLiteral("7"));
    EXPECT_EQ(desk->RzLab_Money->text(), QStringLiteral("剩余次数："));
    EXPECT_EQ(desk->RzLabel6->text(), QStringLiteral("累计次数："));
    EXPECT_FALSE(desk->RzBit_ExitGoods->isEnabled());

    // F2 loads the no-card customer 0000, who cannot exchange points.
    Key(desk->RzEd_Query, Qt::Key_F2);
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("0000"));
    EXPECT_FALSE(desk->RzBit_ExChangeGoods->isEnabled());

    // F6 clears the card; adding then asks for a member to be chosen.
    Key(desk->RzEd_Query, Qt::Key_F6);
    EXPECT_TRUE(desk->RzEd_CardID->text().isEmpty());
    desk->RzBit_AddClick();
    EXPECT_EQ(messages.lastText(), QStringLiteral("请选择会员！"));
    delete desk;
}

// An F3 sale appears in the history with its goods line, its points and the total spent.
TEST_F(DeskTest, F3SellsAndTheHistoryShowsTheConsumption)
{
    // The clock is fixed so the consumption's stamped date is known.
    At(QStringLiteral("2026-03-01 10:00:00"));
    AddMember({QStringLiteral("D1"), 1, QStringLiteral("02")});
    AddGoods(QStringLiteral("GD"), QStringLiteral("商品"), 100, 10, 0);
    TFrm_HYCost *desk = Desk();
    Search(desk, QStringLiteral("D1"));
    Sell(desk, QStringLiteral("GD"), QStringLiteral("2"));
    ASSERT_EQ(desk->DBGridEh1->RowCount(), 1);
    // 2 × 100 = 200 at level 02's 0.9 rate gives 180.
    EXPECT_DOUBLE_EQ(desk->DBGridEh1->Value(0, QStringLiteral("CostMoney")).asFloat(), 180);   // level rate 0.9
    EXPECT_EQ(desk->DBGridEh2->RowCount(), 1);
    // The desk refreshes the points (18) and the total spent (180.00) after the sale.
    EXPECT_EQ(desk->RzEd_Score->text(), QStringLiteral("18"));
    EXPECT_EQ(desk->RzEd_CardSum->text(), QStringLiteral("180.00"));
    delete desk;
}

namespace {

// Flattens a result into one string per row, made of column=value pairs joined by |. Whole results
// then compare with EXPECT_EQ and print readably on a mismatch.
QStringList Rows(const db::Result &r)
{
    QStringList rows;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList row;
        for (int c = 0; c < r.columnCount(); ++c)
            row << r.columns()[c] + QLatin1Char('=') + r.value(i, c).asString();
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// Loading a card reads at once what the desk's statements read one after another: the
// card, its level's discount, its history (whole when short) and the goods lines of the
// first consumption listed, also when several share one second; the desk shows them, the
// lines always those of the consumption it stands on.
TEST_F(DeskTest, LoadingACardReadsAtOnceWhatTheStatementsReadOneByOne)
{
    // L1 is at level 02, L2 at level 00, and L3 is given the long history.
    AddMember({QStringLiteral("L1"), 1, QStringLiteral("02")});
    AddMember({QStringLiteral("L2"), 2, QStringLiteral("00")});
    AddMember({QStringLiteral("L3"), 1, QStringLiteral("01")});
    AddGoods(QStringLiteral("GL"), QStringLiteral("商品"), 10, 10, 0);
    {
        db::Transaction tx(db());
        // Writes one consumption and its one goods line with the same amount, so a line's SumPrice
        // shows which consumption it belongs to.
        auto consumption = [&](const QString &id, const QString &card, const QString &date, double money) {
            db().exec(QStringLiteral("insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostScore,CostDate,IfMoney,"
                                     "IfExitGoods,SumMoney,XJJN) values(?,?,?,0,?,0,0,?,0)"),
                      {id, card, money, date, money});
            db().exec(QStringLiteral("insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,GoodsPrice,GoodsDisc,"
                                     "GoodsCount,GoodsDiscPrice,SumPrice,CostDate) values(?,?,'GL',?,1,1,?,?,?)"),
                      {id, card, money, money, money, date});
        };
        // Three in one second, written out of their numbers' order, and an older one.
        consumption(QStringLiteral("20260301100000"), QStringLiteral("L1"), QStringLiteral("2026-03-01 10:00:00"), 1);
        // The three same-second consumptions are inserted out of number order. The expected first
        // is 100003, the highest number within that second.
        consumption(QStringLiteral("20260302100002"), QStringLiteral("L1"), QStringLiteral("2026-03-02 10:00:00"), 3);
        consumption(QStringLiteral("20260302100003"), QStringLiteral("L1"), QStringLiteral("2026-03-02 10:00:00"), 4);
        consumption(QStringLiteral("20260302100001"), QStringLiteral("L1"), QStringLiteral("2026-03-02 10:00:00"), 2);
        // More than the desk holds in memory.
        for (int i = 0; i <= TFrm_HYCost::kHistoryHead + 1; ++i)
            consumption(QStringLiteral("2026010%1%2").arg(1 + i % 9).arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("L3"),
                        QStringLiteral("2026-01-0%1 08:00:00").arg(1 + i % 9), i);
        // All consumptions commit together before any read.
        tx.commit();
    }
    // Expected per card: how many consumptions, the CostID listed first, and the rate text, or
    // null where it is not checked.
    const struct {
        const char *code;
        int history;   // consumptions
        const char *first;
        const char *rate;
    } cases[] = {
        {"L1", 4, "20260302100003", "0.90"},
        {"L2", 0, nullptr, "不打"},
        {"L3", TFrm_HYCost::kHistoryHead + 2, "202601090000197", nullptr},
        {"nobody", 0, nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromUtf8(c.code);
        // ReadCard gathers the card, the rate text, the history head and the first consumption's
        // lines in one call.
        const TFrm_HYCost::CardRead read = TFrm_HYCost::ReadCard(db(), code, true);
        const db::Result card = db().query(TFrm_HYCost::CardSql(), {code});
        // Each part of the combined read must equal what its own statement returns.
        EXPECT_EQ(Rows(read.card), Rows(card));
        const QString level = card.isEmpty() ? QString() : card.value(0, QStringLiteral("cardLevel")).asString().trimmed();
        // Checked through a separate connection: a rate of 1 gives the no-discount text, anything
        // else two decimals, so 0.9 gives 0.90. An unknown card gives empty.
        EXPECT_EQ(read.rateText, QueryLines(ConnectionString,
                                            QStringLiteral("select IIF(rate=1,'不打',format(rate,'0.00')) from  D_MemberLevel where ID=?"),
                                            {level}));
        if (c.rate) {
            EXPECT_EQ(read.rateText, QString::fromUtf8(c.rate));
        }
        const db::Result history = db().query(TFrm_HYCost::HistorySql(), {code});
        EXPECT_EQ(history.rowCount(), c.history);
        // The combined read keeps only the first kHistoryHead + 1 rows; that one extra row is
        // enough to tell whether more exist.
        EXPECT_EQ(Rows(read.history), Rows(history).mid(0, TFrm_HYCost::kHistoryHead + 1));
        // wholeHistory is true exactly when the consumptions fit within kHistoryHead.
        EXPECT_EQ(read.wholeHistory(), c.history <= TFrm_HYCost::kHistoryHead);
        const QString first = history.isEmpty() ? QString() : history.value(0, QStringLiteral("CostID")).asString();
        EXPECT_EQ(first, QString::fromUtf8(c.first ? c.first : ""));
        // The first consumption's lines; with no consumption, the statement runs with an empty
        // CostID and returns nothing.
        EXPECT_EQ(Rows(read.firstLines), Rows(db().query(TFrm_HYCost::GoodsLinesSql(), {first})));
        EXPECT_EQ(read.firstLines.rowCount(), c.first ? 1 : 0);

        TFrm_HYCost *desk = Desk();
        Search(desk, code);
        // A long history is counted off the window's thread: the load never waits for it.
        EXPECT_EQ(desk->DBGridEh1->TotalsPending(), c.history > TFrm_HYCost::kHistoryHead);
        // RowCount still reports the full history.
        EXPECT_EQ(desk->DBGridEh1->RowCount(), c.history);
        EXPECT_EQ(desk->DBGridEh1->Value(QStringLiteral("CostID")).asString(), first);
        EXPECT_EQ(desk->DBGridEh2->RowCount(), c.first ? 1 : 0);
        if (c.first) {
            // The shown line's SumPrice equals the first consumption's amount, tying the lines to
            // that row.
            EXPECT_DOUBLE_EQ(desk->DBGridEh2->Value(0, QStringLiteral("SumPrice")).asFloat(),
                             history.value(0, QStringLiteral("CostMoney")).asFloat());
        }
        // Sorted by the amount, ascending, the list stands on another first row: the
        // lines shown are that row's.
        if (c.history > 1) {
            // Column 1 holds the amount. After sorting and searching again, row 0 is a different
            // consumption, and the lines shown must be that row's.
            desk->DBGridEh1->View()->sortByColumn(1, Qt::AscendingOrder);
            Search(desk, code);
            ASSERT_EQ(desk->DBGridEh1->CurrentRow(), 0);
            const QString shown = desk->DBGridEh1->Value(QStringLiteral("CostID")).asString();
            EXPECT_NE(shown, first);
            ASSERT_EQ(desk->DBGridEh2->RowCount(), 1);
            EXPECT_DOUBLE_EQ(desk->DBGridEh2->Value(0, QStringLiteral("SumPrice")).asFloat(),
                             desk->DBGridEh1->Value(QStringLiteral("CostMoney")).asFloat());
        }
        delete desk;
    }
}

// Deleting a discount-card sale takes back HisSumMoney, points and stock, and leaves SumScore as
// it was.
TEST_F(DeskTest, DeletingADiscountCardConsumptionReversesMoneyPointsAndStock)
{
    // K1: kind 1 at level 00, 20 points, SumScore 20, HisSumMoney 300.
    AddMember({QStringLiteral("K1"), 1, QStringLiteral("00"), 0, 20, 20, 300});
    AddGoods(QStringLiteral("GK1"), QStringLiteral("一号"), 40, 10, 0);
    AddGoods(QStringLiteral("GK2"), QStringLiteral("二号"), 20, 10, 0);
    TFrm_HYCost *desk = Desk();
    Search(desk, QStringLiteral("K1"));
    messages.dialogs[QStringLiteral("TFrm_CostCardMoney")] = [](QDialog *d) {
        auto *s = static_cast<TFrm_CostCardMoney *>(d);
        AddToCart(s, QStringLiteral("GK1"), QStringLiteral("2"));
        AddToCart(s, QStringLiteral("GK2"), QStringLiteral("2"));
        s->RzBit_CheckOut->click();
        return QDialog::Accepted;
    };
    // Two of each: 2 × 40 + 2 × 20 = 120 at level 00, earning 12 points, so HisSumMoney becomes
    // 300 + 120 = 420.
    desk->RzBit_Add->click();
    ASSERT_EQ(desk->DBGridEh1->RowCount(), 1);
    ASSERT_DOUBLE_EQ(desk->DBGridEh1->Value(QStringLiteral("CostMoney")).asFloat(), 120);
    ASSERT_DOUBLE_EQ(desk->DBGridEh1->Value(QStringLiteral("CostScore")).asFloat(), 12);
    ASSERT_DOUBLE_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("K1")), 420);

    // No keeps everything.
    messages.answers = {QMessageBox::No};
    // The queued No keeps the consumption.
    desk->NP_DeleteCostClick();
    EXPECT_EQ(messages.lastText(), QStringLiteral("你确定要删除当前消费吗？"));
    EXPECT_EQ(desk->DBGridEh1->RowCount(), 1);

    // This call deletes it: HisSumMoney returns to 300, points to 20, and both stocks to 10.
    desk->NP_DeleteCostClick();
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("K1")), 300);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("K1")), 20);
    // 32 = 20 + 12: a deletion leaves SumScore, the points ever earned, as it is.
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("SumScore"), QStringLiteral("K1")), 32) << "never reduced";
    EXPECT_EQ(Stock(QStringLiteral("GK1")), 10);
    EXPECT_EQ(Stock(QStringLiteral("GK2")), 10);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo")), 0);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), 0);
    EXPECT_EQ(Text(QStringLiteral("select OperInfo from T_SysLog where OperInfo like '删除%'")),
              QStringLiteral("删除消费信息 会员卡号：[K1],消费金额为：120元"));
    EXPECT_EQ(desk->DBGridEh1->RowCount(), 0);
    EXPECT_EQ(desk->RzEd_Score->text(), QStringLiteral("20"));
    delete desk;
}

// Deleting a sale whose points were partly spent asks again with the shortfall, defaulting to No.
TEST_F(DeskTest, DeletingASaleWhosePointsWereSpentAsksWithTheShortfallNoByDefault)
{
    AddMember({QStringLiteral("K2"), 1, QStringLiteral("00"), 0, 0, 0, 0});
    AddGoods(QStringLiteral("GK3"), QStringLiteral("三号"), 110, 10, 0);
    TFrm_HYCost *desk = Desk();
    Search(desk, QStringLiteral("K2"));
    Sell(desk, QStringLiteral("GK3"), QStringLiteral("1"));
    // 110 spent earns 11 points.
    ASSERT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("K2")), 11);
    db().exec(QStringLiteral("update T_MemberInfo set memberScore=6 where CodeID='K2'"));   // 5 points spent since

    // Yes to deleting, then No to the shortfall question: the sale stays and the points stay 6.
    messages.answers = {QMessageBox::Yes, QMessageBox::No};
    desk->NP_DeleteCostClick();
    ASSERT_FALSE(messages.shown.isEmpty());
    // Shortfall 5 = 11 to take back − 6 left.
    EXPECT_EQ(messages.lastText(), Reversal::kScoreBelowZero.arg(QStringLiteral("5")));
    EXPECT_EQ(messages.shown.last().defaultButton, QMessageBox::No);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), 1);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("K2")), 6);

    // Yes to both: the points go to 6 − 11 = −5 and the stock returns to 10.
    messages.answers = {QMessageBox::Yes, QMessageBox::Yes};
    desk->NP_DeleteCostClick();
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), 0);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("K2")), -5);
    EXPECT_EQ(Stock(QStringLiteral("GK3")), 10);
    delete desk;
}

// Two sales within one second get apart CostIDs, and deleting one leaves the other whole.
TEST_F(DeskTest, ConsumptionsInOneSecondKeepApartSerialNumbers)
{
    // The clock is frozen, so both sales fall in the same second.
    At(QStringLiteral("2026-03-05 12:00:00"));
    AddMember({QStringLiteral("T1"), 1, QStringLiteral("00")});
    AddGoods(QStringLiteral("GT1"), QStringLiteral("一"), 10, 10, 0);
    AddGoods(QStringLiteral("GT2"), QStringLiteral("二"), 30, 10, 0);
    TFrm_HYCost *desk = Desk();
    Search(desk, QStringLiteral("T1"));
    Sell(desk, QStringLiteral("GT1"), QStringLiteral("1"));
    Sell(desk, QStringLiteral("GT2"), QStringLiteral("1"));
    const db::Result ids = db().query(QStringLiteral("select CostID from T_MemberCostInfo order by CostID"));
    ASSERT_EQ(ids.rowCount(), 2);
    // The second sale in that second takes the next number.
    EXPECT_EQ(ids.value(0, 0).asString(), QStringLiteral("20260305120000"));
    EXPECT_EQ(ids.value(1, 0).asString(), QStringLiteral("20260305120001"));
    // Each consumption keeps its own single goods line.
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo where CostID=?"), {ids.value(0, 0).asString()}), 1);

    // Deleting one leaves the other whole.
    ASSERT_EQ(desk->DBGridEh1->RowCount(), 2);
    desk->DBGridEh1->SetCurrentRow(0);
    const QString deleted = desk->DBGridEh1->Value(QStringLiteral("CostID")).asString();
    // Only the selected consumption and its line go.
    desk->NP_DeleteCostClick();
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), 1);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo")), 1);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo where CostID=?"), {deleted}), 0);
    delete desk;
}

// Count-card use refuses too many and none, then stores the uses, the memo and a log entry.
TEST_F(DeskTest, CountCardConsumption)
{
    AddMember({QStringLiteral("1001"), 3, QStringLiteral("01"), 5});
    TFrm_CostCardCount c;
    c.CardCode = QStringLiteral("1001");
    c.Balance = 5;
    c.show();
    // 6 exceeds the 5 remaining.
    c.RzEd_Count->setText(QStringLiteral("6"));
    c.RzBit_Ok->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("输入的消费次数，不能大于剩余的次数！"));
    // An empty count is refused too, and nothing is stored.
    c.RzEd_Count->clear();
    c.RzBit_Ok->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("消费次数不能为0次或者空！"));
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_MemberCostInfo")), 0);

    c.RzEd_Count->setText(QStringLiteral("3"));
    // Quotes in the memo are stored exactly as typed.
    c.RzEd_ReMark->setText(QStringLiteral("洗车'精洗'"));
    c.RzBit_Ok->click();
    EXPECT_TRUE(c.Saved);
    // 5 − 3 = 2 uses left, and 3 added to the used total.
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("1001")), 2);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("1001")), 3);
    EXPECT_EQ(Text(QStringLiteral("select CostMemo from T_MemberCostInfo where CardID='1001'")), QStringLiteral("洗车'精洗'"));
    EXPECT_EQ(Text(QStringLiteral("select OperInfo from T_SysLog where OperInfo like '%1001%'")),
              QStringLiteral("会员卡：[1001] 消费3次"));
}

// Using exactly all remaining uses is allowed.
TEST_F(DeskTest, CountCardUsesUpExactlyTheRemainingUses)
{
    AddMember({QStringLiteral("1002"), 3, QStringLiteral("01"), 5});
    TFrm_CostCardCount c;
    c.CardCode = QStringLiteral("1002");
    c.Balance = 5;
    c.show();
    c.RzEd_Count->setText(QStringLiteral("5"));
    // All 5 pass, so the limit is inclusive, leaving 0.
    c.RzBit_Ok->click();
    EXPECT_TRUE(c.Saved);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("1002")), 0);
}

// A discount-card return reverses stock, points and the total spent. Deleting the return
// re-applies the sale, and deleting the sale restores everything.
TEST_F(DeskTest, ReturnOfADiscountCardSaleAndDeletingTheReturnRecord)
{
    // CostStand 10 makes 100 spent earn 10 points.
    SysSet.CostStand = 10;
    AddMember({QStringLiteral("R1"), 1, QStringLiteral("00")});
    AddGoods(QStringLiteral("GR"), QStringLiteral("退货品"), 50, 10, 0);
    TFrm_HYCost *desk = Desk();
    At(QStringLiteral("2026-03-01 10:00:00"));
    Search(desk, QStringLiteral("R1"));
    // 2 × 50 = 100 at level 00; stock 10 − 2 = 8.
    Sell(desk, QStringLiteral("GR"), QStringLiteral("2"));
    const QString saleId = Text(QStringLiteral("select CostID from T_MemberCostInfo where CardID='R1'"));
    ASSERT_EQ(Stock(QStringLiteral("GR")), 8);
    ASSERT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("R1")), 10);

    // The return is made a day later.
    At(QStringLiteral("2026-03-02 11:00:00"));
    messages.dialogs[QStringLiteral("TFrm_CostCardMoney_Exit")] = [this](QDialog *d) {
        auto *x = static_cast<TFrm_CostCardMoney_Exit *>(d);
        EXPECT_EQ(x->DBGridEh1->RowCount(), 1);
        // The remaining count is shown with three decimals.
        EXPECT_EQ(x->Lab_Count->text(), QStringLiteral("2.000"));
        // 3 exceeds the 2 bought, so nothing is added.
        x->Lab_Count->setText(QStringLiteral("3"));
        x->RzBit_Right->click();
        EXPECT_EQ(messages.lastText(), QStringLiteral("退货数量超出了购买数量，不能退货！"));
        EXPECT_EQ(x->DBGridEh3->RowCount(), 0);
        x->Lab_Count->setText(QStringLiteral("2"));
        x->RzBit_Right->click();
        // A second add of the same line is refused; the refund stays 100.00.
        x->RzBit_Right->click();
        EXPECT_EQ(messages.lastText(), QStringLiteral("已存在退货列表中，不能再选择！"));
        EXPECT_EQ(x->RzEd_PayMoney->text(), QStringLiteral("100.00"));
        x->RzBit_CheckOut->click();
        return QDialog::Accepted;
    };
    // F4 opens the return screen, driven by the handler above.
    Key(desk->RzEd_Query, Qt::Key_F4);
    ASSERT_TRUE(messages.executedDialogs.contains(QStringLiteral("TFrm_CostCardMoney_Exit")));
    // Stock is back at 10, points 10 − 10 = 0, and HisSumMoney 100 − 100 = 0.
    EXPECT_EQ(Stock(QStringLiteral("GR")), 10);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("R1")), 0);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("R1")), 0);
    const db::Result ret = db().query(QStringLiteral("select * from T_MemberCostInfo where CardID='R1' and CostID<>?"), {saleId});
    ASSERT_EQ(ret.rowCount(), 1);
    EXPECT_DOUBLE_EQ(ret.value(0, QStringLiteral("CostMoney")).asFloat(), -100);
    EXPECT_DOUBLE_EQ(ret.value(0, QStringLiteral("CostScore")).asFloat(), -10);
    // A discount-card return leaves IfExitGoods null.
    EXPECT_TRUE(ret.value(0, QStringLiteral("IfExitGoods")).isNull());
    EXPECT_DOUBLE_EQ(Num(QStringLiteral("select SumPrice from T_GoodsCostDetailInfo where CostID=?"),
                         {ret.value(0, QStringLiteral("CostID")).asString()}),
                     -100);
    // The sale itself is untouched.
    EXPECT_DOUBLE_EQ(Num(QStringLiteral("select GoodsCount from T_GoodsCostDetailInfo where CostID=?"), {saleId}), 2);
    // The return's temporary cart is emptied by the checkout.
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_SaleGoodsTemp")), 0);

    // The history lists the return first; deleting it takes the goods out again.
    ASSERT_EQ(desk->DBGridEh1->RowCount(), 2);
    desk->DBGridEh1->SetCurrentRow(0);
    // The history lists the return at −100 as row 0.
    ASSERT_DOUBLE_EQ(desk->DBGridEh1->Value(QStringLiteral("CostMoney")).asFloat(), -100);
    // A discount-card return record is not marked, yet cannot be returned again.
    EXPECT_FALSE(desk->RzBit_ExitGoods->isEnabled());
    messages.executedDialogs.clear();
    // Calling the handler while the button is disabled still opens no dialog.
    desk->RzBit_ExitGoodsClick();
    EXPECT_TRUE(messages.executedDialogs.isEmpty());
    desk->NP_DeleteCostClick();
    // Deleting the return re-applies the sale: stock 8, points 10, HisSumMoney 100, logged as
    // −100.
    EXPECT_EQ(Stock(QStringLiteral("GR")), 8);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("R1")), 10);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("R1")), 100);
    EXPECT_EQ(desk->DBGridEh1->RowCount(), 1);
    EXPECT_EQ(Text(QStringLiteral("select OperInfo from T_SysLog where OperInfo like '删除%'")),
              QStringLiteral("删除消费信息 会员卡号：[R1],消费金额为：-100元"));

    // Deleting the sale puts everything back.
    desk->NP_DeleteCostClick();
    // Deleting the sale then restores stock 10 and 0 points, and removes every goods line.
    EXPECT_EQ(Stock(QStringLiteral("GR")), 10);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("R1")), 0);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo")), 0);
    delete desk;
}

// A stored-value return credits the balance, marks the return record and keeps it from being
// returned again.
TEST_F(DeskTest, StoredValueReturnCreditsTheBalanceAndIsMarked)
{
    AddMember({QStringLiteral("R2"), 2, QStringLiteral("00"), 100});
    AddGoods(QStringLiteral("GS"), QStringLiteral("储值品"), 15, 10, 0);
    TFrm_HYCost *desk = Desk();
    At(QStringLiteral("2026-03-01 10:00:00"));
    Search(desk, QStringLiteral("R2"));
    // 2 × 15 = 30 from 100 leaves 70.
    Sell(desk, QStringLiteral("GS"), QStringLiteral("2"));
    ASSERT_DOUBLE_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("R2")), 70);

    At(QStringLiteral("2026-03-01 10:05:00"));
    messages.dialogs[QStringLiteral("TFrm_CostCardMoney_Exit")] = [](QDialog *d) {
        auto *x = static_cast<TFrm_CostCardMoney_Exit *>(d);
        // Takes the sale's line at its offered count and checks out.
        x->RzBit_Right->click();
        x->RzBit_CheckOut->click();
        return QDialog::Accepted;
    };
    desk->RzBit_ExitGoods->click();
    // The balance goes back to 100 and the total spent to 0; the return record is marked with
    // IfExitGoods 1.
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("R2")), 100);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("R2")), 0);
    EXPECT_EQ(Num(QStringLiteral("select IfExitGoods from T_MemberCostInfo where CostMoney<0")), 1);
    EXPECT_EQ(Text(QStringLiteral("select OperInfo from T_SysLog where OperInfo like '%退货%'")),
              QStringLiteral("会员卡：[R2] 退货金额为30.00元"));
    // The return record is painted light green and cannot itself be returned.
    desk->DBGridEh1->SetCurrentRow(0);
    // The return row is painted in RGB 192, 220, 192.
    EXPECT_EQ(desk->DBGridEh1->View()->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(192, 220, 192));
    EXPECT_FALSE(desk->RzBit_ExitGoods->isEnabled());
    desk->DBGridEh1->SetCurrentRow(1);
    EXPECT_TRUE(desk->RzBit_ExitGoods->isEnabled());
    delete desk;
}

// Deleting a stored-value card's sale that did not draw on the balance credits no money.
TEST_F(DeskTest, DeletingACashSaleOfAStoredValueCardCreditsNoMoney)
{
    AddMember({QStringLiteral("C2"), 2, QStringLiteral("00"), 30});
    AddGoods(QStringLiteral("GC"), QStringLiteral("现金品"), 50, 10, 0);
    TFrm_HYCost *desk = Desk();
    Search(desk, QStringLiteral("C2"));
    messages.dialogs[QStringLiteral("TFrm_CostCardMoney")] = [](QDialog *d) {
        auto *s = static_cast<TFrm_CostCardMoney *>(d);
        AddToCart(s, QStringLiteral("GC"), QStringLiteral("1"));
        // Clicking RzChk_XJJZ and checking RzChk_Money books the sale without touching the
        // balance: it stays 30, and 50 earns 5 points.
        s->RzChk_XJJZ->click();
        s->RzChk_Money->setChecked(true);
        s->RzBit_CheckOut->click();
        return QDialog::Accepted;
    };
    desk->RzBit_Add->click();
    ASSERT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("C2")), 5);
    ASSERT_DOUBLE_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("C2")), 30);
    // The deletion leaves the 30 as it is, while points, HisSumMoney and stock are taken back.
    desk->NP_DeleteCostClick();
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("CurMoney"), QStringLiteral("C2")), 30);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("HisSumMoney"), QStringLiteral("C2")), 0);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("C2")), 0);
    EXPECT_EQ(Stock(QStringLiteral("GC")), 10);
    delete desk;
}

// A score exchange spends points piece by piece, refuses past the balance, and books the pieces,
// points and stock on OK.
TEST_F(DeskTest, ScoreExchange)
{
    // 100 points; item A costs 30 points with 2 in stock.
    AddMember({QStringLiteral("X1"), 1, QStringLiteral("01"), 0, 100, 100});
    db().exec(QStringLiteral("insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore) "
                             "values('A','毛巾','MJ',2,30)"));
    TFrm_HYCost *desk = Desk();
    Search(desk, QStringLiteral("X1"));
    messages.dialogs[QStringLiteral("TFrm_SocreExGoods")] = [this](QDialog *d) {
        auto *x = static_cast<TFrm_SocreExGoods *>(d);
        EXPECT_EQ(x->RzEd_CardMoney->text(), QStringLiteral("100"));
        // Three pieces: 100 − 90 = 10 left.
        for (int i = 0; i < 3; ++i)
            x->RzBit_Right->click();
        EXPECT_EQ(x->RzEd_CardMoney->text(), QStringLiteral("10"));
        // A fourth piece needs 30, more than the 10 left.
        x->RzBit_Right->click();
        EXPECT_EQ(messages.lastText(), QStringLiteral("您的会员积分不够，无法兑换！"));
        // From 3 pieces to 1 and back gives the points back and takes them again.
        x->Lab_ExCount->setText(QStringLiteral("1"));
        x->RzBit_Modi->click();
        EXPECT_EQ(x->RzEd_CardMoney->text(), QStringLiteral("70"));
        x->Lab_ExCount->setText(QStringLiteral("3"));
        x->RzBit_Modi->click();
        EXPECT_EQ(x->RzEd_CardMoney->text(), QStringLiteral("10"));
        // OK books the exchange: the history gains one row and the pick list empties.
        x->RzBit_OK->click();
        EXPECT_EQ(x->DBGridEh2->RowCount(), 1);
        EXPECT_EQ(x->DBGridEh3->RowCount(), 0);
        return QDialog::Accepted;
    };
    desk->RzBit_ExChangeGoods->click();
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("X1")), 10);
    // SumScore stays 100, since spending leaves it as it was.
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("SumScore"), QStringLiteral("X1")), 100);
    EXPECT_EQ(desk->RzEd_Score->text(), QStringLiteral("10"));
    const db::Result r = db().query(QStringLiteral("select * from T_ScoreExGoods where CardID='X1'"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_DOUBLE_EQ(r.value(0, QStringLiteral("ExCount")).asFloat(), 3);
    EXPECT_DOUBLE_EQ(r.value(0, QStringLiteral("Score")).asFloat(), 90);
    // Stock 2 − 3 = −1: the exchange is not held to the stock.
    EXPECT_DOUBLE_EQ(Num(QStringLiteral("select GoodsCount from D_ExchangeGoods where Code='A'")), -1);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_ScoreExGoodsTemp")), 0);
    delete desk;
}

// Closing the exchange screen without OK drops its pick list and changes nothing.
TEST_F(DeskTest, ClosingTheExchangeWithoutExchangingChangesNothing)
{
    AddMember({QStringLiteral("X2"), 1, QStringLiteral("01"), 0, 100, 100});
    db().exec(QStringLiteral("insert into D_ExchangeGoods(Code,GoodsName,GoodsSimple,GoodsCount,ExScore) "
                             "values('B','水杯','SB',5,10)"));
    {
        TFrm_SocreExGoods x;
        x.CardCode = QStringLiteral("X2");
        x.MemberScore = 100;
        x.show();
        x.RzBit_Right->click();
        // Closes with the one picked piece of B not booked.
        x.close();
    }
    // The temporary line is gone, and points and stock are untouched.
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_ScoreExGoodsTemp")), 0);
    EXPECT_DOUBLE_EQ(MemberValue(QStringLiteral("memberScore"), QStringLiteral("X2")), 100);
    EXPECT_DOUBLE_EQ(Num(QStringLiteral("select GoodsCount from D_ExchangeGoods where Code='B'")), 5);
}

// When the setting asks for it, a sale goes through the card password first.
TEST_F(DeskTest, SaleAsksForTheCardPasswordWhenTheSettingSaysSo)
{
    SysSet.IfInputPW = QStringLiteral("1");
    AddMember({QStringLiteral("PW1"), 2, QStringLiteral("01"), 100});
    db().exec(QStringLiteral("update T_MemberInfo set PassWord='8888' where CodeID='PW1'"));
    TFrm_HYCost *desk = Desk();
    Search(desk, QStringLiteral("PW1"));
    // Returns the dialog's unaccepted result, as if it were closed without a password.
    messages.dialogs[QStringLiteral("TFrm_PutOutPassWord")] = [](QDialog *d) { return d->result(); };
    messages.dialogs[QStringLiteral("TFrm_CostCardMoney")] = [](QDialog *) { return int(QDialog::Rejected); };
    desk->RzBit_Add->click();
    // Only the password dialog opened; declining it kept the sale screen from opening.
    EXPECT_EQ(messages.executedDialogs, QStringList{QStringLiteral("TFrm_PutOutPassWord")});
    SysSet.IfInputPW = QStringLiteral("0");
    // With the setting at 0, adding goes straight to the sale screen.
    desk->RzBit_Add->click();
    EXPECT_TRUE(messages.executedDialogs.contains(QStringLiteral("TFrm_CostCardMoney")));
    delete desk;
}

// Every counter screen is registered under its class name, and can be created, set up for
// screenshots, shown and closed.
TEST_F(DeskTest, EveryScreenIsRegisteredAndItsScreenshotSetupRuns)
{
    // Registers the counter screens so the registry lookups below can succeed.
    RegisterPosScreens();
    AddMember({QStringLiteral("SS1"), 2, QStringLiteral("01"), 100});
    AddGoods(QStringLiteral("SG1"), QStringLiteral("商品"), 10, 5, 0);
    for (const char *name : {"TFrm_HYCost", "TFrm_BackCodeName", "TFrm_CostCardMoney", "TFrm_ShowChangeMoney",
                             "TFrm_CostCardCount", "TFrm_CostCardMoney_Exit", "TFrm_SocreExGoods"}) {
        const QString cls = QString::fromLatin1(name);
        ASSERT_TRUE(Screens::Has(cls)) << name;
        TfrmDialog *screen = Screens::Create(cls);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->objectName(), cls);
        // Runs that screen's screenshot setup before it is shown.
        Screens::SetupFor(cls)(screen);
        screen->show();
        screen->close();
        delete screen;
    }
    // Opening and closing every screen leaves the sale cart table empty.
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_SaleGoodsTemp")), 0);
}
