/*
 * Drives the member-management screen TFrm_HYManage. It covers search and state filtering, button
 * enabling from card state and kind, loss reporting behind the card password, refusals for the
 * no-card customer "0000", card change, deletion, password clearing, recharge, adding, and money
 * and score display and sorting. A test registers a handler in messages.dialogs under a dialog's
 * class name. The handler receives the dialog, fills its widgets, clicks its buttons and returns
 * its result. Message boxes are read back from messages. Outcomes are checked on the grid and by
 * querying T_MemberInfo, the history tables and the log through the fixture helpers.
 */
#include "MembersFixture.h"

#include "core/Routines.h"
#include "platform/crypto/PasswordHash.h"
#include "members/Ut_ChangeCard.h"
#include "members/Ut_HYManage.h"
#include "members/Ut_MemberAdd.h"
#include "members/Ut_PutOutPassWord.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <memory>

class HYManageTest : public MembersTest {
protected:
    std::unique_ptr<TFrm_HYManage> Screen()
    {
        auto s = std::make_unique<TFrm_HYManage>();
        s->show();
        return s;
    }

    // Selects the grid row holding the card. The ASSERT only leaves this helper, so the calling
    // test goes on after a missing card.
    void Select(TFrm_HYManage *s, const QString &card)
    {
        const int row = RowOf(s->DBGridEh1, "CodeID", card);
        ASSERT_GE(row, 0) << card.toStdString();
        s->DBGridEh1->SetCurrentRow(row);
    }

    // The password prompt answers with this entry (and cancels when it is refused).
    void AnswerPassword(const QString &entry)
    {
        // The entry is captured by value, so the handler can still use it after the caller's
        // string is gone.
        messages.dialogs["TFrm_PutOutPassWord"] = [entry](QDialog *d) {
            auto *p = static_cast<TFrm_PutOutPassWord *>(d);
            p->RzEd_PassWord->setText(entry);
            p->RzBit_ok->click();
            // When OK does not accept the entry, Cancel is clicked so the dialog closes with a
            // rejected result.
            if (!p->Accepted)
                p->RzBit_Cancel->click();
            return p->result();
        };
    }

    // The card numbers are sorted so comparisons do not depend on grid order.
    QStringList Cards(TFrm_HYManage *s)
    {
        QStringList cards;
        for (int row = 0; row < s->DBGridEh1->RowCount(); ++row)
            cards << s->DBGridEh1->Value(row, "CodeID").asString();
        cards.sort();
        return cards;
    }
};

TEST_F(HYManageTest, SearchAndStateFilter)
{
    AddMember({.card = "1301", .name = "王小明"});
    AddMember({.card = "2001", .name = "李四", .state = 3});
    db().exec("update T_MemberInfo set Mobile='13900001111', Spell='LS' where CodeID='2001'");
    AddMember({.card = "2002", .name = "O'Neil"});
    AddMember({.card = "2003", .name = "50%VIP"});
    AddMember({.card = "2004", .name = "A_B"});
    auto s = Screen();
    EXPECT_EQ(s->RzComb_State->itemText(0), QStringLiteral("--所有状态--"));
    // Six rows: the five added members plus "0000".
    EXPECT_EQ(s->DBGridEh1->RowCount(), 6);   // with the no-card customer

    // "13" matches card 1301 and also 2001 through its mobile number.
    s->RzEd_Query->setText("13");
    EXPECT_EQ(Cards(s.get()), QStringList({"1301", "2001"}));
    SelectComboValue(s->RzComb_State, "3");
    EXPECT_EQ(Cards(s.get()), QStringList({"2001"}));
    SelectComboValue(s->RzComb_State, "9999");
    s->RzEd_Query->setText("ls");
    // The query text is shown in upper case, and "LS" matches the Spell column.
    EXPECT_EQ(s->RzEd_Query->text(), QStringLiteral("LS"));
    EXPECT_EQ(Cards(s.get()), QStringList({"2001"}));
    // Quotes and wildcards match what they literally say.
    s->RzEd_Query->setText("'");
    EXPECT_EQ(Cards(s.get()), QStringList({"2002"}));
    s->RzEd_Query->setText("%");
    EXPECT_EQ(Cards(s.get()), QStringList({"2003"}));
    s->RzEd_Query->setText("_");
    EXPECT_EQ(Cards(s.get()), QStringList({"2004"}));
}

