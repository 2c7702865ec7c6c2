/*
 * Drives the card-settings screen TFrm_HYCardSet through its buttons and edit boxes, and checks
 * what reaches D_MemberLevel and D_CardCheapStyle. Level editing uses RzBit_add, RzBit_Edit,
 * RzBit_Save and RzBit_Cancel with RzDBEdit1 to 5. Style editing uses the "2" buttons with
 * RzDBEdit6 to 12, the kind combo and the page control. After each refused save the screen must
 * still be in Insert state with the table count unchanged. Cancel is then clicked so the next Add
 * starts from a cancelled edit. The upgrade tests call cards::ApplyLevelUpgrade directly on a
 * member added through the fixture.
 */
#include "MembersFixture.h"

#include "core/Routines.h"
#include "members/CardRules.h"
#include "members/Ut_HYCardSet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <memory>

class HYCardSetTest : public MembersTest {
protected:
    // Returns a fresh screen owned by the test, so it is destroyed when the test ends and no state
    // carries across tests.
    std::unique_ptr<TFrm_HYCardSet> Screen()
    {
        auto s = std::make_unique<TFrm_HYCardSet>();
        s->show();
        return s;
    }
    using State = TFrm_HYCardSet::EditState;
};

TEST_F(HYCardSetTest, LevelValidations)
{
    auto s = Screen();
    // The level count is taken once, so every refused case below can prove that nothing was
    // inserted.
    const int levels = int(Number("select count(*) from D_MemberLevel"));
    const struct { const char *id, *name, *rate, *up, *down, *message; } cases[] = {
        {" ", "钻石", "0.8", "1", "2", "会员卡ID不能为空！请输入..."},
        {"05", "", "0.8", "1", "2", "级别名称不能为空！请输入..."},
        {"05", "钻石", "", "1", "2", "折扣率不能为空！请输入..."},
        {"05", "钻石", "0.8", "", "2", "积分区间不能为空！"},
        {"05", "钻石", "0.8", "500", "100", "积分区间 \"上线积分\"不能比\"下线积分\"小！请修改..."},
        {"01", "钻石", "0.8", "1", "2", "你输入的会员卡ID已经存在，请再输入一个ID号！"},
    };
    // Each case goes through a full Add, fill and Save cycle, then Cancel, so its error is raised
    // by the save path and not by a leftover edit.
    for (const auto &c : cases) {
        s->RzBit_add->click();
        s->RzDBEdit1->setText(c.id);
        s->RzDBEdit2->setText(c.name);
        s->RzDBEdit3->setText(c.rate);
        s->RzDBEdit4->setText(c.up);
        s->RzDBEdit5->setText(c.down);
        s->RzBit_Save->click();
        EXPECT_EQ(messages.lastText(), QString::fromUtf8(c.message));
        // Validation refusals are expected to use the warning caption, not only the right text.
        EXPECT_EQ(messages.shown.last().caption, QStringLiteral("警告"));
        EXPECT_EQ(s->LevelState(), State::Insert);
        EXPECT_EQ(Number("select count(*) from D_MemberLevel"), levels);
        s->RzBit_Cancel->click();
    }

    // Equal bounds are a band of one score.
    s->RzBit_add->click();
    s->RzDBEdit1->setText("05");
    s->RzDBEdit2->setText("钻石");
    s->RzDBEdit3->setText("1.5");
    // The rate is clamped when editing finishes, so the signal is emitted by hand: 1.5 is shown as
    // 1, and the row below is found with rate=1.
    emit s->RzDBEdit3->editingFinished();
    EXPECT_EQ(s->RzDBEdit3->text(), QStringLiteral("1"));
    s->RzDBEdit4->setText("100000");
    // Upper and lower bounds of 100000 both pass, and ScoreUp is stored as typed.
    s->RzDBEdit5->setText("100000");
    s->RzBit_Save->click();
    EXPECT_EQ(s->LevelState(), State::Browse);
    EXPECT_EQ(Number("select ScoreUp from D_MemberLevel where ID='05' and SysSet=0 and rate=1"), 100000);
}

