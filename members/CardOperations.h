#pragma once
// Everything that writes a member card, as plain operations: the database and a request
// in, an outcome out, one transaction inside. The screens gather input, ask their
// questions, call one of these and show what it returns.

#include "core/CardKind.h"
#include "core/Outcome.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace db {
class Database;
}

namespace members {

// The member without a card, which no card operation may touch.
inline const QString kNoCardMember = QStringLiteral("0000");

// Why a style whose price (CostMoney) is 0 cannot take a payment.
QString UnusableStyleRefusal();

// ---- registration and editing ----

struct MemberRecord {
    int rowId = -1;                    // the row to change; -1 registers a new member
    QString card;                      // trimmed
    cards::CardKind kind = cards::StoredValueCard;
    QString style;                     // CheapMode
    std::optional<QString> password;   // nothing keeps the stored password
    int openingPayment = 0;            // whole yuan paid at registration
    QString referrer;                  // card that introduced a new member, may be empty
    int referrerPoints = 0;            // points the referrer earns
    int costStand = 0;                 // money per score point
    double memberScore = 0;            // kept as typed when a member is changed
    // The member's other columns (name, level, contact data...), written as they stand.
    QList<QPair<QString, QVariant>> details;
};

// Registers a member with the opening payment of a stored-value or count card
// (recorded like a recharge) and the referrer's bonus, or changes one. Refuses a card
// number another member has, a negative payment, a count payment that is not a
// multiple of the style's price and a style that cannot credit anything.
Outcome SaveMember(db::Database &db, const MemberRecord &record);

// ---- card operations of the member list ----

// Removes a member with every row of its history and, once stored, its photograph.
Outcome DeleteMember(db::Database &db, const QString &card);
// Reports a card lost (state 3) or undoes the report (state 1).
Outcome SetCardLost(db::Database &db, const QString &card, bool lost);

struct CardNumberChange {
    QString oldCard;
    QString newCard;                      // trimmed
    QString memberName;
    std::optional<QString> newPassword;   // stored-value and count cards only
};
// Gives a member a new card number and carries its history over.
Outcome ChangeCardNumber(db::Database &db, const CardNumberChange &change);
Outcome ClearPassword(db::Database &db, const QString &card);

// ---- recharge ----

struct RechargeRequest {
    QString card;
    double payment = 0;   // yuan, at most two decimals
    int costStand = 0;    // money per score point
    QString opKey = {};        // the counter's key of this recharge; a key found stored books nothing
};

struct RechargeResult {
    Outcome outcome;
    double credit = 0;    // yuan or uses put into the card
    double bonus = 0;
    int score = 0;
    QString paymentText;  // "150.00"
    QString creditText;   // "180.00", or "20" uses
    bool repeated = false; // the key was stored already: nothing booked this time
};

// Why a payment text cannot be a payment: empty, zero, negative, not plain digits with
// an optional point, or more than two decimals; "" when it can.
QString PaymentRefusal(const QString &text);

// Takes a payment into a stored-value or count card in state 1, by the card's style as
// it stands now; the balance is added in the statement, on whole cents.
RechargeResult Recharge(db::Database &db, const RechargeRequest &request);

} // namespace members