TEST_F(HYManageTest, RowStateDrivesTheButtons)
{
    AddMember({.card = "1001", .kind = 2});
    AddMember({.card = "1002", .kind = 1, .state = 3});
    AddMember({.card = "1003", .kind = 3, .state = 2});
    auto s = Screen();
    const struct { const char *card; bool loss, undo, transfer; } cases[] = {
        {"1001", true, false, true}, {"1002", false, true, false}, {"1003", false, false, false}};
    for (const auto &c : cases) {
        Select(s.get(), c.card);
        EXPECT_EQ(s->RzBit_RepLoss->isEnabled(), c.loss) << c.card;
        EXPECT_EQ(s->RzBit_UndoRepLoss->isEnabled(), c.undo) << c.card;
        EXPECT_EQ(s->RzBit_ChangeMoney->isEnabled(), c.transfer) << c.card;
    }
}

TEST_F(HYManageTest, ReportLossAndUndoNeedTheCardPassword)
{
    AddMember({.card = "1001", .name = "张三", .password = "123"});
    auto s = Screen();
    Select(s.get(), "1001");

    // A wrong password leaves CurState at 1 and writes no log entry.
    AnswerPassword("999");
    s->RzBit_RepLoss->click();
    EXPECT_TRUE(messages.wasShown(QStringLiteral("你输入的密码不正确！")));
    EXPECT_EQ(Number("select CurState from T_MemberInfo where CodeID='1001'"), 1);
    EXPECT_FALSE(Logged(QStringLiteral("会员卡：[1001] 挂失")));

    // The right password leads to the confirmation. The card moves to state 3, a log entry is
    // written and the two buttons swap.
    AnswerPassword("123");
    s->RzBit_RepLoss->click();
    EXPECT_TRUE(messages.wasShown(QStringLiteral("你确定要挂失<卡号：1001   姓名：张三> 的会员卡吗?")));
    EXPECT_EQ(Number("select CurState from T_MemberInfo where CodeID='1001'"), 3);
    EXPECT_TRUE(Logged(QStringLiteral("会员卡：[1001] 挂失")));
    EXPECT_FALSE(s->RzBit_RepLoss->isEnabled());
    EXPECT_TRUE(s->RzBit_UndoRepLoss->isEnabled());

    // The administrator's login password opens any card.
    AnswerPassword("admin");
    s->RzBit_UndoRepLoss->click();
    EXPECT_EQ(Number("select CurState from T_MemberInfo where CodeID='1001'"), 1);
    EXPECT_TRUE(Logged(QStringLiteral("会员卡：[1001] 取消挂失")));
}

