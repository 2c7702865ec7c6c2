/*
 * Dialog that lists members matching a search and returns the chosen one. On showing it searches
 * for SearchText and picks the member by itself when exactly one row matches. Typing in the query
 * edit filters the list again. The button, a double-click or Enter in the grid sets SelCodeID,
 * SelName and Selected and accepts the dialog.
 */
#include "core/Routines.h"
#include "Ut_BackCodeName.h"
#include "PosUi.h"

#include "core/DBGridEh.h"
#include "core/DM.h"
#include "members/CardRules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Ends with "where 1=1" so the search condition text can follow it directly, and an empty
// condition lists every member.
const char *kBase = "select (select stateName from D_MemberCardstate c where  a.CurState=c.stateId) as stateName,"
                    "(select CardKind from D_MemberCardKind b where  a.memberKind=b.CardId) as cardKind,"
                    "CodeID,memberName,AddDate,sex from T_MemberInfo a  where 1=1";
}

TFrm_BackCodeName::TFrm_BackCodeName(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_BackCodeName"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The band is hidden; the window list and the screenshots still name the screen.
    SetTitle(QStringLiteral("选择相应的会员"));
    Panel1->hide();
    resize(560, 300);

    auto *root = new QVBoxLayout(Body());
    root->setContentsMargins(2, 2, 2, 2);
    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击可以选择会员信息"));
    DBGridEh1->SetColumns({
        {QStringLiteral("stateName"), QStringLiteral("状态"), 50},
        {QStringLiteral("CodeID"), QStringLiteral("会员卡号"), 100},
        {QStringLiteral("memberName"), QStringLiteral("会员姓名"), 90},
        {QStringLiteral("cardKind"), QStringLiteral("卡的类型"), 70},
        {QStringLiteral("AddDate"), QStringLiteral("加入时间"), 90, QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("sex"), QStringLiteral("性别"), 40},
    });
    DBGridEh1->SetStretchColumn(QStringLiteral("memberName"));
    root->addWidget(DBGridEh1);

    // Inserting at 0, 1 and 3 moves the item that was first in the layout to position 2, between
    // the edit and the button.
    auto *bottom = qobject_cast<QHBoxLayout *>(Panel2->layout());
    Lab_Query = PosUi::Edit(Panel2, "Lab_Query");
    PosUi::UpperCaseInput(Lab_Query);
    RzBit_Ok = PosUi::Button(Panel2, "RzBit_Ok", QStringLiteral("确定"), QStringLiteral("选择会员"));
    bottom->insertWidget(0, PosUi::Label(Panel2, QStringLiteral("会员卡号或姓名")));
    bottom->insertWidget(1, Lab_Query);
    bottom->insertWidget(3, RzBit_Ok);

    connect(RzBit_Ok, &QPushButton::clicked, this, &TFrm_BackCodeName::RzBit_OkClick);
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, [this] { RzBit_OkClick(); });
    connect(Lab_Query, &QLineEdit::textChanged, this, &TFrm_BackCodeName::Lab_QueryChange);
    DBGridEh1->View()->installEventFilter(this);
}

void TFrm_BackCodeName::OpenList(const QString &condition, const QVariantList &params)
{
    DBGridEh1->OpenQuery(QString::fromUtf8(kBase) + condition + QStringLiteral(" order by a.ID"), params);
}

void TFrm_BackCodeName::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    // A negative Left or Top keeps the position the window system gave.
    if (Left >= 0 && Top >= 0)
        move(Left, Top);
    DBGridEh1->View()->setFocus();
    // The first search uses all of kDeskSearch, while the typed search in Lab_QueryChange leaves
    // out ByIdCard.
    const members::SearchCondition match = members::MemberSearch(SearchText, kDeskSearch);
    OpenList(match.sql, match.params);
    // Chosen once the dialog runs, so that closing does not race its own showing.
    QMetaObject::invokeMethod(this, &TFrm_BackCodeName::ChooseSingleRow, Qt::QueuedConnection);
}

void TFrm_BackCodeName::changeEvent(QEvent *event)
{
    TfrmDialog::changeEvent(event);
    // Each time the dialog becomes active it checks again for a single row.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QMetaObject::invokeMethod(this, &TFrm_BackCodeName::ChooseSingleRow, Qt::QueuedConnection);
}

void TFrm_BackCodeName::ChooseSingleRow()
{
    // A queued call that arrives after the dialog is hidden does nothing.
    if (isVisible() && DBGridEh1->RowCount() == 1)
        RzBit_OkClick();
}

void TFrm_BackCodeName::Lab_QueryChange()
{
    const members::SearchCondition match =
        members::MemberSearch(Lab_Query->text(), kDeskSearch & ~members::ByIdCard);
    OpenList(match.sql, match.params);
}

void TFrm_BackCodeName::RzBit_OkClick()
{
    // With no rows, Selected is still set and the dialog accepted, and SelCodeID and SelName keep
    // their earlier values.
    if (DBGridEh1->RowCount() > 0) {
        SelCodeID = DBGridEh1->Value(QStringLiteral("CodeID")).asString();
        SelName = DBGridEh1->Value(QStringLiteral("memberName")).asString();
    }
    Selected = true;
    accept();
}

bool TFrm_BackCodeName::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGridEh1->View() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RzBit_OkClick();
            // Consuming the key keeps Enter from reaching the grid view after the choice.
            return true;
        }
    }
    return TfrmDialog::eventFilter(watched, event);
}
