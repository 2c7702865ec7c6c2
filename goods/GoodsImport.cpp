/*
 * Imports goods from a spreadsheet table. The column list gives the header titles each field
 * accepts, and the template is a sample sheet that matches them. ImportGoods locates the header,
 * then checks every non-blank row against the stored kinds and goods IDs and builds a preview.
 * Only when the request asks to apply does it write each accepted row, as a stock-in movement, a
 * store row and an opening stock entry, followed by one log line. Progress is reported across both
 * passes and can cancel either one.
 */
#include "GoodsImport.h"

#include "GoodsRules.h"
#include "books/Books.h"
#include "core/Clock.h"
#include "core/DM.h"
#include "core/Money.h"
#include "core/OperationLog.h"
#include "core/Routines.h"

#include <QFileInfo>

namespace goods {

using importing::Column;
using importing::Fold;
using importing::Report;
using importing::RowCheck;

namespace {

// A column matches a sheet header equal to any of its titles; required marks the columns the
// header must contain.
Column Col(const char *key, std::initializer_list<const char *> titles, bool required = false)
{
    Column c;
    c.key = QString::fromLatin1(key);
    for (const char *t : titles)
        c.titles << QString::fromUtf8(t);
    c.required = required;
    return c;
}

// values holds the D_GoodsStore columns in the insert's order. quantity is kept apart for the
// movement and stock-book writes.
struct NewGoods {
    QVariantList values;
    QString id;
    double quantity = 0;
};

// Progress is reported once every 500 counted rows. For 1200 rows applied, total is 2400 and the
// callback runs at 500 and 1000 in the check pass, then at 1500 and 2000 in the write pass.
constexpr int kStep = 500;

} // namespace

const QList<Column> &GoodsImportColumns()
{
    // Only ID and name are required. Kind, unit, count and discount each accept a second header
    // title.
    static const QList<Column> columns{
        Col("id", {"商品编号"}, true),
        Col("name", {"商品名称"}, true),
        Col("kind", {"商品种类", "商品类别"}),
        Col("unit", {"商品单位", "单位"}),
        Col("buy", {"进货价格"}),
        Col("sale", {"出售价格"}),
        Col("count", {"库存数量", "库存总数"}),
        Col("disc", {"打折率", "最低折扣率"}),
    };
    return columns;
}

QList<QStringList> GoodsImportTemplate()
{
    // A header row using each column's first title, then two sample rows.
    return {
        {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品种类"), QStringLiteral("商品单位"),
         QStringLiteral("进货价格"), QStringLiteral("出售价格"), QStringLiteral("库存数量"), QStringLiteral("打折率")},
        {QStringLiteral("6901234567890"), QStringLiteral("矿泉水550ml"), QStringLiteral("默认类别"), QStringLiteral("瓶"),
         QStringLiteral("0.80"), QStringLiteral("2.00"), QStringLiteral("48"), QStringLiteral("1")},
        {QStringLiteral("A0002"), QStringLiteral("洗发水"), QStringLiteral("默认类别"), QStringLiteral("瓶"),
         QStringLiteral("15.50"), QStringLiteral("29.90"), QStringLiteral("12.5"), QStringLiteral("0.9")},
    };
}

Report ImportGoods(db::Database &db, const sheet::Table &table, const importing::Request &request,
                   const importing::Progress &progress)
{
    Report report;
    QString headerError;
    const std::optional<importing::Header> header = importing::FindHeader(table, GoodsImportColumns(), &headerError);
    // Without a recognisable header, the import is refused with FindHeader's message and the
    // database is not touched.
    if (!header) {
        report.outcome = Outcome::Refusal(headerError);
        return report;
    }
    report.ignoredColumns = header->ignored;
    report.previewTitles = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品种类"),
                            QStringLiteral("商品单位"), QStringLiteral("进货价格"), QStringLiteral("出售价格"),
                            QStringLiteral("库存数量"), QStringLiteral("打折率")};
    qint64 dataRows = 0;
    for (int r = header->row + 1; r < table.rows.size(); ++r)
        if (!importing::IsBlank(table.rows[r]))
            ++dataRows;
    // The write pass counts only accepted rows, so when rows are refused, done ends below this
    // total.
    const qint64 total = request.apply ? dataRows * 2 : dataRows;

