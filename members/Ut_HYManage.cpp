/*
 * Lists members from T_MemberInfo in a searchable grid and runs the card actions on the current
 * row: add, edit, delete, loss and its undo, card change, transfer, top-up, password clearing,
 * ledger and import. BuildListQuery builds the list SQL from the search text and state filter.
 * ReadList reopens it after each successful action and, when given a card, stands on that card.
 * FormShow sets most buttons from the user's rights once; RowChanged adjusts the loss and transfer
 * buttons per row. Delete and loss changes ask for the card's password through AskPassword, which
 * never asks for a discount card.
 */
#include "Ut_HYManage.h"
#include "core/Ut_LedgerView.h"
#include "CardOperations.h"
#include "CardRules.h"
#include "FormHelpers.h"
#include "MemberImport.h"
#include "MemberSearch.h"
#include "Ut_AutoPay.h"
#include "Ut_CardCost.h"
#include "Ut_ChangeCard.h"
#include "Ut_DiscToCostCard.h"
#include "Ut_MemberAdd.h"
#include "Ut_PutOutPassWord.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Money.h"
#include "core/Routines.h"
#include "core/Ut_ImportSheet.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

// Nulls in score, balance and total are turned into 0. Money is formatted to two decimals except
// for memberKind 3, whose values stay unrounded. curMoneyOrder keeps the raw balance for sorting,
// and the closing "where 1=1" lets every condition be appended as " and ...".
const char *kListSql =
    "select CodeID,memberName,AddDate,sex,format(birthday,'yyyy-MM-dd') as birthday1,Password,memberKind,"
    "CardIfUpGrade,CardLevel,hisSumMoney,memberPhoto,mobile,"
    "(select stateName from D_MemberCardstate c where  a.CurState=c.stateId) as stateName,"
    "(select CardKind from D_MemberCardKind b where  a.memberKind=b.CardId) as cardKind,"
    "(select UserName from D_MemberLevel d where d.ID=a.CardLevel) as CardLevel1,"
    "CDBL(iif(isnull(memberScore),0,memberScore)) as memberScore1,ID,CurState,CheapMode, "
    "IIF(isnull(SumScore),0,SumScore) as SumScore1,"
    "CDBL(iif(memberKind=3,HisSumMoney,format(HisSumMoney,'0.00'))) as hisSumMoney1,"
    "CDBL(IIF(memberKind=3,IIF(isnull(CurMoney),0,curMoney),format(IIF(isnull(CurMoney),0,curMoney),'0.00'))) as curMoney1, "
    "IIF(isnull(CurMoney),0,CurMoney) as curMoneyOrder "
    "from T_MemberInfo a where 1=1 ";

// The balance and cumulative-consumption columns hold money or, on a count card, uses.
class MoneyOrUsesDelegate : public QStyledItemDelegate {
public:
    // Keeps the screen so each painted cell can ask it for the text; the field names which value
    // column is formatted.
    MoneyOrUsesDelegate(const TFrm_HYManage *screen, QString field, QObject *parent)
        : QStyledItemDelegate(parent), m_screen(screen), m_field(std::move(field))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the painted text is replaced, by the row's memberKind; the model value stays
        // numeric.
        option->text = m_screen->ShownMoneyText(index, m_field);
    }

private:
    const TFrm_HYManage *m_screen;
    QString m_field;
};

} // namespace

TFrm_HYManage::ListQuery TFrm_HYManage::BuildListQuery(const QString &searchText, const QString &stateValue)
{
    // The card, mobile, name and spelling conditions come from MemberSearch as SQL and bound
    // parameters, appended after "where 1=1".
    ListQuery q{QString::fromUtf8(kListSql), {}};
    const members::SearchCondition match =
        members::MemberSearch(searchText, members::ByCard | members::ByMobile | members::ByName | members::BySpell);
    q.sql += match.sql;
    q.params = match.params;
    // An empty state or the "9999" of the all-states item adds no filter. State "2" appends " and
    // CurState=?" with the parameter 2.
    if (!stateValue.isEmpty() && stateValue != QLatin1String("9999")) {
        q.sql += QStringLiteral(" and CurState=?");
        q.params << stateValue.toInt();
    }
    return q;
}