TEST_F(HYCardSetTest, EditingALevelChecksOnlyAChangedCode)
{
    auto s = Screen();
    // Row "02" is selected so Edit works on an existing level.
    s->DBGridEh1->SetCurrentRow(RowOf(s->DBGridEh1, "ID", "02"));
    s->RzBit_Edit->click();
    // Only the name changes here, and the ID stays "02", so no duplicate check on the code stands
    // in the way.
    s->RzDBEdit2->setText("白银会员");
    s->RzBit_Save->click();
    EXPECT_EQ(Scalar("select UserName from D_MemberLevel where ID='02'"), QStringLiteral("白银会员"));

    s->RzBit_Edit->click();
    // Changing the code to "03", which another row holds, triggers the duplicate message. Cancel
    // then puts "02" back in the edit.
    s->RzDBEdit1->setText("03");
    s->RzBit_Save->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("你输入的会员卡ID已经存在，请再输入一个ID号！"));
    s->RzBit_Cancel->click();
    EXPECT_EQ(s->RzDBEdit1->text(), QStringLiteral("02"));
}

TEST_F(HYCardSetTest, BuiltInRowsAreProtected)
{
    auto s = Screen();
    // On the built-in row "00", Edit, Delete and the ID and lower-bound edits are disabled.
    s->DBGridEh1->SetCurrentRow(RowOf(s->DBGridEh1, "ID", "00"));
    for (QWidget *w : std::initializer_list<QWidget *>{s->RzBit_Edit, s->RzBit_Delete, s->RzDBEdit1, s->RzDBEdit5})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The slot is called directly because clicking a disabled button does nothing. This proves the
    // delete path itself keeps row "00".
    s->RzBit_DeleteClick();
    EXPECT_EQ(Number("select count(*) from D_MemberLevel where ID='00'"), 1);
    // Add still works from the built-in row and re-enables the ID edit for the new record.
    s->RzBit_add->click();
    EXPECT_TRUE(s->RzDBEdit1->isEnabled());

    // Built-in style "0" locks its buttons, its ID and name edits, the kind combo and the pages,
    // but Add2 stays usable.
    s->DBGridEh2->SetCurrentRow(RowOf(s->DBGridEh2, "CheapID", "0"));
    for (QWidget *w : std::initializer_list<QWidget *>{s->RzBit_Edit2, s->RzBit_Delete2, s->RzDBEdit6, s->RzDBEdit7,
                                                       s->RzDBLookupComboBox1, s->Notebook1})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(s->RzBit_Add2->isEnabled());
    s->RzBit_Add2->click();
    EXPECT_TRUE(s->RzDBEdit6->isEnabled());
}

