#pragma once
// Moving in: goods with their opening stock from a spreadsheet (the first sheet of an
// .xlsx file or a CSV file), found by the titles of the goods list and the stock report.
// One transaction: a dry run reports what would be added and what is refused and why; an
// import adds every row or none. Each goods gets its stock-in movement and one opening
// ledger row ("期初"), so the books balance after the import.

#include "core/ImportRows.h"

namespace db {
class Database;
}

namespace goods {

const QList<importing::Column> &GoodsImportColumns();

// Checks every row against the categories and the goods as stored now (read in the
// import's transaction) and, with request.apply, adds them.
importing::Report ImportGoods(db::Database &db, const sheet::Table &table, const importing::Request &request,
                              const importing::Progress &progress = {});

// The sample file ("导出模板"): the title row and two example goods.
QList<QStringList> GoodsImportTemplate();

} // namespace goods
