/*
 * Builds the operation-log viewer, which queries T_SysLog lines through a filter built from the
 * top-row controls and shows them in a three-column grid. On first show it fills the operator
 * list, defaults the period to the last 30 days and loads an empty result so the grid has its
 * columns. Queries are built by BuildLogQuery and run with bound parameters. The Delete button is
 * enabled only while the grid has rows. Deleting removes the current line by its rowid, re-runs
 * the query and puts the cursor back near the same row.
 */
#include "Ut_LogManage.h"
#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Pictures.h"
#include "core/Routines.h"
#include "members/Ut_BackMemberCode.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Helpers that give each widget a parent and the member's object name. Date pickers here are
// enabled from the start.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint = {})
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setMinimumHeight(26);
    return b;
}

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

} // namespace

TFrm_LogManage::TFrm_LogManage(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_LogManage"));
    SetTitle(QStringLiteral("操作日志管理"));
    SetChildScreen(true);
    Image1->setPixmap(Pictures::Glyph(QStringLiteral("report"), 36, QColor(10, 36, 106)));
    Panel2->hide();

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    DT_From = dateEdit(Body(), "DT_From");
    DT_End = dateEdit(Body(), "DT_End");
    RzCmb_User = new QComboBox(Body());
    RzCmb_User->setObjectName(QStringLiteral("RzCmb_User"));
    RzCmb_User->setMinimumWidth(110);
    RzEd_Query = NewLineEdit(Body(), QStringLiteral("RzEd_Query"));
    RzEd_Query->setMinimumWidth(150);
    RzEd_QueryID = NewLineEdit(Body(), QStringLiteral("RzEd_QueryID"), 20);
    RzEd_QueryID->setFixedWidth(110);
    // Opens the member lookup, which fills the card-number box.
    RzBit_CXRY = button(Body(), "RzBit_CXRY", QStringLiteral("..."), QStringLiteral("查询会员"));
    RzBit_CXRY->setFixedWidth(30);
    RzBit_Query = button(Body(), "RzBit_Query", QStringLiteral("查询"), QStringLiteral("设置好条件后点击查询"));
    RzBit_Delete = button(Body(), "RzBit_Delete", QStringLiteral("删除"));
    top->addWidget(new QLabel(QStringLiteral("查询时间："), Body()));
    top->addWidget(DT_From);
    top->addWidget(new QLabel(QStringLiteral("到"), Body()));
    top->addWidget(DT_End);
    top->addSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("操作员："), Body()));
    top->addWidget(RzCmb_User);
    top->addSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("日志内容："), Body()));
    top->addWidget(RzEd_Query);
    top->addSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("会员卡号："), Body()));
    top->addWidget(RzEd_QueryID);
    top->addWidget(RzBit_CXRY);
    top->addSpacing(8);
    top->addWidget(RzBit_Query);
    top->addWidget(RzBit_Delete);
    top->addStretch();
    lay->addLayout(top);

    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetColumns({
        {QStringLiteral("UserMan"), QStringLiteral("操作员"), 90, {}, GridColumn::Count},
        {QStringLiteral("OperDate"), QStringLiteral("操作日期"), 150, QStringLiteral("yyyy-MM-dd HH:mm:ss")},
        {QStringLiteral("OperInfo"), QStringLiteral("操作内容"), 600},
    });
    DBGridEh1->View()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGridEh1->View()->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->View()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(DBGridEh1, 1);

    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_LogManage::RzBit_QueryClick);
    connect(RzBit_CXRY, &QPushButton::clicked, this, &TFrm_LogManage::RzBit_CXRYClick);
    connect(RzBit_Delete, &QPushButton::clicked, this, &TFrm_LogManage::RzBit_DeleteClick);
    RzBit_Delete->setEnabled(false);
}

