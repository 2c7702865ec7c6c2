#pragma once
// Balance transfer between stored-value cards, conversion of a discount card and the
// correction of a recharge: each one transaction on the balances as they stand.

#include "core/CardKind.h"
#include "core/Outcome.h"

#include <optional>

namespace members {

struct BalanceTransfer {
    QString source;
    QString target;
    std::optional<double> amount;   // nothing moves the whole balance
};

struct TransferResult {
    Outcome outcome;
    double moved = 0;
};

// Moves the whole balance or a part of it from one stored-value card to another,
// subtracting and adding in the statements.
TransferResult TransferBalance(db::Database &db, const BalanceTransfer &transfer);

struct CardConversion {
    QString card;
    QString style;                     // CheapID chosen
    QString payment;                   // whole yuan as typed; empty is 0
    std::optional<QString> password;   // nothing keeps the stored one
    int costStand = 0;
};

struct ConversionResult {
    Outcome outcome;
    cards::CardKind kind = cards::StoredValueCard;
    double credit = 0;
};

// Turns a discount card into a stored-value or count card by the chosen style, with an
// opening payment recorded like a recharge. The previous balance is replaced.
ConversionResult ConvertDiscountCard(db::Database &db, const CardConversion &conversion);

struct RechargeCorrection {
    int rowId = 0;          // T_CardPutMoney.ID
    QString payment;        // the corrected payment as typed
    int costStand = 0;
};

struct CorrectionResult {
    Outcome outcome;
    QString creditText;     // what the corrected recharge puts into the card
};

// Rewrites a recharge with a new payment by the card's current style: the old credit
// and score are taken back and the new ones put on, in the statements.
CorrectionResult CorrectRecharge(db::Database &db, const RechargeCorrection &correction);

} // namespace members
