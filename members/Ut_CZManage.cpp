/*
 * A recharge-records screen with filters on date range, operator and card, and a grid of
 * T_CardPutMoney rows joined to their members, leaving out discount cards. Beside them sit a panel
 * for the current row's card, an adjust button and a report button. The filter is captured into
 * m_from, m_to, m_operator, m_card and m_query only when Query is clicked, and Reopen, the report
 * and the adjustment all use that captured state, not the widgets. ShowCard fills the panel from
 * T_MemberInfo and keeps m_kind, m_style and m_balance, which the adjust dialog is given.
 */
#include "Ut_CZManage.h"
#include "CardRules.h"
#include "FormHelpers.h"
#include "Ut_BackMemberCode.h"
#include "Ut_CardCostTZ.h"
#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Money.h"
#include "core/Routines.h"
#include "reports/MemberReports.h"
#include "reports/Ut_ReportSet.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

using members::ReadOnlyEdit;

namespace {

// The list statement without its condition. A null curScore reads as 0. The kind and level names
// come from correlated subqueries. PutMoney1 keeps the raw value for memberKind 3 and is rounded
// through format '0.00' otherwise. The trailing space lets BuildQuery's " where ..." be appended
// directly.
const char *kListSql =
    "select a.ID,a.CardID,a.PayMoney,a.PayDate,a.CheapMoney,CDBL(IIF(isnull(a.curScore),0,a.curScore)) as curScore ,"
    "(select CardKind from D_MemberCardKind e where  b.memberKind=e.CardId) as cardKind,"
    "(select UserName from D_MemberLevel d where d.ID=b.CardLevel) as CardLevel,"
    "CDBL(iif(b.memberKind=3,a.PutMoney,format(a.PutMoney,'0.00'))) as PutMoney1,b.membername,a.UserMan,b.memberKind  "
    "from T_CardPutMoney a ,T_MemberInfo b  ";

// A date editor with a calendar popup showing yyyy-MM-dd.
QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

// The condition starts with " where" and carries the join, so list and totals share it. The
// parameters line up with the placeholders: excluded kind, from, day after to, then operator and
// card when present. For example, from the 1st to the 10th gives PayDate >= the 1st and < the
// 11th, which keeps every time on the 10th. "9999" is the all-operators item FormShow inserts, so
// it adds no operator test.
TFrm_CZManage::ListQuery TFrm_CZManage::BuildQuery(const QDate &from, const QDate &to, const QString &operatorValue,
                                                  const QString &card)
{
    // A range on the stored date text uses the index; both days are included whole.
    ListQuery q{QStringLiteral(" where a.cardID=b.CodeID and b.memberKind<>?  and a.PayDate>=? and a.PayDate<?"),
                {int(cards::DiscountCard), from.toString(QStringLiteral("yyyy-MM-dd")),
                 to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}};
    if (!operatorValue.isEmpty() && operatorValue != QLatin1String("9999")) {
        q.condition += QStringLiteral(" and a.UserMan=?");
        q.params << operatorValue;
    }
    if (!card.isEmpty()) {
        q.condition += QStringLiteral(" and a.cardID=?");
        q.params << card;
    }
    return q;
}

// Ties on PayDate are broken by ID, newest first, so the order of equal-time records is fixed.
TFrm_CZManage::ListQuery TFrm_CZManage::ListStatement(const ListQuery &q)
{
    return {QString::fromUtf8(kListSql) + q.condition + QStringLiteral(" order by a.PayDate desc, a.ID desc"), q.params};
}

// Counts and sums over the same join and parameters as the list, so the footer matches the listed
// rows. The iif/isnull turns the null sums of an empty set into 0.
TFrm_CZManage::ListQuery TFrm_CZManage::TotalsStatement(const ListQuery &q)
{
    return {QStringLiteral("select count(*), IIF(isnull(sum(a.PayMoney)),0,sum(a.PayMoney)), "
                           "IIF(isnull(sum(a.CheapMoney)),0,sum(a.CheapMoney)) from T_CardPutMoney a ,T_MemberInfo b ") +
                q.condition,
            q.params};
}

TFrm_CZManage::TFrm_CZManage(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_CZManage"));
    SetTitle(QStringLiteral("会员充值的管理"));
    SetChildScreen(true);
    Panel2->hide();

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(6, 6, 6, 6);
    auto *filter = new QHBoxLayout;
    RzDT_From = dateEdit(Body(), "RzDT_From");
    RzDT_End = dateEdit(Body(), "RzDT_End");
    RzCmb_OperMan = new QComboBox(Body());
    RzCmb_OperMan->setObjectName(QStringLiteral("RzCmb_OperMan"));
    RzCmb_OperMan->setMinimumWidth(110);
    RzEd_QueryID = NewLineEdit(Body(), QStringLiteral("RzEd_QueryID"), 20);
    RzBit_CXRY = NamedButton(Body(), "RzBit_CXRY", QStringLiteral("…"), QStringLiteral("查询会员"), QSize(28, 24));
    RzBit_Query = NamedButton(Body(), "RzBit_Query", QStringLiteral("查询"), QStringLiteral("按选择后的条件查询"));
    filter->addWidget(new QLabel(QStringLiteral("充值时间  从："), Body()));
    filter->addWidget(RzDT_From);
    filter->addWidget(new QLabel(QStringLiteral("到"), Body()));
    filter->addWidget(RzDT_End);
    filter->addWidget(new QLabel(QStringLiteral("操作人员："), Body()));
    filter->addWidget(RzCmb_OperMan);
    filter->addWidget(new QLabel(QStringLiteral("会员卡号："), Body()));
    filter->addWidget(RzEd_QueryID);
    filter->addWidget(RzBit_CXRY);
    filter->addWidget(RzBit_Query);
    filter->addStretch();
    lay->addLayout(filter);

    auto *rule = new QFrame(Body());
    rule->setFrameShape(QFrame::HLine);
    lay->addWidget(rule);

    auto *card = new QHBoxLayout;
    RzEd_CardName = ReadOnlyEdit(Body(), "RzEd_CardName");
    RzEd_CardID = ReadOnlyEdit(Body(), "RzEd_CardID");
    RzEd_CardMoney = ReadOnlyEdit(Body(), "RzEd_CardMoney");
    RzEd_CardSum = ReadOnlyEdit(Body(), "RzEd_CardSum");
    RzEd_Score = ReadOnlyEdit(Body(), "RzEd_Score");
    RzLab_Money = new QLabel(QStringLiteral("当前余额："), Body());
    RzLab_Money->setObjectName(QStringLiteral("RzLab_Money"));
    RzLabel6 = new QLabel(QStringLiteral("累计金额："), Body());
    RzLabel6->setObjectName(QStringLiteral("RzLabel6"));
    RzBit_TZ = NamedButton(Body(), "RzBit_TZ", QStringLiteral("调整"), QStringLiteral("调整充值信息"));
    RzBit_ReportSet = NamedButton(Body(), "RzBit_ReportSet", QStringLiteral("报表设置"),
                                  QStringLiteral("预览、打印或导出列出的充值记录"));
    card->addWidget(new QLabel(QStringLiteral("姓名："), Body()));
    card->addWidget(RzEd_CardName);
    card->addWidget(new QLabel(QStringLiteral("卡号："), Body()));
    card->addWidget(RzEd_CardID);
    card->addWidget(RzLab_Money);
    card->addWidget(RzEd_CardMoney);
    card->addWidget(RzLabel6);
    card->addWidget(RzEd_CardSum);
    card->addWidget(new QLabel(QStringLiteral("可用积分："), Body()));
    card->addWidget(RzEd_Score);
    card->addWidget(RzBit_TZ);
    card->addWidget(RzBit_ReportSet);
    lay->addLayout(card);

    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    DBGridEh1->SetColumns({
        {QStringLiteral("CardID"), QStringLiteral("会员卡号"), 100},
        {QStringLiteral("memberName"), QStringLiteral("会员姓名"), 90, {}, GridColumn::Count},
        {QStringLiteral("cardKind"), QStringLiteral("卡的类型"), 70},
        {QStringLiteral("CardLevel"), QStringLiteral("卡的级别"), 80},
        {QStringLiteral("PayDate"), QStringLiteral("缴费日期"), 140, QStringLiteral("yyyy-MM-dd HH:mm:ss")},
        {QStringLiteral("PayMoney"), QStringLiteral("缴费金额"), 80, QStringLiteral("0.00"), GridColumn::Sum, right},
        {QStringLiteral("CheapMoney"), QStringLiteral("优惠金额"), 80, QStringLiteral("0.00"), GridColumn::Sum, right},
        {QStringLiteral("PutMoney1"), QStringLiteral("存入金额或次数"), 100, {}, GridColumn::NoFooter, right},
        {QStringLiteral("CurScore"), QStringLiteral("所获积分"), 70, {}, GridColumn::NoFooter, right},
        {QStringLiteral("UserMan"), QStringLiteral("操作人员"), 70},
    });
    DBGridEh1->SetFooterCaption(QStringLiteral("合计"));
    // The credit is money beside money, uses for a count card.
    DBGridEh1->SetRowFormat(QStringLiteral("PutMoney1"), QStringLiteral("memberKind"), [](const db::Field &kind) {
        return kind.asString().trimmed() == QLatin1String("3") ? QStringLiteral("0") : QStringLiteral("0.00");
    });
    lay->addWidget(DBGridEh1, 1);

    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_CZManage::RzBit_QueryClick);
    connect(RzBit_CXRY, &QPushButton::clicked, this, &TFrm_CZManage::RzBit_CXRYClick);
    connect(RzBit_TZ, &QPushButton::clicked, this, &TFrm_CZManage::RzBit_TZClick);
    connect(RzBit_ReportSet, &QPushButton::clicked, this, &TFrm_CZManage::RzBit_ReportSetClick);
    // Following the current row keeps the card panel on the selected record. ShowCard ignores row
    // changes while Reopen is running.
    connect(DBGridEh1, &DBGridEh::currentRowChanged, this, &TFrm_CZManage::ShowCard);
    resize(1000, 640);
}