TFrm_HYManage::TFrm_HYManage(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_HYManage"));
    SetTitle(QStringLiteral("会员管理"));
    SetChildScreen(true);
    Panel2->hide();

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("输入会员卡号或者姓名："), Body()));
    RzEd_Query = new QLineEdit(Body());
    RzEd_Query->setObjectName(QStringLiteral("RzEd_Query"));
    top->addWidget(RzEd_Query);
    top->addWidget(new QLabel(QStringLiteral("会员卡状态："), Body()));
    RzComb_State = new QComboBox(Body());
    RzComb_State->setObjectName(QStringLiteral("RzComb_State"));
    RzComb_State->setMinimumWidth(110);
    top->addWidget(RzComb_State);
    RzBit_InputMoney = NamedButton(Body(), "RzBit_InputMoney", QStringLiteral("会员充值"), QStringLiteral("会员充值"));
    top->addWidget(RzBit_InputMoney);
    top->addStretch();
    lay->addLayout(top);

    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击可以弹出相应会员的信息"));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    DBGridEh1->SetColumns({
        {QStringLiteral("stateName"), QStringLiteral("状态"), 50},
        {QStringLiteral("CodeID"), QStringLiteral("会员卡号"), 110},
        {QStringLiteral("memberName"), QStringLiteral("会员姓名"), 90, {}, GridColumn::Count},
        {QStringLiteral("AddDate"), QStringLiteral("加入时间"), 90, QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("sex"), QStringLiteral("性别"), 40, {}, GridColumn::NoFooter, Qt::AlignCenter},
        {QStringLiteral("mobile"), QStringLiteral("手机号"), 100},
        {QStringLiteral("cardKind"), QStringLiteral("会员卡类型"), 80},
        {QStringLiteral("CardLevel1"), QStringLiteral("会员卡级别"), 80},
        {QStringLiteral("memberScore1"), QStringLiteral("会员积分"), 70, {}, GridColumn::NoFooter, right},
        {QStringLiteral("hisSumMoney1"), QStringLiteral("累计消费"), 80, {}, GridColumn::NoFooter, right},
        {QStringLiteral("curMoney1"), QStringLiteral("卡内余额/次"), 80, {}, GridColumn::NoFooter, right},
    });
    DBGridEh1->SetFooterCaption(QStringLiteral("合计"), QStringLiteral("CodeID"));
    DBGridEh1->SetKeyField(QStringLiteral("ID"));   // sorting 100,000 members by a computed column
    DBGridEh1->SetFirstRowsOffThread(true);         // a search keeps the window answering as it is typed
    // The shown money columns are the stored ones rounded to the cent: the same order.
    DBGridEh1->SetSortField(QStringLiteral("curMoney1"), QStringLiteral("curMoneyOrder"));
    DBGridEh1->SetSortField(QStringLiteral("hisSumMoney1"), QStringLiteral("hisSumMoney"));
    // Columns 9 and 10 are hisSumMoney1 and curMoney1 in the column list above, so reordering the
    // columns must move these indexes too.
    DBGridEh1->View()->setItemDelegateForColumn(9, new MoneyOrUsesDelegate(this, QStringLiteral("hisSumMoney1"), this));
    DBGridEh1->View()->setItemDelegateForColumn(10, new MoneyOrUsesDelegate(this, QStringLiteral("curMoney1"), this));
    // Rows with CurState 3 are painted light green and rows with 2 magenta; any other state keeps
    // the default colour.
    DBGridEh1->SetRowColour([](const db::Result &r, int row) {
        switch (r.value(row, QStringLiteral("CurState")).asInt()) {
        case 3: return QColor(192, 220, 192);
        case 2: return QColor(255, 0, 255);
        default: return QColor();
        }
    });
    lay->addWidget(DBGridEh1, 1);

    auto *bottom = new QHBoxLayout;
    RzBit_Add = NamedButton(Body(), "RzBit_Add", QStringLiteral("添加会员"), QStringLiteral("增加新的会员"));
    RzBit_Add->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    RzBit_Import = NamedButton(Body(), "RzBit_Import", QStringLiteral("导入"),
                               QStringLiteral("从Excel或CSV文件导入会员、卡内余额和积分"));
    RZBit_Modi = NamedButton(Body(), "RZBit_Modi", QStringLiteral("修改信息"), QStringLiteral("修改会员卡的信息"));
    RzBit_Delete = NamedButton(Body(), "RzBit_Delete", QStringLiteral("删除会员"),
                          QStringLiteral("删除当前会员,将删除与会员卡相关的信息"));
    RzBit_RepLoss = NamedButton(Body(), "RzBit_RepLoss", QStringLiteral("挂失"), QStringLiteral("会员卡挂失"));
    RzBit_UndoRepLoss = NamedButton(Body(), "RzBit_UndoRepLoss", QStringLiteral("取消挂失"), QStringLiteral("取消会员卡挂失"));
    RzBit_ChangeCard = NamedButton(Body(), "RzBit_ChangeCard", QStringLiteral("会员换卡"), QStringLiteral("会员换卡操作"));
    RzBit_ChangeMoney = NamedButton(Body(), "RzBit_ChangeMoney", QStringLiteral("卡间转帐"), QStringLiteral("会员卡之间的转帐"));
    RzBit_ClearPass = NamedButton(Body(), "RzBit_ClearPass", QStringLiteral("清空密码"),
                             QStringLiteral("清空当前会员卡的消费密码！请慎用！"));
    RzBit_Ledger = NamedButton(Body(), "RzBit_Ledger", QStringLiteral("账目明细"),
                               QStringLiteral("当前会员卡每一笔余额与积分变动的明细"));
    for (QPushButton *b : {RzBit_Add, RzBit_Import, RZBit_Modi, RzBit_Delete, RzBit_RepLoss, RzBit_UndoRepLoss, RzBit_ChangeCard,
                           RzBit_ChangeMoney, RzBit_ClearPass, RzBit_Ledger})
        bottom->addWidget(b);
    bottom->addStretch();
    lay->addLayout(bottom);

    // Both the search edit and the state combo re-read only after the first show, so nothing is
    // queried while the screen is built.
    members::UpperCaseSearch(RzEd_Query, [this] {
        if (m_shown)
            ReadList();
    });
    connect(RzComb_State, &QComboBox::currentIndexChanged, this, [this] {
        if (m_shown)
            ReadList();
    });
    connect(DBGridEh1, &DBGridEh::currentRowChanged, this, &TFrm_HYManage::RowChanged);
    // A double-click on a row runs the same modify action as the button, including its rights
    // check.
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, &TFrm_HYManage::RZBit_ModiClick);
    connect(RzBit_Add, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_AddClick);
    connect(RZBit_Modi, &QPushButton::clicked, this, &TFrm_HYManage::RZBit_ModiClick);
    connect(RzBit_Delete, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_DeleteClick);
    connect(RzBit_RepLoss, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_RepLossClick);
    connect(RzBit_UndoRepLoss, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_UndoRepLossClick);
    connect(RzBit_ChangeCard, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_ChangeCardClick);
    connect(RzBit_ChangeMoney, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_ChangeMoneyClick);
    connect(RzBit_InputMoney, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_InputMoneyClick);
    connect(RzBit_ClearPass, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_ClearPassClick);
    connect(RzBit_Ledger, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_LedgerClick);
    connect(RzBit_Import, &QPushButton::clicked, this, &TFrm_HYManage::RzBit_ImportClick);
    resize(1000, 640);
}