    report.outcome = Atomically(db, [&]() -> Outcome {
        // Codes go in before names, and a name only when its key is free. Because insert replaces,
        // an ID seen later also overrides an earlier kind's name, so codes always win over names.
        QHash<QString, QString> kindCode;   // folded code or name -> KindID
        QHash<QString, QString> kindName;
        QString defaultKind;
        {
            const db::Result r = db.query(QStringLiteral("select KindID,KindName from D_GoodsKind order by KindID"));
            for (int i = 0; i < r.rowCount(); ++i) {
                const QString id = r.value(i, 0).asString();
                const QString name = r.value(i, 1).asString().trimmed();
                // Kinds are read in KindID order, so the first ID becomes the kind for rows that
                // leave kind empty.
                if (defaultKind.isEmpty())
                    defaultKind = id;
                kindCode.insert(Fold(id.trimmed()), id);
                if (!name.isEmpty() && !kindCode.contains(Fold(name)))
                    kindCode.insert(Fold(name), id);
                kindName.insert(id, name);
            }
        }
        QStringList stored;
        {
            const db::Result r = db.query(QStringLiteral("select GoodsID from D_GoodsStore"));
            for (int i = 0; i < r.rowCount(); ++i)
                stored << r.value(i, 0).asString();
        }
        // Seeded with every stored GoodsID. remember below records each row's ID together with its
        // sheet row number.
        importing::KeyCheck ids(stored, QStringLiteral("商品编号"));

        QList<NewGoods> accepted;
        qint64 done = 0;
        for (int r = header->row + 1; r < table.rows.size(); ++r) {
            const QStringList &cells = table.rows[r];
            if (importing::IsBlank(cells))
                continue;
            ++report.rows;
            // done counts only non-blank rows. A false return from the callback stops the import
            // before anything more is checked or written.
            if (progress && (++done % kStep) == 0 && !progress(done, total)) {
                report.cancelled = true;
                return importing::Cancelled();
            }
            // r + 1 is the 1-based sheet row that problems are reported against.
            RowCheck row(*header, cells, r + 1, report.problems);
            const QString id = ids.check(row, QStringLiteral("id"), 20);
            const QString name = row.limited(QStringLiteral("name"), 40);
            if (row.text(QStringLiteral("name")).isEmpty())
                row.refuse(QStringLiteral("name"), QStringLiteral("商品名称不能为空"));
            // Kind resolution: given text is looked up folded, against codes and names; unknown
            // text is refused; empty text takes the default; empty text with no kinds at all is
            // refused.
            QString kind = defaultKind;
            if (const QString k = row.text(QStringLiteral("kind")); !k.isEmpty()) {
                const auto it = kindCode.constFind(Fold(k));
                if (it != kindCode.constEnd())
                    kind = *it;
                else
                    row.refuse(QStringLiteral("kind"), QStringLiteral("没有这个商品种类"));
            } else if (kind.isEmpty()) {
                row.refuse(QStringLiteral("kind"), QStringLiteral("没有商品种类，请先添加商品类别"));
            }
            const QString unit = row.limited(QStringLiteral("unit"), 20);
            const std::optional<double> buy = row.amount(QStringLiteral("buy"), 2);
            const std::optional<double> sale = row.amount(QStringLiteral("sale"), 2);
            const std::optional<double> count = row.amount(QStringLiteral("count"), 3);
            const std::optional<double> disc = row.amount(QStringLiteral("disc"), 2);
            // A discount above 1 is refused, for example 1.5; 0.9 passes.
            if (disc && *disc > 1)
                row.refuse(QStringLiteral("disc"), QStringLiteral("打折率只能在0到1之间"));

            // Called before the ok() check, so refused rows are remembered too.
            ids.remember(id, r + 1);
            if (!row.ok()) {
                ++report.badRows;
                continue;
            }
            NewGoods g;
            g.id = id;
            // The quantity is rounded once, and that same value goes to the store row, the
            // preview, the movement and the stock book.
            g.quantity = money::RoundQuantity(*count);
            // SpellCode(name) fills GoodsSimple, the fourth insert column.
            g.values = {id,
                        name,
                        kind,
                        SpellCode(name),
                        unit,
                        money::RoundCents(*buy),
                        money::RoundCents(*sale),
                        g.quantity,
                        money::RoundCents(*disc)};
            // Only the first kPreviewRows accepted rows are previewed, with the kind shown by its
            // name.
            if (report.preview.size() < importing::kPreviewRows)
                report.preview << QStringList{id,
                                              name,
                                              kindName.value(kind),
                                              unit,
                                              money::FormatMoney(*buy),
                                              money::FormatMoney(*sale),
                                              money::PlainNumber(g.quantity),
                                              money::PlainNumber(*disc)};
            accepted << g;
        }
        report.accepted = accepted.size();
        // A check-only request returns a plain outcome here, having written nothing; added stays
        // 0.
        if (!request.apply)
            return {};
        // Any refused row blocks the whole import unless the request allows skipping bad rows.
        if (report.badRows > 0 && !request.skipBadRows)
            return importing::RefusedForProblems(report.badRows);
        if (accepted.isEmpty())
            return Outcome::Refusal(QStringLiteral("文件中没有可以导入的商品。"));

        const QString source = QFileInfo(request.source).fileName();
        // The remark is "导入 " followed by the file name, capped at 100 characters, and is shared
        // by every movement and opening entry.
        const QString remark = (QStringLiteral("导入 ") + source).left(100);
        const books::Entry opening = oplog::Entry(books::kOpening, {}, {}, remark);
        const QVariant now = Clock::now();
        for (const NewGoods &g : accepted) {
            if (progress && (++done % kStep) == 0 && !progress(done, total)) {
                report.cancelled = true;
                return importing::Cancelled();
            }
            // Each accepted good gets three writes in this order: a stock-in movement, its store
            // row, and an opening entry in the goods stock book.
            db.exec(QStringLiteral("Insert into T_GoodsBuySale(GoodsID,GoodsCount,Kind,Remark,CreateDate,OperMan) "
                                   "values(?,?,?,?,?,?)"),
                    {g.id, g.quantity, int(StockIn), remark, now, CurUserCode});
            db.exec(QStringLiteral("Insert into D_GoodsStore(GoodsID,GoodsName,GoodsKind,GoodsSimple,GoodsUnit,BuyPrice,"
                                   "SalePrice,GoodsCount,GoodsDisc) values(?,?,?,?,?,?,?,?,?)"),
                    g.values);
            books::RecordStock(db, books::Account::Goods, g.id, g.quantity, opening);
        }
        // One log line records the count and the file name for the whole import.
        oplog::Write(db, QStringLiteral("导入商品：%1 个（文件：%2）").arg(accepted.size()).arg(source));
        report.added = accepted.size();
        return {};
    });
    // Applied only when asked and the outcome was stored. Otherwise added is forced back to 0,
    // even if the callable had already set it.
    report.applied = request.apply && report.outcome.stored();
    if (!report.applied)
        report.added = 0;
    return report;
}

} // namespace goods
