/*
 * Builds two goods report dialogs on one tabbed base. GoodsReportScreen puts a tab widget in the
 * dialog body and adds a bottom settings button. Each subclass constructor fills two GoodsPageSpec
 * values with widget names, labels, statements, columns, report key and titles, wraps each one in
 * a GoodsReportPage and adds it through AddPage, which opens the page at once. The settings button
 * passes the current tab's row state and definition to OpenReportSet. The sales detail spec starts
 * as a copy of the summary spec and overrides only what differs.
 */
#include "Ut_ReportScoreGoods.h"

#include "GoodsReportPage.h"
#include "Ut_ReportSet.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Date text for the report subtitles, as year-month-day with zero-padded fields.
QString day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Builds one grid column: field names and formats are plain ASCII, titles are UTF-8 literals. A
// column is right-aligned when it has a format other than the full timestamp, has a Sum footer, or
// is GoodsDisc. So col("BuyPrice", ..., "0.00") and col("GoodsCount", ..., "", Sum) go right,
// while the CostDate timestamp column and an unformatted GoodsCount keep the default alignment.
GridColumn col(const char *field, const char *title, int width, const char *format = "",
               GridColumn::Footer footer = GridColumn::NoFooter)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.format = QString::fromLatin1(format);
    c.footer = footer;
    if (!c.format.isEmpty() && c.format != QLatin1String("yyyy-MM-dd HH:mm:ss"))
        c.align = Qt::AlignRight | Qt::AlignVCenter;
    if (footer == GridColumn::Sum || c.field == QLatin1String("GoodsDisc"))
        c.align = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

} // namespace

GoodsReportScreen::GoodsReportScreen(QWidget *parent) : TfrmDialog(parent)
{
    auto *layout = new QVBoxLayout(Body());
    RzPageControl1 = new QTabWidget(Body());
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    layout->addWidget(RzPageControl1);
    RzBit_ReportSet = AddBottomButton(QStringLiteral("RzBit_ReportSet"), QStringLiteral("报表设置"), QStringLiteral("报表设置"));
    connect(RzBit_ReportSet, &QPushButton::clicked, this, &GoodsReportScreen::RzBit_ReportSetClick);
}

// The page's object name is the tab name passed in, such as TabSheet1. Open(true) runs as soon as
// the tab is added, in the order the constructors add pages.
void GoodsReportScreen::AddPage(GoodsReportPage *page, const QString &caption, const QString &name)
{
    page->setObjectName(name);
    RzPageControl1->addTab(page, caption);
    page->Open(true);
}

GoodsReportPage *GoodsReportScreen::ActivePage() const
{
    // Casts without a check, relying on every tab being a GoodsReportPage, which is what AddPage
    // adds.
    return static_cast<GoodsReportPage *>(RzPageControl1->currentWidget());
}

void GoodsReportScreen::RzBit_ReportSetClick()
{
    GoodsReportPage *page = ActivePage();
    // OpenReportSet shows a notice and returns without opening the settings dialog when the active
    // page has no rows.
    OpenReportSet(this, page->HasRows(), page->Definition());
}

TFrm_ReportScoreGoods::TFrm_ReportScoreGoods(QWidget *parent) : GoodsReportScreen(parent)
{
    setObjectName(QStringLiteral("TFrm_ReportScoreGoods"));
    SetTitle(QStringLiteral("库存商品信息"));

    GoodsPageSpec stock;
    stock.kindName = QStringLiteral("RzCmb_OperMan");
    stock.searchName = QStringLiteral("RzEd_Query");
    stock.queryName = QStringLiteral("RzBit_Query");
    stock.gridName = QStringLiteral("DBGridEh1");
    stock.kindLabel = QStringLiteral("商品种类：");
    stock.searchLabel = QStringLiteral("商品编号或者名称：");
    stock.select = StockSql();
    stock.condition = StockCondition;
    stock.columns = {col("GoodsKind", "商品种类", 80), col("GoodsID", "商品编号", 90), col("GoodsName", "商品名称", 140),
                     col("GoodsUnit", "单位", 50), col("BuyPrice", "进货价格", 70, "0.00"),
                     col("SalePrice", "出售价格", 70, "0.00"), col("GoodsCount", "库存总数", 70, "", GridColumn::Sum),
                     col("GoodsDisc", "打折率", 60)};
    stock.reportKey = QStringLiteral("T_ScoreGoods");
    stock.fromText = QStringLiteral("D_GoodsStore a ");
    stock.reportTitle = QStringLiteral("商品库存信息汇总");
    // The stock spec sets no date controls, so the subtitle ignores both dates and shows only the
    // chosen kind.
    stock.subTitle = [](const QString &kind, const QDate &, const QDate &) { return QStringLiteral("商品种类：") + kind; };
    Stock = new GoodsReportPage(stock, RzPageControl1);
    AddPage(Stock, QStringLiteral("商品库存情况"), QStringLiteral("TabSheet1"));

    GoodsPageSpec moves;
    moves.kindName = QStringLiteral("RzCmb_Buy");
    moves.searchName = QStringLiteral("RzEd_BuyQuery");
    moves.fromName = QStringLiteral("RzDT_BuyFrom");
    moves.toName = QStringLiteral("RzDT_BuyEnd");
    moves.queryName = QStringLiteral("RzBit_BuyQuery");
    moves.gridName = QStringLiteral("DBGridEh2");
    moves.kindLabel = QStringLiteral("商品种类");
    moves.searchLabel = QStringLiteral("商品编号或者名称");
    moves.dateLabel = QStringLiteral("兑换时间  从：");
    moves.monthsBack = 12;
    moves.upperCaseSearch = true;
    moves.select = MovementSql();
    moves.condition = MovementCondition;
    // Index 6 of this list is GoodsCount. It has neither a format nor a Sum footer, so col leaves
    // it unaligned and it is aligned by hand below.
    moves.columns = {col("GoodsKind", "商品种类", 70), col("GoodsID", "商品编号", 80), col("GoodsName", "商品名称", 130),
                     col("GoodsUnit", "单位", 45), col("BuyPrice", "进货价格", 65, "0.00"),
                     col("SalePrice", "出售价格", 65, "0.00"), col("GoodsCount", "库存总数", 65),
                     col("GoodsDisc", "打折率", 55), col("Kind", "进退类型", 60), col("Remark", "备注", 120)};
    // Stock-ins and returns move stock in opposite directions: their quantities are not summed.
    moves.columns[6].align = Qt::AlignRight | Qt::AlignVCenter;
    moves.reportKey = QStringLiteral("T_BuyExitGoods");
    moves.fromText = QStringLiteral("T_GoodsBuySale a,D_GoodsStore b");
    moves.reportTitle = QStringLiteral("商品进退货信息汇总");
    moves.subTitle = [](const QString &kind, const QDate &from, const QDate &to) {
        // Fills %1 and %2 with the date range through day, and %3 with the kind, in that order.
        return QStringLiteral("进退货时间 从：%1到%2    商品种类：%3").arg(day(from), day(to), kind);
    };
    Movements = new GoodsReportPage(moves, RzPageControl1);
    AddPage(Movements, QStringLiteral("商品进退货情况"), QStringLiteral("TabSheet2"));
    resize(768, 463);
}

