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
    QString password;   // as stored: a salted hash (a file not yet upgraded may hold the text)
};

struct SignIn {
    enum Status { UnknownOperator, WrongPassword, SignedIn };
    Status status = UnknownOperator;
    Operator op;
};

// Checks the text as typed against the operator's stored password (see crypto::PasswordMatches).
// Throws db::DbError.
SignIn CheckSignIn(db::Database &db, const QString &code, const QString &typedPassword);
// The operator row of `code`, password as stored; nothing when there is none. Throws db::DbError.
std::optional<Operator> Find(db::Database &db, const QString &code);
// Makes `op` the logged-in operator (CurUserPassword keeps his stored hash, not the text).
void BecomeCurrent(const Operator &op);
// Records a login in one transaction: the shift in T_LoginDate (a start-up login keeps an
// open shift, a shift change opens a new one) and the log line. False when not stored.
bool RecordLogin(db::Database &db, const QString &code, bool atStart);
// Logs the operator's leaving the program; false when the line could not be stored.
bool RecordExit(db::Database &db, const QString &code);
// Whether a text is the password the logged-in operator signed in with.
bool IsCurrentPassword(const QString &typed);

// Stores a new password (trimmed, hashed) for the logged-in operator; false when it could
// not be written.
bool ChangeOwnPassword(db::Database &db, const QString &newPassword);

struct OperatorRecord {
    QString storedCode;                // empty for a new operator
    QString code;                      // trimmed
    QString name;
    std::optional<QString> password;   // as typed, stored trimmed and hashed; nothing keeps the stored one
    QString power;
};

// The operator screen's checks before anything is read: code and name given, the two
// password edits alike (compared as typed).
struct OperatorCheck {
    enum Field { None, Code, Name, Password };
    Field field = None;
    QString message;
};
OperatorCheck CheckOperator(const QString &code, const QString &name, const QString &password, const QString &confirm);

struct SaveResult {
    enum Status { Saved, CodeTaken, Failed };
    Status status = Saved;
    QString error;                          // the database's text when Failed
    std::optional<QString> storedPassword;  // the hash stored for a new password
};
// Adds or changes an operator; a code another operator has is refused.
SaveResult SaveOperator(db::Database &db, const OperatorRecord &record);
// Why an operator cannot be deleted ("" when it was deleted).
QString DeleteOperator(db::Database &db, const QString &code);

} // namespace operators
