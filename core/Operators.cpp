/*
 * Carries out operator sign-in, login and exit logging, own-password changes and the adding,
 * changing and deleting of D_UserManage rows on the db::Database the caller passes. Rows come from
 * one shared query into Operator values with every field trimmed. Passwords are hashed with
 * crypto::HashPassword before any write and checked with crypto::PasswordMatches, so only hashes
 * reach the table and the CurUser* globals. BecomeCurrent fills those globals, and
 * IsCurrentPassword and ChangeOwnPassword rely on it having run first.
 */
#include "Operators.h"
#include "DM.h"
#include "OperationLog.h"
#include "platform/crypto/PasswordHash.h"

namespace operators {

namespace {
// Columns are read by name from the select * row, and each value is trimmed, the stored password
// hash included.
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
    // An unknown code returns the default SignIn, whose status is UnknownOperator and whose
    // operator is empty.
    if (r.isEmpty())
        return {};
    SignIn result;
    result.op = fromRow(r, 0);
    if (!crypto::PasswordMatches(result.op.password, typedPassword)) {
        result.status = SignIn::WrongPassword;
        return result;
    }
    result.status = SignIn::SignedIn;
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

bool RecordLogin(db::Database &db, const QString &code, bool atStart)
{
    const QVariantList c{code};
    try {
        db::Transaction tx(db);
        const db::Result shift = db.query(QStringLiteral("select IfChange from  T_LoginDate  where UserMan=?"), c);
        // With no row yet, one is inserted with IfChange 0 for a start-up login and 1 for a shift
        // change. A start-up login that finds IfChange 0 only moves LastDate, so the open shift
        // keeps its LoginDate. Every other case restarts both dates and sets IfChange from
        // atStart, such as a start-up after a shift change (IfChange 1) or a NULL IfChange.
        if (shift.isEmpty())
            db.exec(QStringLiteral("Insert into T_LoginDate(UserMan,LoginDate,LastDate,IfChange) values(?,Now(),now(),?)"),
                    {code, atStart ? 0 : 1});
        else if (atStart && !shift.value(0, 0).isNull() && shift.value(0, 0).asInt() == 0)
            db.exec(QStringLiteral("Update T_LoginDate set LastDate=Now() where UserMan=?"), c);
        else
            db.exec(QStringLiteral("Update T_LoginDate set LoginDate=Now(), LastDate=Now(),ifChange=? where UserMan=?"),
                    {atStart ? 0 : 1, code});
        // The log line is written inside the same transaction, so if it fails the T_LoginDate
        // change is dropped too and the function returns false.
        oplog::Write(db, QStringLiteral("操作员：") + code + QStringLiteral(" 登录系统"));
        tx.commit();
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

bool RecordExit(db::Database &db, const QString &code)
{
    try {
        oplog::Write(db, QStringLiteral("操作员：") + code + QStringLiteral(" 退出系统"));
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

bool IsCurrentPassword(const QString &typed)
{
    // Compares against the hash kept by BecomeCurrent or ChangeOwnPassword, and is always false
    // before anyone has logged in.
    return LoggedIn && crypto::PasswordMatches(CurUserPassword, typed);
}

bool ChangeOwnPassword(db::Database &db, const QString &newPassword)
{
    const QString hash = crypto::HashPassword(newPassword.trimmed());
    try {
        // Success needs exactly one changed row, so a code missing from the table gives false.
        if (db.exec(QStringLiteral("update D_UserManage set [passWord]=? where UserCode=?"), {hash, CurUserCode}) != 1)
            return false;
    } catch (const db::DbError &) {
        return false;
    }
    // The global changes only after the row is written, so the old password stays the current one
    // when the write fails.
    CurUserPassword = hash;
    return true;
}

OperatorCheck CheckOperator(const QString &code, const QString &name, const QString &password, const QString &confirm)
{
    // The checks run in the order code, name, password and stop at the first failure. The
    // passwords are compared untrimmed, so "abc" and "abc " differ.
    if (code.trimmed().isEmpty())
        return {OperatorCheck::Code, QStringLiteral("操作员编号不能为空！")};
    if (name.trimmed().isEmpty())
        return {OperatorCheck::Name, QStringLiteral("操作员名称不能为空！")};
    if (password != confirm)
        return {OperatorCheck::Password, QStringLiteral("两次输入的密码不一致，请在输入一次！")};
    return {};
}

SaveResult SaveOperator(db::Database &db, const OperatorRecord &record)
{
    if (record.code.trimmed().isEmpty() || record.name.trimmed().isEmpty())
        return {SaveResult::Failed, QStringLiteral("操作员编号和名称不能为空！"), std::nullopt};
    // The hash is made before the transaction starts. With no password given, an update keeps the
    // stored hash and a new operator gets an empty string.
    const std::optional<QString> hash =
        record.password ? std::optional<QString>(crypto::HashPassword(record.password->trimmed())) : std::nullopt;
    try {
        db::Transaction tx(db);
        const bool adding = record.storedCode.isEmpty();
        // The duplicate check runs only when adding or when the code changes, so saving an
        // operator under its own code is not refused.
        if ((adding || record.code != record.storedCode.trimmed())
            && !db.query(QStringLiteral("select UserCode from D_UserManage where UserCode=?"), {record.code}).isEmpty())
            return {SaveResult::CodeTaken, {}, std::nullopt};
        if (adding)
            db.exec(QStringLiteral("insert into D_UserManage(UserCode,UserName,PassWord,Power) values(?,?,?,?)"),
                    {record.code, record.name, hash.value_or(QString()), record.power});
        else if (hash)
            db.exec(QStringLiteral("update D_UserManage set UserCode=?, UserName=?, PassWord=?, Power=? where UserCode=?"),
                    {record.code, record.name, *hash, record.power, record.storedCode});
        else
            db.exec(QStringLiteral("update D_UserManage set UserCode=?, UserName=?, Power=? where UserCode=?"),
                    {record.code, record.name, record.power, record.storedCode});
        tx.commit();
    } catch (const db::DbError &e) {
        return {SaveResult::Failed, e.text(), std::nullopt};
    }
    return {SaveResult::Saved, {}, hash};
}

QString DeleteOperator(db::Database &db, const QString &code)
{
    try {
        const std::optional<Operator> op = Find(db, code);
        // Only isSys exactly "1" blocks deletion. For an unknown code the delete matches no row
        // and an empty string is still returned.
        if (op && op->isSys == QLatin1String("1"))
            return QStringLiteral("不能删除系统管理员！");
        db.exec(QStringLiteral("delete from D_UserManage where UserCode=?"), {code});
    } catch (const db::DbError &e) {
        return e.text();
    }
    return {};
}

} // namespace operators
