/*
 * Builds the SQL of the consumption, ranking, not-consumed, member list and monthly reports, and
 * queries the member counts behind the chart. Most reports come as a select part and a where part
 * that the caller joins. The where parts share memberConditions for kind, level and search, with
 * the member table's alias as prefix. Count cards (kind 3) keep their values as uses, while other
 * kinds are formatted to the cent and turned back into numbers.
 */
#include "SpendReports.h"

#include "GoodsReports.h"
#include "core/Routines.h"
#include "platform/db/Database.h"

namespace {

QString memberConditions(const MemberFilter &f, const QString &prefix)
{
    QString c;
    if (!f.kind.isEmpty() && f.kind != QLatin1String("9999"))
        c += QStringLiteral(" and %1memberKind=%2").arg(prefix).arg(f.kind.toInt());
    if (!f.level.isEmpty() && f.level != QLatin1String("9999"))
        c += QStringLiteral(" and %1CardLevel='%2'").arg(prefix, QuotedSql(f.level));
    const QString t = f.search.trimmed();
    if (!t.isEmpty()) {
        // The pattern is escaped once and the same quoted literal is reused for code, name and
        // Spell.
        const QString like = QStringLiteral("'") + QuotedSql(LikeContains(t)) + QStringLiteral("'");
        c += QStringLiteral(" and (%1codeID like %2 or %1memberName like %2 or %1Spell  like %2) ").arg(prefix, like);
    }
    return c;
}

// A member's cumulative consumption as the lists show it: uses of a count card, money to the cent.
const QString kCumulative = QStringLiteral("CDBL(IIF(memberKind=3,HisSumMoney,format(HisSumMoney,'0.00')))");

// The columns shared by the ranking and not-consumed lists end with a.memberKind, so the
// money-or-uses delegate can read each row's kind.
const QString kMemberColumns = QStringLiteral("a.CodeID,membername,Mobile,") + kCumulative + QStringLiteral(
    " as HisSumMoney1,AddDate,"
    "memberScore, (select CardKind from D_MemberCardKind e where  a.memberKind=e.CardId) as cardKind,(select UserName "
    "from D_MemberLevel d where d.ID=a.CardLevel) as CardLevel,a.memberKind");

} // namespace

QString ConsumptionSql()
{
    return QStringLiteral(
        "select a.CostID, a.CardID,a.costDate,CDBL(IIF(b.memberKind=3,a.CostMoney,format(a.costMoney,'0.00'))) as "
        "CostMoney1,IIF(isnull(a.CostScore),0,a.CostScore) as CostScore,a.CostMemo,(select stateName from "
        "D_MemberCardstate c where  b.CurState=c.stateId) as stateName,(select CardKind from D_MemberCardKind e where  "
        "b.memberKind=e.CardId) as cardKind,(select UserName from D_MemberLevel d where d.ID=b.CardLevel) as CardLevel,"
        "b.membername,a.UserMan,b.memberKind from T_MemberCostInfo a ,T_MemberInfo b  ");
}

QString ConsumptionCondition(const MemberFilter &f)
{
    // The date range applies to the consumption date and the member filters to the joined member
    // row.
    return QStringLiteral(" where a.CardID=b.CodeID  ") + DateRangeCondition(QStringLiteral("a.costdate"), f.from, f.to) +
           memberConditions(f, QStringLiteral("b."));
}

QString ConsumptionOrder()
{
    // Newest consumption comes first.
    return QStringLiteral(" order by CostDate desc");
}

