/*
 * Runs the import command: it checks that the kind is members or goods, reads the sheet file,
 * opens the database and passes the table to the member or goods import along with the apply and
 * skip flags. The report goes to stdout as the encoding, the ignored columns, the summary and one
 * line per problem, while failures go to stderr. The exit code is 2 for an unknown kind and 1 for
 * a read, open or import failure.
 */
#include "ImportCommand.h"

#include "AdminCommands.h"
#include "core/DM.h"
#include "goods/GoodsImport.h"
#include "members/MemberImport.h"
#include "platform/db/Database.h"

namespace admin {

namespace {
void line(const QString &text)
{
    printOut(text + QLatin1Char('\n'));
}
} // namespace

int importSheet(const QString &what, const QString &file, const QString &database, const QString &password,
                const ImportOptions &options)
{
    const bool members = what == QLatin1String("members");
    if (!members && what != QLatin1String("goods")) {
        printErr(QStringLiteral("import: say members or goods, not %1").arg(what));
        return 2;
    }
    const sheet::ReadResult read = sheet::ReadFile(file);
    if (!read.table) {
        printErr(read.error);
        return 1;
    }
    db::Database db;
    try {
        open(db, database, password);
    } catch (const db::DbError &e) {
        printErr(e.text());
        return 1;
    }
    // The log lines and ledger rows of a tool run name the built-in administrator.
    if (CurUserCode.isEmpty())
        CurUserCode = QStringLiteral("admin");
    const importing::Request request{options.apply, options.skipBadRows, file};
    const importing::Report r = members ? members::ImportMembers(db, *read.table, request)
                                        : goods::ImportGoods(db, *read.table, request);
    if (!read.table->encoding.isEmpty())
        line(QStringLiteral("文件编码：%1").arg(read.table->encoding));
    if (!r.ignoredColumns.isEmpty())
        line(QStringLiteral("不认识的列（不导入）：") + r.ignoredColumns.join(QStringLiteral("、")));
    // A refusal with no rows read and no problems has nothing to list, so only its message is
    // printed and the summary is skipped.
    if (r.outcome.status == Outcome::Refused && r.rows == 0 && r.problems.isEmpty()) {
        printErr(r.outcome.message);
        return 1;
    }
    line(r.summary());
    for (const importing::Problem &p : r.problems)
        line(p.text());
    if (!options.apply) {
        if (r.outcome.status != Outcome::Stored) {
            printErr(r.outcome.message);
            return 1;
        }
        line(QStringLiteral("这是检查，没有添加任何数据；加 --apply 才导入。"));
        // Even a stored dry run exits 1 when rows were bad; for example, badRows 3 gives 1.
        return r.badRows == 0 ? 0 : 1;
    }
    if (!r.applied) {
        // Only a Failed status gets the "not completed" prefix; a refusal prints its message
        // alone.
        printErr(r.outcome.status == Outcome::Failed ? QStringLiteral("导入没有完成：") + r.outcome.message
                                                     : r.outcome.message);
        return 1;
    }
    line(QStringLiteral("已导入 %1 个%2。").arg(r.added).arg(members ? QStringLiteral("会员") : QStringLiteral("商品")));
    return 0;
}

} // namespace admin
