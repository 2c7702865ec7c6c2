/*
 * Provides TakingsReport, a takings statistics dialog with a top row of period controls filled in
 * by a subclass, tabs for the consumption list, the recharge list and a totals page of nine
 * read-only fields, and a print button. A query asks the subclass's ChosenPeriod for the period,
 * stores it in m_period, reopens both lists on it, then computes the totals through ReadProgress
 * and writes them into the fields. Printing picks a template by the active tab; the list reports
 * reread m_period's statements in grid order, while the totals report copies the fields' text, so
 * it prints what the last query displayed. TFrm_TourStatistic covers the current operator's shift
 * from their stored login time and can change shift, and TFrm_CollectSum covers today, this month
 * or a date range.
 */
#include "Ut_TourStatistic.h"
#include "MoneyOrUses.h"
#include "ReportColumns.h"
#include "ReportFields.h"

#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Login.h"
#include "core/Messages.h"
#include "core/Money.h"
#include "core/Routines.h"
#include "core/ScreenRegistry.h"
#include "platform/report/PreparedReport.h"
#include "core/ReadProgress.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/Report.h"
#include "platform/report/SqlRowSource.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

const QString kDay = QStringLiteral("yyyy-MM-dd");
// Second-precision format used for period bounds, the shift start read from the database and the
// print time.
const QString kSecond = QStringLiteral("yyyy-MM-dd HH:mm:ss");


DBGridEh *newGrid(QWidget *parent, const QString &name, const QList<GridColumn> &columns)
{
    auto *grid = new DBGridEh(parent);
    grid->setObjectName(name);
    grid->SetFooterCaption(QStringLiteral("合计"));
    grid->SetColumns(columns);
    return grid;
}