QString ConsumptionTotalsSql(const MemberFilter &f)
{
    // The summary files each consumption under its member's present kind, as the list's join
    // does; it knows nothing of levels or names.
    if ((!f.level.isEmpty() && f.level != QLatin1String("9999")) || !f.search.trimmed().isEmpty())
        return {};
    // Without a level or search filter, the lines and money of the daily takings are summed
    // between two bound days, giving 0 rather than null when no day matches; a kind filter is
    // added as a number. With either filter the result is empty, and callers must treat that as no
    // totals.
    QString sql = QStringLiteral("select IIF(isnull(sum(Lines)),0,sum(Lines)), IIF(isnull(sum(CostMoney)),0,sum(CostMoney)) "
                                 "from T_TakingsDay where SaleDay>=? and SaleDay<=?");
    if (!f.kind.isEmpty() && f.kind != QLatin1String("9999"))
        sql += QStringLiteral(" and MemberKind=%1").arg(f.kind.toInt());
    return sql;
}

QString GoodsLinesSql()
{
    // One bound parameter: the CostID of the consumption whose goods lines are listed.
    return QStringLiteral("select goodsID, CardID,(select GoodsName from D_GoodsStore b where a.GoodsId=b.GoodsID) as "
                          "GoodsName, GoodsPrice,GoodsDisc,GoodsCount,GoodsDiscPrice,SumPrice  from T_GoodsCostDetailInfo a "
                          " where a.CostID=?");
}

QString RankingSql()
{
    // CostCount counts every consumption of the member, not only those inside the report's date
    // range.
    return QStringLiteral("select ") + kMemberColumns +
           QStringLiteral(",(select count(*) from T_memberCostInfo e  where a.CodeID=e.CardID) as CostCount  from "
                          "T_MemberInfo a ");
}

QString RankingCondition(const MemberFilter &f)
{
    const QString range = DateRangeCondition(QStringLiteral("a1.costdate"), f.from, f.to);
    // A short period's cards are few: their set is built once. Over a longer one, a probe of
    // each member's consumptions by card and date (an index) finds the first rows at once
    // and counts sooner than the set of most of the shop's cards. The same members either way.
    const QString members = f.from.daysTo(f.to) <= 62
                                ? QStringLiteral(" where a.codeid in (select a1.cardID from T_memberCostInfo a1 where 1=1 ") + range
                                : QStringLiteral(" where exists (select 1 from T_memberCostInfo a1 where a.CodeID=a1.CardID ") + range;
    // Both forms leave a parenthesis open after the range, and it is closed here. A span of 62
    // days or less uses the in-list; longer spans use the exists probe. For example, the 1st to
    // the 28th of a month is 27 days and takes the in-list.
    return members + QStringLiteral(") ") + memberConditions(f, QStringLiteral("a."));
}

QString RankingTotalsSql(const MemberFilter &f)
{
    // Only the summed columns, so the engine counts the members from an index of code, kind
    // and cumulative consumption instead of their whole rows.
    return QStringLiteral("select count(*), IIF(isnull(sum(") + kCumulative + QStringLiteral(")),0,sum(") + kCumulative +
           QStringLiteral(")) from T_MemberInfo a ") + RankingCondition(f);
}

QString NotConsumedSql(int choice, const QDate &today)
{
    // Choice 1 is 90 days, 2 is 180 and any other value 360. The window ends yesterday, so with
    // choice 1 it covers today minus 90 through today minus 1, and today's consumption is not
    // counted.
    const int days = choice == 1 ? 90 : choice == 2 ? 180 : 360;
    return QStringLiteral("select  ") + kMemberColumns +
           QStringLiteral("  from T_MemberInfo a  where a.CodeID not in (select  distinct  cardId from T_MemberCostInfo c "
                          "where 1=1 ") +
           DateRangeCondition(QStringLiteral("c.CostDate"), today.addDays(-days), today.addDays(-1)) + QStringLiteral(")");
}

