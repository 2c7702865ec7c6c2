#pragma once
// Clearing of old records: each ticked kind runs in a transaction of its own and the
// result tells how many rows of each kind went, or which kind failed and why.

#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace maintenance {

struct DateRange {
    QDate from, to;   // both days included
};

struct ClearRequest {
    bool costInfo = false;      // consumptions with their goods lines
    DateRange costRange{};
    bool exGoods = false;       // score exchanges
    DateRange exRange{};
    bool score = false;         // members start again from no score and no cumulative amount
    bool goodsValues = false;   // goods kept, prices, stock and lowest discount to 0
    bool goods = false;         // every goods row
    bool log = false;           // operation-log lines
    DateRange logRange{};
};

struct ClearedKind {
    QString what;   // "会员消费记录", ...
    int rows = 0;
};

struct ClearResult {
    QList<ClearedKind> done;   // in the order they ran
    QString failedKind;        // empty when every ticked kind was cleared
    QString error;
    bool ok() const { return failedKind.isEmpty(); }
    // What the operator is told: the outcome and the rows of each kind.
    QString Report() const;
};

// The default range of every option: from 24 to 12 months before `today`.
DateRange DefaultClearRange(const QDate &today);

// Runs the ticked kinds in order (consumptions, exchanges, scores, goods values, goods,
// log) and stops at the first that fails; the kinds before it stay cleared.
ClearResult ClearData(db::Database &db, const ClearRequest &request);

} // namespace maintenance
