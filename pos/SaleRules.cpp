/*
 * Pure point-of-sale rules with no database access, covering rates, line amounts, points, pay
 * paths, balance and cash splits, refunds and the undo of a consumption. Money and quantities are
 * rounded through the money helpers.
 */
#include "SaleRules.h"
#include "core/Money.h"

#include <algorithm>
#include <cmath>

namespace SaleRules {

double MemberRate(const QString &rateText)
{
    const QString t = rateText.trimmed();
    if (t == QStringLiteral("不打"))
        return 1;
    bool ok = false;
    const double r = t.toDouble(&ok);
    // Text that cannot be read, a non-finite value or a rate outside 0..1 sells at full price (1).
    if (!ok || !std::isfinite(r) || r < 0 || r > 1)
        return 1;
    return r;
}

double LineRate(double memberRate, double goodsDisc)
{
    // Example: member 0.8 and goods 0.9 give 0.9, member 0.95 and goods 0.9 give 0.95, and goods 0
    // gives the member rate.
    if (goodsDisc == 0 || memberRate > goodsDisc)
        return memberRate;
    return goodsDisc;
}

LineAmounts ComputeLine(double salePrice, double rate, double quantity)
{
    LineAmounts a;
    a.unitPrice = salePrice * rate;
    a.discPrice = money::RoundCents(a.unitPrice);
    // The sum uses the unrounded unit price. Example: price 10, rate 0.3333, quantity 3 give
    // discPrice 3.33 but sumPrice 10.00.
    a.sumPrice = money::RoundCents(quantity * a.unitPrice);
    return a;
}

int Points(double paid, int costStand)
{
    if (costStand <= 0)
        return 0;
    // Example: paid 25.5 with costStand 10 rounds to 26 and gives 2 points.
    const auto whole = qint64(money::RoundHalfEven(paid));
    return int(whole / costStand);   // whole-number division, towards zero
}

PayPath ChoosePath(std::optional<cards::CardKind> kind, bool cashTicked, bool balancePlusCash)
{
    // An unknown kind (nullopt) or any kind but stored value takes this path.
    if (kind != cards::StoredValueCard)
        return PayPath::PlainSale;
    if (!cashTicked)
        return PayPath::CardPayment;
    return balancePlusCash ? PayPath::BalancePlusCash : PayPath::CashOnly;
}

int IfMoneyCode(PayPath path)
{
    switch (path) {
    case PayPath::CashOnly: return 1;
    case PayPath::BalancePlusCash: return 2;
    case PayPath::CardPayment:
    case PayPath::PlainSale: break;
    }
    return 0;
}

BalanceCashSplit SplitBalanceCash(double amount, double balance)
{
    BalanceCashSplit s;
    // A negative balance or an amount below the balance leaves the split invalid. Example: amount
    // 50 and balance 30 give card 30 and cash 20.
    if (balance < 0 || money::RoundCents(amount) < money::RoundCents(balance))
        return s;
    s.valid = true;
    s.cardPart = money::RoundCents(balance);
    s.cashPart = money::RoundCents(amount - balance);
    return s;
}

bool CardBlocked(const QString &state, bool expires, const QString &expiryDate, const QString &today)
{
    // The dates are compared as strings, which orders correctly only for the yyyy-MM-dd form.
    return state.trimmed() != QLatin1String("1") || (expires && expiryDate < today);
}

QString LowBalanceNotice(std::optional<cards::CardKind> kind, bool remind, double balance, double threshold)
{
    if (kind != cards::StoredValueCard || !remind || money::RoundCents(balance) >= money::RoundCents(threshold))
        return {};
    return QStringLiteral("你的卡内余额已经少于") + money::PlainNumber(threshold) + QStringLiteral("元,请充值!");
}

bool CashAllowed(double amountDue, double balance)
{
    // An amount due equal to the balance also allows cash.
    return money::RoundCents(amountDue) >= money::RoundCents(balance);
}

double Change(double received, double due)
{
    return money::SubtractCents(money::RoundCents(received), money::RoundCents(due));
}

qint64 ExchangePointsChange(qint64 pointsPerPiece, qint64 newPieces, qint64 oldPieces)
{
    // Example: 50 points a piece, 3 pieces to 5 costs 100, and 5 back to 3 gives -100.
    return pointsPerPiece * (newPieces - oldPieces);
}

double QuantityOrOne(const QString &typed)
{
    const QString t = typed.trimmed();
    return t.isEmpty() ? 1 : money::TextValue(t);
}

bool PositiveQuantity(double quantity)
{
    // The quantity is judged at three decimals, so 0.0004 counts as zero.
    return std::isfinite(quantity) && money::RoundQuantity(quantity) > 0;
}

QString StockRefusal(bool belowZeroAllowed, double stock, double quantity)
{
    // When stock may go below zero, nothing is refused. Otherwise a negative stock refuses any
    // quantity.
    if (belowZeroAllowed)
        return {};
    if (stock < 0)
        return QStringLiteral("此商品库存已经小于0不能销售！");
    if (money::RoundQuantity(quantity) > money::RoundQuantity(stock))
        return QStringLiteral("库存已经不足，不能销售！");
    return {};
}

Refund SplitRefund(std::optional<cards::CardKind> kind, double amount)
{
    Refund r;
    const double a = money::RoundCents(amount);
    if (kind == cards::StoredValueCard)
        r.cardPart = a;
    else
        r.cashPart = a;
    // The cumulative always drops by the whole rounded amount, whichever part receives it.
    r.cumulative = a;
    return r;
}

MemberChange ReversalOf(std::optional<cards::CardKind> kind, int ifMoney, double costMoney, double cashPart,
                        double costScore)
{
    MemberChange c;
    const double m = money::RoundCents(costMoney);
    // A count card gets its uses back on the balance with no score change.
    if (kind == cards::CountCard) {
        c.balance = m;
        c.cumulative = -m;
        return c;
    }
    c.score = -costScore;
    if (kind != cards::StoredValueCard || ifMoney == 1) {
        c.cumulative = -m;   // paid outside the card
    } else if (ifMoney == 2) {
        const double cash = money::RoundCents(cashPart);
        c.balance = money::SubtractCents(m, cash);
        c.cumulative = -cash;
    } else {
        c.balance = m;
        c.cumulative = -m;
    }
    return c;
}

} // namespace SaleRules
