/*
 * Builds the SQL text of the goods reports. A page's statement is its select list, an optional
 * source, a condition and a grouping; each condition starts with a where clause and appends " and
 * ..." clauses that are empty when their filter is unset. Typed values go through QuotedSql. The
 * sales summary source picks rows from T_GoodsSales by span (2 for a month, 3 for a week, 1 for a
 * day) so that the range is covered with as few rows as the calendar allows.
 */
#include "GoodsReports.h"

#include "core/Routines.h"

#include <QStringList>

namespace {
const QString kAll = QStringLiteral("9999");

QString kindCondition(const QString &column, const QString &kind)
{
    // No category or the "9999" entry adds no clause, so every category matches.
    if (kind.isEmpty() || kind == kAll)
        return {};
    return QStringLiteral(" and %1='%2'").arg(column, QuotedSql(kind));
}
} // namespace

QString GoodsSearchCondition(const QString &prefix, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // One quoted LIKE pattern is reused as %2 for the name, pinyin and code columns, each behind
    // the prefix %1, such as "b.".
    const QString like = QStringLiteral("'") + QuotedSql(LikeContains(t)) + QStringLiteral("'");
    return QStringLiteral(" and  (%1GoodsName like %2 or %1GoodsSimple like %2 or  %1GoodsID like %2)").arg(prefix, like);
}

QString DateRangeCondition(const QString &column, const QDate &from, const QDate &to)
{
    // Both ends are included; the dates are compared as yyyy-MM-dd text, whose order matches date
    // order.
    return QStringLiteral(" and format(%1,'yyyy-MM-dd')>='%2'  and format(%1,'yyyy-MM-dd')<='%3'")
        .arg(column, from.toString(QStringLiteral("yyyy-MM-dd")), to.toString(QStringLiteral("yyyy-MM-dd")));
}

QString StockSql()
{
    return QStringLiteral("select GoodsID,(select KindName from D_GoodsKind b where a.goodsKind=b.KindID) as GoodsKind,"
                          "GoodsName,GoodsSimple,GoodsUnit,SalePrice,BuyPrice,GoodsCount,GoodsDisc from D_GoodsStore a ");
}

QString StockCondition(const GoodsFilter &f)
{
    // " where 1=1 " lets every following clause begin with " and ".
    return QStringLiteral(" where 1=1 ") + kindCondition(QStringLiteral("a.goodsKind"), f.kind) +
           GoodsSearchCondition(QStringLiteral("a."), f.search);
}

QString MovementSql()
{
    // Kind 1 reads as a purchase and any other kind as a return.
    return QStringLiteral("select a.GoodsID,a.GoodsCount,IIF(a.Kind=1,'进货','退货') as Kind,a.CreateDate,(select KindName "
                          "from D_GoodsKind c where b.goodsKind=c.KindID) as GoodsKind,b.GoodsName,b.SalePrice,b.BuyPrice,"
                          "b.GoodsUnit,b.GoodsDisc,a.Remark   from T_GoodsBuySale a,D_GoodsStore b");
}

QString MovementCondition(const GoodsFilter &f)
{
    return QStringLiteral(" where a.GoodsID=b.GoodsID ") + DateRangeCondition(QStringLiteral("a.CreateDate"), f.from, f.to) +
           kindCondition(QStringLiteral("b.goodsKind"), f.kind) + GoodsSearchCondition(QStringLiteral("b."), f.search);
}

QString SalesSummarySql()
{
    return QStringLiteral("select a.GoodsID,a.GoodsPrice,(select KindName from D_GoodsKind c where b.goodsKind=c.KindID) "
                          "as GoodsKind,b.GoodsName,b.GoodsUnit, sum(a.GoodsCount) as GoodsCount,sum(a.SumPrice) as SumPrice "
                          "from ");
}

namespace {
QString span(int span, const QDate &from, const QDate &to)
{
    // Gives "(Span=n and <date range on SaleDay>)" for one run.
    return QStringLiteral("(Span=%1").arg(span) + DateRangeCondition(QStringLiteral("SaleDay"), from, to) +
           QLatin1Char(')');
}
} // namespace

