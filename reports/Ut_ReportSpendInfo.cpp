/*
 * Builds the member consumption statistics dialog with three tabs: the consumptions of a period,
 * with the goods lines of the selected consumption below them; a ranking of members over a period;
 * and the members with no consumption within a chosen month range. Each tab's query button
 * rebuilds its grid's statement from that tab's filter widgets and reopens the grid, and moving
 * the current row of the consumption grid reloads the goods-lines grid for that row's CostID. The
 * report button either previews the fixed not-consumed report from the statement the last
 * not-consumed query stored, or hands the active page's definition to the report settings dialog.
 * Every grid is opened in the constructor on a statement that matches nothing, so columns and
 * footers exist before the first query.
 */
#include "Ut_ReportSpendInfo.h"
#include "ReportColumns.h"

#include "MemberFilterRow.h"
#include "MoneyOrUses.h"
#include "Ut_ReportSet.h"

#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/Report.h"
#include "platform/report/SqlRowSource.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Creates a named grid with the given columns; the "合计" footer caption is set unless caption is
// false, which only the goods-lines grid passes.
DBGridEh *newGrid(QWidget *parent, const char *name, const QList<GridColumn> &columns, bool caption = true)
{
    auto *grid = new DBGridEh(parent);
    grid->setObjectName(QString::fromLatin1(name));
    if (caption)
        grid->SetFooterCaption(QStringLiteral("合计"));
    grid->SetColumns(columns);
    return grid;
}

// Zero-padded year-month-day text, the form the subtitle and the summary totals parameters use.
QString day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads the widgets at call time, so the printed subtitle reflects the filters as they are now,
// not as they were at the last query.
QString subTitle(QComboBox *kind, QComboBox *level, QDateEdit *from, QDateEdit *to)
{
    return QStringLiteral("会员卡类型：%1    会员卡级别:%2        消费时间 从：%3到%4")
        .arg(kind->currentText(), level->currentText(), day(from->date()), day(to->date()));
}

// Column set shared by the ranking and not-consumed grids; withCount appends CostCount as a
// seventh column, leaving HisSumMoney1 at index 4 in both, which the ShowMoneyOrUses calls below
// rely on.
QList<GridColumn> memberColumns(bool withCount)
{
    QList<GridColumn> c{reports::Column("CodeID", "会员卡号", 80),
                        reports::Column("membername", "会员姓名", 80, GridColumn::Count),
                        reports::Column("cardKind", "会员卡类型", 80),
                        reports::Column("CardLevel", "会员卡级别", 80),
                        reports::Column("HisSumMoney1", "累计金额/次数", 100, GridColumn::Sum, "0.00", true),
                        reports::Column("memberScore", "会员积分", 70, GridColumn::NoFooter, "", true)};
    if (withCount)
        c << reports::Column("CostCount", "消费次数", 70, GridColumn::NoFooter, "", true);
    return c;
}

} // namespace

