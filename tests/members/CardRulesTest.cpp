/*
 * Checks the card rules and the member form checks as plain calls, with no database. The rules
 * cover how much credit and score a payment earns, the remark text for a card style and which
 * level band a score falls into. The form checks cover the refusal text each screen shows, or the
 * first failing field, where None means every check passed.
 */
#include "members/CardRules.h"
#include "members/MemberForm.h"

#include <gtest/gtest.h>

using namespace cards;

// LeadingWholeNumber keeps only the digits before the point, so "150.50" gives 150 and an empty
// text or ".5" gives 0.
TEST(CardRules, CreditOfAPayment)
{
    EXPECT_EQ(LeadingWholeNumber(QStringLiteral("150.50")), 150);
    EXPECT_EQ(LeadingWholeNumber(QString()), 0);
    EXPECT_EQ(LeadingWholeNumber(QStringLiteral(".5")), 0);
    // 120 per 100: 150 credits 180; count style 50 yuan for 10 uses: 100 credits 20.
    EXPECT_EQ(RechargeCredit(100, 120, 150), 180);
    EXPECT_EQ(RechargeCredit(50, 10, 100), 20);
    // A rate of 100 per 100 credits exactly the payment.
    EXPECT_EQ(RechargeCredit(100, 100, 33), 33);
    // 3 yuan at 100 for 150: 4.5 rounds to the even 4.
    EXPECT_EQ(RechargeCredit(100, 150, 3), 4);
    EXPECT_DOUBLE_EQ(OpeningCredit(100, 120, 33), 39.6);
    // A count payment must be a multiple of the cost, 0 included; a cost of 0 accepts nothing.
    EXPECT_TRUE(IsCountPayment(100, 50));
    EXPECT_TRUE(IsCountPayment(0, 50));
    EXPECT_FALSE(IsCountPayment(120, 50));
    EXPECT_FALSE(IsCountPayment(100, 0));
    // The score is the payment over the divisor, cut to a whole number: 150.5 gives 15 and 25
    // gives 2, while a divisor of 0 gives 0.
    EXPECT_EQ(PaymentScore(150.5, 10), 15);
    EXPECT_EQ(PaymentScore(25, 10), 2);
    EXPECT_EQ(PaymentScore(150, 0), 0);
}