namespace {
// These columns are shared by the member list and monthly report; a null CurMoney counts as 0 and
// count cards keep uses.
const QString kMemberListColumns = QStringLiteral(
    "select CodeID,memberName,AddDate,sex,birthday,Password,memberKind,Mobile,Tel,EMail,(select stateName from "
    "D_MemberCardstate c where  a.CurState=c.stateId) as stateName,(select CardKind from D_MemberCardKind b where  "
    "a.memberKind=b.CardId) as cardKind,(select UserName from D_MemberLevel d where d.ID=a.CardLevel) as CardLevel,"
    "memberScore,ID,CurState,CheapMode,addr, CDBL(iif(memberKind=3, IIF(isnull(CurMoney),0,curMoney),"
    "format(IIF(isnull(CurMoney),0,curMoney),'0.00'))) as curMoney1");
}

QString MemberListSql()
{
    return kMemberListColumns +
           QStringLiteral(", CDBL(iif(memberKind=3,iif(isnull(HisSumMoney),0,hisSumMoney),format(iif(isnull(HisSumMoney),0,"
                          "hisSumMoney),'0.00'))) as hisSumMoney1  from T_MemberInfo a   ");
}

QString MemberListCondition(const MemberFilter &f)
{
    // "where 1=1" lets every following condition start with "and".
    return QStringLiteral(" where 1=1 ") + DateRangeCondition(QStringLiteral("a.AddDate"), f.from, f.to) +
           memberConditions(f, QStringLiteral("a."));
}

QString MonthlySql(const MemberFilter &f, const QDate &today)
{
    // Monthly payments and consumption run from the first of today's month to today, both days
    // included.
    const QDate first(today.year(), today.month(), 1);
    return kMemberListColumns +
           QStringLiteral(", (select IIf(isnull(Sum(PayMoney)),0,Sum(PayMoney)) from T_CardPutMoney a1 where "
                          "a.CodeID=a1.CardID ") +
           DateRangeCondition(QStringLiteral("a1.PayDate"), first, today) +
           QStringLiteral(") as Pay, (select IIF(isnull(sum(CostMoney)),0,sum(CostMoney)) from T_memberCostInfo e  where "
                          "a.CodeID=e.CardID ") +
           DateRangeCondition(QStringLiteral("e.CostDate"), first, today) +
           QStringLiteral(") as CostSum1  from T_MemberInfo a    where 1=1 ") + memberConditions(f, QStringLiteral("a."));
}

QString MemberChartTitle(int mode)
{
    return mode == 1 ? QStringLiteral("按会员等级分类") : mode == 2 ? QStringLiteral("按会员类型分类") : QStringLiteral("按会员出生日期分类");
}

QList<MemberCount> MemberCounts(db::Database &db, int mode)
{
    QList<MemberCount> bars;
    // Mode 3 groups members by birth year; a year that formats as empty text goes under the
    // unknown-year label.
    if (mode == 3) {
        const db::Result r = db.query(QStringLiteral("select  format(birthday,'yyyy') as birth ,Count(*) as Count_ from "
                                                     "T_MemberInfo  group by format(birthday,'yyyy')"));
        for (int i = 0; i < r.rowCount(); ++i) {
            const QString year = r.value(i, 0).asString().trimmed();
            bars.append({year.isEmpty() ? QStringLiteral("未知年份") : year, int(r.value(i, 1).asFloat())});
        }
        return bars;
    }
    // Any mode other than 1 and 3 lists card kinds. One count query runs per level or kind, with
    // its ID bound as text, and counts come back through asFloat and are truncated to int.
    const db::Result r = db.query(mode == 1 ? QStringLiteral("select  ID,UserName from D_MemberLevel order by ID")
                                            : QStringLiteral("select  CardID,CardKind from D_MemberCardKind order by CardID"));
    const QString count = mode == 1 ? QStringLiteral("select count(*) from T_MemberInfo where CardLevel=?")
                                    : QStringLiteral("select count(*) from T_MemberInfo where memberKind=?");
    for (int i = 0; i < r.rowCount(); ++i)
        bars.append({r.value(i, 1).asString(), int(db.query(count, {r.value(i, 0).asString()}).value(0, 0).asFloat())});
    return bars;
}
