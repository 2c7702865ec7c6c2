// Balance transfer, card conversion and recharge correction called straight: rows
// written, balances before and after, log lines.

#include "MembersFixture.h"

#include "members/BalanceOperations.h"

#include <limits>

namespace {

// Adds two readers over MembersTest so every test can compare a card's stored balance and the
// number of T_SysLog rows before and after one call.
class BalanceOperationsTest : public MembersTest {
protected:
    // Reads CurMoney of the member whose CodeID equals the card, with the card bound as a query
    // parameter.
    double Money(const QString &card) { return Number("select CurMoney from T_MemberInfo where CodeID=?", {card}); }
    // Counting rows rather than reading the newest one lets a test prove that a refusal or a
    // failure wrote no log line at all.
    int LogLines() { return int(Number("select count(*) from T_SysLog")); }
};

// Each row runs one transfer out of card 1001 against fresh members and checks the returned
// message, both balances and the log. For example, 80 from 200 into 50 leaves 120 and 130, while
// 0.1 from 0.3 must leave exactly 0.2 and 0.3. Plain double subtraction gives 0.19999999999999998,
// so the stored amounts must be held to whole cents.
TEST_F(BalanceOperationsTest, TransferCases)
{
    const struct {
        // An empty optional asks to move the whole balance, logged as "全部"; a number moves that
        // part. NaN, infinity, a negative and 1.005 all get the same amount refusal.
        std::optional<double> amount;
        // Card code of the receiving member: "1001" is the source itself, "" is no choice, and
        // "3001" is the count card.
        const char *target;
        // Balances written into 1001 and 2001 before the call.
        double sourceBefore, targetBefore;
        const char *refusal;   // "" when stored
        // Balances expected afterwards; on a refusal they equal the before values.
        double sourceAfter, targetAfter;
        // Expected log line, empty for refusals and checked only when the outcome is stored.
        const char *log;
    } cases[] = {
        {std::nullopt, "2001", 200, 50, "", 0, 250, "从会员卡：[1001] 转(全部)200元 到会员卡：[2001]"},
        {80, "2001", 200, 50, "", 120, 130, "从会员卡：[1001] 转(部分)80元 到会员卡：[2001]"},
        {0.1, "2001", 0.3, 0.2, "", 0.2, 0.3, "从会员卡：[1001] 转(部分)0.1元 到会员卡：[2001]"},
        {250, "2001", 200, 50, "转入的金额不能大于\"当前余额\"！", 200, 50, ""},
        {-5, "2001", 200, 50, "转入金额必须大于0，且最多两位小数！", 200, 50, ""},
        {1.005, "2001", 200, 50, "转入金额必须大于0，且最多两位小数！", 200, 50, ""},
        {10, "1001", 200, 200, "不能向自己卡上转帐!", 200, 200, ""},
        {10, "", 200, 0, "请选择要转入的会员卡!", 200, 0, ""},
        {10, "3001", 200, 0, "只能在储值卡之间转帐！", 200, 0, ""},   // a count card cannot take money
        {std::numeric_limits<double>::quiet_NaN(), "2001", 200, 50, "转入金额必须大于0，且最多两位小数！", 200, 50, ""},
        {std::numeric_limits<double>::infinity(), "2001", 200, 50, "转入金额必须大于0，且最多两位小数！", 200, 50, ""},
        // A balance below zero has nothing to move.
        {std::nullopt, "2001", -48, 50, "转出卡没有可以转出的余额！", -48, 50, ""},
        {std::nullopt, "2001", 0, 50, "转出卡没有可以转出的余额！", 0, 50, ""},
    };
    for (const auto &c : cases) {
        // Labels a failure with the log line of a stored case, or else with its refusal, since the
        // rows carry no other name.
        SCOPED_TRACE(c.log[0] ? c.log : c.refusal);
        // Clears every member except the built-in 0000, so each row starts from the three cards
        // below and no balance carries over from the previous row.
        db().exec("delete from T_MemberInfo where CodeID<>'0000'");
        AddMember({.card = "1001", .money = c.sourceBefore});
        AddMember({.card = "2001", .money = c.targetBefore});
        // Card 3001 is kind 3 with style "04", the count card that the "只能在储值卡之间转帐" refusal is
        // about; its balance is left at the default.
        AddMember({.card = "3001", .kind = 3, .style = "04"});
        // Taken before the call so the check below can require exactly one new line for a stored
        // transfer and none otherwise.
        const int logs = LogLines();
        // The request is source, target and optional amount, in that order.
        const members::TransferResult r = members::TransferBalance(db(), {"1001", c.target, c.amount});
        EXPECT_EQ(r.outcome.message, QString::fromUtf8(c.refusal));
        EXPECT_EQ(Money("1001"), c.sourceAfter);
        // The other targets are the source itself, no card or the count card, so only 2001 has a
        // target balance to compare.
        if (QString(c.target) == "2001") {
            EXPECT_EQ(Money("2001"), c.targetAfter);
        }
        EXPECT_EQ(LogLines(), logs + (r.outcome.stored() ? 1 : 0));
        if (r.outcome.stored()) {
            EXPECT_TRUE(Logged(QString::fromUtf8(c.log)));
        }
    }
}

// Card codes match regardless of letter case and a trailing space: each of the three pairs names
// T1 on both sides and is refused as the same card, so T1 keeps its 200.
TEST_F(BalanceOperationsTest, ACardCodeInAnotherCaseIsTheSameCard)
{
    AddMember({.card = "T1", .money = 200});
    AddMember({.card = "T2", .money = 50});
    for (const auto &[source, target] : {std::pair{"t1", "T1"}, std::pair{"T1", "t1"}, std::pair{"t1", "t1 "}}) {
        const members::TransferResult r = members::TransferBalance(db(), {source, target, 10.0});
        EXPECT_EQ(r.outcome.status, Outcome::Refused) << source << target;
    }
    EXPECT_EQ(Money("T1"), 200);
    // Written under the stored codes, whatever case the request used.
    ASSERT_TRUE(members::TransferBalance(db(), {"t1", "t2", 10.0}).outcome.stored());
    // The transfer of 10 from t1 to t2 turns 200 into 190 and 50 into 60 on the stored rows T1 and
    // T2.
    EXPECT_EQ(Money("T1"), 190);
    EXPECT_EQ(Money("T2"), 60);
    EXPECT_TRUE(Logged(QStringLiteral("从会员卡：[T1] 转(部分)10元 到会员卡：[T2]")));
}

// The dialog saw 200 and 50, but the rows hold 150 and 60 by the time of the call. Moving
// everything takes 150, leaves 0 and gives 60 + 150 = 210, and the log names 150. So
// TransferBalance reads the balances itself at the moment it stores.
TEST_F(BalanceOperationsTest, TransferTakesTheBalancesAtConfirmation)
{
    AddMember({.card = "1001", .money = 200});
    AddMember({.card = "2001", .money = 50});
    // Both cards were used after the dialog showed their balances.
    db().exec("update T_MemberInfo set CurMoney=150 where CodeID='1001'");
    db().exec("update T_MemberInfo set CurMoney=60 where CodeID='2001'");
    ASSERT_TRUE(members::TransferBalance(db(), {"1001", "2001", std::nullopt}).outcome.stored());
    EXPECT_EQ(Money("1001"), 0);
    EXPECT_EQ(Money("2001"), 210);
    EXPECT_TRUE(Logged("从会员卡：[1001] 转(全部)150元 到会员卡：[2001]"));
    // The source now holds 0, so a further 10 is refused with the current-balance message.
    EXPECT_EQ(members::TransferBalance(db(), {"1001", "2001", 10}).outcome.message,
              "转入的金额不能大于\"当前余额\"！");
}

// The whole transfer must act as one unit. 2001 is credited before the write to 1001 fails, yet
// its balance must still read 50, no log line may appear, and the status is Failed rather than
// Refused.
TEST_F(BalanceOperationsTest, AFailedTransferLeavesBothBalancesAndNoLogLine)
{
    AddMember({.card = "1001", .money = 200});
    AddMember({.card = "2001", .money = 50});
    // The target is credited first; the source then fails.
    FailWrites("fail_source", "UPDATE", "T_MemberInfo", "disk I/O error", "old.CodeID='1001'");
    const int logs = LogLines();
    const members::TransferResult r = members::TransferBalance(db(), {"1001", "2001", 80});
    // Failed marks the write error and is kept apart from Refused, which the other cases use for
    // rule checks.
    EXPECT_EQ(r.outcome.status, Outcome::Failed);
    EXPECT_EQ(Money("1001"), 200);
    EXPECT_EQ(Money("2001"), 50);
    EXPECT_EQ(LogLines(), logs);
}

// Each row converts discount card 1001 to a new style and checks kind, balance, recharge row,
// password, score and log. Traced: "04" with 100 gives 100 / 50 × 6 = 12 uses, "02" with 33 gives
// 33 × 120 / 100 = 39.6, and "" counts as 0 yet still converts.
TEST_F(BalanceOperationsTest, ConversionCases)
{
    const struct {
        // style is the new CheapMode, and the expected kinds show "04" gives 3 and "02" gives 2.
        // payment is passed as typed text, so "", "50.5" and "-33" reach the parser unchanged.
        const char *style, *payment;
        const char *refusal;
        // Expected memberKind afterwards; 1 means the card stayed a discount card.
        int kind;
        // curMoney is the balance afterwards and putMoney is the credit written to the recharge
        // row.
        double curMoney, putMoney;
        const char *log;
    } cases[] = {
        {"04", "100", "", 3, 12, 12, "会员卡由折扣卡转到：[计次卡]  类型：交费50元 可以消费6次"},
        {"02", "33", "", 2, 39.6, 39.6, "会员卡由折扣卡转到：[储值卡]  类型：交费100元相当于存入卡中120元"},
        {"02", "", "", 2, 0, 0, "会员卡由折扣卡转到：[储值卡]  类型：交费100元相当于存入卡中120元"},
        {"04", "120", "你输入的金额必须是：50 倍数或者0！", 1, 7, 0, ""},
        {"04", "50.5", "你输入的金额必须是：50 倍数或者0！", 1, 7, 0, ""},
        {"02", "33.5", "充值金额只能是整数元！", 1, 7, 0, ""},
        {"02", "-33", "充值金额只能是整数元！", 1, 7, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + c.payment);
        // Both tables are cleared so that Count and the PutMoney lookup see only this row's
        // recharge.
        db().exec("delete from T_MemberInfo where CodeID<>'0000'");
        db().exec("delete from T_CardPutMoney");
        // Every row starts from a discount card holding 7, score 4 and password "old", so a
        // refusal can be shown to change none of them.
        AddMember({.card = "1001", .kind = 1, .style = "0", .money = 7, .score = 4, .password = "old"});
        // Arguments are card, style, payment text, new password and 10 as the score divisor.
        const members::ConversionResult r =
            members::ConvertDiscountCard(db(), {"1001", c.style, c.payment, QStringLiteral("new"), 10});
        EXPECT_EQ(r.outcome.message, QString::fromUtf8(c.refusal));
        EXPECT_EQ(Number("select memberKind from T_MemberInfo where CodeID='1001'"), c.kind);
        EXPECT_DOUBLE_EQ(Money("1001"), c.curMoney);
        // A stored conversion writes exactly one recharge row and a refusal writes none.
        EXPECT_EQ(Count("T_CardPutMoney", "1001"), r.outcome.stored() ? 1 : 0);
        if (!r.outcome.stored()) {
            EXPECT_EQ(Scalar("select PassWord from T_MemberInfo where CodeID='1001'"), "old");
            // The remaining checks hold only for a stored conversion.
            continue;
        }
        EXPECT_DOUBLE_EQ(Number("select PutMoney from T_CardPutMoney where CardID='1001'"), c.putMoney);
        EXPECT_EQ(Scalar("select CheapMode from T_MemberInfo where CodeID='1001'"), c.style);
        // The new password is stored in hashed form, not as typed.
        EXPECT_TRUE(IsHashOf(Scalar("select PassWord from T_MemberInfo where CodeID='1001'"), "new"));
        // The score grows by the whole payment over 10: "100" adds 10, "33" adds 3, and "" (toInt
        // gives 0) adds nothing.
        EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='1001'"),
                  4 + QString(c.payment).toInt() / 10);
        EXPECT_TRUE(Logged(QString::fromUtf8(c.log)));
    }
    // 2001 is added without kind 1, so converting it is refused even with a valid payment.
    AddMember({.card = "2001", .money = 5});
    EXPECT_EQ(members::ConvertDiscountCard(db(), {"2001", "02", "100", std::nullopt, 10}).outcome.message,
              "只有折扣卡可以转换！");
}

