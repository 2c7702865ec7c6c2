/*
 * Builds the takings statements and totals for the shift hand-over and the comprehensive summary.
 * A TakingsPeriod carries the kind, the bounds as text and the operator. form and
 * operatorCondition turn the kind into a SQL date form and an operator filter, and
 * TakingsDateCondition joins them into the where clause shared by the lists and the recharge
 * total. ComputeTakings takes consumption grouped by card kind, payment path and cash customer
 * from consumptionParts, which mixes the daily summary table with individual consumptions. It then
 * folds those groups into the report's numbered totals, each rounded to the cent.
 */
#include "Takings.h"

#include "core/Money.h"
#include "core/OperationLog.h"
#include "core/Routines.h"

#include <QDateTime>

namespace {

QString form(const TakingsPeriod &p)
{
    // The form string goes to the database's format function, so summaries compare whole days and
    // hand-overs compare to the second. Both forms have a fixed width, so comparing the formatted
    // text orders rows the same way as the times.
    return p.kind == TakingsKind::Summary ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:MM:SS");
}

QString operatorCondition(const TakingsPeriod &p, const QString &column)
{
    // The summary covers all operators and adds no filter. The hand-over keeps only rows whose
    // column equals p.operatorCode, quoted for SQL.
    if (p.kind == TakingsKind::Summary)
        return {};
    return QStringLiteral(" and %1='%2'").arg(column, QuotedSql(p.operatorCode));
}

double number(db::Database &db, const QString &sql)
{
    const db::Result r = db.query(sql);
    // An empty result or a null aggregate, as when no rows match, reads as 0.
    if (r.isEmpty() || r.value(0, 0).isNull())
        return 0;
    return r.value(0, 0).asFloat();
}

// The consumption of a period by card kind, payment path and the no-card customer, from
// whole days of the daily summary or from the consumptions of a window to the second.
struct Part {
    int kind = 0, ifMoney = 0;
    bool cashCustomer = false;
    double money = 0, cash = 0, card = 0;   // CostMoney, XJJN, CostMoney-XJJN
};

void addParts(const db::Result &r, QList<Part> &parts)
{
    for (int i = 0; i < r.rowCount(); ++i) {
        Part p;
        // A null card kind or payment path becomes -1, which matches none of the kind tests (1, 2,
        // 3) or payment-path tests (0, 1, 2) in ComputeTakings.
        p.kind = r.value(i, 0).isNull() ? -1 : int(r.value(i, 0).asFloat());
        p.ifMoney = r.value(i, 1).isNull() ? -1 : int(r.value(i, 1).asFloat());
        // Any non-zero value in column 2 marks the group as the no-card customer.
        p.cashCustomer = r.value(i, 2).asFloat() != 0;
        p.money = r.value(i, 3).isNull() ? 0 : r.value(i, 3).asFloat();
        p.cash = r.value(i, 4).isNull() ? 0 : r.value(i, 4).asFloat();
        p.card = r.value(i, 5).isNull() ? 0 : r.value(i, 5).asFloat();
        parts.append(p);
    }
}

QString quotedText(const QString &text)
{
    return QStringLiteral("'") + QuotedSql(text) + QStringLiteral("'");
}

void daysFromSummary(db::Database &db, const QDate &from, const QDate &to, QList<Part> &parts)
{
    addParts(db.query(QStringLiteral("select MemberKind, IfMoney, CashCustomer, sum(CostMoney), sum(XJJN), sum(CardPart) "
                                     "from T_TakingsDay where format(SaleDay,'yyyy-MM-dd')>=%1 and "
                                     "format(SaleDay,'yyyy-MM-dd')<=%2 group by MemberKind, IfMoney, CashCustomer")
                          .arg(quotedText(from.toString(QStringLiteral("yyyy-MM-dd"))),
                               quotedText(to.toString(QStringLiteral("yyyy-MM-dd"))))),
             parts);
}

// `condition` compares a.costDate; the statement reads the consumptions themselves.
void fromConsumptions(db::Database &db, const QString &condition, QList<Part> &parts)
{
    // A group belongs to the no-card customer when its card is member '0000', and the iif appears
    // in both select and group by so the grouping matches the flag.
    addParts(db.query(QStringLiteral("select b.memberKind, a.IfMoney, iif(b.CodeID='0000',1,0), sum(a.CostMoney), sum(a.XJJN), "
                                     "sum(a.CostMoney-a.XJJN) from T_MemberCostInfo a ,T_MemberInfo b where "
                                     "a.cardid=b.CodeID and ") +
                          condition + QStringLiteral(" group by b.memberKind, a.IfMoney, iif(b.CodeID='0000',1,0)")),
             parts);
}

QString secondsCondition(const QString &from, const QString &to)
{
    return QStringLiteral("(format(a.costDate,'yyyy-MM-dd HH:MM:SS')>=%1 and format(a.costDate,'yyyy-MM-dd HH:MM:SS')<=%2)")
        .arg(quotedText(from), quotedText(to));
}

// Whole days in the middle come from the summary; the first and last day, which a shift
// covers only in part, from the consumptions of those hours.
QList<Part> consumptionParts(db::Database &db, const TakingsPeriod &p)
{
    QList<Part> parts;
    // Before the first query the period is empty and no parts are read.
    if (p.from.isEmpty())
        return parts;
    if (p.kind == TakingsKind::Summary) {
        const QDate from = QDate::fromString(p.from, QStringLiteral("yyyy-MM-dd"));
        const QDate to = QDate::fromString(p.to, QStringLiteral("yyyy-MM-dd"));
        // Day strings that do not parse fall back to reading the consumptions with the textual
        // date condition.
        if (from.isValid() && to.isValid())
            daysFromSummary(db, from, to, parts);
        else
            fromConsumptions(db, TakingsDateCondition(p, QStringLiteral("a.costDate")), parts);
        return parts;
    }
    const QString moment = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime start = QDateTime::fromString(p.from, moment), end = QDateTime::fromString(p.to, moment);
    // When no whole day lies between the first and last day, every row comes from the
    // consumptions. For example, a start on day D 08:00 and an end on D+3 10:00 reads D from 08:00
    // to 23:59:59, then days D+1 and D+2 from the summary, then D+3 from 00:00:00 to 10:00.
    if (!start.isValid() || !end.isValid() || end.date() <= start.date().addDays(1)) {
        fromConsumptions(db, TakingsDateCondition(p, QStringLiteral("a.costDate")), parts);
        return parts;
    }
    const QString day = QStringLiteral("yyyy-MM-dd");
    fromConsumptions(db, secondsCondition(p.from, start.date().toString(day) + QStringLiteral(" 23:59:59")), parts);
    daysFromSummary(db, start.date().addDays(1), end.date().addDays(-1), parts);
    fromConsumptions(db, secondsCondition(end.date().toString(day) + QStringLiteral(" 00:00:00"), p.to), parts);
    return parts;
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
        // The last day is the first plus one month minus one day, so a 30-day month gives the
        // 30th.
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
    // Both bounds are inclusive and compared as text, so p.from and p.to must already be in the
    // kind's form.
    return QStringLiteral("(format(%1,'%2')>='%3' and format(%1,'%2')<='%4')")
        .arg(column, form(p), QuotedSql(p.from), QuotedSql(p.to));
}

QString TakingsConsumptionSql(const TakingsPeriod &p)
{
    // Card kind and level names come from correlated subselects. The operator filter comes first,
    // then the date window, newest first.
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
    double countUses = 0, discount = 0, storedValue = 0, cash = 0;
    // Each group is sorted by card kind (1 discount, 2 stored value, 3 count card) and payment
    // path. Path 0 counts wholly on the card, 1 wholly as cash, and 2 splits into the cash part
    // XJJN and the card part CostMoney-XJJN.
    for (const Part &x : consumptionParts(db, p)) {
        if (x.kind == 3)
            countUses += x.money;
        // In the summary, a cash customer's discount-card group is counted as cash below instead,
        // so it is not counted twice.
        if (x.kind == 1 && !(summary && x.cashCustomer))
            discount += x.money;
        if (x.kind == 2 && x.ifMoney == 0)
            storedValue += x.money;
        if (x.kind == 2 && x.ifMoney == 2)
            storedValue += x.card;
        // A split payment adds only its cash part here; its card part goes to storedValue above
        // when the card is stored-value.
        if (x.ifMoney == 1 || (summary && x.cashCustomer))
            cash += x.money;
        if (x.ifMoney == 2)
            cash += x.cash;
    }
    Takings t;
    t.countUses = countUses;
    t.discount = money::RoundCents(discount);
    t.storedValue = money::RoundCents(storedValue);
    t.cash = money::RoundCents(cash);
    // In the summary operatorCondition is empty, so all operators' recharges count; a hand-over
    // counts only the operator's own.
    t.recharges = money::RoundCents(number(
        db, QStringLiteral("select IIF(isnull(sum(PayMoney)),0,sum(PayMoney)) from T_CardPutMoney a where ") +
                TakingsDateCondition(p, QStringLiteral("a.PayDate")) + operatorCondition(p, QStringLiteral("a.UserMan"))));
    // Example: discount 100, storedValue 50, cash 30 and recharges 200 give a consumption of 150
    // for a hand-over and 180 for the summary, and received is 330 for both.
    t.consumption = money::RoundCents(t.discount + t.storedValue + (summary ? t.cash : 0));
    t.received = money::RoundCents(t.discount + t.cash + t.recharges);
    return t;
}

Outcome RecordShiftChange(db::Database &db)
{
    // The log write runs inside Atomically and yields a default Outcome; whatever Atomically
    // returns is handed back to the caller.
    return Atomically(db, [&] {
        oplog::Write(db, QStringLiteral("操作员进行换班"));
        return Outcome();
    });
}
