#include "Exchange.h"

#include "SaleRules.h"
#include "core/DM.h"
#include "core/OperationLog.h"

namespace Exchange {

Result Run(db::Database &d, const Request &q)
{
    Result r;
    if (q.lines.isEmpty()) {
        r.Refuse(kEmpty);
        return r;
    }
    for (const ExchangeLine &l : q.lines) {
        if (!SaleRules::PositiveQuantity(l.exCount)) {
            r.Refuse(kBadPieces);
            return r;
        }
        r.spent += l.exCount * l.oneScore;
    }
    try {
        db::Transaction tx(d);
        const db::Result m = d.query(
            QStringLiteral("select IIF(isnull(memberScore),0,memberScore) from T_MemberInfo where CodeID=?"), {q.card});
        const double score = m.isEmpty() ? 0 : m.value(0, 0).asFloat();
        if (score < r.spent) {
            r.Refuse(kNotEnough);
            return r;
        }
        for (const ExchangeLine &l : q.lines) {
            d.exec(QStringLiteral("Insert into T_ScoreExGoods(cardID,GoodsID,ExCount,Score,ExDate,UserMan) "
                                  "values(?,?,?,?,Now(),?)"),
                   {q.card, l.goodsId, l.exCount, l.exCount * l.oneScore, CurUserCode});
            d.exec(QStringLiteral("Update D_ExchangeGoods set GoodsCount=GoodsCount-? where Code=?"),
                   {l.exCount, l.goodsId});
            books::RecordStock(d, books::Account::Gift, l.goodsId, -l.exCount, oplog::Entry(books::kExchange, {}, {}, q.card));
        }
        d.exec(QStringLiteral("Update T_MemberInfo set memberScore=memberScore-? where CodeID=?"), {r.spent, q.card});
        books::RecordCard(d, q.card, 0, -r.spent, oplog::Entry(books::kExchange));
        r.scoreLeft = score - r.spent;
        tx.commit();
    } catch (const db::DbError &) {
        r = Result();
        r.Fail(kFailed);
    }
    return r;
}

} // namespace Exchange
