/*
 * Deletes one stored consumption and undoes its effects inside a single transaction. It reads the
 * header with the member's kind and current score, and refuses when the sale is missing or already
 * has a return. The change to undo comes from the card ledger rows (Account=1) when the sale has
 * any, or else from SaleRules::ReversalOf by card kind. After the score check it puts goods
 * quantities back into stock, deletes the detail and header rows, updates the member totals and
 * writes the ledger and the operation log. A db::DbError clears the result and reports kFailed.
 */
#include "Reversal.h"

#include "SaleRules.h"
#include "core/CardKind.h"
#include "core/DM.h"
#include "core/OperationLog.h"
#include "core/Money.h"

namespace Reversal {

Result Run(db::Database &d, const QString &costId, bool scoreBelowZeroAccepted)
{
    Result r;
    try {
        db::Transaction tx(d);
        // The member columns come from subqueries on T_MemberInfo, and a null memberScore reads as
        // 0, so the later score check works for members who never had points.
        const db::Result h = d.query(
            QStringLiteral("select CardID,CostMoney,CostScore,IfMoney,XJJN,(select memberKind from T_MemberInfo b where "
                           "b.CodeID=a.CardID) as memberKind,(select IIF(isnull(memberScore),0,memberScore) from "
                           "T_MemberInfo b where b.CodeID=a.CardID) as memberScore from T_MemberCostInfo a where a.CostID=?"),
            {costId});
        // Returning here leaves the transaction uncommitted, so nothing is written.
        if (h.isEmpty()) {
            r.Refuse(kNotFound);
            return r;
        }
        // Any consumption whose ExitCostID names this one is a return of it.
        if (!d.query(QStringLiteral("select top 1 CostID from T_MemberCostInfo where ExitCostID=?"), {costId}).isEmpty()) {
            r.Refuse(kHasReturns);
            return r;
        }
        r.card = h.value(0, QStringLiteral("CardID")).asString();
        const double money = money::RoundCents(h.value(0, QStringLiteral("CostMoney")).asFloat());
        const int ifMoney = int(h.value(0, QStringLiteral("IfMoney")).asInt());
        const double cashPart = h.value(0, QStringLiteral("XJJN")).asFloat();

        // count(ID) is read as well as the sums because it tells whether the sale left any card
        // ledger rows at all.
        const db::Result cardRows = d.query(
            QStringLiteral("select sum(Amount),sum(Score),count(ID) from T_Ledger where CostID=? and Account=1"), {costId});
        const bool recorded = cardRows.value(0, 2).asInt() > 0;
        SaleRules::MemberChange undo;
        bool uses = false;
        if (recorded) {
            // The ledger holds what the sale did, so negating the sums undoes it.
            undo.balance = -cardRows.value(0, 0).asFloat();
            undo.score = -cardRows.value(0, 1).asFloat();
            // What the consumption added to the cumulative consumption, as its header says.
            undo.cumulative = -(ifMoney == 2 ? money::RoundCents(cashPart) : money);
            // A count-use row marks a sale of uses, and it picks the wording of the log text.
            uses = !d.query(QStringLiteral("select top 1 ID from T_Ledger where CostID=? and Account=1 and Operation=?"),
                            {costId, books::kCountUse})
                        .isEmpty();
        } else {
            const auto kind = cards::KindOf(h.value(0, QStringLiteral("memberKind")).asString());
            // CostScore is cut to a whole number towards zero before it is negated.
            undo = SaleRules::ReversalOf(kind, ifMoney, money, cashPart,
                                         double(qint64(h.value(0, QStringLiteral("CostScore")).asFloat())));
            uses = kind == cards::CountCard;
        }
        const double scoreAfter = h.value(0, QStringLiteral("memberScore")).asFloat() + undo.score;
        // The check applies only when the undo lowers the score. Example: score 30 and undo.score
        // -50 give scoreAfter -20, so it refuses with shortfall 20.
        if (undo.score < 0 && scoreAfter < 0 && !scoreBelowZeroAccepted) {
            r.scoreShortfall = -scoreAfter;
            r.Refuse(kScoreBelowZero.arg(money::PlainNumber(r.scoreShortfall)));
            return r;
        }

        // If the sale has any ledger row, stock is taken from its goods rows (Account=2).
        // Otherwise it comes from the detail rows, negated so both sources have the same sign.
        const bool stockRecorded =
            !d.query(QStringLiteral("select top 1 ID from T_Ledger where CostID=?"), {costId}).isEmpty();
        const db::Result lines =
            stockRecorded
                ? d.query(QStringLiteral("select Holder,sum(Amount) from T_Ledger where CostID=? and Account=2 group by Holder"),
                          {costId})
                : d.query(QStringLiteral("select GoodsId,-GoodsCount from T_GoodsCostDetailInfo   where CostID=?"), {costId});
        for (int i = 0; i < lines.rowCount(); ++i) {
            // Example: a sale of 3 pieces is stored as -3, so back is +3. A return record gives a
            // negative back, which takes the goods out of stock again.
            const double back = money::RoundQuantity(-lines.value(i, 1).asFloat());
            const QString goodsId = lines.value(i, 0).asString();
            if (back == 0)
                continue;
            d.exec(QStringLiteral("Update D_GoodsStore set GoodsCount=round(GoodsCount+?,3) where GoodsID=?"),
                   {back, goodsId});
            books::RecordStock(d, books::Account::Goods, goodsId, back, oplog::Entry(books::kReversal, costId));
        }
        d.exec(QStringLiteral(" Delete from  T_GoodsCostDetailInfo   where CostID=?"), {costId});
        d.exec(QStringLiteral("Delete from  T_MemberCostInfo  where CostID=?"), {costId});
        d.exec(QStringLiteral("Update T_MemberInfo set curMoney=round(curMoney+?,2),hisSumMoney=round(hisSumMoney+?,2),"
                              "memberScore=memberScore+? where CodeID=?"),
               {undo.balance, undo.cumulative, undo.score, r.card});
        books::RecordCard(d, r.card, undo.balance, undo.score, oplog::Entry(books::kReversal, costId));
        r.logText = uses ? QStringLiteral("删除消费信息 会员卡号：[%1],消费次数为：%2次").arg(r.card, money::PlainNumber(money))
                         : QStringLiteral("删除消费信息 会员卡号：[%1],消费金额为：%2元").arg(r.card, money::PlainNumber(money));
        oplog::Write(d, r.logText);
        tx.commit();
    } catch (const db::DbError &e) {
        // The result is reset so that a card or log text set before the failure is not reported.
        r = Result();
        r.FromError(e, kFailed);
    }
    return r;
}

} // namespace Reversal