TEST_F(HYCardSetTest, StylesSaveTheirDescription)
{
    auto s = Screen();
    // The style count is taken once, so each refused save can be shown to have inserted nothing.
    const int styles = int(Number("select count(*) from D_CardCheapStyle"));
    const struct { const char *id, *name, *kind, *credit, *cost, *uses, *message; } refused[] = {
        {"", "x", "01", "1", "", "", "优惠编号ID不能为空,且不能重复！"},
        {"05", "", "01", "1", "", "", "优惠项目名称不能为空！"},
        {"05", "x", "", "1", "", "", "请选择优惠种类！"},
        {"02", "x", "01", "1", "", "", "你输入的优惠编号ID已经存在，请再输入一个ID号！"},
        {"05", "x", "02", "", "0", "10", "计次消费的交费金额不能为空或者为0！请输入..."},
        {"05", "x", "02", "", "", "10", "计次消费的交费金额不能为空或者为0！请输入..."},
    };
    // An empty kind leaves the combo unselected, which is how the missing-kind case is produced.
    auto fill = [&](const char *id, const char *name, const char *kind) {
        s->RzBit_Add2->click();
        s->RzDBEdit6->setText(id);
        s->RzDBEdit7->setText(name);
        if (*kind)
            SelectComboValue(s->RzDBLookupComboBox1, kind);
    };
    for (const auto &c : refused) {
        fill(c.id, c.name, c.kind);
        // Credit and uses are written only when given, but cost is always written, so both "0" and
        // "" reach the cost check.
        if (*c.credit)
            s->RzDBEdit8->setText(c.credit);
        s->RzDBEdit11->setText(c.cost);
        if (*c.uses)
            s->RzDBEdit12->setText(c.uses);
        s->RzBit_save2->click();
        EXPECT_EQ(messages.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(s->StyleState(), State::Insert);
        EXPECT_EQ(Number("select count(*) from D_CardCheapStyle"), styles);
        s->RzBit_Cancel2->click();
    }

    // Kind "01" opens page 0. Saved with no credit typed, CostMoney comes out as 100, and the
    // remark is built from 100 and 0.
    fill("05", "存款", "01");
    EXPECT_EQ(s->Notebook1->currentIndex(), 0);
    s->RzBit_save2->click();
    EXPECT_EQ(Scalar("select ReMark from D_CardCheapStyle where CheapID='05'"), QStringLiteral("交费100元相当于存入卡中0元"));
    EXPECT_EQ(Number("select CostMoney from D_CardCheapStyle where CheapID='05'"), 100);

    // Kind "02" opens page 1. Cost 50 and uses 10 give the remark, and the use count is stored in
    // CheapMoney.
    fill("06", "计次", "02");
    EXPECT_EQ(s->Notebook1->currentIndex(), 1);
    s->RzDBEdit11->setText("50");
    s->RzDBEdit12->setText("10");
    s->RzBit_save2->click();
    EXPECT_EQ(Scalar("select ReMark from D_CardCheapStyle where CheapID='06'"), QStringLiteral("交费50元 可以消费10次"));
    EXPECT_EQ(Number("select CheapMoney from D_CardCheapStyle where CheapID='06' and CostMoney=50 and sysSet=0"), 10);
}

TEST_F(HYCardSetTest, DeletingAStyleInUseIsRefused)
{
    // The member holds both style "02" and level "02", so the two delete paths can be compared.
    AddMember({.card = "1001", .style = "02", .level = "02"});
    auto s = Screen();
    s->DBGridEh2->SetCurrentRow(RowOf(s->DBGridEh2, "CheapID", "02"));
    s->RzBit_Delete2->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("会员卡中现在有此优惠方式不能删除！"));
    EXPECT_EQ(Number("select count(*) from D_CardCheapStyle where CheapID='02'"), 1);

    s->DBGridEh2->SetCurrentRow(RowOf(s->DBGridEh2, "CheapID", "01"));
    s->RzBit_Delete2->click();
    // The row is gone after the question even though the question's default button is No.
    EXPECT_EQ(messages.lastText(), QStringLiteral("你确定要删除此优惠信息吗？"));
    EXPECT_EQ(messages.shown.last().defaultButton, QMessageBox::No);
    EXPECT_EQ(Number("select count(*) from D_CardCheapStyle where CheapID='01'"), 0);

    // A level that members hold may go.
    s->DBGridEh1->SetCurrentRow(RowOf(s->DBGridEh1, "ID", "02"));
    s->RzBit_Delete->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("你确定要删除此类型卡信息吗？"));
    EXPECT_EQ(messages.shown.last().defaultButton, QMessageBox::No);
    EXPECT_EQ(Number("select count(*) from D_MemberLevel where ID='02'"), 0);
}

TEST_F(HYCardSetTest, UpgradeRuleFollowsTheBand)
{
    AddMember({.card = "1001", .level = "01", .upgrade = true});
    // With the third argument false, nothing changes even at 1000, and the card stays on "01".
    EXPECT_FALSE(cards::ApplyLevelUpgrade(db(), "1001", false, "01", 1000).has_value());
    EXPECT_EQ(Scalar("select CardLevel from T_MemberInfo where CodeID='1001'"), QStringLiteral("01"));
    // From "01", 500 is not enough to upgrade but 1000 moves the card to "02". A result of 150000
    // from "02" gives no further level.
    EXPECT_FALSE(cards::ApplyLevelUpgrade(db(), "1001", true, "01", 500).has_value());
    EXPECT_EQ(cards::ApplyLevelUpgrade(db(), "1001", true, "01", 1000), QStringLiteral("02"));
    EXPECT_EQ(Scalar("select CardLevel from T_MemberInfo where CodeID='1001'"), QStringLiteral("02"));
    EXPECT_FALSE(cards::ApplyLevelUpgrade(db(), "1001", true, "02", 150000).has_value());
}

