#pragma once
// What an operation that writes hands back to its screen: stored, refused with a
// reason for the operator, failed with the database's error (nothing stored), or
// unknown: the commit was cut off and the server may have stored it.

#include "platform/db/Database.h"

#include <QString>

struct Outcome {
    enum Status { Stored, Refused, Failed, Unknown };
    Status status = Stored;
    QString message;   // why it was refused, or the database's error text

    bool stored() const { return status == Stored; }
    static Outcome Refusal(const QString &why) { return {Refused, why}; }
    static Outcome Failure(const QString &error) { return {Failed, error}; }
    static Outcome Unsure(const QString &error) { return {Unknown, error}; }
};

// A key the counter makes before it starts an operation; stored with the consumption or
// recharge (unique), so that the same operation repeated after an unknown outcome finds
// itself stored instead of booking twice.
QString NewOperationKey();

// What the clerk is told when a commit's outcome is unknown.
inline const QString kMaybeStored = QStringLiteral("可能已经保存，请核对记录");

// Shows an outcome that was not stored: a refusal as a notice ("提示"), a failure as
// an error ("错误") with `failure` before the database's text, an unknown outcome as a
// warning that it may be stored. Returns outcome.stored().
bool ShowOutcome(const Outcome &outcome, const QString &failure);

// Runs `writes` (returning an Outcome) as one transaction: committed only when it
// reports Stored; a database error rolls everything back and becomes a Failure.
template <class Writes>
Outcome Atomically(db::Database &db, Writes writes)
{
    try {
        db::Transaction tx(db);
        Outcome o = writes();
        if (o.stored())
            tx.commit();
        return o;
    } catch (const db::CommitUnknownError &e) {
        return Outcome::Unsure(e.text());
    } catch (const db::DbError &e) {
        return Outcome::Failure(e.text());
    }
}
