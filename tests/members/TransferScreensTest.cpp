// The transfer, conversion, recharge records and correction screens driven through
// their controls: what they refuse, with which message, and what they store.

#include "MembersFixture.h"

#include "core/Clock.h"
#include "core/Routines.h"
#include "members/Ut_AutoPay.h"
#include "members/Ut_BackMemberCode.h"
#include "members/Ut_CZManage.h"
#include "members/Ut_CardCostTZ.h"
#include "members/Ut_DiscToCostCard.h"
#include "members/Ut_HYManage.h"
#include "reports/Ut_ReportSet.h"
#include "platform/db/RowCache.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCoreApplication>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <memory>

namespace {

// Fixture for the member screens. Its two helpers open the member list on one card and read a
// card's stored balance. Dialogs opened by a click are answered by handlers registered in
// messages.dialogs under the dialog's class name before that click.
class TransferScreensTest : public MembersTest {
protected:
    // Opens the member list and puts its cursor on the row whose CodeID is card, so the list's
    // buttons act on that member. The caller owns the window through the returned pointer, and it
    // closes when that pointer goes out of scope.
    std::unique_ptr<TFrm_HYManage> List(const QString &card)
    {
        auto s = std::make_unique<TFrm_HYManage>();
        s->show();
        // The row is found by its CodeID value, not by position, so the list's sort order does not
        // matter.
        s->DBGridEh1->SetCurrentRow(RowOf(s->DBGridEh1, "CodeID", card));
        return s;
    }
    // Reads CurMoney straight from T_MemberInfo, so checks see what was stored and not what a
    // screen shows.
    double Money(const QString &card) { return Number("select CurMoney from T_MemberInfo where CodeID=?", {card}); }
};

// A partial transfer of 80 from 1001 to 2001, driven from the list's change-money button through
// the transfer screen and its card lookup.
TEST_F(TransferScreensTest, TransferFromTheMemberList)
{
    AddMember({.card = "1001", .name = "张三", .money = 200});
    AddMember({.card = "2001", .name = "李四", .money = 50});
    // A count card (kind 3), which the transfer lookup must leave out of the cards it offers.
    AddMember({.card = "3001", .kind = 3, .style = "04"});
    QStringList offered;
    // The transfer screen's select button opens this lookup. The handler checks that the lookup is
    // in transfer mode, records every card it lists, picks 2001 and confirms.
    messages.dialogs["TFrm_BackMemberCode"] = [&](QDialog *d) {
        auto *l = static_cast<TFrm_BackMemberCode *>(d);
        EXPECT_TRUE(l->TransferMode);
        for (int row = 0; row < l->DBGridEh1->RowCount(); ++row)
            offered << l->DBGridEh1->Value(row, "CodeID").asString();
        l->DBGridEh1->SetCurrentRow(RowOf(l->DBGridEh1, "CodeID", "2001"));
        l->RzBit_OkClick();
        return l->result();
    };
    // The source balance 200.00 is filled in from the list. Choosing the target through the lookup
    // shows its 50.00. A partial amount of 250 is refused because it exceeds 200, and 80 is then
    // accepted.
    messages.dialogs["TFrm_AutoPay"] = [&](QDialog *d) {
        auto *t = static_cast<TFrm_AutoPay *>(d);
        EXPECT_EQ(t->RzEd_CardMoney->text(), "200.00");
        t->RzBit_Select->click();
        EXPECT_EQ(t->RzEd_NewCur->text(), "50.00");
        t->RzRad_Part->setChecked(true);
        t->RzEd_SwitchMoney->setText("250");
        t->RzBit_Ok->click();
        EXPECT_EQ(messages.lastText(), "转出的金额不能大于转出卡的当前剩余金额!");
        t->RzEd_SwitchMoney->setText("80");
        t->RzBit_Ok->click();
        return t->result();
    };
    auto s = List("1001");
    // Both handlers above run inside this click: the transfer screen opens, and its select button
    // opens the lookup.
    s->RzBit_ChangeMoney->click();
    // Sorted, because the lookup's row order is not what is checked; the source card itself is
    // among the offered cards.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"1001", "2001"}));   // stored-value cards in use only
    EXPECT_TRUE(messages.wasShown("你确定要把卡号：[1001] 的80元转入 卡号： [2001] 吗?"));
    // 200 − 80 = 120 on the source card and 50 + 80 = 130 on the target card.
    EXPECT_EQ(Money("1001"), 120);
    EXPECT_EQ(Money("2001"), 130);
    EXPECT_TRUE(Logged("从会员卡：[1001] 转(部分)80元 到会员卡：[2001]"));
    // The list shows the new balance.
    EXPECT_EQ(s->DBGridEh1->Value("curMoney1").asFloat(), 120);
}

// Self-transfer and an empty target are each refused on a fresh transfer screen, filled directly
// rather than through the lookup, so one case's state cannot carry into the next.
TEST_F(TransferScreensTest, TransferRefusals)
{
    AddMember({.card = "1001", .money = 200});
    const struct {
        const char *target;
        const char *amount;
        const char *message;
    } cases[] = {
        {"1001", "", "不能向自己卡上转帐!"},
        {"", "", "请选择要转入的会员卡!"},
    };
    for (const auto &c : cases) {
        TFrm_AutoPay t;
        t.RzEd_CardID->setText("1001");
        // The source balance text is set by hand because this screen is not opened from the member
        // list.
        t.RzEd_CardMoney->setText("200.00");
        t.RzEd_NewCard->setText(c.target);
        t.show();
        t.RzBit_Ok->click();
        EXPECT_EQ(messages.lastText(), c.message);
        // A refused OK leaves Saved false and writes nothing.
        EXPECT_FALSE(t.Saved);
    }
    // The amount field takes no sign, letters or a third decimal, typed or pasted.
    TFrm_AutoPay t;
    // insert() goes through the field's validator as typed or pasted text would, so each rejected
    // string leaves the field empty. setText would not go through the validator.
    for (const char *pasted : {"-5", "abc", "1.005"}) {
        t.RzEd_SwitchMoney->clear();
        t.RzEd_SwitchMoney->insert(pasted);
        EXPECT_EQ(t.RzEd_SwitchMoney->text(), "") << pasted;
    }
    // The balance is still 200, so none of the refusals touched the card.
    EXPECT_EQ(Money("1001"), 200);
}

// The recharge button on a discount card first asks whether to convert it. The conversion screen
// then checks the multiple before the passwords, and stores the new kind, the uses, a hashed
// password and a log entry.
TEST_F(TransferScreensTest, DiscountCardConversionFromTheRechargeButton)
{
    // A discount card (kind 1), for which recharge turns into conversion.
    AddMember({.card = "1001", .name = "张三", .kind = 1, .style = "0"});
    // Set inside the handler and checked once the dialog has returned, so the order of the two
    // refusals can be asserted afterwards.
    bool refusedFirst = false;
    messages.dialogs["TFrm_DiscToCostCard"] = [&](QDialog *d) {
        auto *c = static_cast<TFrm_DiscToCostCard *>(d);
        EXPECT_EQ(c->RzEd_CardID->text(), "1001");
        // Style 04 is a count package, shown as pay 50 for 6 uses.
        EXPECT_TRUE(SelectComboValue(c->RzComb_YH, "04"));
        EXPECT_EQ(c->RzLab_YH->text(), "交费50元 可以消费6次");
        // The multiple is told before the passwords are compared.
        c->RzEd_Money->setText("120");
        c->RzEd_Pass->setText("1");
        c->RzEd_PassOk->setText("2");
        c->RzBit_Save->click();
        refusedFirst = messages.lastText() == "你输入的金额必须是：50 倍数或者0！";
        // 100 is two multiples of 50, so only the password mismatch is left to refuse.
        c->RzEd_Money->setText("100");
        c->RzEd_Pass->setText("1");
        c->RzEd_PassOk->setText("2");
        c->RzBit_Save->click();
        EXPECT_EQ(messages.lastText(), "两次输入的密码不一样，请重新输入!");
        // With matching passwords the same amount of 100 saves.
        c->RzEd_PassOk->setText("1");
        c->RzBit_Save->click();
        return c->result();
    };
    auto s = List("1001");
    s->RzBit_InputMoney->click();
    EXPECT_TRUE(messages.wasShown("你要把折扣卡转成储值卡或者计次卡吗？"));
    EXPECT_TRUE(refusedFirst);
    // The card becomes kind 3 with 100 / 50 = 2 packages × 6 = 12 uses, kept in CurMoney.
    EXPECT_EQ(Number("select memberKind from T_MemberInfo where CodeID='1001'"), 3);
    EXPECT_EQ(Money("1001"), 12);
    // The password is stored as a hash of what was typed, not as plain text.
    EXPECT_TRUE(IsHashOf(Scalar("select PassWord from T_MemberInfo where CodeID='1001'"), "1"));
    EXPECT_TRUE(Logged("会员卡由折扣卡转到：[计次卡]  类型：交费50元 可以消费6次"));
    // After the dialog, the list still stands on the converted card.
    EXPECT_EQ(s->DBGridEh1->Value("CodeID").asString(), "1001");
}

// The recharge records screen lists only the chosen period and no discount cards. Its correction
// dialog refuses bad amounts, then rewrites the record, the balance, the points and the footer.
TEST_F(TransferScreensTest, RecordsListAndCorrection)
{
    // 1001 holds 200 and 30 points. 1002 is a discount card, whose records must not be listed.
    AddMember({.card = "1001", .name = "张三", .style = "02", .money = 200, .score = 30});
    AddMember({.card = "1002", .name = "李四", .kind = 1});
    const QString today = Clock::now().date().toString("yyyy-MM-dd");
    // Today's recharge: 150 paid, 180 put on the card (30 extra), 15 points.
    db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CurScore,CheapMoney,PayDate,UserMan) "
              "values('1001',150,180,15,30,?,'admin')", {today + " 09:00:00"});
    // An old record, outside the default date range.
    db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CurScore,CheapMoney,PayDate,UserMan) "
              "values('1001',50,50,5,0,'2020-01-01 09:00:00','admin')");
    db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,PayDate,UserMan) values('1002',10,10,?,'admin')",
              {today + " 10:00:00"});

    TFrm_CZManage s;
    s.show();
    // The screen opens empty, and the correction button stays disabled until a query lists
    // something.
    EXPECT_EQ(s.DBGridEh1->RowCount(), 0);
    EXPECT_FALSE(s.RzBit_TZ->isEnabled());
    s.RzBit_Query->click();
    // Only today's 1001 record passes: the 2020 row is out of range and 1002 is a discount card.
    ASSERT_EQ(s.DBGridEh1->RowCount(), 1);   // last month only, no discount card
    EXPECT_TRUE(s.RzBit_TZ->isEnabled());
    EXPECT_EQ(s.RzEd_CardName->text(), "张三");
    EXPECT_EQ(s.RzEd_CardMoney->text(), "200.00");
    // Footer column 5 sums PayMoney.
    EXPECT_EQ(s.DBGridEh1->FooterText(5), "150.00");

    // The dialog shows the original 150.00. Pasted invalid amounts are cleared and 0 is refused.
    // Paying 100 shows 120.00 as what the card actually receives.
    messages.dialogs["TFrm_CardCostTZ"] = [&](QDialog *d) {
        auto *c = static_cast<TFrm_CardCostTZ *>(d);
        EXPECT_EQ(c->RzEd_YCZJE->text(), "150.00");
        for (const char *pasted : {"-100", "abc", "100.555"}) {
            c->RzEd_Costpay->clear();
            c->RzEd_Costpay->insert(pasted);
            EXPECT_EQ(c->RzEd_Costpay->text(), "") << pasted;
        }
        c->RzEd_Costpay->setText("0");
        c->RzBit_Save->click();
        EXPECT_EQ(messages.lastText(), "充值金额不能为空或者为0！请输入...");
        c->RzEd_Costpay->setText("100");
        EXPECT_EQ(c->RzEd_CostPayReal->text(), "120.00");
        c->RzBit_Save->click();
        return c->result();
    };
    s.RzBit_TZ->click();
    // Balance 200 − 180 + 120 = 140. Points 30 − 15 + 10 = 25.
    EXPECT_EQ(Money("1001"), 140);
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='1001'"), 25);
    EXPECT_TRUE(Logged("会员卡：[1001] 修改充值金额：150.00-->100元 修后实际存入卡内：120.00元"));
    // The screen refreshes its balance field and its footer once the dialog closes.
    EXPECT_EQ(s.RzEd_CardMoney->text(), "140.00");
    EXPECT_EQ(s.DBGridEh1->FooterText(5), "100.00");
}