// Count-card uses are a number of uses, not money.
QString uses(double n)
{
    // Rounds to cents, prints two decimals, then strips trailing zeros and a trailing point: 3.5
    // gives "3.50" then "3.5", 4 gives "4.00" then "4"; 10 gives "10.00" then "10", because the
    // match must reach the end of the text and cannot take the integer's zero.
    return QString::number(money::RoundCents(n), 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

// labels supplies the nine field captions in the order of the edits below, and a missing label
// becomes an empty string; notes are printed in red under the fields; texts holds the titles and
// padding used by fillCommon and BuildReport.
TakingsReport::TakingsReport(QWidget *parent, TakingsKind kind, const QStringList &labels, const QStringList &notes,
                             Texts texts)
    : TfrmDialog(parent), m_texts(std::move(texts))
{
    m_period.kind = kind;
    auto *layout = new QVBoxLayout(Body());
    m_top = new QHBoxLayout;
    layout->addLayout(m_top);
    RzBit_Query = new QPushButton(QStringLiteral("查询"), Body());
    RzBit_Query->setObjectName(QStringLiteral("RzBit_Query"));
    RzBit_Query->setToolTip(QStringLiteral("按选择好的条件查询"));

    RzPageControl1 = new QTabWidget(Body());
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    layout->addWidget(RzPageControl1, 1);
    DBGridEh2 = newGrid(RzPageControl1, QStringLiteral("DBGridEh2"),
                        {reports::Column("CostID", "消费号", 100), reports::Column("CardID", "会员卡号", 80),
                         reports::Column("membername", "会员姓名", 80, GridColumn::Count), reports::Column("cardKind", "会员卡类型", 80),
                         reports::Column("CardLevel", "会员卡级别", 80), reports::Column("CostMoney", "消费金额", 80, GridColumn::NoFooter, "0.00", true),
                         reports::Column("costDate", "消费日期", 140, GridColumn::NoFooter, "yyyy-MM-dd HH:mm:ss"),
                         reports::Column("CostMemo", "备注", 120)});
    DBGridEh1 = newGrid(RzPageControl1, QStringLiteral("DBGridEh1"),
                        {reports::Column("CardID", "会员卡号", 80), reports::Column("membername", "会员姓名", 80, GridColumn::Count),
                         reports::Column("cardKind", "卡的类型", 80), reports::Column("CardLevel", "卡的级别", 80),
                         reports::Column("PayDate", "缴费日期", 140, GridColumn::NoFooter, "yyyy-MM-dd HH:mm:ss"),
                         reports::Column("PayMoney", "缴费金额", 80, GridColumn::Sum, "0.00", true),
                         reports::Column("CheapMoney", "优惠金额", 80, GridColumn::Sum, "0.00", true), reports::Column("UserMan", "操作人员", 70)});
    ShowMoneyOrUses(DBGridEh2, 5, QStringLiteral("CostMoney"));   // uses on count cards
    RzPageControl1->addTab(DBGridEh2, QStringLiteral("会员消费信息"));
    RzPageControl1->addTab(DBGridEh1, QStringLiteral("会员充值信息"));

    auto *totals = new QWidget(RzPageControl1);
    auto *grid = new QGridLayout(totals);
    // These three arrays are read by the same index and must stay in the same order, nine entries
    // each; the unit "次" marks the count-card field as a number of uses.
    QLineEdit **edits[] = {&RzEd_TourTime, &RzEd_UserMan, &RzEd_TJJCK, &RzEd_TJZKK, &RzEd_TJCZK,
                           &RzEd_TJSum,    &RzEd_TJXJXF,  &RzEd_TJCJJE, &RzEd_Sum};
    const char *names[] = {"RzEd_TourTime", "RzEd_UserMan", "RzEd_TJJCK", "RzEd_TJZKK", "RzEd_TJCZK",
                           "RzEd_TJSum",    "RzEd_TJXJXF",  "RzEd_TJCJJE", "RzEd_Sum"};
    const char *units[] = {"", "", "次", "元", "元", "元", "元", "元", "元"};
    for (int i = 0; i < 9; ++i) {
        auto *e = new QLineEdit(totals);
        e->setObjectName(QString::fromLatin1(names[i]));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        *edits[i] = e;
        auto *label = new QLabel(labels.value(i), totals);
        grid->addWidget(label, i, 0, Qt::AlignRight);
        grid->addWidget(e, i, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(units[i]), totals), i, 2);
        // The ninth field, RzEd_Sum, is the received amount and is shown bold with a red caption.
        if (i == 8) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
            e->setFont(f);
            label->setStyleSheet(QStringLiteral("color: red"));
        }
    }
    RzEd_TourTime->setMinimumWidth(260);
    // Notes start on row 9, below the nine fields, each spanning the three columns; the row
    // stretch after them keeps the block at the top.
    int row = 9;
    for (const QString &note : notes) {
        auto *l = new QLabel(note, totals);
        l->setStyleSheet(QStringLiteral("color: red"));
        grid->addWidget(l, row++, 0, 1, 3);
    }
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
    RzPageControl1->addTab(totals, QStringLiteral("统计消费"));

    RzBit_Print = AddBottomButton(QStringLiteral("RzBit_Print"), QStringLiteral("打印"), QStringLiteral("报表预览打印"));
    connect(RzBit_Query, &QPushButton::clicked, this, &TakingsReport::RzBit_QueryClick);
    connect(RzBit_Print, &QPushButton::clicked, this, &TakingsReport::RzBit_PrintClick);
}

// Reopens both lists on the stored period; TFrm_CollectSum calls it from its constructor to show
// the columns before any query.
void TakingsReport::OpenLists()
{
    DBGridEh2->OpenQuery(TakingsConsumptionSql(m_period));
    DBGridEh1->OpenQuery(TakingsRechargeSql(m_period));
}

void TakingsReport::RzBit_QueryClick()
{
    QString tourTime;
    // ChosenPeriod is the subclass's; it also yields the text for the first totals field.
    const TakingsPeriod period = ChosenPeriod(&tourTime);
    RzEd_TourTime->setText(tourTime);
    RzEd_UserMan->setText(CurUserName);
    m_period = period;
    // If either list fails to open the totals are not computed; when the consumption list fails,
    // the recharge list is not reopened either.
    if (!DBGridEh2->OpenQuery(TakingsConsumptionSql(m_period)) || !DBGridEh1->OpenQuery(TakingsRechargeSql(m_period)))
        return;
    try {
        // The period is captured by value, so the computation works only from its copy and the
        // database handle ReadProgress passes in.
        const TakingsPeriod period = m_period;
        const std::optional<Takings> done = ReadProgress::Run<Takings>(
            this, QStringLiteral("正在统计，请稍候..."), [period](db::Database &d) { return ComputeTakings(d, period); });
        // With no result the fields keep the values they had.
        if (!done)
            return;
        const Takings &t = *done;
        // The count-card field goes through uses(); every other field is formatted as money.
        RzEd_TJJCK->setText(uses(t.countUses));
        RzEd_TJZKK->setText(money::FormatMoney(t.discount));
        RzEd_TJCZK->setText(money::FormatMoney(t.storedValue));
        RzEd_TJXJXF->setText(money::FormatMoney(t.cash));
        RzEd_TJCJJE->setText(money::FormatMoney(t.recharges));
        RzEd_TJSum->setText(money::FormatMoney(t.consumption));
        RzEd_Sum->setText(money::FormatMoney(t.received));
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
    }
}

