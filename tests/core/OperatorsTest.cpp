// Operator sign-in, own password, saving and deleting operators, without a window.

#include "support/TestEnv.h"

#include "core/Operators.h"

namespace {

class OperatorsTest : public KelvoTest {
protected:
    QString Stored(const QString &code, const QString &column)
    {
        const db::Result r = db().query("select " + column + " from D_UserManage where UserCode=?", {code});
        return r.isEmpty() ? QStringLiteral("<none>") : r.value(0, 0).asString();
    }
};

TEST_F(OperatorsTest, SignInCases)
{
    db().exec("insert into D_UserManage(UserCode,UserName,PassWord,Power) values('op1','小王',' pw ','$08;')");
    const struct {
        const char *code, *typed;
        operators::SignIn::Status status;
    } cases[] = {
        {"admin", "admin", operators::SignIn::SignedIn},
        {"admin", "Admin", operators::SignIn::WrongPassword},
        {"admin", "admin ", operators::SignIn::WrongPassword},   // the stored one is trimmed, the typed one not
        {"op1", "pw", operators::SignIn::SignedIn},
        {"op1", "", operators::SignIn::WrongPassword},
        {"nobody", "", operators::SignIn::UnknownOperator},
    };
    for (const auto &c : cases) {
        const operators::SignIn r = operators::CheckSignIn(db(), c.code, c.typed);
        EXPECT_EQ(r.status, c.status) << c.code << " / " << c.typed;
    }
    const operators::SignIn op1 = operators::CheckSignIn(db(), "op1", "pw");
    EXPECT_EQ(op1.op.name, "小王");
    EXPECT_EQ(op1.op.power, "$08;");
    operators::BecomeCurrent(op1.op);
    EXPECT_EQ(CurUserCode, "op1");
    EXPECT_TRUE(operators::IsCurrentPassword("pw"));
    EXPECT_FALSE(operators::IsCurrentPassword(" pw "));

    ASSERT_TRUE(operators::ChangeOwnPassword(db(), "neu"));
    EXPECT_EQ(Stored("op1", "PassWord"), "neu");
    EXPECT_TRUE(operators::IsCurrentPassword("neu"));
}

TEST_F(OperatorsTest, SavingAndDeletingOperators)
{
    using operators::SaveResult;
    EXPECT_EQ(operators::SaveOperator(db(), {"", "admin", "冒充", QStringLiteral("x"), ""}).status, SaveResult::CodeTaken);
    ASSERT_EQ(operators::SaveOperator(db(), {"", "op1", "小王", QStringLiteral("pw"), "$01;"}).status, SaveResult::Saved);
    EXPECT_EQ(Stored("op1", "PassWord"), "pw");

    // No password typed: the stored one stays.
    ASSERT_EQ(operators::SaveOperator(db(), {"op1", "op2", "小王", std::nullopt, "$01;$30;"}).status, SaveResult::Saved);
    EXPECT_EQ(Stored("op2", "PassWord"), "pw");
    EXPECT_EQ(Stored("op2", "Power"), "$01;$30;");
    EXPECT_EQ(Stored("op1", "PassWord"), "<none>");
    EXPECT_EQ(operators::SaveOperator(db(), {"op2", "admin", "小王", std::nullopt, ""}).status, SaveResult::CodeTaken);

    EXPECT_EQ(operators::DeleteOperator(db(), "admin"), "不能删除系统管理员！");
    EXPECT_EQ(Stored("admin", "UserName"), "管理员");
    EXPECT_EQ(operators::DeleteOperator(db(), "op2"), "");
    EXPECT_EQ(Stored("op2", "UserName"), "<none>");
}

} // namespace