TFrm_ReportSpendInfo::TFrm_ReportSpendInfo(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ReportSpendInfo"));
    SetTitle(QStringLiteral("会员消费统计"));
    auto *layout = new QVBoxLayout(Body());
    RzPageControl1 = new QTabWidget(Body());
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    layout->addWidget(RzPageControl1);

    // Summary page: consumptions above, the goods lines of the current one below.
    auto *summary = new QWidget(RzPageControl1);
    auto *sl = new QVBoxLayout(summary);
    // The returned filter widgets are kept in members so SummaryFilter, Definition and the
    // subtitle can read them later.
    const MemberFilterRow s = AddMemberFilters(summary, sl, QString(), QStringLiteral("消费时间  从："));
    RzCmb_CardKind = s.kind;
    RzCmb_CardLevel = s.level;
    RzDT_From = s.from;
    RzDT_End = s.to;
    RzEd_Query = s.search;
    RzBit_Query = s.query;
    auto *split = new QSplitter(Qt::Vertical, summary);
    DBGridEh2 = newGrid(split, "DBGridEh2",
                        {reports::Column("CardID", "会员卡号", 80), reports::Column("membername", "会员姓名", 80, GridColumn::Count),
                         reports::Column("cardKind", "会员卡类型", 80), reports::Column("CardLevel", "会员卡级别", 80),
                         reports::Column("CostMoney1", "消费金额/次数", 100, GridColumn::Sum, "0.00", true),
                         reports::Column("CostScore", "此次积分", 70, GridColumn::NoFooter, "", true),
                         reports::Column("costDate", "消费日期", 140, GridColumn::NoFooter, "yyyy-MM-dd HH:mm:ss"),
                         reports::Column("CostMemo", "备注", 120)});
    auto *lines = new QWidget(split);
    auto *ll = new QVBoxLayout(lines);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->addWidget(new QLabel(QStringLiteral("消费的商品名细（如下）"), lines));
    DBGridEh3 = newGrid(lines, "DBGridEh3",
                        {reports::Column("goodsID", "商品编号", 80), reports::Column("GoodsName", "商品名称", 120),
                         reports::Column("GoodsPrice", "商品单价", 70, GridColumn::NoFooter, "0.00", true),
                         reports::Column("GoodsCount", "商品数量", 70, GridColumn::Sum, "", true),
                         reports::Column("GoodsDisc", "折扣率", 60, GridColumn::NoFooter, "", true),
                         reports::Column("GoodsDiscPrice", "折后单价", 70, GridColumn::NoFooter, "0.00", true),
                         reports::Column("SumPrice", "合计金额", 80, GridColumn::NoFooter, "0.00", true)},
                        false);
    ll->addWidget(DBGridEh3);
    // Stretch factors 3 and 2 give the consumption list three fifths of the splitter's height and
    // the goods lines two fifths.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    sl->addWidget(split, 1);
    RzPageControl1->addTab(summary, QStringLiteral("会员消费汇总"));

    auto *ranking = new QWidget(RzPageControl1);
    auto *rl = new QVBoxLayout(ranking);
    const MemberFilterRow r = AddMemberFilters(ranking, rl, QStringLiteral("Array"), QStringLiteral("消费时间  从："));
    RzCmb_ArrayCardKind = r.kind;
    RzCmb_ArrayCardLevel = r.level;
    RzDT_ArrayFrom = r.from;
    RzDT_ArrayEnd = r.to;
    RzEd_ArrayQuery = r.search;
    RzBit_ArrayQuery = r.query;
    DBGridEh1 = newGrid(ranking, "DBGridEh1", memberColumns(true));
    rl->addWidget(DBGridEh1, 1);
    RzPageControl1->addTab(ranking, QStringLiteral("会员消费排行"));

    auto *idle = new QWidget(RzPageControl1);
    auto *il = new QVBoxLayout(idle);
    auto *top = new QHBoxLayout;
    RzCmb_Month = new QComboBox(idle);
    RzCmb_Month->setObjectName(QStringLiteral("RzCmb_Month"));
    // Item i gets the data string i+1, so the four ranges carry codes 1 to 4; RzBit_NotCostClick
    // converts that code with toInt for NotConsumedSql.
    const char *months[] = {"3个月以内", "3--6个月", "6--12个月", "12个月以上"};
    for (int i = 0; i < 4; ++i)
        RzCmb_Month->addItem(QString::fromUtf8(months[i]), QString::number(i + 1));
    RzBit_NotCost = new QPushButton(QStringLiteral("查询"), idle);
    RzBit_NotCost->setObjectName(QStringLiteral("RzBit_NotCost"));
    top->addWidget(new QLabel(QStringLiteral("未消费时间："), idle));
    top->addWidget(RzCmb_Month);
    top->addStretch();
    top->addWidget(RzBit_NotCost);
    il->addLayout(top);
    DBGridEh4 = newGrid(idle, "DBGridEh4", memberColumns(false));
    il->addWidget(DBGridEh4, 1);
    RzPageControl1->addTab(idle, QStringLiteral("近期未消费会员"));

    RzBit_ReportSet = AddBottomButton(QStringLiteral("RzBit_ReportSet"), QStringLiteral("报表设置"),
                                      QStringLiteral("报表设置预览打印"));
    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_ReportSpendInfo::RzBit_QueryClick);
    connect(RzBit_ArrayQuery, &QPushButton::clicked, this, &TFrm_ReportSpendInfo::RzBit_ArrayQueryClick);
    connect(RzBit_NotCost, &QPushButton::clicked, this, &TFrm_ReportSpendInfo::RzBit_NotCostClick);
    connect(RzBit_ReportSet, &QPushButton::clicked, this, &TFrm_ReportSpendInfo::RzBit_ReportSetClick);
    // Every change of the current consumption row refetches that consumption's goods lines.
    connect(DBGridEh2, &DBGridEh::currentRowChanged, this, &TFrm_ReportSpendInfo::LoadGoodsLines);

    // Column 4 of the three member grids holds money or, for count cards, uses.
    ShowMoneyOrUses(DBGridEh2, 4, QStringLiteral("CostMoney1"));
    ShowMoneyOrUses(DBGridEh1, 4, QStringLiteral("HisSumMoney1"));
    ShowMoneyOrUses(DBGridEh4, 4, QStringLiteral("HisSumMoney1"));
    // A ranking or the members without consumption need a scan of the period's consumptions
    // before their first row: read off the window's thread.
    DBGridEh1->SetFirstRowsOffThread(true);
    DBGridEh4->SetFirstRowsOffThread(true);
    // ConsumptionSql reads two tables with no join of its own, so the empty opening statement adds
    // the CardID to CodeID join as well as 1=0.
    DBGridEh2->OpenQuery(ConsumptionSql() + QStringLiteral(" where a.CardID=b.CodeID and 1=0"));
    DBGridEh1->OpenQuery(RankingSql() + QStringLiteral(" where 1=0"));
    // The goods-lines statement takes one parameter, the consumption's CostID; an empty string
    // here shows its columns with no lines.
    DBGridEh3->OpenQuery(GoodsLinesSql(), {QString()});
    // NotConsumedSql already ends in a where clause, hence "and 1=0"; m_notConsumedSql stays
    // empty, so the report button on this page refuses until a real query runs.
    DBGridEh4->OpenQuery(NotConsumedSql(1, Clock::now().date()) + QStringLiteral(" and 1=0"));
    resize(742, 534);
}