// Fills the four memos all three templates share; blanks spaces pad the print time, e.g. 5 appends
// five spaces.
void TakingsReport::fillCommon(report::ReportTemplate &tpl, const QString &title, int blanks) const
{
    report::SetReportMemo(tpl, QStringLiteral("Memo_Title"), title);
    report::SetReportMemo(tpl, QStringLiteral("Memo_PrintDate"),
                          m_texts.datePrefix + m_period.from + QStringLiteral(" 到 ") + m_period.to);
    report::SetReportMemo(tpl, QStringLiteral("Memo_UserMan"), QStringLiteral("操作员：") + CurUserName);
    report::SetReportMemo(tpl, QStringLiteral("Memo_Printtime"),
                          QStringLiteral("打印时间:") + Clock::now().toString(kSecond) + QString(blanks, QLatin1Char(' ')));
}

std::shared_ptr<report::PreparedReport> TakingsReport::BuildReport()
{
    const int page = RzPageControl1->currentIndex();
    // Tab 0 prints the consumption template, tab 1 the recharge template, and any other tab the
    // totals template.
    const QString file = page == 0 ? QStringLiteral(":/reports/frxRep_CostInfo.json")
                         : page == 1 ? QStringLiteral(":/reports/frxRep_Spend.json")
                                     : QStringLiteral(":/reports/frxRep_SUMTJ.json");
    report::ReportTemplate tpl = report::LoadTemplate(file);
    std::shared_ptr<report::RowSource> rows;
    if (page == 0) {
        fillCommon(tpl, m_texts.costTitle, m_texts.costBlanks);
        report::SetReportMemo(tpl, QStringLiteral("Memo_XFH"), QStringLiteral("消费号"));
        report::SetReportMemo(tpl, QStringLiteral("Memo_Kind"), QStringLiteral("会员卡类型"));
        report::SetReportMemo(tpl, QStringLiteral("Memo_Money"), QStringLiteral("消费金额/次数"));
        auto sql = std::make_shared<report::SqlRowSource>(Db(), TakingsConsumptionSql(m_period));
        FollowGridOrder(*sql, *DBGridEh2);
        rows = sql;
    } else if (page == 1) {
        fillCommon(tpl, m_texts.spendTitle, m_texts.spendBlanks);
        report::SetReportMemo(tpl, QStringLiteral("Memo_Kind"), QStringLiteral("会员卡类型"));
        report::SetReportMemo(tpl, QStringLiteral("Memo_Money"), m_texts.spendMoney);
        auto sql = std::make_shared<report::SqlRowSource>(Db(), TakingsRechargeSql(m_period));
        FollowGridOrder(*sql, *DBGridEh1);
        rows = sql;
    } else {
        fillCommon(tpl, m_texts.sumTitle, m_texts.sumBlanks);
        // Each totals memo is caption, the field's current text and unit, e.g. "合计：" + "120.00" +
        // " 元"; before any query the fields are empty and only captions and units print.
        const struct {
            const char *memo, *label;
            QLineEdit *edit;
            const char *unit;
        } lines[] = {{"Memo_JCKXF", "计次卡消费：", RzEd_TJJCK, " 次"},  {"Memo_ZKKXF", "折扣卡消费：", RzEd_TJZKK, " 元"},
                     {"Memo_CZKXF", "储值卡消费：", RzEd_TJCZK, " 元"},  {"Memo_XFHJ", "合计：", RzEd_TJSum, " 元"},
                     {"Memo_XJXF", "现金消费：", RzEd_TJXJXF, " 元"},    {"Memo_CZJE", "会员储值金额：", RzEd_TJCJJE, " 元"},
                     {"Memo_XJHJ", "实收金额：", RzEd_Sum, " 元"}};
        for (const auto &l : lines)
            report::SetReportMemo(tpl, QString::fromLatin1(l.memo),
                                  QString::fromUtf8(l.label) + l.edit->text() + QString::fromUtf8(l.unit));
        // The totals report has no data rows: an empty row source, with everything carried by the
        // memos.
        rows = std::make_shared<report::MemoryRowSource>(QStringList(), QVector<QVector<QVariant>>());
    }
    auto prepared = std::make_shared<report::PreparedReport>(std::move(tpl), rows);
    prepared->prepare();
    return prepared;
}

