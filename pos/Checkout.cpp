/*
 * Plans and books a member's goods sale. Plan checks the request, loads the member and reads each
 * cart line's goods from the catalogue, checking stock against a running total per goods. It then
 * picks a payment path and works out the card part, cash part, points and log text. Check runs
 * Plan, which only reads, inside Guarded with kFailed as its message. Run opens a transaction and
 * answers a known key with the stored consumption. Otherwise it runs Plan again and writes stock,
 * detail lines, the header, the member's totals, the card book, the level rule, the key and the
 * log line before committing.
 */
#include "Checkout.h"

#include "core/DM.h"
#include "core/OperationLog.h"
#include "core/Money.h"
#include "members/CardRules.h"

#include <QHash>
#include <cmath>

namespace Checkout {

namespace {

// The card as LoadMember reads it; balance is rounded to the cent, and a null balance or score
// arrives as 0.
struct Member {
    QString code;   // as stored
    std::optional<cards::CardKind> kind;
    double balance = 0;
    double sumScore = 0;
    bool canUpgrade = false;
    QString level;
};

// False when no member row has this code. The IIF wrappers turn null CurMoney and SumScore into 0,
// so callers never meet a null balance or score.
bool LoadMember(db::Database &d, const QString &card, Member &m)
{
    const db::Result r = d.query(QStringLiteral("select CodeID,memberKind,IIF(isnull(CurMoney),0,CurMoney) as CurMoney,"
                                                "IIF(isnull(SumScore),0,SumScore) as SumScore,CardIfUpGrade,CardLevel "
                                                "from T_MemberInfo where CodeID=?"),
                                 {card});
    if (r.isEmpty())
        return false;
    // The stored code is kept because Run writes every row with it, not with the code the clerk
    // typed.
    m.code = r.value(0, QStringLiteral("CodeID")).asString();
    m.kind = cards::KindOf(r.value(0, QStringLiteral("memberKind")).asString());
    m.balance = money::RoundCents(r.value(0, QStringLiteral("CurMoney")).asFloat());
    m.sumScore = r.value(0, QStringLiteral("SumScore")).asFloat();
    m.canUpgrade = r.value(0, QStringLiteral("CardIfUpGrade")).asBool();
    m.level = r.value(0, QStringLiteral("CardLevel")).asString().trimmed();
    return true;
}

// A cart line as it will be stored: the goods as the catalogue holds it now.
struct StoredLine {
    QString goodsId;
    double price = 0;
    double rate = 0;
    double count = 0;
    double discPrice = 0;
    double sumPrice = 0;
};

// Refusals come in a fixed order: empty cart, bad quantity, bad amount, unknown card, then per
// line missing goods, changed price, bad rate and short stock. The first one found returns at
// once, so `m` and `lines` may be only partly filled on a refusal.
Result Plan(db::Database &d, const Request &q, Member &m, QList<StoredLine> &lines)
{
    Result r;
    // Rounded before any check, so even a refused result carries the amount due.
    r.amount = money::RoundCents(q.amount);
    if (q.lines.isEmpty()) {
        r.Refuse(kEmptyCart);
        return r;
    }
    for (const CartLine &l : q.lines)
        if (!money::PositiveQuantity3(l.goodsCount)) {
            r.Refuse(kBadQuantity);
            return r;
        }
    // The amount must be whole cents; zero passes, a negative amount is refused.
    if (!money::HasDecimals(q.amount, 2) || q.amount < 0) {
        r.Refuse(kBadAmount);
        return r;
    }
    if (!LoadMember(d, q.card, m)) {
        r.Refuse(kNoCard);
        return r;
    }
    // Goods, price and stock as they stand now; the stock of a goods on several lines
    // covers all of them.
    QHash<QString, double> wanted;
    // Cleared so that a reused list holds only this plan's lines.
    lines.clear();
    for (const CartLine &l : q.lines) {
        const db::Result g = d.query(QStringLiteral("select GoodsID,GoodsName,iif(isnull(SalePrice),0,SalePrice),"
                                                    "iif(isnull(GoodsCount),0,GoodsCount) from D_GoodsStore where GoodsID=?"),
                                     {l.goodsId});
        // Messages name the goods by its cart name, or by its code when the cart has none.
        const QString name = l.goodsName.isEmpty() ? l.goodsId : l.goodsName;
        if (g.isEmpty()) {
            r.Refuse(kNoGoods.arg(name));
            return r;
        }
        StoredLine s;
        // The code as the catalogue spells it, which Run uses for the stock update and the detail
        // row.
        s.goodsId = g.value(0, 0).asString();
        s.price = g.value(0, 2).asFloat();
        // The price shown in the cart must equal the catalogue price to the cent; otherwise the
        // clerk must reselect the line.
        if (!money::SameCents(s.price, l.goodsPrice)) {
            r.Refuse(kPriceChanged.arg(name));
            return r;
        }
        // isfinite comes first because NaN fails both `<= 0` and `> 1` and would otherwise pass as
        // a valid rate.
        if (!std::isfinite(l.goodsDisc) || l.goodsDisc <= 0 || l.goodsDisc > 1) {
            r.Refuse(kBadRate.arg(name));
            return r;
        }
        s.rate = l.goodsDisc;
        s.count = money::RoundQuantity(l.goodsCount);
        const SaleRules::LineAmounts a = SaleRules::ComputeLine(s.price, s.rate, s.count);
        s.discPrice = a.discPrice;
        s.sumPrice = a.sumPrice;
        lines << s;
        // Upper-casing the key makes lines whose codes differ only in case draw on one stock. With
        // lines of 2 and 3 of one goods against a stock of 4, the second line's check is made with
        // 5 wanted.
        const QString key = s.goodsId.toUpper();
        wanted[key] = money::RoundQuantity(wanted.value(key) + s.count);
        const QString refusal = SaleRules::StockRefusal(q.stockMayGoNegative, g.value(0, 3).asFloat(), wanted[key]);
        if (!refusal.isEmpty()) {
            // The refusal is prefixed with the catalogue's goods name.
            r.Refuse(QStringLiteral("商品[%1]").arg(g.value(0, 1).asString()) + refusal);
            return r;
        }
    }
    // The path follows from the card kind and the two checkout boxes.
    r.path = SaleRules::ChoosePath(m.kind, q.cashTicked, q.balancePlusCash);
    switch (r.path) {
    case SaleRules::PayPath::CardPayment:
        // The whole amount must fit in the balance; an amount equal to the balance passes. This
        // path earns no points, so r.points stays 0.
        if (r.amount > m.balance) {
            r.Refuse(kBalanceTooLow);
            return r;
        }
        r.cardPart = r.amount;
        break;
    case SaleRules::PayPath::BalancePlusCash: {
        // The amount may have fallen below the balance since the box was ticked.
        const SaleRules::BalanceCashSplit split = SaleRules::SplitBalanceCash(r.amount, m.balance);
        // Refused when the split finds nothing to pay in cash; the points are counted on the cash
        // part only.
        if (!split.valid) {
            r.Refuse(kBalanceCovers);
            return r;
        }
        r.cardPart = split.cardPart;
        r.cashPart = split.cashPart;
        r.points = SaleRules::Points(r.cashPart, q.costStand);
        break;
    }
    case SaleRules::PayPath::PlainSale:
    case SaleRules::PayPath::CashOnly:
        // Plain and cash-only sales earn points on the whole amount.
        r.points = SaleRules::Points(r.amount, q.costStand);
        break;
    }
    const QString a = money::FormatMoney(r.amount);
    switch (r.path) {
    case SaleRules::PayPath::CashOnly:
        r.logText = QStringLiteral("会员卡：[%1] 消费%2元(现金结帐)").arg(m.code, a);
        break;
    case SaleRules::PayPath::BalancePlusCash:
        r.logText = QStringLiteral("会员卡：[%1] 消费%2元(储值卡+现金结帐)其中现金：%3元")
                        .arg(m.code, a, money::FormatMoney(r.cashPart));
        break;
    // Covers CardPayment and PlainSale.
    default:
        r.logText = QStringLiteral("会员卡：[%1] 消费%2元").arg(m.code, a);
    }
    return r;
}

} // namespace

// The member and lines that Plan fills are thrown away; only the result is returned.
Result Check(db::Database &d, const Request &request)
{
    Member m;
    QList<StoredLine> lines;
    return Guarded<Result>(kFailed, [&] { return Plan(d, request, m, lines); });
}

Result Run(db::Database &d, const Request &request)
{
    Result r;
    try {
        db::Transaction tx(d);
        // The key is looked up inside the transaction. A repeat returns only the stored id and
        // amount, with the path and parts left at their defaults.
        if (const std::optional<StoredConsumption> done = FindByKey(d, request.opKey)) {
            r.costId = done->costId;
            r.amount = done->amount;
            r.repeated = true;
            return r;
        }
        Member m;
        QList<StoredLine> lines;
        // Planned again inside the transaction so that the stock, prices and balance checked are
        // the ones written against.
        r = Plan(d, request, m, lines);
        if (!r.ok())
            return r;
        // A copy, so that every row below carries the stored card code.
        Request q = request;
        q.card = m.code;
        r.costId = NewCostID(d);
        for (const StoredLine &l : lines) {
            d.exec(QStringLiteral("Update D_GoodsStore set GoodsCount=round(GoodsCount-?,3) where GoodsID=?"),
                   {l.count, l.goodsId});
            // The book entry takes the negative count, since stock leaves the goods account.
            books::RecordStock(d, books::Account::Goods, l.goodsId, -l.count, oplog::Entry(books::kCheckout, r.costId));
            d.exec(QStringLiteral("Insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,GoodsPrice,GoodsDisc,GoodsCount,"
                                  "GoodsDiscPrice,SumPrice,CostDate,UserMan) values(?,?,?,?,?,?,?,?,Now(),?)"),
                   {r.costId, q.card, l.goodsId, l.price, l.rate, l.count, l.discPrice, l.sumPrice, CurUserCode});
        }
        const double a = r.amount;
        switch (r.path) {
        case SaleRules::PayPath::CardPayment:
            d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostDate,IfMoney,CostMemo,UserMan) "
                                  "values(?,?,?,Now(),0,?,?)"),
                   {r.costId, q.card, a, q.remark, CurUserCode});
            // A card payment lowers the balance and raises the history total, but adds no score.
            d.exec(QStringLiteral("update T_MemberInfo set CurMoney=round(CurMoney-?,2),"
                                  "HisSumMoney=round(HisSumMoney+?,2)  where CodeID=?"),
                   {a, a, q.card});
            break;
        case SaleRules::PayPath::PlainSale:
        case SaleRules::PayPath::CashOnly: {
            const bool cash = r.path == SaleRules::PayPath::CashOnly;
            // IfMoney marks a cash-only sale with 1 and a plain sale with 0, and the remark is
            // tagged for cash.
            d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostScore,CostMoney,CostDate,IfMoney,CostMemo,"
                                  "UserMan) values(?,?,?,?,Now(),?,?,?)"),
                   {r.costId, q.card, r.points, a, cash ? 1 : 0,
                    cash ? q.remark + QStringLiteral("(现金结帐)") : q.remark, CurUserCode});
            d.exec(QStringLiteral("update T_MemberInfo set memberScore=memberScore+?,SumScore=SumScore+?,"
                                  "HisSumMoney=round(HisSumMoney+?,2)  where CodeID=?"),
                   {r.points, r.points, a, q.card});
            break;
        }
        case SaleRules::PayPath::BalancePlusCash:
            // IfMoney 2 marks balance plus cash, and XJJN takes the cash part.
            d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostScore,CostMoney,XJJN,CostDate,IfMoney,"
                                  "CostMemo,UserMan) values(?,?,?,?,?,Now(),2,?,?)"),
                   {r.costId, q.card, r.points, a, r.cashPart,
                    q.remark + QStringLiteral("(储值卡+现金:%1)").arg(money::FormatMoney(r.cashPart)), CurUserCode});
            d.exec(QStringLiteral("update T_MemberInfo set memberScore=memberScore+?,SumScore=SumScore+?,"
                                  "CurMoney=round(CurMoney-?,2), HisSumMoney=round(HisSumMoney+?,2)  where CodeID=?"),
                   {r.points, r.points, r.cardPart, r.cashPart, q.card});
            break;
        }
        // cardPart is 0 on the plain and cash-only paths, so the book then records only the
        // points.
        books::RecordCard(d, q.card, -r.cardPart, r.points, oplog::Entry(books::kCheckout, r.costId));
        if (r.path != SaleRules::PayPath::CardPayment)
            cards::ApplyLevelUpgrade(d, q.card, m.canUpgrade, m.level, m.sumScore + r.points);
        // Stored after all bookings and inside the same transaction, so a retry with the same key
        // finds this consumption.
        StoreKey(d, r.costId, q.opKey);
        oplog::Write(d, r.logText);
        tx.commit();
    } catch (const db::DbError &e) {
        // The result is reset so that no cost id or parts from a half-done booking reach the
        // caller.
        r = Result();
        r.FromError(e, kFailed);
    }
    return r;
}

} // namespace Checkout
