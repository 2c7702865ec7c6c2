// The counter at the keyboard: a whole sale from card to change window with keys only,
// what Enter, Tab and Esc do on the sale screen, the desk's search edit, the return
// screen's figures and the desk's footers on a large shop.

#include "PosFixture.h"

#include "pos/Reversal.h"
#include "pos/Ut_CostCardMoney_Exit.h"
#include "pos/Ut_HYCost.h"
#include "pos/Ut_ShowChangeMoney.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

namespace {

// Where the keyboard types in a window: its focus widget.
QWidget *Typed(QWidget *window)
{
    QWidget *w = window->focusWidget();
    return w ? w : window;
}

void Press(QWidget *window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QWidget *target = Typed(window);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(Typed(window), &release);
}

void Type(QWidget *window, const QString &text)
{
    for (const QChar ch : text) {
        const QChar upper = ch.toUpper();
        Press(window, upper.isLetterOrNumber() ? int(upper.unicode()) : int(Qt::Key_unknown), Qt::NoModifier,
              QString(ch));
    }
}

QString FocusName(QWidget *window)
{
    QWidget *w = window->focusWidget();
    if (!w)
        return {};
    // A grid's view stands for its grid.
    return qobject_cast<QTableView *>(w) ? w->parentWidget()->objectName() : w->objectName();
}

} // namespace

class KeyboardTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        SysSet.IfUse_Show = QStringLiteral("1");
        SysSet.IfUse_ModiMoney = QStringLiteral("0");
        AddMember({QStringLiteral("8001"), 1, QStringLiteral("00")});
        // Another member whose mobile holds the same digits.
        AddMember({QStringLiteral("7002"), 1, QStringLiteral("00"), 0, 0, 0, 0, QStringLiteral("另一位")});
        db().exec(QStringLiteral("update T_MemberInfo set Mobile='13800138001' where CodeID='7002'"));
        AddGoods(QStringLiteral("G1"), QStringLiteral("矿泉水"), 2.5, 100, 1);
        AddGoods(QStringLiteral("G2"), QStringLiteral("面包"), 6, 100, 1);
    }

    double Consumptions(const QString &card)
    {
        return Num(QStringLiteral("select count(*) from T_MemberCostInfo where CardID=?"), {card});
    }

    // On the sale screen: a goods code, Enter (the list), Enter (the quantity), the
    // quantity, Enter (the line).
    static void KeyLine(QWidget *sale, const QString &code, const QString &quantity)
    {
        Type(sale, code);
        Press(sale, Qt::Key_Return);
        Press(sale, Qt::Key_Return);
        Type(sale, quantity);
        Press(sale, Qt::Key_Return);
    }
};