// FormShow runs on every show but does its work only once.
void TFrm_CZManage::showEvent(QShowEvent *event)
{
    FormShow();
    TfrmDialog::showEvent(event);
}

// Fills the operator list and puts the all-operators entry, valued "9999", first. The dates
// default to one month back through today. The " where 1=0" condition opens the grid with its
// columns and footer but no rows, and m_from, m_to and m_card are not set here.
void TFrm_CZManage::FormShow()
{
    if (m_shown)
        return;
    m_shown = true;
    FillCombo(ConnectionString, QStringLiteral("select UserCode,UserName from D_UserManage"), RzCmb_OperMan);
    RzCmb_OperMan->insertItem(0, QStringLiteral("-所有人员-"), QStringLiteral("9999"));
    RzCmb_OperMan->setCurrentIndex(0);
    const QDateTime now = Clock::now();
    RzDT_From->setDate(now.addMonths(-1).date());
    RzDT_End->setDate(now.date());
    // An empty list until the first query.
    m_query = {QStringLiteral(" where 1=0"), {}};
    Reopen();
}

// Enter in the card field opens the member lookup instead of the base dialog's default handling.
void TFrm_CZManage::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == RzEd_QueryID) {
        RzBit_CXRYClick();
        return;
    }
    TfrmDialog::keyPressEvent(event);
}

