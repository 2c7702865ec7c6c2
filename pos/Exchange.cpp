/*
 * Exchanges member score for gifts. Before any transaction, every piece count must be positive and
 * whole. Inside the transaction, a key already stored in T_ScoreExGoods reports the earlier total
 * and the card's current score. Otherwise it reads the card and each gift's price in score, sums
 * the cost and refuses when the score falls short. It then writes one exchange row per gift,
 * lowers that gift's stock with a book entry, and lowers the member's score once by the total.
 */
#include "Exchange.h"

#include "SaleRules.h"
#include "core/DM.h"
#include "core/Money.h"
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
        if (!money::PositiveWhole(l.exCount)) {
            r.Refuse(kWholePieces);
            return r;
        }
    }
    try {
        db::Transaction tx(d);
        if (!q.opKey.isEmpty()) {
            const db::Result done =
                d.query(QStringLiteral("select count(*),sum(Score) from T_ScoreExGoods where OpKey=?"), {q.opKey});
            // On a repeat, spent is the stored total and scoreLeft is the card's score now, which
            // may differ from what remained right after the first exchange.
            if (done.value(0, 0).asInt() > 0) {
                r.spent = done.value(0, 1).asFloat();
                r.repeated = true;
                r.scoreLeft = d.query(QStringLiteral("select IIF(isnull(memberScore),0,memberScore) from T_MemberInfo "
                                                     "where CodeID=?"),
                                      {q.card})
                                  .value(0, 0)
                                  .asFloat();
                return r;
            }
        }
        const db::Result m = d.query(
            QStringLiteral("select IIF(isnull(memberScore),0,memberScore),CodeID from T_MemberInfo where CodeID=?"), {q.card});
        if (m.isEmpty()) {
            r.Refuse(kNoCard);
            return r;
        }
        const QString card = m.value(0, 1).asString();
        struct Gift {
            QString code;
            double pieces = 0;
            double score = 0;   // for all pieces
        };
        QList<Gift> gifts;
        for (const ExchangeLine &l : q.lines) {
            const db::Result g = d.query(
                QStringLiteral("select Code,iif(isnull(ExScore),0,ExScore) from D_ExchangeGoods where Code=?"), {l.goodsId});
            if (g.isEmpty()) {
                r.Refuse(kNoGift.arg(l.goodsId));
                return r;
            }
            // The rounded count is what gets stored and priced.
            const double pieces = money::RoundHalfEven(l.exCount);
            // A line costs pieces times ExScore, e.g. 3 pieces at 200 cost 600; a null ExScore
            // counts as 0.
            gifts.append({g.value(0, 0).asString(), pieces, pieces * g.value(0, 1).asFloat()});
            r.spent += gifts.last().score;
        }
        const double score = m.value(0, 0).asFloat();
        // A score equal to the cost passes and leaves 0.
        if (score < r.spent) {
            r.Refuse(kNotEnough);
            return r;
        }
        for (const Gift &g : gifts) {
            d.exec(QStringLiteral("Insert into T_ScoreExGoods(cardID,GoodsID,ExCount,Score,ExDate,UserMan,OpKey) "
                                  "values(?,?,?,?,Now(),?,?)"),
                   {card, g.code, g.pieces, g.score, CurUserCode, q.opKey.isEmpty() ? QVariant() : QVariant(q.opKey)});
            d.exec(QStringLiteral("Update D_ExchangeGoods set GoodsCount=GoodsCount-? where Code=?"), {g.pieces, g.code});
            books::RecordStock(d, books::Account::Gift, g.code, -g.pieces, oplog::Entry(books::kExchange, {}, {}, card));
        }
        d.exec(QStringLiteral("Update T_MemberInfo set memberScore=memberScore-? where CodeID=?"), {r.spent, card});
        books::RecordCard(d, card, 0, -r.spent, oplog::Entry(books::kExchange));
        // Computed from the score read before the writes.
        r.scoreLeft = score - r.spent;
        tx.commit();
    } catch (const db::DbError &e) {
        r = Result();
        r.FromError(e, kFailed);
    }
    return r;
}

} // namespace Exchange