MemberFilter TFrm_ReportSpendInfo::SummaryFilter() const
{
    // Field order is card kind, card level, from date, to date, search text; RankingFilter builds
    // the same shape from the ranking page's widgets.
    return {ComboValue(RzCmb_CardKind), ComboValue(RzCmb_CardLevel), RzDT_From->date(), RzDT_End->date(), RzEd_Query->text()};
}

MemberFilter TFrm_ReportSpendInfo::RankingFilter() const
{
    return {ComboValue(RzCmb_ArrayCardKind), ComboValue(RzCmb_ArrayCardLevel), RzDT_ArrayFrom->date(), RzDT_ArrayEnd->date(),
            RzEd_ArrayQuery->text()};
}

void TFrm_ReportSpendInfo::RzBit_QueryClick()
{
    // The footer mode is chosen from the selected card kind before reopening, so the sum shows
    // money or uses to match the rows.
    SetMoneyOrUsesFooter(DBGridEh2, QStringLiteral("CostMoney1"), ComboValue(RzCmb_CardKind));
    const MemberFilter f = SummaryFilter();
    // When ConsumptionTotalsSql returns an empty string no totals statement is set here; otherwise
    // it is bound to the from and to dates as yyyy-MM-dd text.
    const QString totals = ConsumptionTotalsSql(f);
    if (!totals.isEmpty())
        DBGridEh2->SetTotalsStatement(totals, {f.from.toString(QStringLiteral("yyyy-MM-dd")), f.to.toString(QStringLiteral("yyyy-MM-dd"))},
                                      {QStringLiteral("CostMoney1")});
    DBGridEh2->OpenQuery(ConsumptionSql() + ConsumptionCondition(f) + ConsumptionOrder());
    // The reopen replaces the rows, so the goods lines are refetched for whatever row is current
    // now.
    LoadGoodsLines();
}

void TFrm_ReportSpendInfo::LoadGoodsLines()
{
    DBGridEh3->OpenQuery(GoodsLinesSql(), {DBGridEh2->Value(QStringLiteral("CostID")).asString()});
}

void TFrm_ReportSpendInfo::RzBit_ArrayQueryClick()
{
    SetMoneyOrUsesFooter(DBGridEh1, QStringLiteral("HisSumMoney1"), ComboValue(RzCmb_ArrayCardKind));
    const MemberFilter f = RankingFilter();
    // The ranking totals statement is bound to no parameters.
    DBGridEh1->SetTotalsStatement(RankingTotalsSql(f), {}, {QStringLiteral("HisSumMoney1")});
    DBGridEh1->OpenQuery(RankingSql() + RankingCondition(f));
}

