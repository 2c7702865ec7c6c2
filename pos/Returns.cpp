#include "Returns.h"

#include "core/CardKind.h"
#include "core/DM.h"
#include "core/OperationLog.h"
#include "core/Money.h"

#include <QSet>
#include <QVariant>
#include <algorithm>

namespace Returns {

namespace {

// Goods lines of the returns booked against the sale, summed per goods (negative).
const QString kReturnedOfGoods = QStringLiteral(
    "(select sum(c.GoodsCount) from T_GoodsCostDetailInfo c, T_MemberCostInfo e where e.ExitCostID=? and "
    "c.CostID=e.CostID and c.GoodsId=a.GoodsID)");

struct Sale {
    QString card;
    int ifMoney = 0;
    double amountLeft = 0;   // sale amount less earlier returns
    double cashLeft = 0;     // cash part of the sale less cash given back before
    double pointsLeft = 0;   // points of the sale less points taken back before
};

bool IsReturnRecord(const db::Result &h)
{
    return !h.value(0, QStringLiteral("ExitCostID")).isNull() || h.value(0, QStringLiteral("IfExitGoods")).asInt() == 1
           || h.value(0, QStringLiteral("CostMoney")).asFloat() < 0;
}

Result Plan(db::Database &d, const Request &q, std::optional<cards::CardKind> &kind)
{
    Result r;
    r.amount = money::RoundCents(q.amount);
    if (q.lines.isEmpty()) {
        r.Refuse(kNothingChosen);
        return r;
    }
    if (const QString refusal = SaleRefusal(d, q.saleCostId, q.card); !refusal.isEmpty()) {
        r.Refuse(refusal);
        return r;
    }
    const db::Result returnable = ReturnableLines(d, q.saleCostId);
    QSet<QString> seen;
    for (const CartLine &l : q.lines) {
        if (!SaleRules::PositiveQuantity(l.goodsCount)) {
            r.Refuse(kBadQuantity);
            return r;
        }
        if (seen.contains(l.goodsId.toUpper())) {
            r.Refuse(kTwice);
            return r;
        }
        seen.insert(l.goodsId.toUpper());
        double left = 0;
        for (int i = 0; i < returnable.rowCount(); ++i)
            if (returnable.value(i, 0).asString().compare(l.goodsId, Qt::CaseInsensitive) == 0)
                left = returnable.value(i, QStringLiteral("GoodsCount")).asFloat();
        if (money::RoundQuantity(l.goodsCount) > money::RoundQuantity(left)) {
            r.Refuse(kTooMany);
            return r;
        }
    }

    const db::Result s = d.query(
        QStringLiteral("select IfMoney,CostMoney,IIF(isnull(XJJN),0,XJJN),IIF(isnull(CostScore),0,CostScore),"
                       "(select sum(-CostMoney) from T_MemberCostInfo e where e.ExitCostID=a.CostID),"
                       "(select sum(IIF(IfMoney=1,-CostMoney,IIF(IfMoney=2,-XJJN,0))) from T_MemberCostInfo e "
                       "where e.ExitCostID=a.CostID),"
                       "(select sum(-CostScore) from T_MemberCostInfo e where e.ExitCostID=a.CostID),"
                       "(select memberKind from T_MemberInfo b where b.CodeID=?) "
                       "from T_MemberCostInfo a where CostID=?"),
        {q.card, q.saleCostId});
    Sale sale;
    sale.ifMoney = int(s.value(0, 0).asInt());
    sale.amountLeft = money::SubtractCents(s.value(0, 1).asFloat(), s.value(0, 4).asFloat());
    sale.cashLeft = money::SubtractCents(s.value(0, 2).asFloat(), s.value(0, 5).asFloat());
    sale.pointsLeft = std::max(0.0, s.value(0, 3).asFloat() - s.value(0, 6).asFloat());
    kind = cards::KindOf(s.value(0, 7).asString());
    if (!(r.amount >= 0) || r.amount > sale.amountLeft) {
        r.Refuse(kTooMuchMoney);
        return r;
    }
    r.refund = SaleRules::SplitRefund(kind, sale.ifMoney, r.amount, sale.cashLeft);
    r.points = int(std::min<double>(SaleRules::Points(r.refund.cashPart, q.costStand), sale.pointsLeft));

    // A stored-value card's return records the way the money goes back as its sale
    // recorded how it was paid (IfMoney), so that deleting it undoes exactly that.
    r.ifMoney = kind == cards::StoredValueCard ? sale.ifMoney : 0;
    r.logText = QStringLiteral("会员卡：[%1] 退货金额为%2元").arg(q.card, money::FormatMoney(r.amount));
    r.memo = q.remark;
    if (r.ifMoney == 1) {
        r.logText += QStringLiteral("(现金退款)");
        r.memo += QStringLiteral("(现金退款)");
    } else if (r.ifMoney == 2) {
        const QString cash = money::FormatMoney(r.refund.cashPart);
        r.logText += QStringLiteral("(储值卡+现金退款)其中现金：%1元").arg(cash);
        r.memo += QStringLiteral("(储值卡+现金退款:%1)").arg(cash);
    }
    return r;
}

} // namespace

db::Result ReturnableLines(db::Database &d, const QString &saleCostId)
{
    return d.query(QStringLiteral("select a.GoodsID as goodsiD,max(b.GoodsName) as GoodsName,max(a.GoodsPrice) as "
                                  "GoodsPrice,max(a.GoodsDisc) as GoodsDisc,round(sum(a.GoodsCount)+IIF(isnull(%1),0,%1),3) "
                                  "as GoodsCount,max(a.GoodsDiscPrice) as GoodsDiscPrice,sum(a.SumPrice) as SumPrice "
                                  "from T_GoodsCostDetailInfo a,D_GoodsStore b where a.CostID=? and a.GoodsID=b.GOODSID "
                                  "group by a.GoodsID order by min(a.rowid)")
                       .arg(kReturnedOfGoods),
                   {saleCostId, saleCostId, saleCostId});
}

QString SaleRefusal(db::Database &d, const QString &saleCostId, const QString &card)
{
    const db::Result h = d.query(QStringLiteral("select CardID,CostMoney,IfExitGoods,ExitCostID from T_MemberCostInfo "
                                                "where CostID=?"),
                                 {saleCostId});
    if (h.isEmpty())
        return kNoSale;
    if (h.value(0, QStringLiteral("CardID")).asString().compare(card, Qt::CaseInsensitive) != 0)
        return kOtherCard;
    if (IsReturnRecord(h))
        return kIsReturn;
    return {};
}

QString SaleDate(db::Database &d, const QString &saleCostId)
{
    const db::Result r = d.query(QStringLiteral("select CostDate  from T_MemberCostInfo where CostID=?"), {saleCostId});
    return r.isEmpty() ? QString() : r.value(0, 0).asString();
}

Result Check(db::Database &d, const Request &request)
{
    std::optional<cards::CardKind> kind;
    return Guarded<Result>(kFailed, [&] { return Plan(d, request, kind); });
}

Result Run(db::Database &d, const Request &q)
{
    Result r;
    try {
        db::Transaction tx(d);
        std::optional<cards::CardKind> kind;
        r = Plan(d, q, kind);
        if (!r.ok())
            return r;
        r.costId = NewCostID(d);
        for (const CartLine &l : q.lines) {
            const double count = money::RoundQuantity(l.goodsCount);
            const double discPrice = money::RoundCents(l.goodsDiscPrice);
            d.exec(QStringLiteral("Update D_GoodsStore set GoodsCount=round(GoodsCount+?,3) where GoodsID=?"),
                   {count, l.goodsId});
            books::RecordStock(d, books::Account::Goods, l.goodsId, count, oplog::Entry(books::kReturn, r.costId));
            d.exec(QStringLiteral("Insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,GoodsPrice,GoodsDisc,GoodsCount,"
                                  "GoodsDiscPrice,SumPrice,CostDate,UserMan) values(?,?,?,?,?,?,?,?,Now(),?)"),
                   {r.costId, q.card, l.goodsId, l.goodsPrice, l.goodsDisc, -count, discPrice,
                    -money::RoundCents(discPrice * count), CurUserCode});
        }
        const SaleRules::Refund &f = r.refund;
        const bool stored = kind == cards::StoredValueCard;
        d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostScore,XJJN,CostDate,IfMoney,"
                              "IfExitGoods,CostMemo,UserMan,ExitCostID) values(?,?,?,?,?,Now(),?,?,?,?,?)"),
               {r.costId, q.card, -r.amount, stored && r.points == 0 ? QVariant() : QVariant(-r.points),
                r.ifMoney == 2 ? QVariant(-f.cashPart) : QVariant(), r.ifMoney, stored ? QVariant(1) : QVariant(), r.memo,
                CurUserCode, q.saleCostId});
        d.exec(QStringLiteral("update T_MemberInfo set CurMoney=round(CurMoney+?,2),HisSumMoney=round(HisSumMoney-?,2),"
                              "memberScore=memberScore-?  where CodeID=?"),
               {f.cardPart, f.cumulative, r.points, q.card});
        books::RecordCard(d, q.card, f.cardPart, -r.points, oplog::Entry(books::kReturn, r.costId));
        oplog::Write(d, r.logText);
        tx.commit();
    } catch (const db::DbError &) {
        r = Result();
        r.Fail(kFailed);
    }
    return r;
}

QString Confirmation(const Result &plan, bool storedValueCard)
{
    if (!storedValueCard)
        return kQuestion + QStringLiteral("\n退还现金：%1元").arg(money::FormatMoney(plan.refund.cashPart));
    return kQuestion + QStringLiteral("\n退回储值卡：%1元，退还现金：%2元")
                           .arg(money::FormatMoney(plan.refund.cardPart), money::FormatMoney(plan.refund.cashPart));
}

} // namespace Returns