// The totals statement is set before the list is opened, so the footer's PayMoney and CheapMoney
// sums come from the same condition. The adjust button is enabled only when rows are listed.
void TFrm_CZManage::Reopen()
{
    // The card panel follows the list again once its first row is reached.
    m_reopening = true;
    const ListQuery list = ListStatement(m_query);
    const ListQuery totals = TotalsStatement(m_query);
    DBGridEh1->SetTotalsStatement(totals.condition, totals.params, {QStringLiteral("PayMoney"), QStringLiteral("CheapMoney")});
    DBGridEh1->OpenQuery(list.condition, list.params);
    m_reopening = false;
    RzBit_TZ->setEnabled(DBGridEh1->HasRows());
}

// The captured values, not the widgets, drive the report and later reopens. The first row is
// selected and ShowCard called explicitly, because the row changes made inside Reopen were
// ignored. With no rows, ShowCard returns early and the panel keeps its previous card.
void TFrm_CZManage::RzBit_QueryClick()
{
    m_from = RzDT_From->date();
    m_to = RzDT_End->date();
    m_operator = ComboValue(RzCmb_OperMan);
    m_operatorName = RzCmb_OperMan->currentText();
    m_card = RzEd_QueryID->text().trimmed();
    m_query = BuildQuery(m_from, m_to, m_operator, m_card);
    Reopen();
    if (DBGridEh1->HasRows())
        DBGridEh1->SetCurrentRow(0);
    ShowCard();
}