void TFrm_HYManage::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        // FormShow runs before m_shown is set, so any filter change it makes cannot start a second
        // read.
        FormShow();
        m_shown = true;
    }
    TfrmDialog::showEvent(event);
}

void TFrm_HYManage::FormShow()
{
    {
        // The combo's signals stay blocked while it is filled and while the all-states item with
        // value "9999" is put first and chosen, so the list is read once, at the end.
        const QSignalBlocker block(RzComb_State);
        FillCombo(ConnectionString, QStringLiteral("select StateID,StateName from D_MemberCardState"), RzComb_State);
        RzComb_State->insertItem(0, QStringLiteral("--所有状态--"), QStringLiteral("9999"));
        RzComb_State->setCurrentIndex(0);
    }
    // Each button is enabled by the right code beside it; the loss and transfer buttons are
    // adjusted again per row by RowChanged.
    const std::pair<QPushButton *, const char *> rights[] = {
        {RzBit_Add, "01"}, {RzBit_Import, "01"}, {RZBit_Modi, "02"}, {RzBit_Delete, "03"}, {RzBit_RepLoss, "04"},
        {RzBit_UndoRepLoss, "04"}, {RzBit_ChangeCard, "05"}, {RzBit_ChangeMoney, "06"}, {RzBit_InputMoney, "07"}};
    for (const auto &[b, code] : rights)
        b->setEnabled(frm_DM->HasRight(QString::fromLatin1(code)));
    ReadList();
}