// Style 01 fills in the credit per 100, showing an empty value as 0; style 02 uses the price and
// the number of uses; any other style gets an empty remark.
TEST(CardRules, StyleRemark)
{
    EXPECT_EQ(StyleRemark(QStringLiteral("01"), QStringLiteral("120"), {}, {}), QStringLiteral("交费100元相当于存入卡中120元"));
    EXPECT_EQ(StyleRemark(QStringLiteral("01"), {}, {}, {}), QStringLiteral("交费100元相当于存入卡中0元"));
    EXPECT_EQ(StyleRemark(QStringLiteral("02"), {}, QStringLiteral("50"), QStringLiteral("10")),
              QStringLiteral("交费50元 可以消费10次"));
    EXPECT_EQ(StyleRemark(QStringLiteral("03"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")), QString());
}

// Each band is an id with its lowest and highest score. "00", running from 0 to −1, holds no
// score, and 5000 lies above every band, so no level is returned for it.
TEST(CardRules, LevelForScorePicksTheLowestIdAmongOverlappingBands)
{
    const QList<LevelBand> bands{{QStringLiteral("02"), 1000, 4999}, {QStringLiteral("01"), 0, 999},
                                 {QStringLiteral("09"), 900, 1200}, {QStringLiteral("00"), 0, -1}};
    // 1000 lies in both 02 and 09, and the lower id wins.
    EXPECT_EQ(LevelForScore(bands, 1000), QStringLiteral("02"));
    EXPECT_EQ(LevelForScore(bands, 999), QStringLiteral("01"));
    EXPECT_EQ(LevelForScore(bands, 950), QStringLiteral("01"));   // 01 and 09 both hold it
    EXPECT_EQ(LevelForScore(bands, 1100), QStringLiteral("02"));  // 02 and 09 both hold it
    EXPECT_FALSE(LevelForScore(bands, 5000).has_value());
}


// NoCardRefusal puts the action word into the refusal for 0000 and returns empty for any other
// card.
TEST(CardRules, RefusalsOfTheMemberScreens)
{
    EXPECT_EQ(cards::NoCardRefusal(QStringLiteral("0000"), QStringLiteral("修改")), QStringLiteral("0000为无卡会员,不能修改！"));
    EXPECT_EQ(cards::NoCardRefusal(QStringLiteral("1001"), QStringLiteral("修改")), QString());

    // Empty text and "0" are accepted payments; a fraction or text that is not a number is
    // refused.
    const struct { int cost; const char *pay; bool ok; } payments[] = {
        {50, "100", true}, {50, "", true}, {50, "0", true}, {50, "120", false}, {50, "100.5", false}, {50, "abc", false},
    };
    for (const auto &p : payments)
        EXPECT_EQ(cards::CountPaymentRefusal(p.cost, QString::fromLatin1(p.pay)).isEmpty(), p.ok) << p.pay;
    EXPECT_EQ(cards::CountPaymentRefusal(50, QStringLiteral("120")), QStringLiteral("你输入的金额必须是：50 倍数或者0！"));

    // An empty password needs no confirmation, and surrounding spaces are ignored but letter case
    // is not.
    EXPECT_EQ(cards::PasswordConfirmRefusal(QString(), QStringLiteral("x")), QString());
    EXPECT_EQ(cards::PasswordConfirmRefusal(QStringLiteral(" a "), QStringLiteral("a")), QString());
    EXPECT_EQ(cards::PasswordConfirmRefusal(QStringLiteral("a"), QStringLiteral("A")), QStringLiteral("两次输入的密码不一样，请重新输入!"));
}

// CheckMemberFields reports the first failing field in the order card, name, listed style,
// identity number.
TEST(CardRules, MemberEditorChecksInTheirOrder)
{
    using members::MemberFormCheck;
    const struct {
        const char *card, *name;
        bool styleListed;
        const char *idCard;
        MemberFormCheck::Field field;
        MemberFormCheck::Box box;
    } fields[] = {
        {" ", "", false, "", MemberFormCheck::Card, MemberFormCheck::CardWarning},
        {"1001", " ", false, "", MemberFormCheck::Name, MemberFormCheck::Warning},
        {"1001", "张三", false, "", MemberFormCheck::Style, MemberFormCheck::Warning},
        {"1001", "张三", true, "123", MemberFormCheck::IdCard, MemberFormCheck::Notice},
        {"1001", "张三", true, "", MemberFormCheck::None, MemberFormCheck::Warning},
    };
    for (const auto &f : fields)
        EXPECT_EQ(members::CheckMemberFields(f.card, QString::fromUtf8(f.name), f.styleListed, f.idCard).field, f.field)
            << f.card << f.idCard;

    // CheckMemberPayment checks style, then password confirmation, then the amount. A cost of 0 on
    // a stored-value card is reported as a style problem.
    const struct {
        bool adding;
        const char *style, *password, *confirm;
        cards::CardKind kind;
        const char *amount;
        int cost;
        MemberFormCheck::Field field;
    } payments[] = {
        {true, " ", "", "", cards::StoredValueCard, "0", 100, MemberFormCheck::Style},
        {true, "02", "a", "b", cards::StoredValueCard, "0", 100, MemberFormCheck::Password},
        {true, "02", "", "b", cards::StoredValueCard, "0", 100, MemberFormCheck::None},
        {true, "02", "", "", cards::StoredValueCard, "0", 0, MemberFormCheck::Style},
        {true, "04", "", "", cards::CountCard, "120", 50, MemberFormCheck::Amount},
        {true, "04", "", "", cards::CountCard, "100", 50, MemberFormCheck::None},
        {false, "04", "", "", cards::CountCard, "120", 50, MemberFormCheck::None},   // the balance is not typed
        {true, "0", "", "", cards::DiscountCard, "", 0, MemberFormCheck::None},
    };
    for (const auto &p : payments)
        EXPECT_EQ(members::CheckMemberPayment(p.adding, p.style, p.password, p.confirm, p.kind, p.amount, p.cost).field,
                  p.field)
            << p.style << p.password << p.amount;
}

// Refuses a transfer to the same card, one with no target, or one with an amount above the
// balance. An amount equal to the balance passes, and moving everything ignores the typed amount.
TEST(CardRules, TransferRefusalsBeforeTheQuestion)
{
    const struct { const char *source, *target; bool all; double amount, balance; const char *why; } cases[] = {
        {"1001", "1001", false, 1, 10, "不能向自己卡上转帐!"},
        {"1001", "", true, 0, 10, "请选择要转入的会员卡!"},
        {"1001", "1002", false, 10.01, 10, "转出的金额不能大于转出卡的当前剩余金额!"},
        {"1001", "1002", false, 10, 10, ""},
        {"1001", "1002", true, 99, 10, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TransferRefusal(c.source, c.target, c.all, c.amount, c.balance), QString::fromUtf8(c.why)) << c.why;
}