QString SalesSummarySource(const GoodsFilter &f)
{
    // The range in whole months, whole weeks (Monday to Sunday) and single days, each run
    // of one kind a range of its rows' SaleDay.
    struct Run {
        int span;
        QDate first, last, next;   // next: the SaleDay that would continue the run
    };
    QList<Run> runs;
    // A day continues the last run only when it has the same span and starts where that run
    // expected its next piece, so consecutive days merge into one day run and consecutive weeks
    // into one week run; anything else starts a new run.
    auto add = [&runs](int span, const QDate &day, const QDate &next) {
        if (!runs.isEmpty() && runs.last().span == span && runs.last().next == day) {
            runs.last().last = day;
            runs.last().next = next;
        } else {
            runs.append({span, day, day, next});
        }
    };
    // An invalid from or to gives no run. From a mid-month Wednesday to the end of the next month,
    // the loop takes single days up to the Monday, whole weeks while they stay in that month,
    // single days to its end, then the next month as one month run.
    for (QDate d = f.from; f.to.isValid() && d.isValid() && d <= f.to;) {
        const QDate nextMonth = QDate(d.year(), d.month(), 1).addMonths(1);
        // A month is taken whole only when d is its first day and its last day is still within the
        // range.
        if (d.day() == 1 && nextMonth.addDays(-1) <= f.to) {
            add(2, d, nextMonth);
            d = nextMonth;
            continue;
        }
        // No week that would cut into a month lying wholly in the range.
        const bool cutsAMonth = d.addDays(6) >= nextMonth && nextMonth.addMonths(1).addDays(-1) <= f.to;
        // A week needs a Monday, all seven days inside the range, and no cut into a whole month.
        if (d.dayOfWeek() == 1 && d.addDays(6) <= f.to && !cutsAMonth) {
            add(3, d, d.addDays(7));
            d = d.addDays(7);
            continue;
        }
        add(1, d, d.addDays(1));
        d = d.addDays(1);
    }
    QStringList spans;
    for (const Run &r : std::as_const(runs))
        spans << span(r.span, r.first, r.last);
    if (spans.isEmpty())
        spans << span(1, f.from, f.to);   // no day: no rows
    return QStringLiteral("(select GoodsID,GoodsPrice,sum(Lines) as Lines,sum(GoodsCount) as GoodsCount,sum(SumPrice) as "
                          "SumPrice from T_GoodsSales where ") +
           spans.join(QStringLiteral(" or ")) + QStringLiteral(" group by GoodsID,GoodsPrice) a,D_GoodsStore b ");
}

QString SalesSummaryCondition(const GoodsFilter &f)
{
    // a.Lines>0 drops goods whose selected sales rows sum to no lines.
    return QStringLiteral(" where a.goodsID=b.GoodsId and a.Lines>0 ") + kindCondition(QStringLiteral("b.goodsKind"), f.kind) +
           GoodsSearchCondition(QStringLiteral("b."), f.search);
}

QString SalesCondition(const GoodsFilter &f)
{
    return QStringLiteral(" where a.goodsID=b.GoodsId ") + DateRangeCondition(QStringLiteral("a.CostDate"), f.from, f.to) +
           kindCondition(QStringLiteral("b.goodsKind"), f.kind) + GoodsSearchCondition(QStringLiteral("b."), f.search);
}

QString SalesSummaryGrouping()
{
    // Groups by the GoodsKind subquery alias as well as the goods and price columns of the select
    // list.
    return QStringLiteral(" group by  a.GoodsID,a.GoodsPrice, GoodsKind, b.GoodsName,b.GoodsUnit ");
}

QString SalesDetailSql()
{
    return QStringLiteral("select a.goodsid,b.GoodsName,b.GoodsUnit, (select KindName from D_GoodsKind c where "
                          "b.goodsKind=c.KindID) as GoodsKind, a.GoodsPrice,a.GoodsDisc,a.GoodsCount,a.GoodsDiscPrice,"
                          "a.SumPrice,a.CostDate  from T_GoodsCostDetailInfo a,D_GoodsStore b ");
}
