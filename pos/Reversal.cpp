#include "Reversal.h"

#include "SaleRules.h"
#include "core/CardKind.h"
#include "core/DM.h"
#include "core/OperationLog.h"
#include "core/Money.h"

namespace Reversal {

Result Run(db::Database &d, const QString &costId)
{
    Result r;
    try {
        db::Transaction tx(d);
        const db::Result h = d.query(
            QStringLiteral("select CardID,CostMoney,CostScore,IfMoney,XJJN,(select memberKind from T_MemberInfo b where "
                           "b.CodeID=a.CardID) as memberKind from T_MemberCostInfo a where a.CostID=?"),
            {costId});
        if (h.isEmpty()) {
            r.Refuse(kNotFound);
            return r;
        }
        if (!d.query(QStringLiteral("select top 1 CostID from T_MemberCostInfo where ExitCostID=?"), {costId}).isEmpty()) {
            r.Refuse(kHasReturns);
            return r;
        }
        r.card = h.value(0, QStringLiteral("CardID")).asString();
        const auto kind = cards::KindOf(h.value(0, QStringLiteral("memberKind")).asString());
        const double money = money::RoundCents(h.value(0, QStringLiteral("CostMoney")).asFloat());
        const SaleRules::MemberChange undo = SaleRules::ReversalOf(
            kind, int(h.value(0, QStringLiteral("IfMoney")).asInt()), money, h.value(0, QStringLiteral("XJJN")).asFloat(),
            double(qint64(h.value(0, QStringLiteral("CostScore")).asFloat())));

        const db::Result lines =
            d.query(QStringLiteral("select GoodsId,GoodsCount from T_GoodsCostDetailInfo   where CostID=?"), {costId});
        for (int i = 0; i < lines.rowCount(); ++i) {
            const double count = lines.value(i, 1).asFloat();
            const QString goodsId = lines.value(i, 0).asString();
            d.exec(QStringLiteral("Update D_GoodsStore set GoodsCount=round(GoodsCount+?,3) where GoodsID=?"),
                   {count, goodsId});
            books::RecordStock(d, books::Account::Goods, goodsId, count, oplog::Entry(books::kReversal, costId));
        }
        d.exec(QStringLiteral(" Delete from  T_GoodsCostDetailInfo   where CostID=?"), {costId});
        d.exec(QStringLiteral("Delete from  T_MemberCostInfo  where CostID=?"), {costId});
        d.exec(QStringLiteral("Update T_MemberInfo set curMoney=round(curMoney+?,2),hisSumMoney=round(hisSumMoney+?,2),"
                              "memberScore=memberScore+? where CodeID=?"),
               {undo.balance, undo.cumulative, undo.score, r.card});
        books::RecordCard(d, r.card, undo.balance, undo.score, oplog::Entry(books::kReversal, costId));
        r.logText = kind == cards::CountCard
                        ? QStringLiteral("删除消费信息 会员卡号：[%1],消费次数为：%2次").arg(r.card, money::PlainNumber(money))
                        : QStringLiteral("删除消费信息 会员卡号：[%1],消费金额为：%2元").arg(r.card, money::PlainNumber(money));
        oplog::Write(d, r.logText);
        tx.commit();
    } catch (const db::DbError &) {
        r = Result();
        r.Fail(kFailed);
    }
    return r;
}

} // namespace Reversal