TEST_F(KeyboardTest, AWholeSaleFromTheDeskWithKeysOnlyIsStoredOnce)
{
    auto *desk = new TFrm_HYCost;
    desk->resize(1280, 800);
    desk->show();

    int changeWindows = 0;
    messages.dialogs[QStringLiteral("TFrm_ShowChangeMoney")] = [&](QDialog *d) {
        ++changeWindows;
        auto *c = static_cast<TFrm_ShowChangeMoney *>(d);
        EXPECT_EQ(c->RzEd_YS->text(), QStringLiteral("23.00"));
        EXPECT_EQ(FocusName(d), QStringLiteral("RzEd_SS"));
        Press(d, Qt::Key_A, Qt::ControlModifier);
        Type(d, QStringLiteral("50"));
        EXPECT_EQ(c->RzEd_ZL->text(), QStringLiteral("27.00"));
        Press(d, Qt::Key_Return);   // on to 确定
        EXPECT_EQ(FocusName(d), QStringLiteral("RzBit_OK"));
        Press(d, Qt::Key_Return);   // 确定
        return d->result();
    };
    messages.dialogs[QStringLiteral("TFrm_CostCardMoney")] = [&](QDialog *d) {
        EXPECT_EQ(FocusName(d), QStringLiteral("RzEd_QueryBH"));
        KeyLine(d, QStringLiteral("G1"), QStringLiteral("2"));
        EXPECT_EQ(FocusName(d), QStringLiteral("RzEd_QueryBH"));
        KeyLine(d, QStringLiteral("G2"), QStringLiteral("3"));
        auto *s = static_cast<TFrm_CostCardMoney *>(d);
        EXPECT_EQ(s->DBGridEh3->RowCount(), 2);
        EXPECT_EQ(s->RzBit_CheckOut->text(), QStringLiteral("结帐(F9)"));
        Press(d, Qt::Key_F9);
        return d->result();
    };

    // The card number is that card at once, though another member's mobile holds it.
    Type(desk, QStringLiteral("8001"));
    Press(desk, Qt::Key_Return);
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("8001"));
    Press(desk, Qt::Key_F3);

    EXPECT_EQ(messages.executedDialogs,
              (QStringList{QStringLiteral("TFrm_CostCardMoney"), QStringLiteral("TFrm_ShowChangeMoney")}));
    EXPECT_EQ(changeWindows, 1);
    EXPECT_EQ(Consumptions(QStringLiteral("8001")), 1);
    EXPECT_DOUBLE_EQ(Num(QStringLiteral("select CostMoney from T_MemberCostInfo where CardID='8001'")), 23);
    EXPECT_EQ(Num(QStringLiteral("select count(*) from T_GoodsCostDetailInfo where CardID='8001'")), 2);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("G1")), 98);

    // Back on the desk the search shows the card, selected: the next card typed replaces it.
    EXPECT_EQ(desk->RzEd_Query->text(), QStringLiteral("8001"));
    EXPECT_EQ(desk->RzEd_Query->selectedText(), QStringLiteral("8001"));
    EXPECT_EQ(FocusName(desk), QStringLiteral("RzEd_Query"));
    Type(desk, QStringLiteral("7002"));
    EXPECT_EQ(desk->RzEd_Query->text(), QStringLiteral("7002"));
    Press(desk, Qt::Key_Return);
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("7002"));

    // F2: the no-card customer, shown in the search, selected.
    Press(desk, Qt::Key_F2);
    EXPECT_EQ(desk->RzEd_CardID->text(), QStringLiteral("0000"));
    EXPECT_EQ(desk->RzEd_Query->text(), QStringLiteral("0000"));
    EXPECT_EQ(desk->RzEd_Query->selectedText(), QStringLiteral("0000"));

    // Esc on the desk steps back to the search and empties it; the desk stays.
    Press(desk, Qt::Key_Escape);
    EXPECT_TRUE(desk->RzEd_Query->text().isEmpty());
    EXPECT_TRUE(desk->isVisible());
    delete desk;
}

TEST_F(KeyboardTest, ACancelledChangeWindowThenAGoodsCodeAndEnterBooksNothing)
{
    TFrm_CostCardMoney *s = SaleScreen(QStringLiteral("8001"), QStringLiteral("1"), 0, QStringLiteral("1"));
    KeyLine(s, QStringLiteral("G1"), QStringLiteral("1"));
    ASSERT_EQ(s->DBGridEh3->RowCount(), 1);

    // Enter in the empty goods search moves on to the checkout button; it opens nothing.
    Press(s, Qt::Key_Return);
    EXPECT_EQ(FocusName(s), QStringLiteral("RzBit_CheckOut"));
    EXPECT_TRUE(messages.executedDialogs.isEmpty());

    // Enter there opens the change window; Esc cancels it and the focus is back in the search.
    messages.dialogs[QStringLiteral("TFrm_ShowChangeMoney")] = [](QDialog *d) {
        Press(d, Qt::Key_Escape);
        return d->result();
    };
    Press(s, Qt::Key_Return);
    EXPECT_EQ(messages.executedDialogs, QStringList{QStringLiteral("TFrm_ShowChangeMoney")});
    EXPECT_EQ(FocusName(s), QStringLiteral("RzEd_QueryBH"));

    // The next goods code and Enter search; nothing is booked.
    Type(s, QStringLiteral("G2"));
    Press(s, Qt::Key_Return);
    EXPECT_EQ(Consumptions(QStringLiteral("8001")), 0);
    EXPECT_EQ(messages.executedDialogs.size(), 1);
    EXPECT_FALSE(s->RzPanel_BackGoods->isHidden());
    EXPECT_FALSE(s->Saved);

    // With the amount editable, an empty search's Enter stops at the amount first.
    SysSet.IfUse_ModiMoney = QStringLiteral("1");
    TFrm_CostCardMoney *t = SaleScreen(QStringLiteral("8001"), QStringLiteral("1"), 0, QStringLiteral("1"));
    Press(t, Qt::Key_Return);
    EXPECT_EQ(FocusName(t), QStringLiteral("RzEd_PayMoney"));
    Press(t, Qt::Key_Return);
    EXPECT_EQ(FocusName(t), QStringLiteral("RzBit_CheckOut"));
    EXPECT_EQ(Consumptions(QStringLiteral("8001")), 0);
    delete t;
    delete s;
}

