#pragma once
// Pure rules of the point of sale: line rate, money rounding, score points and the
// split of a stored-value balance plus cash. Screens call these; tests need no window.

#include "core/CardKind.h"

#include <QString>
#include <optional>

namespace SaleRules {

// Member rate handed to the sale screen from the level's rate text: "不打" is no
// discount, "0.00" a level that pays nothing; an empty or unreadable rate (a member
// without a valid level) sells at full price.
double MemberRate(const QString &rateText);
// Rate applied to a line: the member rate when the goods' lowest rate is 0 or below
// the member rate, else the goods' lowest rate (a floor under the discount).
double LineRate(double memberRate, double goodsDisc);

struct LineAmounts {
    double unitPrice = 0;   // sale price × rate, unrounded
    double discPrice = 0;   // unit price, two decimals
    double sumPrice = 0;    // quantity × unrounded unit price, two decimals
};
LineAmounts ComputeLine(double salePrice, double rate, double quantity);

// Points for a paid amount: the amount rounded to a whole number with halves to the
// even neighbour (24.5 gives 24, 25.5 gives 26), divided whole by CostStand. A
// CostStand of 0 or less awards nothing.
int Points(double paid, int costStand);

// How a sale is settled.
enum class PayPath {
    CardPayment,       // stored-value card, from the balance
    PlainSale,         // discount card or no-card customer
    CashOnly,          // stored-value card, cash box ticked, cash only
    BalancePlusCash,   // stored-value card, cash box ticked, balance used up plus cash
};
// A card of unknown kind sells as a discount card does.
PayPath ChoosePath(std::optional<cards::CardKind> kind, bool cashTicked, bool balancePlusCash);
// IfMoney code stored with the consumption.
int IfMoneyCode(PayPath path);

// Cash part of a balance-plus-cash sale; valid only when the amount is at least the
// balance, so the balance is never cleared for a smaller amount.
struct BalanceCashSplit {
    bool valid = false;
    double cardPart = 0;
    double cashPart = 0;
};
BalanceCashSplit SplitBalanceCash(double amount, double balance);

// A card the desk does not sell to: not in the normal state (1), or past its expiry date
// when it has one (dates as "yyyy-MM-dd").
bool CardBlocked(const QString &state, bool expires, const QString &expiryDate, const QString &today);
// The low-balance notice of a stored-value card when the setting asks for it; "" when none.
QString LowBalanceNotice(std::optional<cards::CardKind> kind, bool remind, double balance, double threshold);
// Cash may be ticked only when the balance does not cover the amount due.
bool CashAllowed(double amountDue, double balance);
// Change for cash received against the amount due, to the cent (negative: too little).
double Change(double received, double due);
// Points a piece count change of an exchange line costs (negative: points given back).
qint64 ExchangePointsChange(qint64 pointsPerPiece, qint64 newPieces, qint64 oldPieces);

// A quantity typed into a cart's change edit: left empty it means one.
double QuantityOrOne(const QString &typed);
// A quantity of goods, uses or pieces as the clerk means it: more than zero.
bool PositiveQuantity(double quantity);
// Why `quantity` of goods with `stock` cannot be sold when selling below zero stock is
// not allowed (the IfUse_LessZero setting "0"); empty when it can.
QString StockRefusal(bool belowZeroAllowed, double stock, double quantity);

// How a return's amount goes back to the member: a stored-value card gets the whole
// amount on its balance however the sale was paid (the shop's policy); other cards get
// it in cash. The cumulative consumption goes down by the amount.
struct Refund {
    double cardPart = 0;     // back to the balance
    double cashPart = 0;     // back in cash
    double cumulative = 0;   // off the cumulative consumption
};
Refund SplitRefund(std::optional<cards::CardKind> kind, double amount);

// What a consumption did to the member's totals, as deleting it undoes it.
struct MemberChange {
    double balance = 0;      // CurMoney (money or uses)
    double cumulative = 0;   // HisSumMoney
    double score = 0;        // memberScore
};
// `costMoney`, `cashPart` (XJJN) and `costScore` as the consumption stored them, negative
// on a return record; the result is the change that undoes it.
MemberChange ReversalOf(std::optional<cards::CardKind> kind, int ifMoney, double costMoney, double cashPart,
                        double costScore);

} // namespace SaleRules