void TakingsReport::RzBit_PrintClick()
{
    try {
        report::ShowPreview(BuildReport(), this, RzPageControl1->tabText(RzPageControl1->currentIndex()));
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
    }
}

TFrm_TourStatistic::TFrm_TourStatistic(QWidget *parent)
    : TakingsReport(parent, TakingsKind::ShiftHandOver,
                    {QStringLiteral("交班时间："), QStringLiteral("操作员："), QStringLiteral("计次卡消费："),
                     QStringLiteral("折扣卡消费："), QStringLiteral("储值卡消费："), QStringLiteral("合计："),
                     QStringLiteral("现金消费："), QStringLiteral("会员储值金额："), QStringLiteral("实收金额:")},
                    {QStringLiteral("注：<实收金额>=<折扣卡消费>+<现金消费>+<会员储值金额>")},
                    {QStringLiteral("会员消费信息(交接班统计)"), QStringLiteral("会员充值信息(交接班统计)"),
                     QStringLiteral("充值金额"), QStringLiteral("会员交接班综合信息"), QStringLiteral("打印日期 从："), 5, 5,
                     0})
{
    setObjectName(QStringLiteral("TFrm_TourStatistic"));
    SetTitle(QStringLiteral("交接时统计"));
    setWindowTitle(QString());
    QFont big = RzEd_Sum->font();
    big.setPixelSize(19);
    RzEd_Sum->setFont(big);
    DT_FromDate = new QDateEdit(Body());
    DT_FromTime = new QTimeEdit(Body());
    DT_EndDate = new QDateEdit(Body());
    DT_EndTime = new QTimeEdit(Body());
    const char *names[] = {"DT_FromDate", "DT_FromTime", "DT_EndDate", "DT_EndTime"};
    QWidget *pickers[] = {DT_FromDate, DT_FromTime, DT_EndDate, DT_EndTime};
    for (int i = 0; i < 4; ++i)
        pickers[i]->setObjectName(QString::fromLatin1(names[i]));
    for (QDateEdit *d : {DT_FromDate, DT_EndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    for (QTimeEdit *t : {DT_FromTime, DT_EndTime})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_top->addWidget(new QLabel(QStringLiteral("开始时间："), Body()));
    m_top->addWidget(DT_FromDate);
    m_top->addWidget(DT_FromTime);
    m_top->addWidget(new QLabel(QStringLiteral("到"), Body()));
    m_top->addWidget(DT_EndDate);
    m_top->addWidget(DT_EndTime);
    m_top->addStretch();
    m_top->addWidget(RzBit_Query);
    RzBit_ReLogin = AddBottomButton(QStringLiteral("RzBit_ReLogin"), QStringLiteral("确定换班"),
                                    QStringLiteral("点击此按钮，将进行换班"));
    connect(RzBit_ReLogin, &QPushButton::clicked, this, &TFrm_TourStatistic::RzBit_ReLoginClick);
    resize(698, 466);

    // The window starts where the operator's shift began.
    const QString start = QueryLines(ConnectionString, QStringLiteral("select LoginDate from T_LoginDate where userman=?"),
                                     {CurUserCode});
    const QDateTime from = QDateTime::fromString(start.trimmed().left(19), kSecond);
    // On an unreadable start time the constructor stops here, leaving the pickers at their
    // defaults and neither list opened.
    if (!from.isValid()) {
        Messages::Error(QStringLiteral("“%1”不是有效的日期时间，无法确定本班的开始时间").arg(start.trimmed()));
        return;
    }
    DT_FromDate->setDate(from.date());
    DT_FromTime->setTime(from.time());
    const QDateTime now = Clock::now();
    DT_EndDate->setDate(now.date());
    DT_EndTime->setTime(now.time());
    m_period.operatorCode = CurUserCode;
    DBGridEh2->OpenQuery(TakingsConsumptionSql(m_period));   // columns without rows
    DBGridEh1->OpenQuery(TakingsRechargeSql(m_period));
}

TakingsPeriod TFrm_TourStatistic::ChosenPeriod(QString *tourTime) const
{
    *tourTime = Clock::now().toString(kSecond);
    TakingsPeriod p = m_period;
    p.operatorCode = CurUserCode;
    // Each bound joins a date picker and a time picker into one second-precision string.
    p.from = QDateTime(DT_FromDate->date(), DT_FromTime->time()).toString(kSecond);
    p.to = QDateTime(DT_EndDate->date(), DT_EndTime->time()).toString(kSecond);
    return p;
}

void TFrm_TourStatistic::RzBit_ReLoginClick()
{
    {
        TFrm_Login login(this);
        // False marks this login as a change of operator rather than the program's start-up login.
        login.IsStartLogin = false;
        Messages::Exec(&login);
    }
    Screens::ApplyRights();
    ShowOutcome(RecordShiftChange(Db()), QStringLiteral("换班记录未能写入操作日志："));
    close();
}

TFrm_CollectSum::TFrm_CollectSum(QWidget *parent)
    : TakingsReport(parent, TakingsKind::Summary,
                    {QStringLiteral("消费时间："), QStringLiteral("操作员："), QStringLiteral("计次卡消费(1)："),
                     QStringLiteral("折扣卡消费(2)："), QStringLiteral("储值卡消费(3)："),
                     QStringLiteral("消费合计(2)+(3)+(4)："), QStringLiteral("现金消费(4)："),
                     QStringLiteral("会员储值金额(5)："), QStringLiteral("实收金额(2)+(4)+(5)：")},
                    {QStringLiteral("注：<实收金额>=<折扣卡消费2>+<现金消费4>+<会员储值金额5>"),
                     QStringLiteral("<现金消费4>：包括无卡消费金额，但不包括折扣卡消费")},
                    {QStringLiteral("会员综合消费信息"), QStringLiteral("会员充值信息"), QStringLiteral("缴费金额"),
                     QStringLiteral("会员消费综合信息"), QStringLiteral("统计日期 从："), 8, 7, 6})
{
    setObjectName(QStringLiteral("TFrm_CollectSum"));
    SetTitle(QStringLiteral("综合统计报表"));
    RZ_1 = new QRadioButton(QStringLiteral("当日数据"), Body());
    RZ_2 = new QRadioButton(QStringLiteral("当月数据"), Body());
    RZ_3 = new QRadioButton(QStringLiteral("从"), Body());
    RZ_1->setObjectName(QStringLiteral("RZ_1"));
    RZ_2->setObjectName(QStringLiteral("RZ_2"));
    RZ_3->setObjectName(QStringLiteral("RZ_3"));
    RZ_1->setChecked(true);
    const QDate today = Clock::now().date();
    // The range defaults to one month back through today; it only matters when RZ_3 is checked.
    DT_FromDate = new QDateEdit(today.addMonths(-1), Body());
    DT_FromDate->setObjectName(QStringLiteral("DT_FromDate"));
    DT_EndDate = new QDateEdit(today, Body());
    DT_EndDate->setObjectName(QStringLiteral("DT_EndDate"));
    for (QDateEdit *d : {DT_FromDate, DT_EndDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    for (QWidget *w : std::initializer_list<QWidget *>{RZ_1, RZ_2, RZ_3, DT_FromDate})
        m_top->addWidget(w);
    m_top->addWidget(new QLabel(QStringLiteral("到"), Body()));
    m_top->addWidget(DT_EndDate);
    m_top->addStretch();
    m_top->addWidget(RzBit_Query);
    resize(701, 474);
    OpenLists();   // columns without rows until the first query
}

TakingsPeriod TFrm_CollectSum::ChosenPeriod(QString *tourTime) const
{
    // RZ_1 means today and RZ_2 this month; anything else, including no button checked, uses the
    // date range.
    const SummaryChoice choice = RZ_1->isChecked()   ? SummaryChoice::Today
                                 : RZ_2->isChecked() ? SummaryChoice::ThisMonth
                                                     : SummaryChoice::Range;
    // SummaryPeriod turns the choice and today into period bounds and the first field's text; the
    // operator code is carried over from the stored period rather than taken from the current
    // user, unlike the shift report.
    TakingsPeriod p = SummaryPeriod(choice, Clock::now().date(), DT_FromDate->date(), DT_EndDate->date(), tourTime);
    p.operatorCode = m_period.operatorCode;
    return p;
}
