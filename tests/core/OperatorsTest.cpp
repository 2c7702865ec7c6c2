// Operator sign-in, own password, saving and deleting operators, without a window.

#include "support/TestEnv.h"

#include "core/Operators.h"

namespace {

// The fixture adds one helper that reads an operator's stored column straight from D_UserManage.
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
    // The stored password ' pw ' carries spaces. The cases below show it matches 'pw' typed,
    // because the stored text is trimmed.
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
    // The same sign-in is repeated to get the operator record; its name and power come from the
    // row inserted above.
    const operators::SignIn op1 = operators::CheckSignIn(db(), "op1", "pw");
    EXPECT_EQ(op1.op.name, "小王");
    EXPECT_EQ(op1.op.power, "$08;");
    // BecomeCurrent sets the session globals CurUserCode and CurUserPassword, which are read
    // below.
    operators::BecomeCurrent(op1.op);
    EXPECT_EQ(CurUserCode, "op1");
    EXPECT_TRUE(operators::IsCurrentPassword("pw"));
    // ' pw ' is refused even though it is the exact stored text. The stored value is trimmed, the
    // typed one is not.
    EXPECT_FALSE(operators::IsCurrentPassword(" pw "));

    // A new password is kept as its hash, in the file and in the session.
    ASSERT_TRUE(operators::ChangeOwnPassword(db(), " neu "));
    // The typed ' neu ' is stored as the hash of 'neu', so the new password is trimmed before
    // hashing.
    EXPECT_TRUE(IsHashOf(Stored("op1", "PassWord"), "neu"));
    EXPECT_TRUE(IsHashOf(CurUserPassword, "neu"));
    EXPECT_TRUE(operators::IsCurrentPassword("neu"));
    EXPECT_FALSE(operators::IsCurrentPassword("Neu"));
    EXPECT_EQ(operators::CheckSignIn(db(), "op1", "neu").status, operators::SignIn::SignedIn);
    // The old password stops working once the row holds the new hash.
    EXPECT_EQ(operators::CheckSignIn(db(), "op1", "pw").status, operators::SignIn::WrongPassword);
}

TEST_F(OperatorsTest, OperatorChecksAndTheLoginRecord)
{
    const struct {
        const char *code, *name, *password, *confirm;
        operators::OperatorCheck::Field field;
    } cases[] = {
        {" ", "小王", "", "", operators::OperatorCheck::Code},
        {"op1", " ", "", "", operators::OperatorCheck::Name},
        {"op1", "小王", "a", "A", operators::OperatorCheck::Password},
        {"op1", "小王", "a ", "a", operators::OperatorCheck::Password},
        {"op1", "小王", "a", "a", operators::OperatorCheck::None},
        {"op1", "小王", "", "", operators::OperatorCheck::None},
    };
    // Each case names the field CheckOperator flags. A blank code or name is flagged. So is a
    // confirmation that differs in letter case or a trailing space. An empty password with an
    // empty confirmation passes.
    for (const auto &c : cases)
        EXPECT_EQ(operators::CheckOperator(c.code, c.name, c.password, c.confirm).field, c.field) << c.code << c.password;

    // The second argument sets IfChange: true stores 0 and false stores 1.
    ASSERT_TRUE(operators::RecordLogin(db(), "admin", true));
    EXPECT_EQ(Scalar("select IfChange from T_LoginDate where UserMan='admin'"), "0");
    ASSERT_TRUE(operators::RecordLogin(db(), "admin", false));
    EXPECT_EQ(Scalar("select IfChange from T_LoginDate where UserMan='admin'"), "1");
    ASSERT_TRUE(operators::RecordExit(db(), "admin"));
    // Each of the two logins above wrote one sign-in line, and the exit wrote one line.
    EXPECT_EQ(Scalar("select count(*) from T_SysLog where OperInfo='操作员：admin 登录系统'"), "2");
    EXPECT_EQ(Scalar("select count(*) from T_SysLog where OperInfo='操作员：admin 退出系统'"), "1");
    // A login whose log line cannot be stored leaves no shift change either.
    FailWrites("fail_log", "INSERT", "T_SysLog", "x");
    // With inserts into T_SysLog made to fail, the login reports failure. IfChange keeps the 1
    // from the last successful call, so the log line and the login record are written together or
    // not at all.
    EXPECT_FALSE(operators::RecordLogin(db(), "admin", true));
    EXPECT_EQ(Scalar("select IfChange from T_LoginDate where UserMan='admin'"), "1");
    // Removes the injected failure named fail_log from T_SysLog.
    StopFailing("fail_log", "T_SysLog");
}

TEST_F(OperatorsTest, SavingAndDeletingOperators)
{
    using operators::SaveResult;
    // The fields are old code, new code, name, password and power. An empty old code with the new
    // code admin is refused, since admin already exists.
    EXPECT_EQ(operators::SaveOperator(db(), {"", "admin", "冒充", QStringLiteral("x"), ""}).status, SaveResult::CodeTaken);
    // A typed ' pw ' is hashed as 'pw', and storedPassword returns exactly what went into the row.
    const SaveResult saved = operators::SaveOperator(db(), {"", "op1", "小王", QStringLiteral(" pw "), "$01;"});
    ASSERT_EQ(saved.status, SaveResult::Saved);
    EXPECT_TRUE(IsHashOf(Stored("op1", "PassWord"), "pw"));
    EXPECT_EQ(saved.storedPassword, Stored("op1", "PassWord"));

    // No password typed: the stored one stays.
    ASSERT_EQ(operators::SaveOperator(db(), {"op1", "op2", "小王", std::nullopt, "$01;$30;"}).status, SaveResult::Saved);
    // Renaming op1 to op2 moves the row: op2 keeps the hash and takes the new power, and op1 is
    // gone.
    EXPECT_TRUE(IsHashOf(Stored("op2", "PassWord"), "pw"));
    EXPECT_EQ(Stored("op2", "Power"), "$01;$30;");
    EXPECT_EQ(Stored("op1", "PassWord"), "<none>");
    // Renaming onto an existing code is refused as well.
    EXPECT_EQ(operators::SaveOperator(db(), {"op2", "admin", "小王", std::nullopt, ""}).status, SaveResult::CodeTaken);

    // DeleteOperator returns a message, empty on success. The administrator is refused and its row
    // stays.
    EXPECT_EQ(operators::DeleteOperator(db(), "admin"), "不能删除系统管理员！");
    EXPECT_EQ(Stored("admin", "UserName"), "管理员");
    EXPECT_EQ(operators::DeleteOperator(db(), "op2"), "");
    EXPECT_EQ(Stored("op2", "UserName"), "<none>");
}

} // namespace
