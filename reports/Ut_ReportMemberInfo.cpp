/*
 * Builds the member information screen with three tabs. The list tab filters members by card kind,
 * level, registration date and search text, and passes the same filter to the grid query and to
 * the report-settings definition. The chart tab counts members by level, card kind or birth year
 * into a bar chart. The monthly tab lists each member's recharges and consumption for the current
 * month. Its statement is kept in m_monthlySql so the printed report reads the same rows, in the
 * grid's order.
 */
#include "Ut_ReportMemberInfo.h"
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

#include "MemberChart.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These are the first nine columns of both grids; curMoney1 is index 8, which the constructor's
// ShowMoneyOrUses calls rely on.
QList<GridColumn> memberColumns()
{
    return {reports::Column("CodeID", "会员卡号", 80),
            reports::Column("memberName", "会员姓名", 80, GridColumn::Count),
            reports::Column("sex", "性别", 40),
            reports::Column("birthday", "出生年月", 80, GridColumn::NoFooter, "yyyy-MM-dd"),
            reports::Column("stateName", "状态", 50),
            reports::Column("cardKind", "卡的类型", 70),
            reports::Column("CardLevel", "卡的级别", 70),
            reports::Column("memberScore", "会员积分", 70, GridColumn::NoFooter, "", true),
            reports::Column("curMoney1", "所剩金额/次数", 100, GridColumn::NoFooter, "0.00", true)};
}

DBGridEh *newGrid(QWidget *parent, const char *name, const QList<GridColumn> &columns)
{
    auto *grid = new DBGridEh(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetFooterCaption(QStringLiteral("合计"));
    grid->SetColumns(columns);
    return grid;
}

// The button closes the whole screen, not just the tab.
QPushButton *exitButton(QWidget *page, TfrmDialog *screen)
{
    auto *b = new QPushButton(QStringLiteral("退出"), page);
    b->setToolTip(QStringLiteral("退出"));
    QObject::connect(b, &QPushButton::clicked, screen, &QWidget::close);
    return b;
}

} // namespace

