#include "SaleRules.h"
#include "core/Money.h"
#include "members/CardRules.h"

#include <cmath>

namespace SaleRules {

double MemberRate(const QString &rateText)
{
    const QString t = rateText.trimmed();
    if (t == QStringLiteral("不打"))
        return 1;
    bool ok = false;
    const double r = t.toDouble(&ok);
    if (!ok || r <= 0 || r > 1)
        return 1;
    return r;
}

double LineRate(double memberRate, double goodsDisc)
{
    if (goodsDisc == 0 || memberRate > goodsDisc)
        return memberRate;
    return goodsDisc;
}

LineAmounts ComputeLine(double salePrice, double rate, double quantity)
{
    LineAmounts a;
    a.unitPrice = salePrice * rate;
    a.discPrice = money::RoundCents(a.unitPrice);
    a.sumPrice = money::RoundCents(quantity * a.unitPrice);
    return a;
}

int Points(double paid, int costStand)
{
    if (costStand <= 0)
        return 0;
    const auto whole = qint64(money::RoundHalfEven(paid));
    return int(whole / costStand);   // whole-number division, towards zero
}

PayPath ChoosePath(const QString &memberKind, bool cashTicked, bool balancePlusCash)
{
    if (memberKind.trimmed() != QLatin1String("2"))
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
    if (balance < 0 || money::RoundCents(amount) < money::RoundCents(balance))
        return s;
    s.valid = true;
    s.cardPart = money::RoundCents(balance);
    s.cashPart = money::RoundCents(amount - balance);
    return s;
}

} // namespace SaleRules
