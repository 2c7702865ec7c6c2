#include "MembersFixture.h"

#include "members/CardSettings.h"

using namespace cardsettings;

TEST(CardSettingsRules, LevelChecks)
{
    // Each row pairs an input with the field that should be flagged and the exact message. The
    // leading {} leaves the input's first member value-initialised, so the strings fill the
    // members after it in declaration order.
    const struct {
        LevelInput in;
        Field field;
        const char *message;
    } cases[] = {
        {{{}, " ", "钻石", "0.8", "1", "2"}, Field::LevelId, "会员卡ID不能为空！请输入..."},
        {{{}, "05", "", "0.8", "1", "2"}, Field::LevelName, "级别名称不能为空！请输入..."},
        {{{}, "05", "钻石", "", "1", "2"}, Field::LevelRate, "折扣率不能为空！请输入..."},
        {{{}, "05", "钻石", "abc", "1", "2"}, Field::LevelRate, "折扣率必须是0到1之间的数字！"},
        {{{}, "05", "钻石", "0.8", "", "2"}, Field::LevelScoreUp, "积分区间不能为空！"},
        {{{}, "05", "钻石", "0.8", "1", " "}, Field::LevelScoreUp, "积分区间不能为空！"},
        {{{}, "05", "钻石", "0.8", "500", "100"}, Field::LevelScoreDown,
         "积分区间 \"上线积分\"不能比\"下线积分\"小！请修改..."},
        {{{}, "05", "钻石", "0.8", "1.5", "2"}, Field::LevelScoreUp, "积分必须是不超过8位的整数！"},
        {{{}, "05", "钻石", "0.8", "1", "100000000"}, Field::LevelScoreDown, "积分必须是不超过8位的整数！"},
        {{{}, "05", "钻石", "0.8", "100", "100"}, Field::None, ""},
        {{{}, "05", "钻石", "0", "150000", "99999999"}, Field::None, ""},
    };
    // A lone space counts as empty. "500"/"100" fails because the upper bound exceeds the lower.
    // "100"/"100" passes, so equal bounds are allowed. "1.5" fails the integer rule, and nine
    // digits fail while "99999999" passes.
    for (const auto &c : cases) {
        const Result r = CheckLevel(c.in);
        // The rate is streamed into the failure text so a failing row can be told apart.
        EXPECT_EQ(r.outcome.message, QString::fromUtf8(c.message)) << c.in.rate.toStdString();
        EXPECT_EQ(r.field, c.field) << c.message;
    }
    // 1.5 clamps to 1 and -0.2 clamps to 0. 0.855 must come back as 0.86, so a half at the third
    // place rounds up.
    EXPECT_DOUBLE_EQ(StoredRate(1.5), 1);
    EXPECT_DOUBLE_EQ(StoredRate(-0.2), 0);
    EXPECT_DOUBLE_EQ(StoredRate(0), 0);
    EXPECT_DOUBLE_EQ(StoredRate(0.855), 0.86);
}

TEST(CardSettingsRules, StyleChecks)
{
    const struct {
        StyleInput in;
        Field field;
        const char *message;
    } cases[] = {
        {{{}, "", "x", "01", "1", ""}, Field::StyleId, "优惠编号ID不能为空,且不能重复！"},
        {{{}, "05", " ", "01", "1", ""}, Field::StyleName, "优惠项目名称不能为空！"},
        {{{}, "05", "x", "", "1", ""}, Field::StyleKind, "请选择优惠种类！"},
        {{{}, "05", "x", "02", "10", "0"}, Field::StyleCost, "计次消费的交费金额不能为空或者为0！请输入..."},
        {{{}, "05", "x", "02", "10", ""}, Field::StyleCost, "计次消费的交费金额不能为空或者为0！请输入..."},
        {{{}, "05", "x", "02", "10", "100000000"}, Field::StyleCost, "金额和次数必须是不超过8位的整数！"},
        {{{}, "05", "x", "01", "12.5", ""}, Field::StyleCredit, "金额和次数必须是不超过8位的整数！"},
        {{{}, "05", "x", "01", "", ""}, Field::None, ""},
        {{{}, "05", "x", "02", "99999999", "99999999"}, Field::None, ""},
    };
    // For kind "02", a cost of "" or "0" is refused and nine digits break the 8-digit rule. For
    // kind "01", a fractional credit is refused but an empty one passes.
    for (const auto &c : cases) {
        const Result r = CheckStyle(c.in);
        EXPECT_EQ(r.outcome.message, QString::fromUtf8(c.message)) << c.in.cheapMoney.toStdString();
        EXPECT_EQ(r.field, c.field) << c.message;
    }
}

class CardSettingsTest : public MembersTest {};

TEST_F(CardSettingsTest, BuiltInRowsAndStylesInUseStay)
{
    // The no-card customer's level and style are built in.
    EXPECT_EQ(DeleteLevel(db(), "00").outcome.status, Outcome::Refused);
    // Saving over "00" is refused, and the count below proves its name stayed unchanged.
    EXPECT_EQ(SaveLevel(db(), {"00", "00", "改", "1", "0", "1"}).outcome.status, Outcome::Refused);
    EXPECT_EQ(DeleteStyle(db(), "0").outcome.status, Outcome::Refused);
    EXPECT_EQ(Number("select count(*) from D_MemberLevel where ID='00' and UserName<>'改'"), 1);

    // A member holding style "02" is what blocks that style's deletion; the unused "01" deletes.
    AddMember({.card = "1001", .style = "02"});
    const Result inUse = DeleteStyle(db(), "02");
    EXPECT_EQ(inUse.outcome.message, QStringLiteral("会员卡中现在有此优惠方式不能删除！"));
    EXPECT_EQ(Number("select count(*) from D_CardCheapStyle where CheapID='02'"), 1);
    EXPECT_TRUE(DeleteStyle(db(), "01").stored());
    EXPECT_EQ(Number("select count(*) from D_CardCheapStyle where CheapID='01'"), 0);

    // A code another row has is refused with the field to correct; renaming to a free one works.
    const Result taken = SaveLevel(db(), {"01", "02", "普通", "1", "0", "10"});
    // Renaming "01" to the existing "02" flags the ID field rather than storing.
    EXPECT_EQ(taken.field, Field::LevelId);
    EXPECT_EQ(taken.outcome.message, QStringLiteral("你输入的会员卡ID已经存在，请再输入一个ID号！"));
    // The rename to "09" stores, and its rate 0.855 is rounded to 0.86 before it is written.
    ASSERT_TRUE(SaveLevel(db(), {"01", "09", "普通", "0.855", "0", "10"}).stored());
    EXPECT_EQ(Number("select rate from D_MemberLevel where ID='09' and SysSet=0"), 0.86);
    // An empty style ID is refused on the ID field before any database check.
    EXPECT_EQ(SaveStyle(db(), {"", "02", "x", "01", "1", ""}).field, Field::StyleId);
}
