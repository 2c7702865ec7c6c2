// The system parameters' checks and storing, without a window.

#include "support/TestEnv.h"

#include "core/Parameters.h"
#include "core/Routines.h"

TEST(ParameterRules, NumbersAreWholeAndNotNegative)
{
    using parameters::Result;
    // Each case holds three texts and the field and message Check reports. Cost standard and
    // reward score must be whole and not negative. The balance threshold may be any amount that is
    // not negative. Empty texts pass.
    const struct {
        const char *costStand, *getScore, *lessMoney;
        Result::Field field;
        const char *message;
    } cases[] = {
        {"-1", "0", "0", Result::CostStand, "商品消费积分，消费金额不能为负数！"},
        {"2.5", "0", "0", Result::CostStand, "商品消费积分，消费金额必须是整数！"},
        {"10", "-3", "0", Result::GetScore, "奖励积分不能为负数！"},
        {"10", "x", "0", Result::GetScore, "奖励积分必须是整数！"},
        {"10", "5", "-0.01", Result::LessMoney, "余额提醒设置中，余额少于数不能为负数！"},
        {"10", "5", "nan", Result::LessMoney, "余额提醒设置中，余额少于数必须是金额！"},
        {"", "", "", Result::None, ""},
        {"10", "5", "12.5", Result::None, ""},
    };
    for (const auto &c : cases) {
        parameters::Input in;
        // Latin-1 is enough because every input text here is ASCII, while the Chinese messages go
        // through fromUtf8.
        in.costStand = QString::fromLatin1(c.costStand);
        in.getScore = QString::fromLatin1(c.getScore);
        in.lessMoney = QString::fromLatin1(c.lessMoney);
        const Result r = parameters::Check(in);
        EXPECT_EQ(r.field, c.field) << c.message;
        EXPECT_EQ(r.outcome.message, QString::fromUtf8(c.message));
    }
    // Only the config.ini key is written when the row was not edited: nothing to check.
    parameters::Input keyOnly;
    // When the row was not edited, only the config.ini key is saved, so the invalid costStand
    // below is never checked.
    keyOnly.rowEdited = false;
    keyOnly.costStand = QStringLiteral("-1");
    EXPECT_TRUE(parameters::Check(keyOnly).outcome.stored());
}

class ParametersTest : public KelvoTest {};

TEST_F(ParametersTest, SavingWritesTheRowAndTheKey)
{
    parameters::Input in;
    in.costStand = QStringLiteral("20");
    in.getScore = QStringLiteral("5");
    // Stored rounded to cents, as 12.35.
    in.lessMoney = QStringLiteral("12.346");
    in.unitName = QStringLiteral("老王's 小店");
    // Written to config.ini as IfInputPW, 1 for true.
    in.inputPassword = true;
    ASSERT_TRUE(parameters::Save(db(), in, appPath() + "config.ini").outcome.stored());
    EXPECT_EQ(Scalar("select CostStand from T_SysSet"), "20");
    EXPECT_EQ(Scalar("select LessMoney from T_SysSet"), "12.35");
    EXPECT_EQ(Scalar("select UnitName from T_SysSet"), "老王's 小店");
    EXPECT_EQ(IniRead("ParaSet", "IfInputPW", "0", appPath() + "config.ini"), "1");

    in.costStand = QStringLiteral("-5");
    in.inputPassword = false;
    const parameters::Result refused = parameters::Save(db(), in, appPath() + "config.ini");
    // A negative cost standard refuses the whole save. IfInputPW therefore stays 1 even though
    // inputPassword is now false.
    EXPECT_EQ(refused.outcome.status, Outcome::Refused);
    EXPECT_EQ(Scalar("select CostStand from T_SysSet"), "20");
    EXPECT_EQ(IniRead("ParaSet", "IfInputPW", "0", appPath() + "config.ini"), "1") << "a refusal writes nothing";

    ASSERT_TRUE(parameters::SaveAutoBackup(true, QStringLiteral("9"), appPath() + "config.ini"));
    EXPECT_EQ(IniRead("ParaSet", "IfAutoBack", "0", appPath() + "config.ini"), "1");
    // The IniRead defaults differ from the expected values, so each key must really have been
    // written.
    EXPECT_EQ(IniRead("ParaSet", "IfAutoback_Clock", "12", appPath() + "config.ini"), "9");
    ASSERT_TRUE(parameters::SaveAutoBackup(false, QStringLiteral("3"), appPath() + "config.ini"));
    EXPECT_EQ(IniRead("ParaSet", "IfAutoBack", "1", appPath() + "config.ini"), "0");
    // Turning automatic backup off leaves the stored hour at 9 rather than writing the new 3.
    EXPECT_EQ(IniRead("ParaSet", "IfAutoback_Clock", "12", appPath() + "config.ini"), "9");
}
