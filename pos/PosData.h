#pragma once
// Data pieces the point-of-sale operations and screens share: the serial number of a
// consumption, how an operation ended, and what the sale screens hand back to the desk.

#include "core/Outcome.h"
#include "platform/db/Database.h"

#include <QString>
#include <functional>
#include <optional>

// NewSerialNo for a consumption, moved on by whole seconds while a consumption (or the
// ledger rows of a deleted one) already carries it: two consumptions in one second would otherwise share their
// goods lines, and deleting one would delete both. Called inside the operation's
// transaction, which keeps other counters' write transactions out until this number is
// stored (on a server too).
QString NewCostID(db::Database &d);

// Stock of a goods (0 when it is not in the catalogue).
double GoodsStock(db::Database &d, const QString &goodsId);

// How an operation ended: done; refused with a message for the clerk (nothing was
// written); failed in the database (rolled back, nothing was written); or unknown (the
// commit was cut off: it may be stored, the clerk checks before doing it again).
struct PosOutcome {
    enum Status { Done, Refused, Failed, Unknown };
    Status status = Done;
    QString message;

    bool ok() const { return status == Done; }
    void Refuse(const QString &text)
    {
        status = Refused;
        message = text;
    }
    void Fail(const QString &text)
    {
        status = Failed;
        message = text;
    }
    void Unsure()
    {
        status = Unknown;
        message = kMaybeStored;
    }
    // A database error as the outcome it is: unknown after a commit cut off, else failed.
    void FromError(const db::DbError &e, const QString &failure)
    {
        if (dynamic_cast<const db::CommitUnknownError *>(&e))
            Unsure();
        else
            Fail(failure);
    }
};

// The consumption an operation key stored, if any (an empty key finds nothing).
struct StoredConsumption {
    QString costId;
    QString card;
    double amount = 0;   // CostMoney
};
std::optional<StoredConsumption> FindByKey(db::Database &d, const QString &opKey);
// Marks the consumption with the key (nothing for an empty key).
void StoreKey(db::Database &d, const QString &costId, const QString &opKey);

// Runs `plan` (reads only) and turns a database error into a failed result.
template <class Result, class Plan>
Result Guarded(const QString &failure, Plan &&plan)
{
    try {
        return plan();
    } catch (const db::DbError &) {
        Result r;
        r.Fail(failure);
        return r;
    }
}

// What the sale and the count consumption hand back to the desk.
struct DeskBooking {
    QString CardCode;
    double Balance = 0;
    std::function<void()> ReloadDeskHistory;
    bool Saved = false;
    QString LastCostID;

protected:
    // A consumption is stored: the desk's history lists it and the desk learns of it.
    void Booked(const QString &costId);
};
