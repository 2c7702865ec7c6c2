#pragma once
// Moving in: members with their cards, balances, uses and scores from a spreadsheet (the
// first sheet of an .xlsx file or a CSV file). Columns are found by the titles the member
// list and the member report give them, so an export can be edited and imported back.
// One transaction: a dry run reports what would be added and what is refused and why;
// an import adds every row or none. Each card gets one opening ledger row ("期初") with
// its balance and score, so the books balance after the import.

#include "core/ImportRows.h"

namespace db {
class Database;
}

namespace members {

// The columns the import knows, for the manual and the sample file.
const QList<importing::Column> &MemberImportColumns();

// Checks every row against the card levels, styles and the members as stored now (read in
// the import's transaction) and, with request.apply, adds them. Refused rows block the
// whole import unless request.skipBadRows.
importing::Report ImportMembers(db::Database &db, const sheet::Table &table, const importing::Request &request,
                                const importing::Progress &progress = {});

// The sample file ("导出模板"): the title row and two example members.
QList<QStringList> MemberImportTemplate();

} // namespace members