TEST_F(KeyboardTest, TabRunsFromTheGoodsSearchToTheCheckoutAndEscStepsBack)
{
    TFrm_CostCardMoney *s = SaleScreen(QStringLiteral("8001"), QStringLiteral("2"), 100, QStringLiteral("1"));
    KeyLine(s, QStringLiteral("G1"), QStringLiteral("1"));
    QStringList chain;
    for (int i = 0; i < 14 && !chain.contains(QStringLiteral("RzBtn_Exit")); ++i) {
        Press(s, Qt::Key_Tab);
        chain << FocusName(s);
    }
    const QStringList expected{QStringLiteral("RzBit_Query"),    QStringLiteral("DBGridEh3"),
                               QStringLiteral("RzEd_GoodsCount"), QStringLiteral("RzBit_modi"),
                               QStringLiteral("RzBit_Delete"),    QStringLiteral("RzEd_PayRemark"),
                               QStringLiteral("RzChk_XJJZ"),      QStringLiteral("RzBit_CheckOut"),
                               QStringLiteral("RzBtn_Exit")};
    EXPECT_EQ(chain, expected);

    // Esc: back to the goods search, then its text, then the list, and only then the screen.
    Press(s, Qt::Key_Escape);
    EXPECT_EQ(FocusName(s), QStringLiteral("RzEd_QueryBH"));
    Type(s, QStringLiteral("G"));
    EXPECT_FALSE(s->RzPanel_BackGoods->isHidden());
    Press(s, Qt::Key_Escape);
    EXPECT_TRUE(s->RzPanel_BackGoods->isHidden());
    EXPECT_EQ(s->RzEd_QueryBH->text(), QStringLiteral("G"));
    Press(s, Qt::Key_Escape);
    EXPECT_TRUE(s->RzEd_QueryBH->text().isEmpty());
    EXPECT_TRUE(s->isVisible());
    Press(s, Qt::Key_Escape);
    EXPECT_FALSE(s->isVisible());
    delete s;
}

TEST_F(KeyboardTest, AnExactCardNumberLoadsItsCardAndOnlyOtherwiseTheLookupOpens)
{
    AddMember({QStringLiteral("t1"), 1, QStringLiteral("00")});
    auto *desk = new TFrm_HYCost;
    desk->show();
    struct Case {
        const char *typed;
        const char *loaded;
        bool lookup;
    };
    const Case cases[] = {
        {"8001", "8001", false},   // a mobile elsewhere holds the digits
        {"T1", "t1", false},       // codes compare without letter case
        {"800", "8001", true},     // no card has this number: the lookup lists both
    };
    messages.dialogs[QStringLiteral("TFrm_BackCodeName")] = [](QDialog *d) {
        Press(d, Qt::Key_Return);
        return d->result();
    };
    for (const Case &c : cases) {
        messages.clear();
        desk->RzEd_Query->setText(QString::fromLatin1(c.typed));
        desk->RzBit_Query->click();
        EXPECT_EQ(desk->RzEd_CardID->text(), QString::fromLatin1(c.loaded)) << c.typed;
        EXPECT_EQ(messages.executedDialogs.contains(QStringLiteral("TFrm_BackCodeName")), c.lookup) << c.typed;
        EXPECT_EQ(desk->RzEd_Query->text(), QString::fromLatin1(c.loaded)) << c.typed;
    }
    delete desk;
}