// First-show setup runs before the base showEvent. Column sizing runs after every show, once the
// viewport has its width.
void TFrm_LogManage::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        FillCombo(ConnectionString, QStringLiteral("select UserCode,UserName from D_UserManage"), RzCmb_User);
        // Inserted after FillCombo, so the "all operators" entry with value 9999 is always index 0
        // and is the default choice.
        RzCmb_User->insertItem(0, QStringLiteral("-所有人员-"), QStringLiteral("9999"));
        RzCmb_User->setCurrentIndex(0);
        const QDate today = Clock::now().date();
        DT_From->setDate(today.addDays(-30));
        DT_End->setDate(today);
        // An empty list that still has its columns.
        try {
            // The 1=0 condition returns no rows but keeps the columns, including LogRowID, which
            // delete relies on. A database error here is ignored and leaves the grid empty.
            ShowRows(Db().query(QStringLiteral("select T_SysLog.rowid as LogRowID,OperDate,UserMan,OperInfo "
                                               "from T_SysLog where 1=0")));
        } catch (const db::DbError &) {
        }
    }
    TfrmDialog::showEvent(event);
    SizeColumns();
}

void TFrm_LogManage::resizeEvent(QResizeEvent *event)
{
    TfrmDialog::resizeEvent(event);
    SizeColumns();
}

void TFrm_LogManage::SizeColumns()
{
    QTableView *view = DBGridEh1->View();
    const int w = view->viewport()->width();
    // The shares add up to 0.985 of the viewport width. For example, a 1000-pixel viewport gives
    // columns of 100, 200 and 685 pixels.
    const double shares[] = {0.10, 0.20, 0.685};
    for (int c = 0; c < 3; ++c)
        view->setColumnWidth(c, qRound(w * shares[c]));
}

maintenance::LogFilter TFrm_LogManage::Filter() const
{
    return {DT_From->date(), DT_End->date(), ComboValue(RzCmb_User), RzEd_Query->text().trimmed(),
            RzEd_QueryID->text().trimmed()};
}

void TFrm_LogManage::ShowRows(db::Result rows)
{
    DBGridEh1->SetResult(std::move(rows));
    // Delete follows the row count, so an empty result cannot reach the delete path through the
    // button.
    RzBit_Delete->setEnabled(DBGridEh1->RowCount() > 0);
}

void TFrm_LogManage::RzBit_QueryClick()
{
    const maintenance::LogQuery q = maintenance::BuildLogQuery(Filter());
    try {
        // SQL text and values come separately from BuildLogQuery. Typed filter text is bound as
        // parameters, not spliced into the SQL.
        ShowRows(Db().query(q.sql, q.params));
    } catch (const db::DbError &e) {
        Messages::Error(QStringLiteral("查询日志失败：") + e.text());
    }
}

void TFrm_LogManage::RzBit_CXRYClick()
{
    // QPointer becomes null if the dialog is destroyed while it runs. The check below and delete
    // both cope with that.
    QPointer<TFrm_BackMemberCode> lookup = new TFrm_BackMemberCode(this);
    Messages::Exec(lookup);
    if (lookup && lookup->Selected)
        RzEd_QueryID->setText(lookup->SelCodeID);
    delete lookup;
}

void TFrm_LogManage::RzBit_DeleteClick()
{
    if (DBGridEh1->RowCount() == 0 || DBGridEh1->CurrentRow() < 0)
        return;
    if (!Messages::Ask(QStringLiteral("你确定要删除当前操作日志吗?"), Messages::Icon::Information, QMessageBox::No))
        return;
    // The row is saved before the re-query replaces the grid's contents.
    const int row = DBGridEh1->CurrentRow();
    const qint64 id = DBGridEh1->Value(QStringLiteral("LogRowID")).asInt();
    try {
        maintenance::DeleteLogLine(Db(), id);
    } catch (const db::DbError &e) {
        Messages::Error(QStringLiteral("删除日志失败：") + e.text());
        return;
    }
    RzBit_QueryClick();
    // Returns to the same row number, clamped to the new last row. For example, deleting row 5 of
    // 6 leaves 5 rows and selects row min(5, 4) = 4. If the result is now empty, the value passed
    // is -1.
    DBGridEh1->SetCurrentRow(qMin(row, DBGridEh1->RowCount() - 1));
    DBGridEh1->View()->setFocus();
}