TFrm_ReportSpendGoods::TFrm_ReportSpendGoods(QWidget *parent) : GoodsReportScreen(parent)
{
    setObjectName(QStringLiteral("TFrm_ReportSpendGoods"));
    SetTitle(QStringLiteral("销售商品统计"));
    RzBit_ReportSet->setToolTip(QStringLiteral("报表设置预览打印"));
    // Shared by both sales pages, since the detail spec copies it along with the rest of the
    // summary spec.
    auto subTitle = [](const QString &kind, const QDate &from, const QDate &to) {
        return QStringLiteral("销售时间 从：%1到%2商品种类：%3").arg(day(from), day(to), kind);
    };

    GoodsPageSpec sum;
    sum.kindName = QStringLiteral("RzCmb_Sale");
    sum.searchName = QStringLiteral("RzEd_SaleQuery");
    sum.fromName = QStringLiteral("RzDT_SaleFrom");
    sum.toName = QStringLiteral("RzDT_SaleEnd");
    sum.queryName = QStringLiteral("RzBit_SaleQuery");
    sum.gridName = QStringLiteral("DBGridEh1");
    sum.kindLabel = QStringLiteral("商品种类");
    sum.searchLabel = QStringLiteral("商品编号或者名称");
    sum.dateLabel = QStringLiteral("销售时间  从：");
    sum.select = SalesSummarySql();
    sum.source = SalesSummarySource;
    sum.condition = SalesSummaryCondition;
    sum.grouping = SalesSummaryGrouping();
    sum.columns = {col("GoodsKind", "商品种类", 80), col("GoodsID", "商品编号", 90), col("GoodsName", "商品名称", 140),
                   col("GoodsUnit", "单位", 50), col("GoodsPrice", "出售单价", 70, "0.00"),
                   col("GoodsCount", "销售总数", 70, "", GridColumn::Sum), col("SumPrice", "合计金额", 80, "0.00")};
    sum.reportKey = QStringLiteral("T_SpendGoods");
    sum.fromText = QStringLiteral("T_GoodsCostDetailInfo a,D_GoodsStore b ");
    sum.reportTitle = QStringLiteral("商品销售汇总信息");
    sum.subTitle = subTitle;
    Summary = new GoodsReportPage(sum, RzPageControl1);
    AddPage(Summary, QStringLiteral("商品销售汇总情况"), QStringLiteral("TabSheet1"));

    // The copy keeps the summary's labels, date caption, table list and subtitle. The lines below
    // replace the widget names, statement and columns, and drop the summary's source and grouping
    // so single sold lines are listed without summing. They also set the page's own report key and
    // title.
    GoodsPageSpec detail = sum;
    detail.kindName = QStringLiteral("RzCmb_SaleDetail");
    detail.searchName = QStringLiteral("RzEd_SaleDetailQuery");
    detail.fromName = QStringLiteral("RzDT_SaleDetailFrom");
    detail.toName = QStringLiteral("RzDT_SaleDetailEnd");
    detail.queryName = QStringLiteral("RzBit_SaleDetailQuery");
    detail.gridName = QStringLiteral("DBGridEh2");
    detail.select = SalesDetailSql();
    detail.source = nullptr;
    detail.condition = SalesCondition;
    detail.grouping.clear();
    detail.columns = {col("GoodsKind", "商品种类", 70), col("GoodsID", "商品编号", 75), col("GoodsName", "商品名称", 120),
                      col("GoodsUnit", "单位", 40), col("GoodsPrice", "商品单价", 65, "0.00"), col("GoodsDisc", "打折率", 50),
                      col("GoodsCount", "数量", 50, "", GridColumn::Sum), col("GoodsDiscPrice", "折后价格", 65, "0.00"),
                      col("SumPrice", "总价", 70, "0.00"), col("CostDate", "销售日期", 130, "yyyy-MM-dd HH:mm:ss")};
    detail.reportKey = QStringLiteral("T_SpendDetailGoods");
    detail.reportTitle = QStringLiteral("商品销售明细汇总信息");
    Detail = new GoodsReportPage(detail, RzPageControl1);
    AddPage(Detail, QStringLiteral("商品消费明细情况"), QStringLiteral("TabSheet2"));
    resize(785, 438);
}