TEST_F(KeyboardTest, TheReturnScreenOffersWhatIsLeftOfALineAndDeletionRefusesBeforeItAsks)
{
    SysSet.IfUse_Show = QStringLiteral("0");
    AddGoods(QStringLiteral("G9"), QStringLiteral("毛巾"), 9.99, 100, 0.9);
    TFrm_CostCardMoney *s = SaleScreen(QStringLiteral("8001"), QStringLiteral("1"), 0, QStringLiteral("1"));
    AddToCart(s, QStringLiteral("G9"), QStringLiteral("7"));
    s->RzBit_CheckOutClick();
    ASSERT_TRUE(s->Saved);
    const QString sale = s->LastCostID;
    delete s;
    const double line = Num(QStringLiteral("select SumPrice from T_GoodsCostDetailInfo where CostID=?"), {sale});
    const double each = Num(QStringLiteral("select GoodsDiscPrice from T_GoodsCostDetailInfo where CostID=?"), {sale});

    auto open = [&] {
        auto *x = new TFrm_CostCardMoney_Exit;
        x->CardCode = QStringLiteral("8001");
        x->MemberKind = QStringLiteral("1");
        x->SaleCostID = sale;
        x->show();
        return x;
    };
    TFrm_CostCardMoney_Exit *x = open();
    ASSERT_EQ(x->DBGridEh1->RowCount(), 1);
    EXPECT_DOUBLE_EQ(x->DBGridEh1->Value(0, QStringLiteral("SumPrice")).asFloat(), line);
    x->Lab_Count->setText(QStringLiteral("3"));
    x->RzBit_Right->click();
    messages.answers = {QMessageBox::Yes};
    x->RzBit_CheckOut->click();
    ASSERT_TRUE(x->Saved);
    delete x;

    // 4 of 7 left: the line shows 4 pieces and what is left of its amount.
    x = open();
    ASSERT_EQ(x->DBGridEh1->RowCount(), 1);
    EXPECT_DOUBLE_EQ(x->DBGridEh1->Value(0, QStringLiteral("GoodsCount")).asFloat(), 4);
    const double returned = -Num(QStringLiteral("select sum(CostMoney) from T_MemberCostInfo where ExitCostID=?"), {sale});
    EXPECT_NEAR(returned, 3 * each, 0.005);
    EXPECT_NEAR(x->DBGridEh1->Value(0, QStringLiteral("SumPrice")).asFloat(), line - returned, 0.005);
    delete x;

    // Deleting the sale that has a return is refused before any question.
    auto *desk = new TFrm_HYCost;
    desk->show();
    desk->RzEd_Query->setText(QStringLiteral("8001"));
    desk->RzBit_Query->click();
    ASSERT_TRUE(desk->DBGridEh1->Locate(QStringLiteral("CostID"), [&](const db::Field &f) { return f.asString() == sale; }));
    messages.clear();
    desk->NP_DeleteCostClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, Reversal::kHasReturns);
    EXPECT_EQ(Consumptions(QStringLiteral("8001")), 2);
    delete desk;
}

TEST_F(KeyboardTest, TheDesksFootersShowALargeShopsWholeFigures)
{
    // Consumptions summing to eight digits and more, at the desk's screen width.
    for (int i = 0; i < 3; ++i)
        db().exec(QStringLiteral("insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostScore,CostDate,IfMoney,"
                                 "userMan) values(?,'0000',?,?,'2026-03-01 10:00:00',0,'admin')"),
                  {QStringLiteral("2026030110000%1").arg(i), 14068519.43 + (i == 0 ? 0.01 : 0), 1234567});
    auto *desk = new TFrm_HYCost;
    desk->resize(1280, 800);
    desk->show();
    Press(desk, Qt::Key_F2);
    QApplication::processEvents();
    ASSERT_EQ(desk->DBGridEh1->RowCount(), 3);
    desk->DBGridEh1->grab();
    EXPECT_EQ(desk->DBGridEh1->PaintedFooterText(1), QStringLiteral("42205558.30"));
    EXPECT_EQ(desk->DBGridEh1->PaintedFooterText(2), QStringLiteral("3703701"));
    delete desk;
}