// A count-card correction must pay a multiple of 50, and a fractional amount gets the same refusal
// as 70.
TEST_F(TransferScreensTest, CountCorrectionWithAFractionGetsTheMultipleMessage)
{
    AddMember({.card = "1003", .kind = 3, .style = "04", .money = 12});
    // A count-card recharge record: 100 paid, 12 uses put on the card.
    db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CurScore,CheapMoney,PayDate,UserMan) "
              "values('1003',100,12,10,0,'2026-01-03 10:00:00','admin')");
    TFrm_CardCostTZ c;
    // Filled directly, as the records screen fills them before it opens the dialog. RowID selects
    // the record being corrected.
    c.MemberKind = "3";
    c.StyleCode = "04";
    c.RowID = int(Number("select ID from T_CardPutMoney where CardID='1003'"));
    c.show();
    EXPECT_EQ(Find<QLabel>(&c, "RzLab_CountInfo")->text(), "充值金额必须是50的倍数");
    // 70 is not a multiple of 50. 50.5 shows that a fraction gets the same message rather than a
    // different error.
    for (const char *payment : {"70", "50.5"}) {
        c.RzEd_Costpay->setText(payment);
        c.RzBit_Save->click();
        EXPECT_EQ(messages.lastText(), "输入的钱数必需是50倍数") << payment;
    }
    // Neither attempt changed the card's 12 uses, and nothing was saved.
    EXPECT_EQ(Money("1003"), 12);
    EXPECT_FALSE(c.Saved);
}

} // namespace

