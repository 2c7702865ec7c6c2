// The card operations called straight, without a window: rows written, balances,
// log lines and refusals.

#include "MembersFixture.h"

#include "members/CardOperations.h"
#include "members/MemberSearch.h"

#include <QDir>
#include <functional>
#include <QFile>

namespace {

// The same two readers used for balance operations: a card's stored balance and the count of log
// rows.
class CardOperationsTest : public MembersTest {
protected:
    double Money(const QString &card) { return Number("select CurMoney from T_MemberInfo where CodeID=?", {card}); }
    int LogLines() { return int(Number("select count(*) from T_SysLog")); }
};

// Each row adds its own member and recharges it with 10 as the score divisor; rows are not
// cleared, so the card numbers differ. Traced: 150 on style 02 credits 180 with bonus 30 and score
// 15, giving a balance of 20 + 180 = 200. 150.50 also credits 180, because only the whole 150
// earns credit, and its bonus is 180 − 150.5 = 29.5.
TEST_F(CardOperationsTest, RechargeCases)
{
    const struct {
        MemberRow member;
        double payment;
        Outcome::Status status;
        const char *message;   // refusal, or the log line when stored
        double balanceAfter;
        // PutMoney and CheapMoney of the written recharge row; the count card's 100 gives 12 uses
        // and no bonus.
        double credit, bonus;
        // Expected CurScore of the row, which must also be the member's SumScore afterwards.
        int score;
    } cases[] = {
        {{.card = "1001", .style = "02", .money = 20}, 150, Outcome::Stored,
         "会员卡：[1001] 充值金额：150.00元 实际存入卡内：180.00", 200, 180, 30, 15},
        // a fraction of a yuan earns no credit but stays in the bonus, to the cent
        {{.card = "1002", .style = "02", .money = 64.1}, 150.5, Outcome::Stored,
         "会员卡：[1002] 充值金额：150.50元 实际存入卡内：180.00", 244.1, 180, 29.5, 15},
        {{.card = "1003", .kind = 3, .style = "04", .money = 2}, 100, Outcome::Stored,
         "会员卡：[1003] 充值金额：100.00元 实际存入卡内：12", 14, 12, 0, 10},
        {{.card = "1004", .kind = 3, .style = "04"}, 120, Outcome::Refused, "输入的钱数必需是50整数倍", 0, 0, 0, 0},
        {{.card = "1005", .money = 5}, 0, Outcome::Refused, "充值金额不能为空或者为0！请输入...", 5, 0, 0, 0},
        {{.card = "1006", .money = 5}, -10, Outcome::Refused, "充值金额不能为负数！", 5, 0, 0, 0},
        {{.card = "1007", .money = 5}, 10.005, Outcome::Refused, "充值金额最多只能有两位小数！", 5, 0, 0, 0},
        {{.card = "1008", .money = 5, .state = 3}, 100, Outcome::Refused, "会员卡为\"挂失\"与\"不可用\"状态,不能充值！",
         5, 0, 0, 0},
        {{.card = "1009", .kind = 1}, 100, Outcome::Refused, "折扣卡不能充值！", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        AddMember(c.member);
        const QString card = c.member.card;
        const int logs = LogLines();
        const members::RechargeResult r = members::Recharge(db(), {card, c.payment, 10, {}});
        SCOPED_TRACE(card.toStdString());
        EXPECT_EQ(r.outcome.status, c.status);
        EXPECT_DOUBLE_EQ(Money(card), c.balanceAfter);
        // A refusal must leave the balance as it was and write neither a recharge row nor a log
        // line.
        if (c.status != Outcome::Stored) {
            EXPECT_EQ(r.outcome.message, QString::fromUtf8(c.message));
            EXPECT_EQ(Count("T_CardPutMoney", card), 0);
            EXPECT_EQ(LogLines(), logs);
            continue;
        }
        // For stored rows, message holds the expected log line instead of a refusal.
        EXPECT_TRUE(Logged(QString::fromUtf8(c.message)));
        const db::Result p = db().query("select PayMoney,PutMoney,CheapMoney,CurScore from T_CardPutMoney where CardID=?", {card});
        // Exactly one recharge row per stored call.
        ASSERT_EQ(p.rowCount(), 1);
        EXPECT_DOUBLE_EQ(p.value(0, 0).asFloat(), c.payment);
        EXPECT_DOUBLE_EQ(p.value(0, 1).asFloat(), c.credit);
        EXPECT_DOUBLE_EQ(p.value(0, 2).asFloat(), c.bonus);
        EXPECT_EQ(p.value(0, 3).asInt(), c.score);
        // SumScore must equal the score of this one recharge, since no other score is added to the
        // member.
        EXPECT_EQ(Number("select SumScore from T_MemberInfo where CodeID=?", {card}), c.score);
    }
}

// 0.1 plus 0.204 leaves 0.304 stored. Adding 100 and holding whole cents must give exactly 100.3,
// which EXPECT_EQ compares with no tolerance.
TEST_F(CardOperationsTest, RechargeAddsToTheBalanceAsItStandsAndKeepsWholeCents)
{
    AddMember({.card = "1001", .style = "0", .money = 0.1});
    // The balance changed meanwhile (an old row off the cent): the recharge adds to what is
    // stored now and leaves the balance on whole cents.
    db().exec("update T_MemberInfo set CurMoney=CurMoney+0.204 where CodeID='1001'");
    ASSERT_TRUE(members::Recharge(db(), {"1001", 100, 10, {}}).outcome.stored());
    EXPECT_EQ(Money("1001"), 100.3);
}

// 995 plus the 15 earned by 150 gives 1010. The move from 01 to 02 shows the level is judged on
// the stored SumScore plus the new score, not on the payment alone.
TEST_F(CardOperationsTest, RechargeUpgradesFromTheStoredCumulativeScore)
{
    AddMember({.card = "1001", .style = "02", .level = "01", .sumScore = 995, .upgrade = true});
    ASSERT_TRUE(members::Recharge(db(), {"1001", 150, 10, {}}).outcome.stored());
    EXPECT_EQ(Scalar("select CardLevel from T_MemberInfo where CodeID='1001'"), "02");
}

// SaveMember on new cards with an opening payment. 150 on style 02 gives 180 with bonus 30, and 33
// gives 39.6 with bonus 6.6, with no rounding to whole yuan. A payment of 0 still writes a
// recharge row, a count card turns 100 into 12 uses, and a discount card writes no row.
TEST_F(CardOperationsTest, RegistrationCases)
{
    const struct {
        const char *card;
        cards::CardKind kind;
        const char *style;
        int payment;
        Outcome::Status status;
        const char *refusal;
        // For 0000 the expected 0 is the built-in member's own balance, untouched by the refusal.
        double curMoney;
        // One row for stored-value and count cards even at 0; none for a discount card or a
        // refusal.
        int rechargeRows;
        double putMoney, cheapMoney;
    } cases[] = {
        {"2001", cards::StoredValueCard, "02", 150, Outcome::Stored, "", 180, 1, 180, 30},
        {"2002", cards::StoredValueCard, "02", 33, Outcome::Stored, "", 39.6, 1, 39.6, 6.6},
        {"2003", cards::StoredValueCard, "02", 0, Outcome::Stored, "", 0, 1, 0, 0},
        {"2004", cards::CountCard, "04", 100, Outcome::Stored, "", 12, 1, 12, 0},
        {"2005", cards::CountCard, "04", 120, Outcome::Refused, "你输入的金额必须是：50 倍数或者0！", -1, 0, 0, 0},
        {"2006", cards::DiscountCard, "0", 0, Outcome::Stored, "", 0, 0, 0, 0},
        {"2007", cards::StoredValueCard, "02", -5, Outcome::Refused, "储值金额不能为负数！", -1, 0, 0, 0},
        // the built-in member's number is taken
        {"0000", cards::StoredValueCard, "02", 100, Outcome::Refused, "你输入的会员卡号已经存在，请再输入一个！", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.card);
        members::MemberRecord m;
        m.card = c.card;
        m.kind = c.kind;
        m.style = c.style;
        m.openingPayment = c.payment;
        // Score divisor: SumScore must come to payment / 10 in integer division, so 33 gives 3.
        m.costStand = 10;
        // Column names paired with values, written as the member's other details.
        m.details = {{"memberName", "新会员"}, {"CardLevel", "01"}, {"CurState", 1}};
        const Outcome o = members::SaveMember(db(), m);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.message, QString::fromUtf8(c.refusal));
        EXPECT_DOUBLE_EQ(Money(c.card), c.curMoney);
        EXPECT_EQ(Count("T_CardPutMoney", c.card), c.rechargeRows);
        if (c.status == Outcome::Stored) {
            EXPECT_TRUE(Logged(QStringLiteral("增加会员：[%1]").arg(c.card)));
            EXPECT_EQ(Number("select SumScore from T_MemberInfo where CodeID=?", {c.card}), c.payment / 10);
        }
        if (c.rechargeRows) {
            EXPECT_DOUBLE_EQ(Number("select PutMoney from T_CardPutMoney where CardID=?", {c.card}), c.putMoney);
            EXPECT_DOUBLE_EQ(Number("select CheapMoney from T_CardPutMoney where CardID=?", {c.card}), c.cheapMoney);
        }
    }
}

// Referrer 1001 starts at 10 and gains the 5 points in both memberScore and SumScore, with a log
// line naming both cards.
TEST_F(CardOperationsTest, RegistrationRewardsTheReferrerOnlyWhenStored)
{
    AddMember({.card = "1001", .score = 10, .sumScore = 10});
    members::MemberRecord m;
    m.card = "2001";
    m.style = "02";
    m.referrer = "1001";
    m.referrerPoints = 5;
    m.details = {{"memberName", "新会员"}};
    ASSERT_TRUE(members::SaveMember(db(), m).stored());
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='1001'"), 15);
    EXPECT_EQ(Number("select SumScore from T_MemberInfo where CodeID='1001'"), 15);
    EXPECT_TRUE(Logged("会员卡号：[1001] 介绍 [2001]  获得5积分"));

    // The same number again: refused, and the referrer earns nothing.
    EXPECT_EQ(members::SaveMember(db(), m).status, Outcome::Refused);
    // The refused second save must leave the referrer at 15.
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='1001'"), 15);
}

// With rowId set, the save edits the existing row. The balance 88.8 stays, the name and
// memberScore take the new values, the password stays "old", no recharge row is written and the
// log records an edit.
TEST_F(CardOperationsTest, ChangingAMemberKeepsItsBalanceAndWritesNoRecharge)
{
    AddMember({.card = "1001", .style = "02", .money = 88.8, .password = "old"});
    const int id = int(Number("select ID from T_MemberInfo where CodeID='1001'"));
    members::MemberRecord m;
    m.rowId = id;
    m.card = "1001";
    m.openingPayment = 500;   // only a new card takes an opening payment
    m.memberScore = 42;
    m.details = {{"memberName", "改名"}};
    ASSERT_TRUE(members::SaveMember(db(), m).stored());
    EXPECT_DOUBLE_EQ(Money("1001"), 88.8);
    EXPECT_EQ(Count("T_CardPutMoney", "1001"), 0);
    EXPECT_EQ(Scalar("select memberName from T_MemberInfo where CodeID='1001'"), "改名");
    EXPECT_EQ(Scalar("select PassWord from T_MemberInfo where CodeID='1001'"), "old");
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='1001'"), 42);
    EXPECT_TRUE(Logged("修改了会员卡：[1001] 的信息"));
}

TEST_F(CardOperationsTest, DeleteMemberRemovesAllHistoryAndThePhoto)
{
    // An empty photo file is created under appPath()/Picture so that its removal can be seen.
    QDir().mkpath(appPath() + "Picture");
    QFile photo(appPath() + "Picture/1001.jpg");
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    AddMember({.card = "1001", .photo = "1001.jpg"});
    AddMember({.card = "1002"});
    // Both members get one row in each history table, so the loop below can show that only 1001's
    // rows go.
    AddHistory("1001");
    AddHistory("1002");

    ASSERT_TRUE(members::DeleteMember(db(), "1001").stored());
    EXPECT_EQ(Number("select count(*) from T_MemberInfo where CodeID='1001'"), 0);
    for (const char *table : {"T_MemberCostInfo", "T_ScoreExGoods", "T_TipOffSet", "T_GoodsCostDetailInfo", "T_CardPutMoney"}) {
        EXPECT_EQ(Count(table, "1001"), 0) << table;
        EXPECT_EQ(Count(table, "1002"), 1) << table;
    }
    EXPECT_FALSE(QFile::exists(appPath() + "Picture/1001.jpg"));
    EXPECT_TRUE(Logged("删除会员：[1001]"));

    // Neither refusal below, for the built-in 0000 or for a card already deleted, may write a log
    // line or remove 0000.
    const int logs = LogLines();
    EXPECT_EQ(members::DeleteMember(db(), "0000").message, "0000为无卡会员,不能删除！");
    EXPECT_EQ(members::DeleteMember(db(), "1001").status, Outcome::Refused);
    EXPECT_EQ(LogLines(), logs);
    EXPECT_EQ(Number("select count(*) from T_MemberInfo where CodeID='0000'"), 1);
}

// The cases run in order on one card. Marking it lost sets CurState to 3, cancelling sets it back
// to 1, and clearing the password stores an empty string; each writes its own log line.
TEST_F(CardOperationsTest, LossReportAndPasswordClear)
{
    AddMember({.card = "1001", .password = "123"});
    const struct {
        // Wrapped in functions so three operations with different arguments share one check loop.
        std::function<Outcome()> run;
        const char *column, *value, *log;
    } cases[] = {
        {[&] { return members::SetCardLost(db(), "1001", true); }, "CurState", "3", "会员卡：[1001] 挂失"},
        {[&] { return members::SetCardLost(db(), "1001", false); }, "CurState", "1", "会员卡：[1001] 取消挂失"},
        {[&] { return members::ClearPassword(db(), "1001"); }, "PassWord", "", "会员卡号：[1001] 密码被清空！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.log);
        ASSERT_TRUE(c.run().stored());
        EXPECT_EQ(Scalar(QStringLiteral("select %1 from T_MemberInfo where CodeID='1001'").arg(c.column)), c.value);
        EXPECT_TRUE(Logged(QString::fromUtf8(c.log)));
    }
    const int logs = LogLines();
    EXPECT_EQ(members::SetCardLost(db(), "0000", true).message, "0000为无卡会员,不能挂失！");
    // An unknown card is refused, and the unchanged log count below shows nothing was written for
    // it.
    EXPECT_EQ(members::SetCardLost(db(), "9999", true).status, Outcome::Refused);
    EXPECT_EQ(LogLines(), logs);
}

// Arguments are old card, new card, member name and optional new password. Both refusals must
// leave the history under 1001.
TEST_F(CardOperationsTest, ChangeCardNumberCarriesTheHistory)
{
    AddMember({.card = "1001", .name = "张三", .password = "old"});
    AddMember({.card = "3001"});
    AddHistory("1001");
    EXPECT_EQ(members::ChangeCardNumber(db(), {"1001", "3001", "张三", std::nullopt}).message,
              "此会员卡已经存在，请重新输入！");
    EXPECT_EQ(members::ChangeCardNumber(db(), {"1001", "", "张三", std::nullopt}).message,
              "新的会员卡号不能为空，请重新输入！");
    EXPECT_EQ(Count("T_CardPutMoney", "1001"), 1);

    // On success, four history tables move to 2001 while T_TipOffSet stays under 1001. The name is
    // trimmed in the log line and the new password is stored hashed.
    ASSERT_TRUE(members::ChangeCardNumber(db(), {"1001", "2001", " 张三 ", QStringLiteral("new")}).stored());
    for (const char *table : {"T_CardPutMoney", "T_MemberCostInfo", "T_GoodsCostDetailInfo", "T_ScoreExGoods"}) {
        EXPECT_EQ(Count(table, "2001"), 1) << table;
        EXPECT_EQ(Count(table, "1001"), 0) << table;
    }
    EXPECT_EQ(Count("T_TipOffSet", "1001"), 1);
    EXPECT_TRUE(IsHashOf(Scalar("select PassWord from T_MemberInfo where CodeID='2001'"), "new"));
    EXPECT_TRUE(Logged("会员:张三换卡,卡号由：[1001] 换成 [2001]"));
}

TEST_F(CardOperationsTest, OneMemberSearchForEveryScreen)
{
    AddMember({.card = "1301", .name = "王小明"});
    AddMember({.card = "2001", .name = "李四"});
    AddMember({.card = "2002", .name = "50%VIP"});
    db().exec("update T_MemberInfo set Mobile='13900001111', Spell='LS', IDCard='110101199003071234' where CodeID='2001'");
    // MemberSearch turns the text and a set of column flags into an SQL fragment and its
    // parameters; it is appended after "where 1=1" so the fragment can begin with its own
    // condition joiner.
    auto find = [&](const QString &text, int columns) {
        const members::SearchCondition c = members::MemberSearch(text, columns);
        const db::Result r = db().query("select a.CodeID from T_MemberInfo a where 1=1" + c.sql + " order by a.CodeID", c.params);
        QStringList cards;
        for (int i = 0; i < r.rowCount(); ++i)
            cards << r.value(i, 0).asString();
        return cards.join(',');
    };
    const int all = members::ByCard | members::ByMobile | members::ByName | members::ByIdCard | members::BySpell;
    const struct {
        const char *text;
        int columns;
        const char *found;
    } cases[] = {
        {"13", all, "1301,2001"},                                   // card and mobile
        {"13", members::ByCard | members::ByName, "1301"},          // the lookup dialog: no mobile
        {"LS", all, "2001"},                                        // pinyin initials
        {"小明", all, "1301"},
        {"19900307", all, "2001"},                                  // identity number at the desk
        {"19900307", members::ByCard | members::ByName | members::BySpell, ""},
        {"%", all, "2002"},                                         // a wildcard stands for itself
        {"", all, "0000,1301,2001,2002"},
    };
    // Compares the sorted, comma-joined codes found. Empty text finds every member, 0000 included,
    // and "%" finds only the name that contains it.
    for (const auto &c : cases)
        EXPECT_EQ(find(QString::fromUtf8(c.text), c.columns), QString::fromUtf8(c.found)) << c.text;
}

} // namespace