void TFrm_HYManage::ReadList(const QString &card)
{
    const ListQuery q = BuildListQuery(RzEd_Query->text(), ComboValue(RzComb_State));
    DBGridEh1->OpenQuery(q.sql, q.params);
    // With a card given, the grid moves to a row whose trimmed CodeID starts with it, so "A10" can
    // land on "A100".
    if (!card.isEmpty())
        DBGridEh1->Locate(QStringLiteral("CodeID"),
                          [&card](const db::Field &code) { return code.asString().trimmed().startsWith(card); });
    // Rows read off the window's thread bring their current row (and the buttons) when they come.
    if (!DBGridEh1->RowsPending())
        RowChanged();
}

void TFrm_HYManage::RowChanged()
{
    // With no row the buttons keep their last state.
    if (!HasCard())
        return;
    const bool lossRight = frm_DM->HasRight(QStringLiteral("04"));
    // State 1 allows reporting a loss, 3 allows undoing it, and 2 allows neither. Any other state
    // leaves both buttons as they were.
    switch (Text("CurState").toInt()) {
    case 1:
        RzBit_RepLoss->setEnabled(lossRight);
        RzBit_UndoRepLoss->setEnabled(false);
        break;
    case 2:
        RzBit_RepLoss->setEnabled(false);
        RzBit_UndoRepLoss->setEnabled(false);
        break;
    case 3:
        RzBit_RepLoss->setEnabled(false);
        RzBit_UndoRepLoss->setEnabled(lossRight);
        break;
    default:
        break;
    }
    // Transfer is enabled only for a stored-value card when the user has right "06", replacing the
    // rights-only setting from FormShow.
    RzBit_ChangeMoney->setEnabled(Text("memberKind").toInt() == cards::StoredValueCard
                                  && frm_DM->HasRight(QStringLiteral("06")));
}

bool TFrm_HYManage::HasCard() const
{
    return DBGridEh1->CurrentRow() >= 0;
}

QString TFrm_HYManage::Text(const char *field) const
{
    // Every field read this way is trimmed, so comparisons such as CurState against "1" see no
    // padding.
    return DBGridEh1->Value(QString::fromLatin1(field)).asString().trimmed();
}

namespace {

QString moneyOrUses(const db::Field &value, const db::Field &kind)
{
    // A null value shows as empty text; otherwise the number is formatted as money or uses by the
    // row's card kind.
    return value.isNull() ? QString() : cards::MoneyOrUsesText(value.asFloat(), int(kind.asInt()));
}

} // namespace