namespace {

// A long list shows its first chunk at once, counts and sums the whole query in its
// footers, and reads on as it is scrolled.
TEST_F(TransferScreensTest, RecordsLoadInChunksWithFootersFromTheDatabase)
{
    AddMember({.card = "1001", .name = "张三", .style = "02"});
    // Three full chunks plus 20, so the whole list takes at least four chunk reads.
    const int total = 3 * db::RowCache::kChunkRows + 20;
    const QString day = Clock::now().date().toString("yyyy-MM-dd");
    {
        // All rows commit together before the screen queries.
        db::Transaction tx(db());
        // The minutes repeat every 60 rows, so many records share one PayDate, and paging must
        // still keep them apart.
        for (int i = 0; i < total; ++i)
            db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CurScore,CheapMoney,PayDate,UserMan) "
                      "values('1001',10,12,1,2,?,'admin')",
                      {day + QStringLiteral(" 08:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'))});
        tx.commit();
    }
    TFrm_CZManage s;
    s.show();
    s.RzBit_Query->click();
    ASSERT_NE(s.DBGridEh1->Cache(), nullptr);
    // Right after the query, at most one chunk has been fetched.
    EXPECT_LE(s.DBGridEh1->Cache()->fetchedRows(), db::RowCache::kChunkRows);
    // Footer 1 counts and footer 5 sums the whole query: total rows of 10 each give total × 10.
    EXPECT_EQ(s.DBGridEh1->FooterText(1), QStringLiteral("共 %1 条").arg(total));
    EXPECT_EQ(s.DBGridEh1->FooterText(5), QString::number(total * 10) + ".00");
    // Computing the footers fetched no further list rows.
    EXPECT_LE(s.DBGridEh1->Cache()->fetchedRows(), db::RowCache::kChunkRows);   // the footers read no rows
    // RowCount reports the full total even though fewer rows are fetched; reading every row below
    // pulls in the later chunks.
    EXPECT_EQ(s.DBGridEh1->RowCount(), total);
    // Rows with the same moment are neither lost nor read twice.
    EXPECT_EQ(Number("select count(*) from T_CardPutMoney"), s.DBGridEh1->RowCount());
    QSet<int> ids;
    for (int row = 0; row < s.DBGridEh1->RowCount(); ++row)
        ids.insert(int(s.DBGridEh1->Value(row, "ID").asInt()));
    // One distinct ID per inserted row: no row was skipped or read twice at a chunk boundary.
    EXPECT_EQ(ids.size(), total);
}

// The footer's own statement counts and sums the records the list holds, whatever the filter.
TEST_F(TransferScreensTest, RecordsFooterStatementHoldsTheListedRecords)
{
    // D1 is a discount card, S1 a stored-value card and C1 a count card.
    AddMember({.card = "D1", .kind = 1, .style = "01"});   // a discount card's records are never listed
    AddMember({.card = "S1", .kind = 2});
    AddMember({.card = "C1", .kind = 3, .style = "03"});
    // Dates around the 2026-03-01..03-03 range: the first and last days count up to 23:59:59,
    // while 03-04 00:00 and 02-28 fall outside.
    const struct {
        const char *card, *day, *user;
        double pay, cheap;
    } records[] = {{"D1", "2026-03-02 09:00:00", "admin", 50, 5},   {"S1", "2026-03-01 00:00:00", "admin", 100.1, 2.5},
                   {"S1", "2026-03-03 23:59:59", "u2", 30.05, 0},   {"C1", "2026-03-02 12:00:00", "u2", 200, 20},
                   {"C1", "2026-03-04 00:00:00", "admin", 70, 7},   {"S1", "2026-02-28 23:59:59", "admin", 9, 1}};
    for (const auto &r : records)
        db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CheapMoney,PayDate,UserMan) values(?,?,?,?,?,?)",
                  {r.card, r.pay, r.pay + r.cheap, r.cheap, r.day, r.user});
    const struct {
        const char *op, *card;
    } filters[] = {{"9999", ""}, {"u2", ""}, {"9999", "C1"}, {"admin", "S1"}, {"9999", "D1"}};
    for (const auto &f : filters) {
        // BuildQuery turns the screen's date range, operator and card into one query value. The
        // list and footer statements are both derived from it.
        const auto q = TFrm_CZManage::BuildQuery(QDate(2026, 3, 1), QDate(2026, 3, 3), QString::fromLatin1(f.op),
                                                 QString::fromLatin1(f.card));
        const auto list = TFrm_CZManage::ListStatement(q);
        // A RowCache over the list statement gives the count and the sums the footer statement
        // must match, for every filter.
        db::RowCache listed(db(), list.condition, list.params);
        listed.readTotals({QStringLiteral("PayMoney"), QStringLiteral("CheapMoney")});
        const auto totals = TFrm_CZManage::TotalsStatement(q);
        const db::Result footer = db().query(totals.condition, totals.params);
        EXPECT_EQ(footer.value(0, 0).asInt(), listed.rowCount()) << f.op << " " << f.card;
        EXPECT_DOUBLE_EQ(footer.value(0, 1).asFloat(), listed.sum(QStringLiteral("PayMoney"))) << f.op << " " << f.card;
        EXPECT_DOUBLE_EQ(footer.value(0, 2).asFloat(), listed.sum(QStringLiteral("CheapMoney"))) << f.op << " " << f.card;
    }
    // In range and not a discount card: S1 on 03-01 and 03-03 and C1 on 03-02, so 3.
    const auto all = TFrm_CZManage::TotalsStatement(TFrm_CZManage::BuildQuery(QDate(2026, 3, 1), QDate(2026, 3, 3), "9999", ""));
    EXPECT_EQ(db().query(all.condition, all.params).value(0, 0).asInt(), 3);   // the discount card's and those outside left out
}

