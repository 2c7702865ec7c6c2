/*
 * Implements the two dated list reports on a shared base. DatedListReport lays out a from/to date
 * row, a grid with a total footer and the report-settings button. Each subclass appends its own
 * filter and then the query button to m_filters, sets the grid columns and opens an empty query so
 * the columns exist. Querying runs the subclass's Statement plus Condition under a progress
 * dialog. Report settings receive the subclass's Definition, which is built from the same
 * Condition so the printout matches the grid.
 */
#include "Ut_ReportCostInfo.h"

#include "MemberReports.h"
#include "Ut_ReportSet.h"

#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/ReadProgress.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Field and format names are ASCII, while titles are Chinese text and are read as UTF-8; right
// alignment is used for amounts and counts.
GridColumn col(const char *field, const char *title, int width, const char *format = "",
               GridColumn::Footer footer = GridColumn::NoFooter, bool right = false)
{
    GridColumn c;
    c.field = QString::fromLatin1(field);
    c.title = QString::fromUtf8(title);
    c.width = width;
    c.format = QString::fromLatin1(format);
    c.footer = footer;
    if (right)
        c.align = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

} // namespace

DatedListReport::DatedListReport(QWidget *parent, const QString &dateLabel) : TfrmDialog(parent)
{
    auto *layout = new QVBoxLayout(Body());
    m_filters = new QHBoxLayout;
    // The default range is the last month up to today.
    RzDT_From = new QDateEdit(QDate::currentDate().addMonths(-1), Body());
    RzDT_From->setObjectName(QStringLiteral("RzDT_From"));
    RzDT_End = new QDateEdit(QDate::currentDate(), Body());
    RzDT_End->setObjectName(QStringLiteral("RzDT_End"));
    for (QDateEdit *d : {RzDT_From, RzDT_End}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_filters->addWidget(new QLabel(dateLabel, Body()));
    m_filters->addWidget(RzDT_From);
    m_filters->addWidget(new QLabel(QStringLiteral("到"), Body()));
    m_filters->addWidget(RzDT_End);
    // The query button is created here but not placed in the row, so each subclass can add its
    // filter first and then put the button at the end.
    RzBit_Query = new QPushButton(QStringLiteral("查询"), Body());
    RzBit_Query->setObjectName(QStringLiteral("RzBit_Query"));
    RzBit_Query->setToolTip(QStringLiteral("按选择好的条件查询"));
    layout->addLayout(m_filters);
    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetFooterCaption(QStringLiteral("合计"));
    layout->addWidget(DBGridEh1, 1);
    RzBit_ReportSet = AddBottomButton(QStringLiteral("RzBit_ReportSet"), QStringLiteral("报表设置"), QStringLiteral("报表设置"));
    connect(RzBit_Query, &QPushButton::clicked, this, &DatedListReport::RzBit_QueryClick);
    connect(RzBit_ReportSet, &QPushButton::clicked, this, &DatedListReport::RzBit_ReportSetClick);
}

void DatedListReport::RzBit_QueryClick()
{
    try {
        const QString sql = Statement() + Condition();
        // The statement is built beforehand and captured by value, so the lambda reads no widgets.
        // An empty optional leaves the grid as it was.
        std::optional<db::Result> rows = ReadProgress::Run<db::Result>(
            this, QStringLiteral("正在查询，请稍候..."), [sql](db::Database &d) { return d.query(sql); });
        if (!rows)
            return;
        DBGridEh1->SetResult(std::move(*rows));
    } catch (const db::DbError &e) {
        // A failed query clears the grid so no stale rows remain under the error message.
        DBGridEh1->SetResult({});
        Messages::Error(e.text());
    }
}

void DatedListReport::RzBit_ReportSetClick()
{
    // The settings dialog is told whether the grid has anything to print.
    OpenReportSet(this, DBGridEh1->HasRows(), Definition());
}

TFrm_ReportCostInfo::TFrm_ReportCostInfo(QWidget *parent) : DatedListReport(parent, QStringLiteral("充值时间  从："))
{
    setObjectName(QStringLiteral("TFrm_ReportCostInfo"));
    SetTitle(QStringLiteral("会员卡充值信息统计"));
    RzCmb_OperMan = new QComboBox(Body());
    RzCmb_OperMan->setObjectName(QStringLiteral("RzCmb_OperMan"));
    FillCombo(ConnectionString, QStringLiteral("select UserCode,UserName from D_UserManage"), RzCmb_OperMan);
    // '9999' is the all-operators value; it is placed first and selected.
    RzCmb_OperMan->insertItem(0, QStringLiteral("-所有人员-"), QStringLiteral("9999"));
    RzCmb_OperMan->setCurrentIndex(0);
    RzCmb_OperMan->setMinimumWidth(110);
    m_filters->addWidget(new QLabel(QStringLiteral("操作人员："), Body()));
    m_filters->addWidget(RzCmb_OperMan);
    m_filters->addStretch();
    m_filters->addWidget(RzBit_Query);
    // In the footer the name column counts members and both amounts are summed.
    DBGridEh1->SetColumns({col("CardID", "会员卡号", 80), col("memberName", "会员姓名", 80, "", GridColumn::Count),
                           col("cardKind", "卡的类型", 70), col("CardLevel", "卡的级别", 80),
                           col("PayDate", "缴费日期", 140, "yyyy-MM-dd HH:mm:ss"),
                           col("PayMoney", "缴费金额", 80, "0.00", GridColumn::Sum, true),
                           col("CheapMoney", "优惠金额", 80, "0.00", GridColumn::Sum, true), col("UserMan", "操作人员", 70)});
    // Appending ' where 1=0' opens the statement with no rows, so the grid has its columns before
    // the first query. A db::DbError here is not caught in this constructor.
    DBGridEh1->SetResult(Db().query(Statement() + QStringLiteral(" where 1=0")));
    resize(702, 422);
}

QString TFrm_ReportCostInfo::Statement() const
{
    return RechargeSql();
}

QString TFrm_ReportCostInfo::Condition() const
{
    return RechargeCondition(RzDT_From->date(), RzDT_End->date(), ComboValue(RzCmb_OperMan));
}

ReportDefinition TFrm_ReportCostInfo::Definition() const
{
    // The subtitle repeats the chosen range and the operator name as the combo shows it.
    return {QStringLiteral("T_PayMoney"), QStringLiteral("T_CardPutMoney a ,T_MemberInfo b"), QStringLiteral(" "),
            Condition(), QStringLiteral("会员充值信息汇总"),
            QStringLiteral("充值时间 从：%1到%2  操作人员：%3")
                .arg(day(RzDT_From->date()), day(RzDT_End->date()), RzCmb_OperMan->currentText())};
}

TFrm_ReportExGoods::TFrm_ReportExGoods(QWidget *parent) : DatedListReport(parent, QStringLiteral("兑换时间  从："))
{
    setObjectName(QStringLiteral("TFrm_ReportExGoods"));
    SetTitle(QStringLiteral("兑换商品统计报表"));
    RzEd_Query = NewLineEdit(Body(), QStringLiteral("RzEd_Query"), 40);
    // Typing is turned to upper case while the cursor stays where it was. textEdited fires only on
    // user edits, so setText does not re-enter the handler.
    connect(RzEd_Query, &QLineEdit::textEdited, RzEd_Query, [this](const QString &t) {
        const int pos = RzEd_Query->cursorPosition();
        RzEd_Query->setText(t.toUpper());
        RzEd_Query->setCursorPosition(pos);
    });
    m_filters->addWidget(new QLabel(QStringLiteral("卡号或者姓名："), Body()));
    m_filters->addWidget(RzEd_Query, 1);
    m_filters->addWidget(RzBit_Query);
    DBGridEh1->SetColumns({col("CardID", "会员卡号", 80), col("memberName", "会员姓名", 80, "", GridColumn::Count),
                           col("GoodsName", "兑换商品名称", 130), col("ExCount", "兑换数量", 70, "", GridColumn::NoFooter, true),
                           col("Score", "所需积分", 70, "", GridColumn::NoFooter, true),
                           col("ExDate", "兑换日期", 140, "yyyy-MM-dd HH:mm:ss"), col("UserMan", "操作人员", 70)});
    // A failure of the empty query is ignored here, and the grid stays without rows.
    try {
        DBGridEh1->SetResult(Db().query(Statement() + QStringLiteral(" where 1=0")));
    } catch (const db::DbError &) {
    }
    resize(661, 390);
}

QString TFrm_ReportExGoods::Statement() const
{
    return ExchangeSql();
}

QString TFrm_ReportExGoods::Condition() const
{
    return ExchangeCondition(RzDT_From->date(), RzDT_End->date(), RzEd_Query->text());
}

ReportDefinition TFrm_ReportExGoods::Definition() const
{
    return {QStringLiteral("T_ScoreExGoods"), QStringLiteral("T_ScoreExGoods a ,T_MemberInfo b "), QStringLiteral(" "),
            Condition(), QStringLiteral("会员兑换商品信息汇总"),
            QStringLiteral("兑换时间 从：%1到%2  会员卡号：%3")
                .arg(day(RzDT_From->date()), day(RzDT_End->date()), RzEd_Query->text())};
}
