/*
 * Reads made before a deletion or a return is offered. DeletionRefusal checks that the consumption
 * exists and that no return names it. LinesLeftToReturn takes the returnable lines and overwrites
 * each SumPrice with the goods' sold total plus its returned total.
 */
#include "DeskChecks.h"
#include "Returns.h"
#include "Reversal.h"

#include "core/Money.h"

#include <QHash>

namespace DeskChecks {

QString DeletionRefusal(db::Database &d, const QString &costId)
{
    if (d.query(QStringLiteral("select CostID from T_MemberCostInfo where CostID=?"), {costId}).isEmpty())
        return Reversal::kNotFound;
    // Any consumption whose ExitCostID names this one is a return booked against it.
    if (!d.query(QStringLiteral("select top 1 CostID from T_MemberCostInfo where ExitCostID=?"), {costId}).isEmpty())
        return Reversal::kHasReturns;
    return {};
}

namespace {
// Sum of SumPrice per goods code (upper case) over the rows of `sql`.
QHash<QString, double> SumsByGoods(db::Database &d, const QString &sql, const QString &costId)
{
    QHash<QString, double> sums;
    const db::Result r = d.query(sql, {costId});
    for (int i = 0; i < r.rowCount(); ++i)
        sums[r.value(i, 0).asString().toUpper()] += r.value(i, 1).asFloat();
    return sums;
}
} // namespace

db::Result LinesLeftToReturn(db::Database &d, const QString &saleCostId)
{
    db::Result lines = Returns::ReturnableLines(d, saleCostId);
    const int sumColumn = lines.columnIndex(QStringLiteral("SumPrice"));
    // With no lines, or no SumPrice column, the lines are returned unchanged.
    if (lines.isEmpty() || sumColumn < 0)
        return lines;
    // Goods codes are upper-cased in both sums so that they match the lines whatever the case.
    const QHash<QString, double> sold = SumsByGoods(
        d, QStringLiteral("select GoodsId,sum(SumPrice) from T_GoodsCostDetailInfo where CostID=? group by GoodsId"),
        saleCostId);
    const QHash<QString, double> returned =
        SumsByGoods(d,
                    QStringLiteral("select c.GoodsId,sum(c.SumPrice) from T_GoodsCostDetailInfo c,T_MemberCostInfo e "
                                   "where e.ExitCostID=? and c.CostID=e.CostID group by c.GoodsId"),
                    saleCostId);
    for (int i = 0; i < lines.rowCount(); ++i) {
        const QString goods = lines.value(i, 0).asString().toUpper();
        // Return lines carry negative amounts.
        lines.m_rows[i][sumColumn] = money::RoundCents(sold.value(goods) + returned.value(goods));
    }
    return lines;
}

} // namespace DeskChecks
