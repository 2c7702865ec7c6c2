#pragma once
// Operators as plain operations: sign-in, the own password, saving and deleting an
// operator. The screens (login, password dialog, operator screen) gather input and
// show what these return.

#include <QString>
#include <optional>

namespace db {
class Database;
}

namespace operators {

struct Operator {
    QString code;
    QString name;
    QString power;
    QString isSys;
    QString password;   // as typed at the login (trimmed)
};

struct SignIn {
    enum Status { UnknownOperator, WrongPassword, SignedIn };
    Status status = UnknownOperator;
    Operator op;
};

// Checks an operator's password: the stored one, trimmed, against the text as typed.
// Throws db::DbError.
SignIn CheckSignIn(db::Database &db, const QString &code, const QString &typedPassword);
// The operator row of `code`, password as stored; nothing when there is none. Throws db::DbError.
std::optional<Operator> Find(db::Database &db, const QString &code);
// Makes `op` the logged-in operator.
void BecomeCurrent(const Operator &op);
// Whether a text is the password the logged-in operator signed in with.
bool IsCurrentPassword(const QString &typed);

// Stores a new password for the logged-in operator; false when it could not be written.
bool ChangeOwnPassword(db::Database &db, const QString &newPassword);

struct OperatorRecord {
    QString storedCode;                // empty for a new operator
    QString code;                      // trimmed
    QString name;
    std::optional<QString> password;   // nothing keeps the stored one
    QString power;
};

struct SaveResult {
    enum Status { Saved, CodeTaken, Failed };
    Status status = Saved;
    QString error;   // the database's text when Failed
};
// Adds or changes an operator; a code another operator has is refused.
SaveResult SaveOperator(db::Database &db, const OperatorRecord &record);
// Why an operator cannot be deleted ("" when it was deleted).
QString DeleteOperator(db::Database &db, const QString &code);

} // namespace operators
