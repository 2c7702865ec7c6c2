#pragma once
// The statements of the consumption reports: consumptions of a period with their goods
// lines, the members who consumed in a period, and the members without recent consumption.

#include <QDate>
#include <QList>
#include <QString>

struct MemberFilter {
    QString kind;     // card kind value; "9999" for all
    QString level;    // level value; "9999" for all
    QDate from, to;   // both days included
    QString search;   // card number, name or pinyin initials, found literally
};

QString ConsumptionSql();
QString ConsumptionCondition(const MemberFilter &f);
QString ConsumptionOrder();
// The count and the money-or-uses sum of the consumption list from the daily summary, when
// the filter allows (no level, no search); empty otherwise. Bound: the first and last day.
QString ConsumptionTotalsSql(const MemberFilter &f);
QString GoodsLinesSql();   // one bound parameter: the CostID

QString RankingSql();
QString RankingCondition(const MemberFilter &f);
// The ranking's count and cumulative sum (the footer of HisSumMoney1), over the same members.
QString RankingTotalsSql(const MemberFilter &f);

// Members without consumption from `days` days ago up to yesterday (a consumption of today
// keeps nobody off the list); `choice` is the value of the period list, 1 to 4.
QString NotConsumedSql(int choice, const QDate &today);

namespace db {
class Database;
}

// The member list: members registered in the date range (AddDate), with the filters.
QString MemberListSql();
QString MemberListCondition(const MemberFilter &f);
// Every member of the filters (dates unused) with what was recharged and consumed from the
// first of today's month to today.
QString MonthlySql(const MemberFilter &f, const QDate &today);

// Members per level (1), per card kind (2) or per birth year (3); zero counts included.
struct MemberCount {
    QString label;
    int count;
};
QList<MemberCount> MemberCounts(db::Database &db, int mode);   // throws db::DbError
QString MemberChartTitle(int mode);