TEST_F(HYManageTest, NoCardCustomerIsRefused)
{
    auto s = Screen();
    Select(s.get(), "0000");
    const struct { QPushButton *button; const char *message; } cases[] = {
        {s->RZBit_Modi, "0000为无卡会员,不能修改！"},   {s->RzBit_Delete, "0000为无卡会员,不能删除！"},
        {s->RzBit_RepLoss, "0000为无卡会员,不能挂失！"}, {s->RzBit_ChangeCard, "0000为无卡会员,不能换卡！"},
        {s->RzBit_InputMoney, "0000为无卡会员,不能充值！"}};
    // The messages are cleared before each click, so lastText belongs to this button only.
    for (const auto &c : cases) {
        messages.clear();
        c.button->click();
        EXPECT_EQ(messages.lastText(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(Number("select count(*) from T_MemberInfo where CodeID='0000'"), 1);
}

TEST_F(HYManageTest, ChangeCardMovesTheHistoryButNotTheReminders)
{
    AddMember({.card = "1001", .name = "张三", .password = "123"});
    AddMember({.card = "1002", .name = "李四"});
    AddHistory("1001");
    auto s = Screen();
    Select(s.get(), "1001");

    // The handler tries an existing card 1002, then the free card 2001 with a wrong old password,
    // then 2001 with the right one and the new password 456. Only the last attempt saves.
    messages.dialogs["Tfrm_ChangeCard"] = [](QDialog *d) {
        auto *c = static_cast<Tfrm_ChangeCard *>(d);
        EXPECT_EQ(c->RzLab_Money->text(), QStringLiteral("卡内余额："));
        c->RzEd_InputCardID->setText("1002");
        c->RzEd_OldPass->setText("123");
        c->RzBitBtn1->click();
        EXPECT_FALSE(c->Saved);
        c->RzEd_InputCardID->setText("2001");
        c->RzEd_OldPass->setText("12");
        c->RzBitBtn1->click();
        EXPECT_FALSE(c->Saved);
        c->RzEd_OldPass->setText("123");
        c->RzEd_NewPass->setText("456");
        c->RzEd_PassOk->setText("456");
        c->RzBitBtn1->click();
        return c->result();
    };
    s->RzBit_ChangeCard->click();
    EXPECT_TRUE(messages.wasShown(QStringLiteral("此会员卡已经存在，请重新输入！")));
    EXPECT_TRUE(messages.wasShown(QStringLiteral("原会员卡密码不正确，请重新输入！")));

    // The member row and four history tables move to 2001, while T_TipOffSet keeps its row under
    // 1001.
    EXPECT_EQ(Number("select count(*) from T_MemberInfo where CodeID='1001'"), 0);
    // The new password is stored as its hash, not as typed.
    EXPECT_TRUE(IsHashOf(Scalar("select PassWord from T_MemberInfo where CodeID='2001'"), "456"));
    for (const char *table : {"T_CardPutMoney", "T_MemberCostInfo", "T_GoodsCostDetailInfo", "T_ScoreExGoods"}) {
        EXPECT_EQ(Count(table, "2001"), 1) << table;
        EXPECT_EQ(Count(table, "1001"), 0) << table;
    }
    EXPECT_EQ(Count("T_TipOffSet", "1001"), 1);
    EXPECT_TRUE(Logged(QStringLiteral("会员:张三换卡,卡号由：[1001] 换成 [2001]")));
    EXPECT_EQ(s->DBGridEh1->Value("CodeID").asString(), QStringLiteral("2001"));
}

TEST_F(HYManageTest, ChangeCardFailureChangesNothing)
{
    AddMember({.card = "1001", .name = "张三", .kind = 1});
    AddHistory("1001");
    // An injected failure on the UPDATE of T_ScoreExGoods must leave card 1001 and its other
    // history in place. The card change therefore acts as all or nothing.
    FailWrites("fail_move", "UPDATE", "T_ScoreExGoods", "injected failure");
    auto s = Screen();
    Select(s.get(), "1001");
    messages.dialogs["Tfrm_ChangeCard"] = [](QDialog *d) {
        auto *c = static_cast<Tfrm_ChangeCard *>(d);
        c->RzEd_NewCard->setText("2001");
        c->RzBitBtn1->click();
        return c->result();
    };
    s->RzBit_ChangeCard->click();
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("错误"));
    EXPECT_EQ(Number("select count(*) from T_MemberInfo where CodeID='1001'"), 1);
    EXPECT_EQ(Count("T_CardPutMoney", "1001"), 1);
    EXPECT_EQ(Count("T_MemberCostInfo", "1001"), 1);
}

TEST_F(HYManageTest, DeleteRemovesAllHistoryAndThePhoto)
{
    // An empty photo file is created so the delete can be seen removing it.
    QFile photo(appPath() + "Picture/1001.jpg");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    AddMember({.card = "1001", .name = "张三", .password = "123", .photo = "1001.jpg"});
    AddMember({.card = "1002", .name = "李四"});
    AddHistory("1001");
    AddHistory("1002");
    auto s = Screen();
    Select(s.get(), "1001");
    AnswerPassword("123");
    s->RzBit_Delete->click();

    EXPECT_EQ(Number("select count(*) from T_MemberInfo where CodeID='1001'"), 0);
    // Each history table loses 1001's rows and keeps 1002's.
    for (const char *table : {"T_MemberCostInfo", "T_ScoreExGoods", "T_TipOffSet", "T_GoodsCostDetailInfo", "T_CardPutMoney"}) {
        EXPECT_EQ(Count(table, "1001"), 0) << table;
        EXPECT_EQ(Count(table, "1002"), 1) << table;
    }
    EXPECT_FALSE(QFile::exists(appPath() + "Picture/1001.jpg"));
    EXPECT_TRUE(Logged(QStringLiteral("删除会员：[1001]")));
    EXPECT_EQ(RowOf(s->DBGridEh1, "CodeID", "1001"), -1);
    // Enter on the question keeps the member and its history.
    EXPECT_EQ(messages.lastText(), QStringLiteral("你确定想删除当前用户吗?如果删除将删除与此用户相关的所有信息!"));
    EXPECT_EQ(messages.shown.last().defaultButton, QMessageBox::No);
}

TEST_F(HYManageTest, ClearPasswordAndDiscountCardRecharge)
{
    AddMember({.card = "1001", .name = "张三", .password = "123"});
    AddMember({.card = "1002", .name = "李四", .kind = 1});
    auto s = Screen();
    Select(s.get(), "1001");
    // Clearing the password raises a warning box, stores an empty string and logs the change.
    s->RzBit_ClearPass->click();
    EXPECT_EQ(messages.shown.last().icon, Messages::Icon::Warning);
    EXPECT_EQ(Scalar("select PassWord from T_MemberInfo where CodeID='1001'"), QString());
    EXPECT_TRUE(Logged(QStringLiteral("会员卡号：[1001] 密码被清空！")));

    Select(s.get(), "1002");
    // The conversion dialog is rejected. The test only checks that the question was asked and the
    // dialog was opened for the discount card.
    messages.dialogs["TFrm_DiscToCostCard"] = [](QDialog *) { return int(QDialog::Rejected); };
    s->RzBit_InputMoney->click();
    EXPECT_TRUE(messages.wasShown(QStringLiteral("你要把折扣卡转成储值卡或者计次卡吗？")));
    EXPECT_TRUE(messages.executedDialogs.contains(QStringLiteral("TFrm_DiscToCostCard")));
}

TEST_F(HYManageTest, AddOpensTheEditorAndReopensTheList)
{
    AddMember({.card = "1001", .name = "张三"});
    messages.dialogs["TFrm_MemberAdd"] = [](QDialog *d) {
        auto *f = static_cast<TFrm_MemberAdd *>(d);
        // EditMode 1 is what the member editor receives when opened by Add.
        EXPECT_EQ(f->EditMode, 1);
        f->RzDBEdit1->setText("5001");
        f->RzDBEdit2->setText("新人");
        f->RzBit_Save->click();
        return f->result();
    };
    auto s = Screen();
    Select(s.get(), "1001");
    s->RzBit_Add->click();
    EXPECT_GE(RowOf(s->DBGridEh1, "CodeID", "5001"), 0);
    // After the list reopens, the new card is present and the current row is back at the top.
    EXPECT_EQ(s->DBGridEh1->CurrentRow(), 0);
}

TEST_F(HYManageTest, MoneyShowsTwoDecimalsAndUsesWhole)
{
    AddMember({.card = "1001", .name = "张三", .money = 4142.09});
    AddMember({.card = "1002", .name = "李四", .kind = 1});
    AddMember({.card = "1003", .name = "王五", .kind = 3, .style = "04", .money = 20});
    db().exec("update T_MemberInfo set HisSumMoney=131384.9 where CodeID='1001'");
    db().exec("update T_MemberInfo set HisSumMoney=4142.09 where CodeID='1002'");
    db().exec("update T_MemberInfo set HisSumMoney=7 where CodeID='1003'");
    auto s = Screen();
    const struct { const char *card, *sum, *balance; } cases[] = {
        {"1001", "131384.90", "4142.09"}, {"1002", "4142.09", "0.00"}, {"1003", "7", "20"}};
    for (const auto &c : cases) {
        const int row = RowOf(s->DBGridEh1, "CodeID", c.card);
        EXPECT_EQ(s->MoneyText(row, "hisSumMoney1"), QString::fromLatin1(c.sum)) << c.card;
        EXPECT_EQ(s->MoneyText(row, "curMoney1"), QString::fromLatin1(c.balance)) << c.card;
    }
    // The grid draws those texts, and the card change shows them too.
    EXPECT_NE(s->DBGridEh1->View()->itemDelegateForColumn(9), s->DBGridEh1->View()->itemDelegate());
    EXPECT_NE(s->DBGridEh1->View()->itemDelegateForColumn(10), s->DBGridEh1->View()->itemDelegate());
    Select(s.get(), "1001");
    AnswerPassword("");
    messages.dialogs["Tfrm_ChangeCard"] = [](QDialog *d) {
        auto *c = static_cast<Tfrm_ChangeCard *>(d);
        // The card-change dialog shows the same two-decimal texts as the grid.
        EXPECT_EQ(c->RzEd_CardSum->text(), QStringLiteral("131384.90"));
        EXPECT_EQ(c->RzEd_CardMoney->text(), QStringLiteral("4142.09"));
        return int(QDialog::Rejected);
    };
    s->RzBit_ChangeCard->click();
    EXPECT_TRUE(messages.executedDialogs.contains("Tfrm_ChangeCard"));
}

TEST_F(HYManageTest, ScoresShowAsStoredAndTheFooterCaptionStandsUnderTheCardNumber)
{
    AddMember({.card = "1001", .name = "张三", .score = 15.5});
    auto s = Screen();
    const int row = RowOf(s->DBGridEh1, "CodeID", "1001");
    const QModelIndex score = s->DBGridEh1->View()->model()->index(row, 8);
    // Score column 8 shows 15.5 as stored, without rounding. The footer has an empty first cell,
    // the caption second, and the row count third.
    EXPECT_EQ(s->DBGridEh1->View()->model()->data(score).toString(), QStringLiteral("15.5"));
    EXPECT_EQ(s->DBGridEh1->FooterText(0), QString());
    EXPECT_EQ(s->DBGridEh1->FooterText(1), QStringLiteral("合计"));
    EXPECT_EQ(s->DBGridEh1->FooterText(2), QStringLiteral("共 %1 条").arg(s->DBGridEh1->RowCount()));
}

// A card password kept as its hash: the prompt takes the password, trimmed and in its case.
TEST_F(HYManageTest, AHashedCardPasswordOpensThePrompt)
{
    AddMember({.card = "1001", .name = "张三", .password = crypto::HashPassword("Ab1")});
    auto s = Screen();
    Select(s.get(), "1001");
    // A different case, a prefix and an empty entry are each refused, and CurState stays 1.
    for (const char *wrong : {"ab1", "Ab", ""}) {
        messages.clear();
        AnswerPassword(wrong);
        s->RzBit_RepLoss->click();
        EXPECT_TRUE(messages.wasShown(QStringLiteral("你输入的密码不正确！"))) << wrong;
        EXPECT_EQ(Number("select CurState from T_MemberInfo where CodeID='1001'"), 1) << wrong;
    }
    // Surrounding spaces are trimmed before the hash check, so " Ab1 " opens the card.
    AnswerPassword(" Ab1 ");
    s->RzBit_RepLoss->click();
    EXPECT_EQ(Number("select CurState from T_MemberInfo where CodeID='1001'"), 3);
}

TEST_F(HYManageTest, TitleClicksOnTheMoneyColumnsSortByTheShownValues)
{
    // Stored-value, discount and count cards mixed, an empty balance among them: the sort
    // reads the stored columns, and the shown values come out in order both ways.
    const struct { const char *card; int kind; double money, sum; } members[] = {
        {"1001", 2, 4142.09, 131384.9}, {"1002", 1, 0, 4142.09}, {"1003", 3, 20, 7},
        {"1004", 2, 19.99, 0},          {"1005", 3, 3, 250},     {"1006", 2, 20.01, 12.5}};
    for (const auto &m : members) {
        AddMember({.card = m.card, .kind = m.kind, .style = m.kind == 3 ? "04" : "02", .money = m.money});
        // The values are bound as parameters, so each member's totals are written without string
        // building.
        db().exec("update T_MemberInfo set HisSumMoney=? where CodeID=?", {m.sum, m.card});
    }
    // A null balance on the discount card checks that sorting copes with a missing value.
    db().exec("update T_MemberInfo set CurMoney=null where CodeID='1002'");
    auto s = Screen();
    QTableView *view = s->DBGridEh1->View();
    // For each money column in both orders, the shown values must equal a sorted copy of
    // themselves. The six members plus "0000" give 7 rows.
    for (int column : {9, 10}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            view->sortByColumn(column, order);
            const QString field = column == 9 ? "hisSumMoney1" : "curMoney1";
            QList<double> shown;
            for (int row = 0; row < s->DBGridEh1->RowCount(); ++row)
                shown << s->DBGridEh1->Value(row, field).asFloat();
            QList<double> sorted = shown;
            std::sort(sorted.begin(), sorted.end());
            if (order == Qt::DescendingOrder)
                std::reverse(sorted.begin(), sorted.end());
            EXPECT_EQ(shown, sorted) << field.toStdString() << " " << int(order);
            EXPECT_EQ(shown.size(), 7);   // and the no-card customer
        }
    }
}
