#pragma once
// Reads the desk and the return screen make before they ask the clerk anything: whether
// a consumption may be deleted at all, and what is left of each line of a sale.

#include "platform/db/Database.h"

#include <QString>

namespace DeskChecks {

// Why the consumption cannot be deleted (not found, or returns booked against it);
// empty when it can. The deletion checks the same again inside its transaction.
QString DeletionRefusal(db::Database &d, const QString &costId);

// The sale's returnable lines (Returns::ReturnableLines) with SumPrice what is left of
// each line's amount after the returns booked against the sale, so that the amount
// matches the quantity still offered.
db::Result LinesLeftToReturn(db::Database &d, const QString &saleCostId);

} // namespace DeskChecks
