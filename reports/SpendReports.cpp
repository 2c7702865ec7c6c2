#include "SpendReports.h"

#include "GoodsReports.h"
#include "core/Routines.h"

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
        const QString like = QStringLiteral("'") + QuotedSql(LikeContains(t)) + QStringLiteral("'");
        c += QStringLiteral(" and (%1codeID like %2 or %1memberName like %2 or %1Spell  like %2) ").arg(prefix, like);
    }
    return c;
}

const QString kMemberColumns = QStringLiteral(
    "a.CodeID,membername,Mobile,CDBL(IIF(memberKind=3,HisSumMoney,format(HisSumMoney,'0.00'))) as HisSumMoney1,AddDate,"
    "memberScore, (select CardKind from D_MemberCardKind e where  a.memberKind=e.CardId) as cardKind,(select UserName "
    "from D_MemberLevel d where d.ID=a.CardLevel) as CardLevel");

} // namespace

QString ConsumptionSql()
{
    return QStringLiteral(
        "select a.CostID, a.CardID,a.costDate,CDBL(IIF(b.memberKind=3,a.CostMoney,format(a.costMoney,'0.00'))) as "
        "CostMoney1,IIF(isnull(a.CostScore),0,a.CostScore) as CostScore,a.CostMemo,(select stateName from "
        "D_MemberCardstate c where  b.CurState=c.stateId) as stateName,(select CardKind from D_MemberCardKind e where  "
        "b.memberKind=e.CardId) as cardKind,(select UserName from D_MemberLevel d where d.ID=b.CardLevel) as CardLevel,"
        "b.membername,a.UserMan from T_MemberCostInfo a ,T_MemberInfo b  ");
}

QString ConsumptionCondition(const MemberFilter &f)
{
    return QStringLiteral(" where a.CardID=b.CodeID  ") + DateRangeCondition(QStringLiteral("a.costdate"), f.from, f.to) +
           memberConditions(f, QStringLiteral("b."));
}

QString ConsumptionOrder()
{
    return QStringLiteral(" order by CostDate desc");
}

QString GoodsLinesSql()
{
    return QStringLiteral("select goodsID, CardID,(select GoodsName from D_GoodsStore b where a.GoodsId=b.GoodsID) as "
                          "GoodsName, GoodsPrice,GoodsDisc,GoodsCount,GoodsDiscPrice,SumPrice  from T_GoodsCostDetailInfo a "
                          " where a.CostID=?");
}

QString RankingSql()
{
    return QStringLiteral("select ") + kMemberColumns +
           QStringLiteral(",(select count(*) from T_memberCostInfo e  where a.CodeID=e.CardID) as CostCount  from "
                          "T_MemberInfo a ");
}

QString RankingCondition(const MemberFilter &f)
{
    return QStringLiteral(" where a.codeid in (select a1.cardID from T_memberCostInfo a1 where 1=1 ") +
           DateRangeCondition(QStringLiteral("a1.costdate"), f.from, f.to) + QStringLiteral(") ") +
           memberConditions(f, QStringLiteral("a."));
}

QString NotConsumedSql(int choice, const QDate &today)
{
    const int days = choice == 1 ? 90 : choice == 2 ? 180 : 360;
    return QStringLiteral("select  ") + kMemberColumns +
           QStringLiteral("  from T_MemberInfo a  where a.CodeID not in (select  distinct  cardId from T_MemberCostInfo c "
                          "where 1=1 ") +
           DateRangeCondition(QStringLiteral("c.CostDate"), today.addDays(-days), today.addDays(-1)) + QStringLiteral(")");
}
