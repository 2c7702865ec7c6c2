/*
 * Database helpers for the point-of-sale operations. They make a consumption serial number that
 * none of the three tables keyed by CostID holds yet, and read a goods' stock. They also record on
 * the desk that a consumption was stored, and look up or set the operation key on
 * T_MemberCostInfo. The key lets an operation that is run again find what it stored the first
 * time.
 */
#include "PosData.h"

#include "core/Routines.h"
#include "platform/db/Database.h"

#include <QDateTime>

QString NewCostID(db::Database &d)
{
    QString id = NewSerialNo();
    // The serial is parsed back into a time so the loop can step by whole seconds. addSecs carries
    // over, so seconds 59 move on to 00 of the next minute, never to an invalid 60.
    QDateTime at = QDateTime::fromString(id, QStringLiteral("yyyyMMddHHmmss"));
    // A number counts as taken when any one of the three tables holds it. The ledger is included
    // so that a deleted consumption's rows still block the number.
    while (!d.query(QStringLiteral("select top 1 CostID from T_MemberCostInfo where CostID=?"), {id}).isEmpty()
           || !d.query(QStringLiteral("select top 1 CostID from T_GoodsCostDetailInfo where CostID=?"), {id}).isEmpty()
           || !d.query(QStringLiteral("select top 1 CostID from T_Ledger where CostID=?"), {id}).isEmpty()) {
        at = at.addSecs(1);
        id = at.toString(QStringLiteral("yyyyMMddHHmmss"));
    }
    return id;
}

double GoodsStock(db::Database &d, const QString &goodsId)
{
    const db::Result r = d.query(QStringLiteral("select GoodsCount from D_GoodsStore where GoodsID=?"), {goodsId});
    // Only the first row's first column is read. A goods missing from D_GoodsStore gives 0.
    return r.isEmpty() ? 0 : r.value(0, 0).asFloat();
}

void DeskBooking::Booked(const QString &costId)
{
    // The reload callback is optional. Saved and LastCostID are set whether or not a callback is
    // attached.
    if (ReloadDeskHistory)
        ReloadDeskHistory();
    Saved = true;
    LastCostID = costId;
}

std::optional<StoredConsumption> FindByKey(db::Database &d, const QString &opKey)
{
    // With no query run, an empty key matches nothing, not even rows whose OpKey is empty.
    if (opKey.isEmpty())
        return std::nullopt;
    const db::Result r =
        d.query(QStringLiteral("select CostID,CardID,CostMoney from T_MemberCostInfo where OpKey=?"), {opKey});
    if (r.isEmpty())
        return std::nullopt;
    return StoredConsumption{r.value(0, 0).asString(), r.value(0, 1).asString(), r.value(0, 2).asFloat()};
}

void StoreKey(db::Database &d, const QString &costId, const QString &opKey)
{
    if (!opKey.isEmpty())
        d.exec(QStringLiteral("update T_MemberCostInfo set OpKey=? where CostID=?"), {opKey, costId});
}
