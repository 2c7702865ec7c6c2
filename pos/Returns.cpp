/*
 * Goods returns against an earlier sale. Plan checks the chosen lines against what the sale still
 * has after earlier returns. It then checks the amount against the money left, and works out the
 * refund split and the points to take back. Check runs Plan alone and turns database errors into a
 * failed result. Run repeats Plan inside a transaction and books stock, ledger rows and negative
 * goods lines. It also books a negative consumption tied to the sale by ExitCostID and updates the
 * member's balance and score. A consumption already stored under the operation key is returned
 * without booking again.
 */
#include "Returns.h"

#include "core/CardKind.h"
#include "core/DM.h"
#include "core/OperationLog.h"
#include "core/Money.h"

#include <QPair>
#include <QSet>
#include <QVariant>
#include <algorithm>

namespace Returns {

namespace {

// Goods lines of the returns booked against the sale, summed per goods (negative).
const QString kReturnedOfGoods = QStringLiteral(
    "(select sum(c.%1) from T_GoodsCostDetailInfo c, T_MemberCostInfo e where e.ExitCostID=? and "
    "c.CostID=e.CostID and c.GoodsId=a.GoodsID)");

// A sale line's goods is the goods the sale sold: the sale's ledger holds a stock row of
// that code (a renamed goods took its rows along, a deleted one took them away). A sale
// older than the ledger has no rows at all; its lines go by the catalogue.
const QString kSoldGoods = QStringLiteral(
    "(exists (select ID from T_Ledger l where l.CostID=a.CostID and l.Account=2 and l.Holder=a.GoodsID) or "
    "not exists (select ID from T_Ledger l where l.CostID=a.CostID))");

struct Sale {
    double amountLeft = 0;   // sale amount less earlier returns
    double pointsLeft = 0;   // points of the sale less points taken back before
};

// A row counts as a return when any one mark holds: ExitCostID is set, IfExitGoods is 1, or
// CostMoney is negative.
bool IsReturnRecord(const db::Result &h)
{
    return !h.value(0, QStringLiteral("ExitCostID")).isNull() || h.value(0, QStringLiteral("IfExitGoods")).asInt() == 1
           || h.value(0, QStringLiteral("CostMoney")).asFloat() < 0;
}

struct Returnable {
    QString goodsId;   // as the sale stored it
    double price = 0, rate = 0, discPrice = 0;
    double countLeft = 0, moneyLeft = 0;
};

// Goods codes compare case-insensitively and the first match wins. goodsId keeps the casing the
// sale stored, so the later updates hit the stored rows.
std::optional<Returnable> FindReturnable(const db::Result &rows, const QString &goodsId)
{
    for (int i = 0; i < rows.rowCount(); ++i)
        if (rows.value(i, 0).asString().compare(goodsId, Qt::CaseInsensitive) == 0)
            return Returnable{rows.value(i, 0).asString(),
                              rows.value(i, QStringLiteral("GoodsPrice")).asFloat(),
                              rows.value(i, QStringLiteral("GoodsDisc")).asFloat(),
                              money::RoundCents(rows.value(i, QStringLiteral("GoodsDiscPrice")).asFloat()),
                              money::RoundQuantity(rows.value(i, QStringLiteral("GoodsCount")).asFloat()),
                              money::RoundCents(rows.value(i, QStringLiteral("SumLeft")).asFloat())};
    return std::nullopt;
}

// Returning all that is left refunds exactly the money left, so rounding cannot leave cents
// behind. With discPrice 3.33, 3 pieces and 10.00 left, 2 pieces give 6.66 and 3 pieces give
// 10.00, not 9.99. A partial amount is kept between 0 and the money left.
double AmountOf(const Returnable &line, double count)
{
    const double q = money::RoundQuantity(count);
    if (q >= line.countLeft)
        return std::max(0.0, line.moneyLeft);
    return std::clamp(money::RoundCents(line.discPrice * q), 0.0, std::max(0.0, line.moneyLeft));
}

struct Member {
    QString code;
    std::optional<cards::CardKind> kind;
};

Result Plan(db::Database &d, const Request &q, Member &member, QList<QPair<Returnable, double>> &chosen)
{
    Result r;
    r.amount = money::RoundCents(q.amount);
    // The checks stop at the first refusal, in this order: no lines, bad sale, each line in turn,
    // then amount, card and money left.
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
    chosen.clear();
    for (const CartLine &l : q.lines) {
        if (!money::PositiveQuantity3(l.goodsCount)) {
            r.Refuse(kBadQuantity);
            return r;
        }
        // A goods listed twice under any casing is refused. Otherwise both entries could draw on
        // the same remaining count.
        if (seen.contains(l.goodsId.toUpper())) {
            r.Refuse(kTwice);
            return r;
        }
        seen.insert(l.goodsId.toUpper());
        const std::optional<Returnable> line = FindReturnable(returnable, l.goodsId);
        // A goods the sale did not sell, or a count above what is left after earlier returns, is
        // refused.
        if (!line || money::RoundQuantity(l.goodsCount) > line->countLeft) {
            r.Refuse(kTooMany);
            return r;
        }
        chosen.append({*line, money::RoundQuantity(l.goodsCount)});
    }
    // The raw amount may have at most two decimals and must not be negative. Zero passes.
    if (!money::HasDecimals(q.amount, 2) || q.amount < 0) {
        r.Refuse(kBadAmount);
        return r;
    }

    // A single row gives the sale's money, its score (null counts as 0), and the money and points
    // already returned, summed from the negative return rows. It also gives the card's kind and
    // code. The card fills the first two placeholders and the sale the third.
    const db::Result s = d.query(
        QStringLiteral("select CostMoney,IIF(isnull(CostScore),0,CostScore),"
                       "(select sum(-CostMoney) from T_MemberCostInfo e where e.ExitCostID=a.CostID),"
                       "(select sum(-CostScore) from T_MemberCostInfo e where e.ExitCostID=a.CostID),"
                       "(select memberKind from T_MemberInfo b where b.CodeID=?),"
                       "(select CodeID from T_MemberInfo b where b.CodeID=?) "
                       "from T_MemberCostInfo a where CostID=?"),
        {q.card, q.card, q.saleCostId});
    Sale sale;
    // A sale of 100.00 with one earlier return stored as -30.00 leaves 70.00.
    sale.amountLeft = money::SubtractCents(s.value(0, 0).asFloat(), s.value(0, 2).asFloat());
    // Never below 0, even if earlier returns took back more points than the sale gave.
    sale.pointsLeft = std::max(0.0, s.value(0, 1).asFloat() - s.value(0, 3).asFloat());
    member.kind = cards::KindOf(s.value(0, 4).asString());
    member.code = s.value(0, 5).asString();
    if (member.code.isEmpty()) {
        r.Refuse(kOtherCard);
        return r;
    }
    if (r.amount > sale.amountLeft) {
        r.Refuse(kTooMuchMoney);
        return r;
    }
    r.refund = SaleRules::SplitRefund(member.kind, r.amount);
    // Stored-value cards take back no points. Other cards lose the points for the amount, capped
    // at the points left and cut to a whole number.
    r.points = member.kind == cards::StoredValueCard
                   ? 0
                   : int(std::min<double>(SaleRules::Points(r.amount, q.costStand), sale.pointsLeft));
    r.logText = QStringLiteral("会员卡：[%1] 退货金额为%2元").arg(member.code, money::FormatMoney(r.amount));
    r.memo = q.remark;
    return r;
}

} // namespace

db::Result ReturnableLines(db::Database &d, const QString &saleCostId)
{
    // One row per goods in the order of its first sale line. The counts and sums left add the
    // earlier returns, which are stored negative, or 0 when there are none. All five placeholders
    // take the sale id: twice for each returned-sum subquery, then once for a.CostID. kSoldGoods
    // has none.
    return d.query(QStringLiteral("select a.GoodsID as goodsiD,max(b.GoodsName) as GoodsName,max(a.GoodsPrice) as "
                                  "GoodsPrice,max(a.GoodsDisc) as GoodsDisc,round(sum(a.GoodsCount)+IIF(isnull(%1),0,%1),3) "
                                  "as GoodsCount,max(a.GoodsDiscPrice) as GoodsDiscPrice,sum(a.SumPrice) as SumPrice,"
                                  "round(sum(a.SumPrice)+IIF(isnull(%2),0,%2),2) as SumLeft "
                                  "from T_GoodsCostDetailInfo a,D_GoodsStore b where a.CostID=? and a.GoodsID=b.GOODSID "
                                  "and %3 group by a.GoodsID order by min(a.rowid)")
                       .arg(kReturnedOfGoods.arg(QStringLiteral("GoodsCount")),
                            kReturnedOfGoods.arg(QStringLiteral("SumPrice")), kSoldGoods),
                   {saleCostId, saleCostId, saleCostId, saleCostId, saleCostId});
}

double LineAmount(db::Database &d, const QString &saleCostId, const QString &goodsId, double count)
{
    const std::optional<Returnable> line = FindReturnable(ReturnableLines(d, saleCostId), goodsId);
    // A goods with nothing returnable in the sale gives 0.
    return line ? AmountOf(*line, count) : 0.0;
}

QString SaleRefusal(db::Database &d, const QString &saleCostId, const QString &card)
{
    const db::Result h = d.query(QStringLiteral("select CardID,CostMoney,IfExitGoods,ExitCostID from T_MemberCostInfo "
                                                "where CostID=?"),
                                 {saleCostId});
    if (h.isEmpty())
        return kNoSale;
    // The card comparison ignores case, as FindReturnable does for goods codes.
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
    Member member;
    QList<QPair<Returnable, double>> chosen;
    // member and chosen are filled but not used: the check only reports the planned result.
    return Guarded<Result>(kFailed, [&] { return Plan(d, request, member, chosen); });
}

Result Run(db::Database &d, const Request &q)
{
    Result r;
    try {
        // The key lookup and Plan run inside the transaction, so the booking rests on the state as
        // of this transaction.
        db::Transaction tx(d);
        if (const std::optional<StoredConsumption> done = FindByKey(d, q.opKey)) {
            r.costId = done->costId;
            // The stored return is negative, so its amount is negated back to a positive refund.
            r.amount = -done->amount;
            r.repeated = true;
            return r;
        }
        Member member;
        QList<QPair<Returnable, double>> chosen;
        r = Plan(d, q, member, chosen);
        if (!r.ok())
            return r;
        const QString card = member.code;
        // The new serial is taken inside the transaction, as NewCostID needs.
        r.costId = NewCostID(d);
        for (const auto &[line, count] : chosen) {
            // The returned pieces go back into stock, rounded to 3 decimals like the sale counts.
            d.exec(QStringLiteral("Update D_GoodsStore set GoodsCount=round(GoodsCount+?,3) where GoodsID=?"),
                   {count, line.goodsId});
            books::RecordStock(d, books::Account::Goods, line.goodsId, count, oplog::Entry(books::kReturn, r.costId));
            // The goods line stores count and amount negated. AmountOf is applied again here to
            // the same line and count Plan checked.
            d.exec(QStringLiteral("Insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,GoodsPrice,GoodsDisc,GoodsCount,"
                                  "GoodsDiscPrice,SumPrice,CostDate,UserMan) values(?,?,?,?,?,?,?,?,Now(),?)"),
                   {r.costId, card, line.goodsId, line.price, line.rate, -count, line.discPrice, -AmountOf(line, count),
                    CurUserCode});
        }
        const SaleRules::Refund &f = r.refund;
        const bool stored = member.kind == cards::StoredValueCard;
        // Stored-value cards get IfExitGoods 1 and a null score. Other cards store the points
        // negated and a null flag. An empty key is stored as null.
        d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostScore,CostDate,IfMoney,"
                              "IfExitGoods,CostMemo,UserMan,ExitCostID,OpKey) values(?,?,?,?,Now(),0,?,?,?,?,?)"),
               {r.costId, card, -r.amount, stored ? QVariant() : QVariant(-r.points), stored ? QVariant(1) : QVariant(),
                r.memo, CurUserCode, q.saleCostId, q.opKey.isEmpty() ? QVariant() : QVariant(q.opKey)});
        // The balance gains the card part and the history sum loses the cumulative part. The score
        // loses the points, which are 0 for stored-value cards.
        d.exec(QStringLiteral("update T_MemberInfo set CurMoney=round(CurMoney+?,2),HisSumMoney=round(HisSumMoney-?,2),"
                              "memberScore=memberScore-?  where CodeID=?"),
               {f.cardPart, f.cumulative, r.points, card});
        books::RecordCard(d, card, f.cardPart, -r.points, oplog::Entry(books::kReturn, r.costId));
        oplog::Write(d, r.logText);
        tx.commit();
    } catch (const db::DbError &e) {
        // The result is reset, so no costId or amount from the aborted attempt reaches the caller.
        r = Result();
        r.FromError(e, kFailed);
    }
    return r;
}

QString Confirmation(const Result &plan, bool storedValueCard)
{
    // Only stored-value cards mention a card part. Other cards are told the cash refund alone.
    if (!storedValueCard)
        return kQuestion + QStringLiteral("\n退还现金：%1元").arg(money::FormatMoney(plan.refund.cashPart));
    return kQuestion + QStringLiteral("\n退回储值卡：%1元，退还现金：%2元")
                           .arg(money::FormatMoney(plan.refund.cardPart), money::FormatMoney(plan.refund.cashPart));
}

} // namespace Returns