// The 8-digit edits hold 8 digits: nothing caps them at 100000, nothing makes two edits
// rewrite each other, and the values are stored as typed.
TEST_F(HYCardSetTest, EightDigitNumbersRoundTrip)
{
    auto s = Screen();
    s->RzBit_add->click();
    s->RzDBEdit1->setText("05");
    s->RzDBEdit2->setText("钻石");
    s->RzDBEdit3->setText("0");
    // The edit is typed one digit at a time, so any cap or cross-update applied while typing would
    // show in the final text.
    for (const char *digits : {"1", "15", "150", "1500", "15000", "150000", "1500000"})
        s->RzDBEdit4->setText(digits);
    s->RzDBEdit5->setText("99999999");
    EXPECT_EQ(s->RzDBEdit4->text(), "1500000");
    EXPECT_EQ(s->RzDBEdit5->text(), "99999999");
    s->RzBit_Save->click();
    ASSERT_EQ(s->LevelState(), State::Browse) << messages.lastText().toStdString();
    EXPECT_EQ(Number("select ScoreUp from D_MemberLevel where ID='05'"), 1500000);
    EXPECT_EQ(Number("select ScoreDown from D_MemberLevel where ID='05'"), 99999999);
    EXPECT_EQ(Number("select rate from D_MemberLevel where ID='05'"), 0);
    AddMember({.card = "1001", .level = "01", .upgrade = true});
    // A score of 2000000 lies between 1500000 and 99999999, the band of the new level "05", so the
    // upgrade from "01" lands there.
    EXPECT_EQ(cards::ApplyLevelUpgrade(db(), "1001", true, "01", 2000000), QStringLiteral("05"));

    s->RzBit_Add2->click();
    s->RzDBEdit6->setText("07");
    s->RzDBEdit7->setText("大额计次");
    SelectComboValue(s->RzDBLookupComboBox1, "02");
    // Cost and uses are typed in step to eight digits, so the edit that would overwrite the other
    // is the one being watched.
    for (const char *digits : {"9", "99", "999", "9999", "99999", "999999", "9999999", "99999999"}) {
        s->RzDBEdit11->setText(digits);
        s->RzDBEdit12->setText(digits);
    }
    EXPECT_EQ(s->RzDBEdit12->text(), "99999999");
    s->RzBit_save2->click();
    ASSERT_EQ(s->StyleState(), State::Browse) << messages.lastText().toStdString();
    EXPECT_EQ(Number("select CostMoney from D_CardCheapStyle where CheapID='07'"), 99999999);
    EXPECT_EQ(Number("select CheapMoney from D_CardCheapStyle where CheapID='07'"), 99999999);
    EXPECT_EQ(s->RzDBEdit12->text(), "99999999");   // shown again from the stored row

    s->RzBit_Add2->click();
    s->RzDBEdit6->setText("08");
    s->RzDBEdit7->setText("大额存款");
    SelectComboValue(s->RzDBLookupComboBox1, "01");
    // The credit is typed up to seven digits. CostMoney is left at 100, which the query below
    // relies on.
    for (const char *digits : {"1", "12", "123", "1234", "12345", "123456", "1234567"})
        s->RzDBEdit8->setText(digits);
    s->RzBit_save2->click();
    ASSERT_EQ(s->StyleState(), State::Browse) << messages.lastText().toStdString();
    EXPECT_EQ(Number("select CheapMoney from D_CardCheapStyle where CheapID='08' and CostMoney=100"), 1234567);
}