// The card code is shown before the query. A failed query or a missing member leaves the rest of
// the panel and m_kind, m_style and m_balance as they were. For a count card the labels switch to
// uses, and both figures go through MoneyOrUsesText as whole uses. The score is cut to an integer,
// so 12.7 shows as 12.
void TFrm_CZManage::ShowCard()
{
    if (m_reopening || DBGridEh1->CurrentRow() < 0)
        return;
    const QString card = DBGridEh1->Value(QStringLiteral("CardID")).asString().trimmed();
    RzEd_CardID->setText(card);
    db::Result r;
    try {
        r = Db().query(QStringLiteral("select memberName,memberKind,"
                                      "IIf(isnull(memberScore),0,memberScore) as memberScore,CheapMode,"
                                      "iif(isnull(HisSumMoney),0,hisSumMoney) as hisSumMoney,"
                                      "IIF(isnull(CurMoney),0,curMoney) as curMoney from T_MemberInfo where CodeID=?"),
                       {card});
    } catch (const db::DbError &) {
    }
    if (r.isEmpty())
        return;
    RzEd_CardName->setText(r.value(0, QStringLiteral("memberName")).asString());
    m_kind = r.value(0, QStringLiteral("memberKind")).asString().trimmed();
    m_style = r.value(0, QStringLiteral("CheapMode")).asString().trimmed();
    m_balance = r.value(0, QStringLiteral("curMoney")).asFloat();
    RzEd_Score->setText(QString::number(qint64(r.value(0, QStringLiteral("memberScore")).asFloat())));
    const bool count = cards::KindOf(m_kind) == cards::CountCard;
    RzLab_Money->setText(count ? QStringLiteral("剩余次数：") : QStringLiteral("当前余额："));
    RzLabel6->setText(count ? QStringLiteral("累计次数：") : QStringLiteral("累计金额："));
    const int kind = count ? cards::CountCard : cards::StoredValueCard;
    RzEd_CardMoney->setText(cards::MoneyOrUsesText(m_balance, kind));
    RzEd_CardSum->setText(cards::MoneyOrUsesText(r.value(0, QStringLiteral("hisSumMoney")).asFloat(), kind));
}

// The lookup is opened without transfer mode, so every member can be picked. The choice only fills
// the card field, and a query still has to be run.
void TFrm_CZManage::RzBit_CXRYClick()
{
    auto dlg = std::make_unique<TFrm_BackMemberCode>(this);
    Messages::Exec(dlg.get());
    if (dlg->Selected)
        RzEd_QueryID->setText(dlg->SelCodeID);
}

// The report takes literal conditions, so the card code is passed through QuotedSql before it is
// embedded. The condition is built from the captured filter, so the report covers the rows last
// queried, not edits made since. HasRows tells the report setup whether anything is listed.
void TFrm_CZManage::RzBit_ReportSetClick()
{
    // The recharge report of the same rows: the definition takes literal conditions.
    QString condition = RechargeCondition(m_from, m_to, m_operator)
                      + QStringLiteral(" and b.memberKind<>%1").arg(int(cards::DiscountCard));
    if (!m_card.isEmpty())
        condition += QStringLiteral(" and a.cardID='%1'").arg(QuotedSql(m_card));
    OpenReportSet(this, DBGridEh1->HasRows(),
                  {QStringLiteral("T_PayMoney"), QStringLiteral("T_CardPutMoney a ,T_MemberInfo b"), QStringLiteral(" "),
                   condition, QStringLiteral("会员充值信息汇总"),
                   QStringLiteral("充值时间 从：%1到%2  操作人员：%3")
                       .arg(m_from.toString(QStringLiteral("yyyy-MM-dd")), m_to.toString(QStringLiteral("yyyy-MM-dd")),
                            m_operatorName)});
}

// The dialog gets the grid row's record and amounts, plus the kind, style and balance ShowCard
// kept for that card. After a save the list is re-read and the same row position restored, clamped
// to the last row: row 5 with 3 rows left becomes row 2. An empty list yields -1, which ShowCard
// ignores.
void TFrm_CZManage::RzBit_TZClick()
{
    if (DBGridEh1->CurrentRow() < 0)
        return;
    const int row = DBGridEh1->CurrentRow();
    auto dlg = std::make_unique<TFrm_CardCostTZ>(this);
    dlg->MemberKind = m_kind;
    dlg->StyleCode = m_style;
    dlg->RowID = int(DBGridEh1->Value(QStringLiteral("ID")).asInt());
    dlg->RzEd_cardID->setText(DBGridEh1->Value(QStringLiteral("CardID")).asString().trimmed());
    dlg->RzEd_Name->setText(DBGridEh1->Value(QStringLiteral("membername")).asString());
    dlg->RzEd_Money->setText(money::FormatMoney(m_balance));
    dlg->RzEd_Style->setText(QueryLines(ConnectionString,
                                        QStringLiteral("select ReMark from D_CardCheapStyle where CheapID=?"), {m_style}));
    dlg->RzEd_YCZJE->setText(money::FormatMoney(DBGridEh1->Value(QStringLiteral("PayMoney")).asFloat()));
    dlg->RzEd_YYHJE->setText(money::FormatMoney(DBGridEh1->Value(QStringLiteral("CheapMoney")).asFloat()));
    Messages::Exec(dlg.get());
    if (!dlg->Saved)
        return;
    Reopen();
    DBGridEh1->SetCurrentRow(std::min(row, DBGridEh1->RowCount() - 1));
    ShowCard();
    DBGridEh1->View()->setFocus();
}
