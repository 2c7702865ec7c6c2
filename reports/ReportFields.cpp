/*
 * Reads and writes the T_PrintSet rows that say which columns a list report prints, and turns them
 * into a statement and a report template. PrintFieldSql yields the select with comma-joined widths
 * and placements in SortNo order. ColumnsFromLists pairs those lists with result field names.
 * BuildColumnReport lays the columns out on the template, and FollowGridOrder makes a row source
 * sort the way its grid does.
 */
#include "ReportFields.h"

#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "platform/db/RowCache.h"
#include "platform/report/SqlRowSource.h"
#include "platform/db/Database.h"

static void initReportResources()
{
    // The resource is initialised on every ReportResource call, before any :/reports/ path is
    // loaded.
    Q_INIT_RESOURCE(reports);
}

PrintFields PrintFieldSql(db::Database &db, const QString &reportKey, const QString &fromText,
                          const QString &aliasText)
{
    const db::Result r = db.query(
        QStringLiteral("select * from T_PrintSet where ifPrint=1 and BeLongReport=? order by SortNo"), {reportKey});
    QStringList fields, widths, places;
    for (int i = 0; i < r.rowCount(); ++i) {
        fields << r.value(i, QStringLiteral("PrintField")).asString();
        widths << r.value(i, QStringLiteral("nWidth")).asString();
        places << r.value(i, QStringLiteral("nPlace")).asString();
    }
    PrintFields out;
    const QString from = QStringLiteral("  from  ") + fromText + QLatin1Char(' ') + aliasText;
    // If there are no rows, or every field is empty text, a one-row placeholder statement is
    // returned with a single column 500 wide and no Places.
    if (fields.isEmpty() || fields.join(QString()).isEmpty()) {
        out.Sql = QStringLiteral("select top 1 '' as 无打印项目") + from;
        out.Widths = QStringLiteral("500");
        return out;
    }
    out.Sql = QStringLiteral("select ") + fields.join(QLatin1Char(',')) + from;
    out.Widths = widths.join(QLatin1Char(','));
    out.Places = places.join(QLatin1Char(','));
    return out;
}

QString AppendSql(const QString &statement, const QString &tail)
{
    // A blank is added only when both sides are non-empty and neither has one at the seam. For
    // example, "from T a" + "where x" gives "from T a where x", while "from T a " + "where x" is
    // joined as it is.
    if (statement.isEmpty() || tail.isEmpty() || statement.back().isSpace() || tail.front().isSpace())
        return statement + tail;
    return statement + QLatin1Char(' ') + tail;
}

QList<PrintColumn> PrintColumns(db::Database &db, const QString &reportKey, bool printed)
{
    const db::Result r = db.query(QStringLiteral("select ID,PrintName,nWidth,nplace,BelongReport  from T_PrintSet "
                                                 "where BeLongReport=? and ifPrint=?  order by SortNO"),
                                  {reportKey, printed ? 1 : 0});
    QList<PrintColumn> list;
    for (int i = 0; i < r.rowCount(); ++i)
        list << PrintColumn{r.value(i, 0).asInt(), r.value(i, 1).asString(), int(r.value(i, 2).asInt()),
                            int(r.value(i, 3).asInt())};
    return list;
}

bool SetColumnPrinted(db::Database &db, qint64 id, bool printed)
{
    return db.exec(QStringLiteral("Update T_PrintSet set ifPrint=? where ID=?"), {printed ? 1 : 0, id}) > 0;
}

bool SetColumnLayout(db::Database &db, qint64 id, int width, int place)
{
    // Out-of-range values return false before any update, so the table only ever holds widths of 0
    // or more and placements 0 to 2.
    if (width < 0 || place < 0 || place > 2)
        return false;
    return db.exec(QStringLiteral("Update T_PrintSet set nWidth=?, nPlace=? where ID=?"), {width, place, id}) > 0;
}

QString PlaceText(int place)
{
    switch (place) {
    case 1:
        return QStringLiteral("居右");
    case 2:
        return QStringLiteral("居中");
    default:
        return QStringLiteral("居左");
    }
}

int PlaceValue(const QString &text)
{
    // Reverses PlaceText by trying values 0 to 2, so only its three exact texts give a value.
    for (int p = 0; p < 3; ++p)
        if (PlaceText(p) == text)
            return p;
    return -1;
}

