#pragma once
// Consumption, recharges and takings of a period: the statements behind the shift
// hand-over and the comprehensive summary, their totals, and the shift change's log.

#include "core/Outcome.h"

#include <QDate>
#include <QString>

// The two reports differ only in these.
enum class TakingsKind {
    ShiftHandOver,   // to the second; recharges of the operator only
    Summary          // whole days; all operators; member "0000" is a cash customer
};

struct TakingsPeriod {
    TakingsKind kind = TakingsKind::ShiftHandOver;
    QString from, to;        // both included, "yyyy-MM-dd" or "yyyy-MM-dd HH:MM:SS" by kind
    QString operatorCode;    // shift hand-over: whose lists and recharges
};

// Count-card uses and money to the cent. Returns carry negative amounts and a negative
// cash part, so each total is net of the returns of its payment path.
struct Takings {
    double countUses = 0;    // (1)
    double discount = 0;     // (2) discount-card consumption
    double storedValue = 0;  // (3) card part of stored-value consumption
    double cash = 0;         // (4) cash and cash parts
    double recharges = 0;    // (5)
    double consumption = 0;  // hand-over: (2)+(3); summary: (2)+(3)+(4)
    double received = 0;     // (2)+(4)+(5)
};

// The comprehensive summary's period: today (choice 1), the whole current month (2) or the
// days from..to (3); `shown` receives the text the screen shows for it.
enum class SummaryChoice { Today = 1, ThisMonth = 2, Range = 3 };
TakingsPeriod SummaryPeriod(SummaryChoice choice, const QDate &today, const QDate &from, const QDate &to,
                            QString *shown = nullptr);

// "(format(<column>,'<form>')>='<from>' and format(<column>,'<form>')<='<to>')"
QString TakingsDateCondition(const TakingsPeriod &period, const QString &column);
// The consumption and recharge lists, ready to open.
QString TakingsConsumptionSql(const TakingsPeriod &period);
QString TakingsRechargeSql(const TakingsPeriod &period);
// Throws db::DbError.
Takings ComputeTakings(db::Database &db, const TakingsPeriod &period);

// Writes "操作员进行换班" for the operator now logged in (also after a cancelled login).
Outcome RecordShiftChange(db::Database &db);