void TFrm_ReportSpendInfo::RzBit_NotCostClick()
{
    // The statement is stored so NotConsumedReport prints exactly what the grid read, even if the
    // month combo changes afterwards; the cut-off is today's date from Clock.
    m_notConsumedSql = NotConsumedSql(ComboValue(RzCmb_Month).toInt(), Clock::now().date());
    DBGridEh4->OpenQuery(m_notConsumedSql);
}

ReportDefinition TFrm_ReportSpendInfo::Definition() const
{
    // Index 0 gives the summary definition and any other index the ranking one; page 2 never
    // reaches here because RzBit_ReportSetClick handles it first.
    if (RzPageControl1->currentIndex() == 0)
        return {QStringLiteral("T_CostInfo"), QStringLiteral("T_MemberCostInfo a ,T_MemberInfo b"), QStringLiteral(" "),
                ConsumptionCondition(SummaryFilter()), QStringLiteral("会员消费汇总报表"),
                subTitle(RzCmb_CardKind, RzCmb_CardLevel, RzDT_From, RzDT_End)};
    return {QStringLiteral("T_Array"), QStringLiteral("T_MemberInfo a "), QStringLiteral(" "),
            RankingCondition(RankingFilter()), QStringLiteral("会员消费排行汇总报表"),
            subTitle(RzCmb_ArrayCardKind, RzCmb_ArrayCardLevel, RzDT_ArrayFrom, RzDT_ArrayEnd)};
}

std::shared_ptr<report::PreparedReport> TFrm_ReportSpendInfo::NotConsumedReport()
{
    report::ReportTemplate tpl = report::LoadTemplate(QStringLiteral(":/reports/frxRep_Spend_NotConsumed.json"));
    report::SetReportMemo(tpl, QStringLiteral("Memo_Title"), QStringLiteral("会员未消费统计报表"));
    // The printed period is the chosen month range's text, not a date range.
    report::SetReportMemo(tpl, QStringLiteral("Memo_PrintDate"), QStringLiteral("统计时间：") + RzCmb_Month->currentText());
    report::SetReportMemo(tpl, QStringLiteral("Memo_UserMan"), QStringLiteral("操作员：") + CurUserName);
    report::SetReportMemo(tpl, QStringLiteral("Memo4"), QStringLiteral("累计金额/次数"));
    report::SetReportMemo(tpl, QStringLiteral("Memo_Money"), QStringLiteral("会员积分"));
    // The trailing spaces pad the print time inside its memo.
    report::SetReportMemo(tpl, QStringLiteral("Memo_Printtime"),
                          QStringLiteral("打印时间:") + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              QStringLiteral("       "));
    auto rows = std::make_shared<report::SqlRowSource>(Db(), m_notConsumedSql);
    // Report rows are read in the order currently set on the not-consumed grid, so the printout
    // matches the screen.
    FollowGridOrder(*rows, *DBGridEh4);
    auto prepared = std::make_shared<report::PreparedReport>(std::move(tpl), rows);
    // Preparation runs the statement, so a db::DbError can leave this function;
    // RzBit_ReportSetClick catches it.
    prepared->prepare();
    return prepared;
}

void TFrm_ReportSpendInfo::RzBit_ReportSetClick()
{
    const int page = RzPageControl1->currentIndex();
    if (page == 2) {
        // No query yet on this page, or the last one found no members: say so instead of printing
        // an empty report.
        if (m_notConsumedSql.isEmpty() || DBGridEh4->RowCount() == 0) {
            Messages::Info(QStringLiteral("报表数据为空，请先查询数据！"));
            return;
        }
        try {
            report::ShowPreview(NotConsumedReport(), this, QStringLiteral("会员未消费统计报表"));
        } catch (const db::DbError &e) {
            Messages::Error(e.text());
        }
        return;
    }
    // Pages 0 and 1 pass whether their own grid holds rows; OpenReportSet shows the message itself
    // when it does not.
    OpenReportSet(this, (page == 0 ? DBGridEh2 : DBGridEh1)->RowCount() > 0, Definition());
}