TFrm_ReportMemberInfo::TFrm_ReportMemberInfo(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ReportMemberInfo"));
    SetTitle(QStringLiteral("会员基本信息报表"));
    Panel2->hide();
    auto *layout = new QVBoxLayout(Body());
    RzPageControl1 = new QTabWidget(Body());
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    layout->addWidget(RzPageControl1);

    auto *list = new QWidget(RzPageControl1);
    auto *ll = new QVBoxLayout(list);
    // The returned widgets are stored as members so ListFilter and Definition can read them later.
    const MemberFilterRow f = AddMemberFilters(list, ll, QString(), QStringLiteral("办卡时间  从："));
    RzCmb_CardKind = f.kind;
    RzCmb_CardLevel = f.level;
    RzDT_From = f.from;
    RzDT_End = f.to;
    RzEd_Query = f.search;
    RzBit_Query = f.query;
    QList<GridColumn> columns = memberColumns();
    // The contact columns come after the shared ones, so indexes 0 to 8 stay the same as in the
    // monthly grid.
    columns << reports::Column("addr", "联系地址", 120) << reports::Column("Mobile", "手机", 90) << reports::Column("Tel", "电话", 80)
            << reports::Column("EMail", "邮件", 100);
    DBGridEh1 = newGrid(list, "DBGridEh1", columns);
    ll->addWidget(DBGridEh1, 1);
    auto *lb = new QHBoxLayout;
    lb->addStretch();
    RzBit_ReportSet = new QPushButton(QStringLiteral("报表设置"), list);
    RzBit_ReportSet->setObjectName(QStringLiteral("RzBit_ReportSet"));
    RzBit_ReportSet->setToolTip(QStringLiteral("报表设置预览打印"));
    lb->addWidget(RzBit_ReportSet);
    lb->addWidget(exitButton(list, this));
    ll->addLayout(lb);
    RzPageControl1->addTab(list, QStringLiteral("会员信息"));

    auto *chartPage = new QWidget(RzPageControl1);
    auto *cl = new QVBoxLayout(chartPage);
    auto *ct = new QHBoxLayout;
    RzCmb_NR = new QComboBox(chartPage);
    RzCmb_NR->setObjectName(QStringLiteral("RzCmb_NR"));
    RzCmb_NR->addItem(QStringLiteral("按会员等级"), QStringLiteral("1"));
    RzCmb_NR->addItem(QStringLiteral("按会员卡类型"), QStringLiteral("2"));
    RzCmb_NR->addItem(QStringLiteral("按出生日期"), QStringLiteral("3"));
    RzBit_ChatQuery = new QPushButton(QStringLiteral("查询"), chartPage);
    RzBit_ChatQuery->setObjectName(QStringLiteral("RzBit_ChatQuery"));
    RzBit_ChatQuery->setToolTip(QStringLiteral("按条件查询"));
    ct->addWidget(new QLabel(QStringLiteral("选择显示方式："), chartPage));
    ct->addWidget(RzCmb_NR);
    ct->addWidget(RzBit_ChatQuery);
    ct->addStretch();
    cl->addLayout(ct);
    ChartScroll = new QScrollArea(chartPage);
    ChartScroll->setObjectName(QStringLiteral("ChartScroll"));
    ChartScroll->setWidgetResizable(true);
    Chart1 = new MemberChart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setTitle(QStringLiteral("会员统计"));
    ChartScroll->setWidget(Chart1);
    cl->addWidget(ChartScroll, 1);
    RzPageControl1->addTab(chartPage, QStringLiteral("图表显示"));

    auto *monthly = new QWidget(RzPageControl1);
    auto *ml = new QVBoxLayout(monthly);
    // The monthly tab reuses the filter row but hides its dates, since MonthlySql ignores them and
    // always covers the current month.
    const MemberFilterRow m = AddMemberFilters(monthly, ml, QStringLiteral("Cost"), QString());
    m.from->hide();
    m.to->hide();
    RzCmb_CostKind = m.kind;
    RzCmb_CostLevel = m.level;
    RzCmb_CostCard = m.search;
    RzCmb_CostCard->setObjectName(QStringLiteral("RzCmb_CostCard"));
    RzBitBtn2 = m.query;
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    // This hides the empty date label and the '到' separator left beside the hidden date edits.
    for (QLabel *l : monthly->findChildren<QLabel *>())
        if (l->text().isEmpty() || l->text() == QStringLiteral("到"))
            l->hide();
    QList<GridColumn> mc = memberColumns();
    // Pay and CostSum1 take indexes 9 and 10 after the nine shared columns.
    mc << reports::Column("Pay", "本月充值", 80, GridColumn::Sum, "0.00", true) << reports::Column("CostSum1", "本月消费", 80, GridColumn::Sum, "0.00", true);
    DBGridEh2 = newGrid(monthly, "DBGridEh2", mc);
    ml->addWidget(DBGridEh2, 1);
    auto *mb = new QHBoxLayout;
    mb->addStretch();
    RzBitBtn3 = new QPushButton(QStringLiteral("打印"), monthly);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn3->setToolTip(QStringLiteral("报表设置预览打印"));
    mb->addWidget(RzBitBtn3);
    mb->addWidget(exitButton(monthly, this));
    ml->addLayout(mb);
    RzPageControl1->addTab(monthly, QStringLiteral("会员充值消费汇总"));

    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_ReportMemberInfo::RzBit_QueryClick);
    connect(RzBit_ReportSet, &QPushButton::clicked, this, &TFrm_ReportMemberInfo::RzBit_ReportSetClick);
    connect(RzBit_ChatQuery, &QPushButton::clicked, this, &TFrm_ReportMemberInfo::RzBit_ChatQueryClick);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFrm_ReportMemberInfo::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFrm_ReportMemberInfo::RzBitBtn3Click);

    // Balances and this month's consumption are uses on count cards.
    ShowMoneyOrUses(DBGridEh1, 8, QStringLiteral("curMoney1"));
    ShowMoneyOrUses(DBGridEh2, 8, QStringLiteral("curMoney1"));
    ShowMoneyOrUses(DBGridEh2, 10, QStringLiteral("CostSum1"));
    // Both grids open with no rows so their columns exist before the first query. The monthly
    // statement gets ' and 1=0' because it already carries a condition.
    DBGridEh1->OpenQuery(MemberListSql() + QStringLiteral(" where 1=0"));
    m_monthlySql = MonthlySql(MonthlyFilter(), Clock::now().date()) + QStringLiteral(" and 1=0");
    DBGridEh2->OpenQuery(m_monthlySql);
    resize(839, 504);
}

