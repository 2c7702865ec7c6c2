/*
 * A member lookup: a search field over a grid of members, re-read through ReadList whenever the
 * search callback fires. OK, a double-click, or Enter in the field or grid stores the current
 * row's code and name in SelCodeID and SelName, sets Selected and accepts. Callers set
 * TransferMode after construction and before showing. The first read happens on first show, so
 * that setting is in effect for it.
 */
#include "Ut_BackMemberCode.h"
#include "FormHelpers.h"
#include "MemberSearch.h"
#include "core/CardKind.h"
#include "core/DBGridEh.h"
#include "core/DM.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFrm_BackMemberCode::TFrm_BackMemberCode(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_BackMemberCode"));
    SetTitle(QStringLiteral("选择相应的会员"));

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(8, 8, 8, 4);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会员卡号或姓名"), Body()));
    Lab_Query = new QLineEdit(Body());
    Lab_Query->setObjectName(QStringLiteral("Lab_Query"));
    top->addWidget(Lab_Query, 1);
    lay->addLayout(top);
    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetColumns({
        {QStringLiteral("stateName"), QStringLiteral("状态"), 50},
        {QStringLiteral("CodeID"), QStringLiteral("会员卡号"), 110},
        {QStringLiteral("memberName"), QStringLiteral("会员姓名"), 90},
        {QStringLiteral("AddDate"), QStringLiteral("加入时间"), 90, QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("sex"), QStringLiteral("性别"), 40, {}, GridColumn::NoFooter, Qt::AlignCenter},
    });
    lay->addWidget(DBGridEh1, 1);

    // The OK button goes into Panel2's layout at index 1, which relies on that layout being a
    // QHBoxLayout.
    RzBit_Ok = new QPushButton(QStringLiteral("确定"), Panel2);
    RzBit_Ok->setObjectName(QStringLiteral("RzBit_Ok"));
    RzBit_Ok->setToolTip(QStringLiteral("选择相应会员"));
    RzBit_Ok->setMinimumSize(80, 28);
    static_cast<QHBoxLayout *>(Panel2->layout())->insertWidget(1, RzBit_Ok);

    // The callback re-runs ReadList with the field's current text.
    members::UpperCaseSearch(Lab_Query, [this] { ReadList(); });
    connect(RzBit_Ok, &QPushButton::clicked, this, &TFrm_BackMemberCode::RzBit_OkClick);
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, &TFrm_BackMemberCode::RzBit_OkClick);
    resize(480, 420);
}

// Selected is reset and the list read only on the first show, after the caller has had the chance
// to set TransferMode. Focus goes to the grid on every show, so Enter selects its current row.
void TFrm_BackMemberCode::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        Selected = false;
        ReadList();
    }
    TfrmDialog::showEvent(event);
    DBGridEh1->View()->setFocus();
}

using namespace members;

// The search looks in card, name and spell only, fewer than all five columns, so MemberSearch adds
// the per-column test to its key match. "where 1=1" lets every added condition begin with " and".
void TFrm_BackMemberCode::ReadList()
{
    QString sql = QStringLiteral("select (select stateName from D_MemberCardstate c where  a.CurState=c.stateId) as stateName,"
                                 "CodeID,memberName,AddDate,sex from T_MemberInfo a  where 1=1");
    const QString text = Lab_Query->text();
    const SearchCondition match = MemberSearch(text, ByCard | ByName | BySpell);
    sql += match.sql;
    // Until a text is typed the transfer lookup offers only stored-value cards in use.
    if (TransferMode)
        sql += QStringLiteral(" and memberKind=%1").arg(int(cards::StoredValueCard))
             + (text.isEmpty() ? QStringLiteral(" and CurState=1") : QString());
    // The parameters are exactly those MemberSearch produced, in the order of its placeholders.
    DBGridEh1->OpenQuery(sql, match.params);
}

// Selected becomes true even when the grid is empty. In that case SelCodeID and SelName keep
// whatever they held before.
void TFrm_BackMemberCode::RzBit_OkClick()
{
    if (DBGridEh1->RowCount() > 0) {
        SelCodeID = DBGridEh1->Value(QStringLiteral("CodeID")).asString().trimmed();
        SelName = DBGridEh1->Value(QStringLiteral("memberName")).asString().trimmed();
    }
    Selected = true;
    accept();
}

// Enter in the search field or the grid accepts the current row. Any other key, or Enter
// elsewhere, gets the base dialog's handling.
void TFrm_BackMemberCode::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (focusWidget() == Lab_Query || focusWidget() == DBGridEh1->View())) {
        RzBit_OkClick();
        return;
    }
    TfrmDialog::keyPressEvent(event);
}