QString TFrm_HYManage::MoneyText(int row, const QString &field) const
{
    return moneyOrUses(DBGridEh1->Value(row, field), DBGridEh1->Value(row, QStringLiteral("memberKind")));
}

QString TFrm_HYManage::ShownMoneyText(const QModelIndex &index, const QString &field) const
{
    // Reads both values through the view index being painted, so the text matches the row shown in
    // that cell.
    return moneyOrUses(DBGridEh1->ShownValue(index, field), DBGridEh1->ShownValue(index, QStringLiteral("memberKind")));
}

QString TFrm_HYManage::Card() const
{
    return Text("CodeID");
}

bool TFrm_HYManage::IsNoCardMember(const QString &action)
{
    // An empty refusal means the action is allowed; otherwise it is shown, the grid takes focus
    // back and the caller stops.
    const QString refusal = cards::NoCardRefusal(Card(), action);
    if (refusal.isEmpty())
        return false;
    Messages::Info(refusal);
    DBGridEh1->View()->setFocus();
    return true;
}

// A discount card holds no money, so it has no password to ask.
bool TFrm_HYManage::AskPassword()
{
    if (Text("memberKind").toInt() == cards::DiscountCard)
        return true;
    // The row's stored Password goes to TFrm_PutOutPassWord::Ask, and its result decides whether
    // the action goes on.
    return TFrm_PutOutPassWord::Ask(DBGridEh1->Value(QStringLiteral("Password")).asString(), this);
}

void TFrm_HYManage::keyPressEvent(QKeyEvent *event)
{
    // Enter on the grid opens the modify action; Enter anywhere else keeps the dialog's own
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() == DBGridEh1->View()) {
        RZBit_ModiClick();
        return;
    }
    TfrmDialog::keyPressEvent(event);
}

void TFrm_HYManage::RzBit_AddClick()
{
    auto editor = std::make_unique<TFrm_MemberAdd>(this);
    // EditMode 1 opens the editor for a new member; the modify action passes 2 together with the
    // card.
    editor->EditMode = 1;
    Messages::Exec(editor.get());
    if (!editor->Saved)
        return;
    // The list is opened afresh and stands on its first row.
    ReadList();
    DBGridEh1->SetCurrentRow(0);
}

void TFrm_HYManage::RZBit_ModiClick()
{
    // Without the modify right or a current row, the button, double-click and Enter all do
    // nothing.
    if (!frm_DM->HasRight(QStringLiteral("02")) || !HasCard())
        return;
    if (IsNoCardMember(QStringLiteral("修改")))
        return;
    // The card is taken before the editor runs so the re-read can return to it.
    const QString card = Card();
    // The password is asked only for a card that is not a discount card and has a non-empty stored
    // password.
    if (Text("memberKind").toInt() != cards::DiscountCard && !Text("Password").isEmpty() && !AskPassword())
        return;
    auto editor = std::make_unique<TFrm_MemberAdd>(this);
    editor->EditMode = 2;
    editor->EditCodeID = card;
    Messages::Exec(editor.get());
    if (editor->Saved)
        ReadList(card);
}

void TFrm_HYManage::RzBit_DeleteClick()
{
    if (!HasCard() || IsNoCardMember(QStringLiteral("删除")))
        return;
    if (!AskPassword())
        return;
    // Enter keeps the member: the deletion takes the whole history with it.
    if (!Messages::AskToDelete(QStringLiteral("你确定想删除当前用户吗?如果删除将删除与此用户相关的所有信息!"), this,
                               Messages::Icon::Information))
        return;
    // On success the list is re-read with no card to find, since that card is gone.
    if (ShowOutcome(members::DeleteMember(Db(), Card()), QStringLiteral("删除会员失败，数据没有改动：")))
        ReadList();
}

