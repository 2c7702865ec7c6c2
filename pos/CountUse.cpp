/*
 * Books a count card's uses inside one transaction. It refuses a non-positive count, answers a
 * known key with the earlier consumption, and checks that the card is a count card holding enough
 * uses. It then writes the header row with the key, lowers CurMoney (the remaining uses) and
 * raises HisSumMoney, and records the card book and log line.
 */
#include "CountUse.h"

#include "core/CardKind.h"
#include "core/DM.h"
#include "core/OperationLog.h"

namespace CountUse {

Result Run(db::Database &d, const Request &q)
{
    Result r;
    // Checked before any transaction is opened.
    if (q.uses <= 0) {
        r.Refuse(kNoUses);
        return r;
    }
    try {
        db::Transaction tx(d);
        if (const std::optional<StoredConsumption> done = FindByKey(d, q.opKey)) {
            r.costId = done->costId;
            r.repeated = true;
            return r;
        }
        const db::Result m = d.query(
            QStringLiteral("select memberKind,IIF(isnull(CurMoney),0,CurMoney),CodeID from T_MemberInfo where CodeID=?"),
            {q.card});
        if (m.isEmpty() || cards::KindOf(m.value(0, 0).asString()) != cards::CountCard) {
            r.Refuse(kNotCountCard);
            return r;
        }
        // CurMoney holds the remaining uses; using exactly what is left passes.
        if (double(q.uses) > m.value(0, 1).asFloat()) {
            r.Refuse(kTooMany);
            return r;
        }
        const QString card = m.value(0, 2).asString();
        r.costId = NewCostID(d);
        d.exec(QStringLiteral("Insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostDate,CostMemo,ifmoney,userMan,OpKey) "
                              "values(?,?,?,Now(),?,0,?,?)"),
               {r.costId, card, q.uses, q.remark, CurUserCode, q.opKey.isEmpty() ? QVariant() : QVariant(q.opKey)});
        d.exec(QStringLiteral("update T_MemberInfo set CurMoney=CurMoney-?,HisSumMoney=HisSumMoney+?  where CodeID=?"),
               {q.uses, q.uses, card});
        books::RecordCard(d, card, -q.uses, 0, oplog::Entry(books::kCountUse, r.costId));
        oplog::Write(d, QStringLiteral("会员卡：[%1] 消费%2次").arg(card).arg(q.uses));
        tx.commit();
    } catch (const db::DbError &e) {
        r = Result();
        r.FromError(e, kFailed);
    }
    return r;
}

} // namespace CountUse