// The records of the last query go to the recharge report as they are listed: a card
// typed with a quote is taken literally.
TEST_F(TransferScreensTest, RecordsOpenTheRechargeReportOfTheListedRows)
{
    // A card code holding a single quote; the query and the report must match it exactly as typed.
    AddMember({.card = "10'1", .name = "王五", .style = "02"});
    AddMember({.card = "1002", .name = "赵六", .style = "02"});
    const QString at = Clock::now().date().toString("yyyy-MM-dd") + QStringLiteral(" 09:00:00");
    for (const char *card : {"10'1", "1002"})
        db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CurScore,CheapMoney,PayDate,UserMan) "
                  "values(?,100,120,10,20,?,'admin')",
                  {QString::fromUtf8(card), at});
    TFrm_CZManage s;
    s.show();
    // Stays −1 unless the report dialog opens.
    int rows = -1;
    messages.dialogs[QStringLiteral("TFrm_ReportSet")] = [&](QDialog *d) {
        auto *set = static_cast<TFrm_ReportSet *>(d);
        set->FormShow();
        rows = set->DBGridEh1->RowCount();
        // Rejected after counting, so the report does nothing further.
        return int(QDialog::Rejected);
    };
    // Before any query the report refuses with a message and opens no dialog.
    s.RzBit_ReportSet->click();   // nothing listed yet
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(messages.lastText(), QStringLiteral("报表数据为空，请先选择然后进行设置！"));

    s.RzEd_QueryID->setText(QStringLiteral("10'1"));
    s.RzBit_Query->click();
    // The quoted code matches exactly its own one record.
    ASSERT_EQ(s.DBGridEh1->RowCount(), 1);
    s.RzBit_ReportSet->click();
    // The report receives the same single row the list shows.
    EXPECT_EQ(rows, 1);
}

} // namespace
