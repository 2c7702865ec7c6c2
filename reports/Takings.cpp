#include "Takings.h"

#include "core/Money.h"
#include "core/OperationLog.h"
#include "core/Routines.h"

namespace {

QString form(const TakingsPeriod &p)
{
    return p.kind == TakingsKind::Summary ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:MM:SS");
}

QString operatorCondition(const TakingsPeriod &p, const QString &column)
{
    if (p.kind == TakingsKind::Summary)
        return {};
    return QStringLiteral(" and %1='%2'").arg(column, QuotedSql(p.operatorCode));
}

double number(db::Database &db, const QString &sql)
{
    const db::Result r = db.query(sql);
    if (r.isEmpty() || r.value(0, 0).isNull())
        return 0;
    return r.value(0, 0).asFloat();
}

// The sum of `value` over the period's consumptions that meet `condition`.
double consumption(db::Database &db, const TakingsPeriod &p, const QString &value, const QString &condition)
{
    return number(db, QStringLiteral("select IIF(isnull(sum(%1)),0,sum(%1)) from T_MemberCostInfo a ,T_MemberInfo b "
                                     " where a.cardid=b.CodeID %2 and ")
                          .arg(value, condition) +
                          TakingsDateCondition(p, QStringLiteral("a.costDate")));
}

} // namespace

TakingsPeriod SummaryPeriod(SummaryChoice choice, const QDate &today, const QDate &from, const QDate &to, QString *shown)
{
    const QString day = QStringLiteral("yyyy-MM-dd");
    TakingsPeriod p;
    p.kind = TakingsKind::Summary;
    switch (choice) {
    case SummaryChoice::Today:
        p.from = p.to = today.toString(day);
        break;
    case SummaryChoice::ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        p.from = first.toString(day);
        p.to = first.addMonths(1).addDays(-1).toString(day);
        break;
    }
    case SummaryChoice::Range:
        p.from = from.toString(day);
        p.to = to.toString(day);
        break;
    }
    if (shown)
        *shown = choice == SummaryChoice::Today ? p.from : p.from + QStringLiteral("至") + p.to;
    return p;
}

QString TakingsDateCondition(const TakingsPeriod &p, const QString &column)
{
    if (p.from.isEmpty())
        return QStringLiteral("(1=0)");   // before the first query
    return QStringLiteral("(format(%1,'%2')>='%3' and format(%1,'%2')<='%4')")
        .arg(column, form(p), QuotedSql(p.from), QuotedSql(p.to));
}

QString TakingsConsumptionSql(const TakingsPeriod &p)
{
    return QStringLiteral("select a.CostID, a.CardID,a.costDate,a.CostMoney,a.CostMemo,(select CardKind from "
                          "D_MemberCardKind e where  b.memberKind=e.CardId) as cardKind,(select UserName from "
                          "D_MemberLevel d where d.ID=b.CardLevel) as CardLevel,b.membername,a.UserMan,b.memberKind from "
                          "T_MemberCostInfo a ,T_MemberInfo b   where a.cardid=b.CodeID") +
           operatorCondition(p, QStringLiteral("a.UserMan")) + QStringLiteral(" and ") +
           TakingsDateCondition(p, QStringLiteral("a.costDate")) + QStringLiteral(" order by a.CostDate desc");
}

QString TakingsRechargeSql(const TakingsPeriod &p)
{
    return QStringLiteral("select a.CardID,a.PayMoney,a.PayDate,a.CheapMoney,(select CardKind from D_MemberCardKind e "
                          "where  b.memberKind=e.CardId) as cardKind,(select UserName from D_MemberLevel d where "
                          "d.ID=b.CardLevel) as CardLevel,b.membername,a.UserMan from T_CardPutMoney a ,T_MemberInfo b  "
                          " where a.cardid=b.CodeID") +
           operatorCondition(p, QStringLiteral("a.UserMan")) + QStringLiteral(" and ") +
           TakingsDateCondition(p, QStringLiteral("a.PayDate")) + QStringLiteral(" order by a.PayDate desc");
}

Takings ComputeTakings(db::Database &db, const TakingsPeriod &p)
{
    const bool summary = p.kind == TakingsKind::Summary;
    const QString money = QStringLiteral("a.CostMoney");
    Takings t;
    t.countUses = consumption(db, p, money, QStringLiteral(" and b.memberkind=3"));
    t.discount = money::RoundCents(consumption(
        db, p, money, summary ? QStringLiteral(" and b.memberkind=1 and b.CodeID<>'0000'") : QStringLiteral(" and b.memberkind=1")));
    t.storedValue = money::RoundCents(
        consumption(db, p, money, QStringLiteral(" and b.memberkind=2 and a.ifMoney=0")) +
        consumption(db, p, QStringLiteral("a.CostMoney-a.XJJN"), QStringLiteral(" and b.memberkind=2 and a.ifMoney=2")));
    t.cash = money::RoundCents(
        consumption(db, p, money,
                    summary ? QStringLiteral(" and (a.IfMoney=1 or b.CodeID='0000')") : QStringLiteral(" and a.IfMoney=1")) +
        consumption(db, p, QStringLiteral("a.XJJN"), QStringLiteral(" and a.IfMoney=2")));
    t.recharges = money::RoundCents(number(
        db, QStringLiteral("select IIF(isnull(sum(PayMoney)),0,sum(PayMoney)) from T_CardPutMoney a where ") +
                TakingsDateCondition(p, QStringLiteral("a.PayDate")) + operatorCondition(p, QStringLiteral("a.UserMan"))));
    t.consumption = money::RoundCents(t.discount + t.storedValue + (summary ? t.cash : 0));
    t.received = money::RoundCents(t.discount + t.cash + t.recharges);
    return t;
}

Outcome RecordShiftChange(db::Database &db)
{
    return Atomically(db, [&] {
        oplog::Write(db, QStringLiteral("操作员进行换班"));
        return Outcome();
    });
}