MemberFilter TFrm_ReportMemberInfo::ListFilter() const
{
    // The field order follows MemberFilter: kind, level, from, to, search.
    return {ComboValue(RzCmb_CardKind), ComboValue(RzCmb_CardLevel), RzDT_From->date(), RzDT_End->date(), RzEd_Query->text()};
}

MemberFilter TFrm_ReportMemberInfo::MonthlyFilter() const
{
    // The dates stay null because the monthly statement does not use them.
    return {ComboValue(RzCmb_CostKind), ComboValue(RzCmb_CostLevel), QDate(), QDate(), RzCmb_CostCard->text()};
}

void TFrm_ReportMemberInfo::RzBit_QueryClick()
{
    DBGridEh1->OpenQuery(MemberListSql() + MemberListCondition(ListFilter()));
}

ReportDefinition TFrm_ReportMemberInfo::Definition() const
{
    return {QStringLiteral("T_MemberInfo"), QStringLiteral("T_MemberInfo"), QStringLiteral("a"),
            MemberListCondition(ListFilter()), QStringLiteral("会 员 基 本 信 息"),
            QStringLiteral("会员卡类型：%1    会员卡级别:%2        办卡时间 从：%3到%4")
                .arg(RzCmb_CardKind->currentText(), RzCmb_CardLevel->currentText(),
                     RzDT_From->date().toString(QStringLiteral("yyyy-MM-dd")),
                     RzDT_End->date().toString(QStringLiteral("yyyy-MM-dd")))};
}

void TFrm_ReportMemberInfo::RzBit_ReportSetClick()
{
    // Printing settings are offered with the knowledge of whether the list has any rows.
    OpenReportSet(this, DBGridEh1->RowCount() > 0, Definition());
}

void TFrm_ReportMemberInfo::RzBit_ChatQueryClick()
{
    // The chart is cleared first, so a failed count leaves it empty with its previous title.
    Chart1->clear();
    // The combo data 1, 2 or 3 selects level, card kind or birth year.
    const int mode = ComboValue(RzCmb_NR).toInt();
    try {
        Chart1->setBars(MemberCounts(Db(), mode));
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
        return;
    }
    Chart1->setTitle(MemberChartTitle(mode));
}

void TFrm_ReportMemberInfo::RzBitBtn2Click()
{
    // The statement is rebuilt with today's date on each query, and the print reads this same
    // statement.
    m_monthlySql = MonthlySql(MonthlyFilter(), Clock::now().date());
    // The consumption footer is set for the chosen card kind before the rows load.
    SetMoneyOrUsesFooter(DBGridEh2, QStringLiteral("CostSum1"), ComboValue(RzCmb_CostKind));
    DBGridEh2->OpenQuery(m_monthlySql);
}

std::shared_ptr<report::PreparedReport> TFrm_ReportMemberInfo::MonthlyReport()
{
    report::ReportTemplate tpl = report::LoadTemplate(QStringLiteral(":/reports/frxRep_Spend_Monthly.json"));
    const QDateTime now = Clock::now();
    report::SetReportMemo(tpl, QStringLiteral("Memo_Title"), QStringLiteral("会员充值消费统计报表"));
    report::SetReportMemo(tpl, QStringLiteral("Memo_PrintDate"), QStringLiteral("统计月份：") + now.toString(QStringLiteral("yyyy-MM")));
    report::SetReportMemo(tpl, QStringLiteral("Memo_UserMan"), QStringLiteral("操作员：") + CurUserName);
    report::SetReportMemo(tpl, QStringLiteral("Memo4"), QStringLiteral("本月充值"));
    report::SetReportMemo(tpl, QStringLiteral("Memo_Money"), QStringLiteral("所剩金额/次数"));
    report::SetReportMemo(tpl, QStringLiteral("Memo_Printtime"),
                          QStringLiteral("打印时间:") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("       "));
    auto rows = std::make_shared<report::SqlRowSource>(Db(), m_monthlySql);
    // Printed rows follow the grid's current sort order.
    FollowGridOrder(*rows, *DBGridEh2);
    auto prepared = std::make_shared<report::PreparedReport>(std::move(tpl), rows);
    // The report is prepared before it is returned; any db::DbError from building or preparing it
    // is caught in RzBitBtn3Click.
    prepared->prepare();
    return prepared;
}

void TFrm_ReportMemberInfo::RzBitBtn3Click()
{
    try {
        report::ShowPreview(MonthlyReport(), this, QStringLiteral("会员充值消费统计报表"));
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
    }
}