Qt::Alignment PlaceAlignment(const QString &place)
{
    const QString p = place.trimmed();
    if (p == QLatin1String("1"))
        return Qt::AlignRight;
    if (p == QLatin1String("2"))
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

QList<ReportColumn> ColumnsFromLists(const QStringList &fields, const QString &widths, const QString &places)
{
    const QStringList w = SplitText(QLatin1Char(','), widths, true);
    const QStringList p = SplitText(QLatin1Char(','), places, true);
    QList<ReportColumn> columns;
    for (int i = 0; i < fields.size(); ++i) {
        ReportColumn c;
        c.field = fields[i];
        c.title = fields[i];
        bool ok = false;
        // A missing entry leaves ok false, and a non-number also fails, so both give 64. A
        // negative number is clamped, so "-5" becomes 0 and "abc" becomes 64.
        const int width = i < w.size() ? w[i].toInt(&ok) : 0;
        c.widthPixels = ok ? qMax(0, width) : 64;
        // A missing placement passes an empty string, which PlaceAlignment treats as left.
        c.align = PlaceAlignment(i < p.size() ? p[i] : QString());
        columns << c;
    }
    return columns;
}

void BuildColumnReport(report::ReportTemplate &tpl, const QString &title, const QString &subTitle,
                       const QList<ReportColumn> &columns, double screenDpi)
{
    using report::TextObject;
    using report::UnitsPerCm;
    report::Band *header = tpl.band(report::BandKind::PageHeader);
    report::Band *data = tpl.band(report::BandKind::MasterData);
    // Existing objects of both bands are cleared first, so calling this again on the same template
    // does not stack objects.
    header->objects.clear();
    data->objects.clear();
    const double bandWidth = tpl.contentWidth();

    TextObject head;
    head.name = QStringLiteral("MemoHeadTitle");
    head.text = title;
    head.family = QStringLiteral("宋体");
    // The title is 18 points converted to pixels at 96 dpi: 18 × 96 / 72 = 24.
    head.pixelSize = 18 * 96.0 / 72.0;
    head.bold = true;
    head.align = Qt::AlignCenter;
    const double titleWidth = tpl.textWidth(head, title);
    // The title is centred across the content width by its measured text width, 0.5 cm from the
    // top and 1 cm high.
    head.rect = QRectF((bandWidth - titleWidth) / 2, 0.5 * UnitsPerCm, titleWidth, 1 * UnitsPerCm);
    header->objects << head;

    TextObject sub;
    sub.name = QStringLiteral("MemoHead_LittleTitle");
    sub.text = subTitle;
    // The second title starts 1 cm from the left and ends 0.7 cm above the header bottom, just
    // above the 0.5 cm heading row on the bottom edge.
    sub.rect = QRectF(1 * UnitsPerCm, header->height - 1.2 * UnitsPerCm, tpl.textWidth(sub, subTitle),
                      0.5 * UnitsPerCm);
    header->objects << sub;

    double left = 1 * UnitsPerCm;
    for (int i = 0; i < columns.size(); ++i) {
        // Screen pixels are rescaled to 96-dpi units, e.g. a 120-pixel column on a 144 dpi screen
        // becomes 120 / 144 × 96 = 80.
        const double width = columns[i].widthPixels / screenDpi * 96.0;
        TextObject h;
        h.name = QStringLiteral("MemoHead%1").arg(i);
        h.text = columns[i].title;
        h.align = Qt::AlignCenter;
        h.frame = TextObject::AllSides;
        // Each heading and its data cell share left and width, so the data cell sits under its
        // heading; left advances only after both are placed.
        h.rect = QRectF(left, header->height - 0.5 * UnitsPerCm, width, 0.5 * UnitsPerCm);
        header->objects << h;

        TextObject d;
        d.name = QStringLiteral("MemoData%1").arg(i);
        d.field = columns[i].field;
        d.align = columns[i].align | Qt::AlignVCenter;
        d.frame = TextObject::AllSides;
        d.rect = QRectF(left, 0, width, 0.5 * UnitsPerCm);
        data->objects << d;
        left += width;
    }
    // The data band is sized to one cell height, so rows print 0.5 cm apart.
    data->height = 0.5 * UnitsPerCm;
}

report::ReportTemplate ReportResource(const QString &name)
{
    initReportResources();
    return report::LoadTemplate(QStringLiteral(":/reports/") + name + QStringLiteral(".json"));
}

report::ReportTemplate ColumnReportTemplate()
{
    return ReportResource(QStringLiteral("frxReport1"));
}

void FollowGridOrder(report::SqlRowSource &rows, const DBGridEh &grid)
{
    const db::RowCache *cache = grid.Cache();
    // With no cache, or an order column outside the cached columns, the order is cleared to -1 and
    // rows keep the statement's own order.
    if (!cache || cache->orderColumn() < 0 || cache->orderColumn() >= cache->columns().size()) {
        rows.setOrder(-1, true);
        return;
    }
    // The grid's order column is matched by name in the row source, and its direction is taken
    // from the cache.
    rows.setOrder(rows.columnIndex(cache->columns().at(cache->orderColumn())), cache->ascending());
}