void TFrm_HYManage::SetLossState(bool lost, const QString &question)
{
    // The question defaults to No, and the password is asked only after a Yes.
    if (Messages::Show(question, QStringLiteral("警告"), Messages::Icon::Warning, QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!AskPassword())
        return;
    const QString card = Card();
    // The card was taken before the write so the re-read can stand on it with its new state.
    if (ShowOutcome(members::SetCardLost(Db(), card, lost), QStringLiteral("会员卡状态保存失败：")))
        ReadList(card);
}

void TFrm_HYManage::RzBit_RepLossClick()
{
    if (!HasCard() || IsNoCardMember(QStringLiteral("挂失")))
        return;
    const QString card = Card();
    // The question names the card number and member so the user confirms the right card.
    SetLossState(true, QStringLiteral("你确定要挂失<卡号：") + card + QStringLiteral("   姓名：") + Text("memberName")
                           + QStringLiteral("> 的会员卡吗?"));
}

void TFrm_HYManage::RzBit_UndoRepLossClick()
{
    if (!HasCard())
        return;
    const QString card = Card();
    SetLossState(false, QStringLiteral("你确定要取消挂失<卡号：") + card + QStringLiteral(" 姓名：") + Text("memberName")
                            + QStringLiteral("> 的会员卡吗?"));
}

void TFrm_HYManage::RzBit_ChangeCardClick()
{
    if (!HasCard() || IsNoCardMember(QStringLiteral("换卡")))
        return;
    const QString oldCard = Card();
    const QString kind = Text("memberKind");
    auto dlg = std::make_unique<Tfrm_ChangeCard>(this);
    // The old password and kind go to the change-card dialog together with the shown values.
    dlg->OldPassword = DBGridEh1->Value(QStringLiteral("Password")).asString();
    dlg->MemberKind = kind;
    dlg->RzEd_CardID->setText(oldCard);
    dlg->RzEd_CardKind->setText(Text("cardKind"));
    dlg->RzEd_CardName->setText(Text("memberName"));
    dlg->RzEd_CardLevel->setText(Text("CardLevel1"));
    const int row = DBGridEh1->CurrentRow();
    dlg->RzEd_CardSum->setText(MoneyText(row, QStringLiteral("hisSumMoney1")));
    // A discount card has no balance; its field is labelled as the score and shows it.
    dlg->RzEd_CardMoney->setText(kind.toInt() == cards::DiscountCard ? Text("memberScore1")
                                                                     : MoneyText(row, QStringLiteral("curMoney1")));
    Messages::Exec(dlg.get());
    if (!dlg->Saved)
        return;
    const QString newCard = dlg->NewCodeID;
    // A discount card gets no new password (nullopt); other kinds carry the one typed in the
    // dialog.
    const members::CardNumberChange change{
        oldCard, newCard, Text("memberName"),
        kind.toInt() == cards::DiscountCard ? std::nullopt : std::optional<QString>(dlg->NewCardPassword)};
    // On success the list stands on the new card number.
    if (ShowOutcome(members::ChangeCardNumber(Db(), change), QStringLiteral("换卡失败，数据没有改动：")))
        ReadList(newCard);
}

void TFrm_HYManage::RzBit_ChangeMoneyClick()
{
    if (!HasCard() || IsNoCardMember(QStringLiteral("转帐")))
        return;
    const QString card = Card();
    const int row = DBGridEh1->CurrentRow();
    auto dlg = std::make_unique<TFrm_AutoPay>(this);
    dlg->RzEd_CardID->setText(card);
    dlg->RzEd_CardName->setText(Text("memberName"));
    // Balance and total are formatted by the row's kind before the transfer dialog opens; after a
    // save the list returns to the source card.
    dlg->RzEd_CardMoney->setText(MoneyText(row, QStringLiteral("curMoney1")));
    dlg->RzEd_CardSum->setText(MoneyText(row, QStringLiteral("hisSumMoney1")));
    Messages::Exec(dlg.get());
    if (dlg->Saved)
        ReadList(card);
}

void TFrm_HYManage::RzBit_InputMoneyClick()
{
    if (!HasCard())
        return;
    // Only state "1" may be topped up, and the trimmed text is what is compared.
    if (Text("CurState") != QLatin1String("1")) {
        Messages::Info(QStringLiteral("会员卡为\"挂失\"与\"不可用\"状态,不能充值！"));
        return;
    }
    if (IsNoCardMember(QStringLiteral("充值")))
        return;
    const QString card = Card();
    const QString kind = Text("memberKind");
    // A discount card is not topped up directly: the user may convert it, and the list is re-read
    // whether or not the conversion went ahead.
    if (kind.toInt() == cards::DiscountCard) {
        if (Messages::Show(QStringLiteral("你要把折扣卡转成储值卡或者计次卡吗？"), QStringLiteral("提示"),
                           Messages::Icon::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes) {
            const int row = DBGridEh1->CurrentRow();
            auto dlg = std::make_unique<TFrm_DiscToCostCard>(this);
            dlg->RzEd_CardID->setText(card);
            dlg->RzEd_CardName->setText(Text("memberName"));
            dlg->RzEd_CardMoney->setText(MoneyText(row, QStringLiteral("curMoney1")));
            dlg->RzEd_CardSum->setText(MoneyText(row, QStringLiteral("hisSumMoney1")));
            Messages::Exec(dlg.get());
        }
        ReadList(card);
        return;
    }
    // Other kinds open the top-up dialog with the kind, the style code CheapMode and that style's
    // ReMark text as its description.
    auto dlg = std::make_unique<TFrm_CardCost>(this);
    dlg->MemberKind = kind;
    dlg->StyleCode = Text("CheapMode");
    dlg->RzEd_cardID->setText(card);
    dlg->RzEd_Name->setText(Text("memberName"));
    dlg->RzEd_Money->setText(MoneyText(DBGridEh1->CurrentRow(), QStringLiteral("curMoney1")));
    dlg->RzEd_Style->setText(QueryLines(ConnectionString,
                                        QStringLiteral("select ReMark from D_CardCheapStyle where CheapID=?"),
                                        {Text("CheapMode")}));
    Messages::Exec(dlg.get());
    // The list is re-read after the top-up dialog closes, whatever its outcome.
    ReadList(card);
}

void TFrm_HYManage::RzBit_ClearPassClick()
{
    if (!HasCard())
        return;
    // The question defaults to No, and no password is asked for this action.
    if (!Messages::Ask(QStringLiteral("你确定要清空当前会员的会员卡密码？"), Messages::Icon::Warning, QMessageBox::No, this))
        return;
    const QString card = Card();
    // Re-read so that the row's remembered password is the empty one.
    if (ShowOutcome(members::ClearPassword(Db(), card), QStringLiteral("清空密码失败：")))
        ReadList(card);
}

void TFrm_HYManage::RzBit_LedgerClick()
{
    if (!HasCard())
        return;
    // A count card's ledger is opened with the count flag set; any other kind is opened without
    // it.
    ShowLedger(this, books::Account::Card, Card(), Text("memberName"), Text("memberKind").toInt() == cards::CountCard);
}

void TFrm_HYManage::RzBit_ImportClick()
{
    // Import needs the add right "01", the same as the add button.
    if (!frm_DM->HasRight(QStringLiteral("01")))
        return;
    // The import kind bundles the caption, entity name, template file name, column template and
    // the function that writes a parsed sheet through ImportMembers.
    ImportKind kind{QStringLiteral("导入会员"), QStringLiteral("会员"), QStringLiteral("会员导入模板.xlsx"),
                    members::MemberImportTemplate(),
                    [](const sheet::Table &t, const importing::Request &r, const importing::Progress &p) {
                        return members::ImportMembers(Db(), t, r, p);
                    }};
    auto dlg = std::make_unique<TFrm_ImportSheet>(std::move(kind), this);
    Messages::Exec(dlg.get());
    // Only a completed import re-reads the list.
    if (dlg->Imported)
        ReadList();
}