// Each row records one earlier recharge and then corrects its payment. For 1001 the recharge paid
// 150 and credited 180 on balance 200 and score 30. Correcting it to 100 credits 120, so the
// balance becomes 200 − 180 + 120 = 140 and the score becomes 30 − 15 + 10 = 25.
TEST_F(BalanceOperationsTest, CorrectionCases)
{
    const struct {
        MemberRow member;
        // The recorded payment and the credit it gave.
        double payMoney, putMoney;
        const char *curScore;   // empty: a row written by registration
        const char *payment;
        const char *refusal;
        // For the count card 1003, 12 uses from 100 become 6 from 50, so the balance is 12 − 12 +
        // 6 = 6 and the score is 10 − 10 + 5 = 5.
        double moneyAfter, scoreAfter;
        const char *log;
    } cases[] = {
        {{.card = "1001", .style = "02", .money = 200, .score = 30}, 150, 180, "15", "100", "", 140, 25,
         "会员卡：[1001] 修改充值金额：150.00-->100元 修后实际存入卡内：120.00元"},
        {{.card = "1002", .style = "02", .money = 200, .score = 30}, 150, 180, "", "100", "", 140, 40,
         "会员卡：[1002] 修改充值金额：150.00-->100元 修后实际存入卡内：120.00元"},
        {{.card = "1003", .kind = 3, .style = "04", .money = 12, .score = 10}, 100, 12, "10", "50", "", 6, 5,
         "会员卡：[1003] 修改充值金额：100.00-->50元 修后实际存入卡内：6元"},
        {{.card = "1004", .kind = 3, .style = "04", .money = 12}, 100, 12, "10", "70", "输入的钱数必需是50倍数", 12, 0, ""},
        {{.card = "1005", .kind = 3, .style = "04", .money = 12}, 100, 12, "10", "50.5", "输入的钱数必需是50倍数", 12, 0, ""},
        {{.card = "1006", .style = "02", .money = 12}, 100, 120, "10", "0", "充值金额不能为空或者为0！请输入...", 12, 0, ""},
        {{.card = "1007", .style = "02", .money = 12}, 100, 120, "10", "-5", "充值金额不能为负数！", 12, 0, ""},
        // 110 of the 120 were spent: the correction to 10 would leave 10 - 120 + 12.
        {{.card = "1008", .style = "02", .money = 10}, 100, 120, "10", "10", "调整后卡内余额将为-98.00元，不能小于0！", 10, 0, ""},
        {{.card = "1009", .kind = 3, .style = "04", .money = 2}, 100, 12, "10", "50", "调整后卡内余额将为-4次，不能小于0！", 2, 0, ""},
        // Read as 1000 by one rule and as 1 by another: not a payment.
        {{.card = "1010", .style = "02", .money = 200}, 150, 180, "15", "1e3", "充值金额必须是数字！", 200, 0, ""},
        {{.card = "1011", .style = "02", .money = 200}, 150, 180, "15", "inf", "充值金额必须是数字！", 200, 0, ""},
        {{.card = "1012", .style = "02", .money = 200}, 150, 180, "15", "nan", "充值金额必须是数字！", 200, 0, ""},
    };
    // Rows are not cleared between cases; each case uses its own card number so the ID lookup
    // finds exactly one row.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member.card.toStdString());
        AddMember(c.member);
        // CurScore goes into the SQL text instead of being bound, so an empty curScore writes a
        // literal null. The 1002 row then expects 30 + 10 = 40, with nothing taken off for the old
        // recharge.
        db().exec(QStringLiteral("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CurScore,CheapMoney,PayDate,UserMan) "
                                 "values(?,?,?,%1,0,'2026-01-03 10:00:00','admin')")
                      .arg(QString(c.curScore).isEmpty() ? "null" : c.curScore),
                  {c.member.card, c.payMoney, c.putMoney});
        const int id = int(Number("select ID from T_CardPutMoney where CardID=?", {c.member.card}));
        const int logs = LogLines();
        const members::CorrectionResult r = members::CorrectRecharge(db(), {id, c.payment, 10});
        EXPECT_EQ(r.outcome.message, QString::fromUtf8(c.refusal));
        // EXPECT_DOUBLE_EQ tolerates only a few ulps, so 140 and 6 must come out as those values.
        EXPECT_DOUBLE_EQ(Money(c.member.card), c.moneyAfter);
        EXPECT_EQ(LogLines(), logs + (r.outcome.stored() ? 1 : 0));
        if (!r.outcome.stored()) {
            // A refusal leaves the recorded payment as it was.
            EXPECT_DOUBLE_EQ(Number("select PayMoney from T_CardPutMoney where ID=?", {id}), c.payMoney);
            continue;
        }
        EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID=?", {c.member.card}), c.scoreAfter);
        // The stored payment becomes the typed text read as a number.
        EXPECT_DOUBLE_EQ(Number("select PayMoney from T_CardPutMoney where ID=?", {id}), QString(c.payment).toDouble());
        EXPECT_TRUE(Logged(QString::fromUtf8(c.log)));
    }
    // After the loop, 1001's row carries the corrected values: credit 120, score 100 / 10 = 10 and
    // bonus 120 − 100 = 20.
    const db::Result row = db().query("select PutMoney,CurScore,CheapMoney from T_CardPutMoney where CardID='1001'");
    EXPECT_EQ(row.value(0, 0).asFloat(), 120);
    EXPECT_EQ(row.value(0, 1).asFloat(), 10);
    EXPECT_EQ(row.value(0, 2).asFloat(), 20);
}

// The score becomes 1000 − 100 + 10 = 910 and the balance 1200 − 1200 + 120 = 120. The card at
// level 02 with upgrade on drops to 01, so the level follows the corrected score downward as well.
TEST_F(BalanceOperationsTest, CorrectionMovesTheLevelWithTheCorrectedScore)
{
    AddMember({.card = "1001", .style = "02", .level = "02", .money = 1200, .score = 1000, .upgrade = true});
    db().exec("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,CurScore,CheapMoney,PayDate,UserMan) "
              "values('1001',1000,1200,100,200,'2026-01-03 10:00:00','admin')");
    const int id = int(Number("select ID from T_CardPutMoney where CardID='1001'"));
    ASSERT_TRUE(members::CorrectRecharge(db(), {id, "100", 10}).outcome.stored());
    EXPECT_EQ(Number("select memberScore from T_MemberInfo where CodeID='1001'"), 910);
    EXPECT_EQ(Scalar("select CardLevel from T_MemberInfo where CodeID='1001'"), "01");
    EXPECT_EQ(Money("1001"), 120);
}

} // namespace
