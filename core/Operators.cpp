#include "Operators.h"
#include "DM.h"

namespace operators {

namespace {
Operator fromRow(const db::Result &r, int row)
{
    return {r.value(row, QStringLiteral("UserCode")).asString().trimmed(),
            r.value(row, QStringLiteral("UserName")).asString().trimmed(),
            r.value(row, QStringLiteral("Power")).asString().trimmed(),
            r.value(row, QStringLiteral("IFSys")).asString().trimmed(),
            r.value(row, QStringLiteral("PassWord")).asString().trimmed()};
}

const QString kSelect = QStringLiteral("select * from D_UserManage  where UserCode=?");
} // namespace

SignIn CheckSignIn(db::Database &db, const QString &code, const QString &typedPassword)
{
    const db::Result r = db.query(kSelect, {code});
    if (r.isEmpty())
        return {};
    SignIn result;
    result.op = fromRow(r, 0);
    if (result.op.password != typedPassword) {
        result.status = SignIn::WrongPassword;
        return result;
    }
    result.status = SignIn::SignedIn;
    result.op.password = typedPassword.trimmed();
    return result;
}

std::optional<Operator> Find(db::Database &db, const QString &code)
{
    const db::Result r = db.query(kSelect, {code});
    if (r.isEmpty())
        return std::nullopt;
    return fromRow(r, 0);
}

void BecomeCurrent(const Operator &op)
{
    CurUserCode = op.code;
    CurUserName = op.name;
    CurUserPower = op.power;
    CurUserIsSys = op.isSys;
    CurUserPassword = op.password;
    LoggedIn = true;
}

bool IsCurrentPassword(const QString &typed)
{
    return LoggedIn && typed == CurUserPassword;
}

bool ChangeOwnPassword(db::Database &db, const QString &newPassword)
{
    try {
        if (db.exec(QStringLiteral("update D_UserManage set [passWord]=? where UserCode=?"), {newPassword, CurUserCode})
            != 1)
            return false;
    } catch (const db::DbError &) {
        return false;
    }
    CurUserPassword = newPassword;
    return true;
}

SaveResult SaveOperator(db::Database &db, const OperatorRecord &record)
{
    try {
        db::Transaction tx(db);
        const bool adding = record.storedCode.isEmpty();
        if ((adding || record.code != record.storedCode.trimmed())
            && !db.query(QStringLiteral("select UserCode from D_UserManage where UserCode=?"), {record.code}).isEmpty())
            return {SaveResult::CodeTaken, {}};
        if (adding)
            db.exec(QStringLiteral("insert into D_UserManage(UserCode,UserName,PassWord,Power) values(?,?,?,?)"),
                    {record.code, record.name, record.password.value_or(QString()), record.power});
        else if (record.password)
            db.exec(QStringLiteral("update D_UserManage set UserCode=?, UserName=?, PassWord=?, Power=? where UserCode=?"),
                    {record.code, record.name, *record.password, record.power, record.storedCode});
        else
            db.exec(QStringLiteral("update D_UserManage set UserCode=?, UserName=?, Power=? where UserCode=?"),
                    {record.code, record.name, record.power, record.storedCode});
        tx.commit();
    } catch (const db::DbError &e) {
        return {SaveResult::Failed, e.text()};
    }
    return {};
}

QString DeleteOperator(db::Database &db, const QString &code)
{
    try {
        const std::optional<Operator> op = Find(db, code);
        if (op && op->isSys == QLatin1String("1"))
            return QStringLiteral("不能删除系统管理员！");
        db.exec(QStringLiteral("delete from D_UserManage where UserCode=?"), {code});
    } catch (const db::DbError &e) {
        return e.text();
    }
    return {};
}

} // namespace operators
