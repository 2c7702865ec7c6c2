/*
 * Manages operators with a grid of accounts beside a form for the code, the name, two password
 * fields and the ticked rights. Rights are stored as a power string built from the two-digit
 * prefixes of RightItems, and ShowPowerString turns the string back into ticks. SetState moves the
 * screen between Browse, Edit and Insert and disables the grid while a row is edited. Typing and
 * ticking by the user start an edit, while m_loading stops changes made by the code from doing so.
 * Saving and deleting go through the operators module, after which the grid is reloaded.
 */
#include "Ut_ManageUser.h"
#include "DBGridEh.h"
#include "DM.h"
#include "Messages.h"
#include "Operators.h"
#include "Pictures.h"
#include "Routines.h"
#include "ScreenRegistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

// The list is built once, and the first two characters of each entry are its code, which
// CheckedCodes and ShowPowerString rely on. Its 24 entries exactly fill the three columns of
// eight; codes 24 to 29 are not used.
QStringList RightItems()
{
    static const QStringList items{
        QStringLiteral("01.[增加]会员"),     QStringLiteral("02.[修改]会员"),   QStringLiteral("03.[删除]会员"),
        QStringLiteral("04.会员卡[挂失]"),   QStringLiteral("05.会员卡[换卡]"), QStringLiteral("06.会员卡[转卡]"),
        QStringLiteral("07.会员卡[充值]"),   QStringLiteral("08.添加消费"),     QStringLiteral("09.删除消费"),
        QStringLiteral("10.会员退货"),       QStringLiteral("11.会员[兑换商品]"), QStringLiteral("12.打印报表"),
        QStringLiteral("13.添加提醒"),       QStringLiteral("14.修改提醒"),     QStringLiteral("15.删除提醒"),
        QStringLiteral("16.会员卡类型设置"), QStringLiteral("17.商品设置"),     QStringLiteral("18.系统参数设置"),
        QStringLiteral("19.备份数据"),       QStringLiteral("20.恢复数据"),     QStringLiteral("21.清除数据"),
        QStringLiteral("22.日志查看"),       QStringLiteral("23.充值管理"),     QStringLiteral("30.用户管理"),
    };
    return items;
}

// Each code is wrapped as "$code;", so {"01","12"} gives "$01;$12;" and an empty list gives an
// empty string. The delimiters let a lookup for "$12;" match code 12 and nothing else.
QString BuildPowerString(const QStringList &grantedCodes)
{
    QString power;
    for (const QString &code : grantedCodes)
        power += QLatin1Char('$') + code + QLatin1Char(';');
    return power;
}

TFrm_ManageUser::TFrm_ManageUser(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ManageUser"));
    // As a child screen it is shown maximised when placed in the MDI area.
    SetChildScreen(true);
    SetTitle(QStringLiteral("操作员的管理，可以进行权限的增加、删除、修改及权限分配的操作"));
    Image1->setPixmap(Pictures::Glyph(QStringLiteral("user"), 36, QColor(10, 36, 106)));
    Panel2->hide();

    auto *outer = new QVBoxLayout(Body());
    outer->setContentsMargins(12, 10, 12, 10);
    RzLabel1 = new QLabel(QStringLiteral("注：用户Admin为系统管理员，不能删除，且Admin具有全部权限，建议立即修改密码！"), Body());
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel1->setStyleSheet(QStringLiteral("color: rgb(200,0,0); font-weight: bold;"));
    outer->addWidget(RzLabel1);

    auto *row = new QHBoxLayout;
    outer->addLayout(row, 1);
    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetColumns({GridColumn{QStringLiteral("UserCode"), QStringLiteral("操作员编号"), 110},
                           GridColumn{QStringLiteral("UserName"), QStringLiteral("操作员姓名"), 160}});
    DBGridEh1->setFixedWidth(300);
    row->addWidget(DBGridEh1);

    auto *right = new QVBoxLayout;
    row->addLayout(right, 1);
    auto *form = new QGridLayout;
    right->addLayout(form);
    // The code is limited to 6 characters and the name and passwords to 20; the password fields
    // are masked.
    auto edit = [this](const char *name, int maxLength, bool password) {
        QLineEdit *e = NewLineEdit(Body(), QString::fromLatin1(name), maxLength);
        e->setFixedWidth(200);
        if (password)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    DBEdit1 = edit("DBEdit1", 6, false);
    DBEdit2 = edit("DBEdit2", 20, false);
    Ed_First = edit("Ed_First", 20, true);
    Ed_Pass = edit("Ed_Pass", 20, true);
    int r = 0;
    for (auto [caption, field] : {std::pair<const char *, QLineEdit *>{"操作员编号：", DBEdit1},
                                  {"操作员姓名：", DBEdit2},
                                  {"密码：", Ed_First},
                                  {"确认密码：", Ed_Pass}}) {
        form->addWidget(new QLabel(QString::fromUtf8(caption), Body()), r, 0, Qt::AlignRight);
        form->addWidget(field, r, 1, Qt::AlignLeft);
        ++r;
    }
    form->setColumnStretch(2, 1);

    Label4 = new QLabel(QStringLiteral("会员权限分配(点击此标签全部选择)"), Body());
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setStyleSheet(QStringLiteral("color: rgb(10,36,106); font-weight: bold; text-decoration: underline;"));
    Label4->installEventFilter(this);
    right->addSpacing(8);
    right->addWidget(Label4);

    Check_box = new QListWidget(Body());
    Check_box->setObjectName(QStringLiteral("Check_box"));
    Check_box->setFlow(QListView::TopToBottom);
    // Items run top to bottom and wrap into the next column, so 01 to 08 fill the first column.
    Check_box->setWrapping(true);
    Check_box->setResizeMode(QListView::Adjust);
    Check_box->setGridSize(QSize(170, 22));
    Check_box->setFixedSize(3 * 170 + 8, 8 * 22 + 8);   // three columns of eight
    Check_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString &text : RightItems()) {
        auto *item = new QListWidgetItem(text, Check_box);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    right->addWidget(Check_box);

    auto *buttons = new QHBoxLayout;
    right->addSpacing(8);
    right->addLayout(buttons);
    auto button = [&](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QPushButton(caption, Body());
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setMinimumSize(80, 28);
        buttons->addWidget(b);
        return b;
    };
    RzBit_Add = button("RzBit_Add", QStringLiteral("增加"), QStringLiteral("增加操作员"));
    RzBit_Modi = button("RzBit_Modi", QStringLiteral("修改"), QStringLiteral("修改操作员信息"));
    RzBit_Save = button("RzBit_Save", QStringLiteral("保存"), QStringLiteral("保存信息"));
    RzBit_Cancel = button("RzBit_Cancel", QStringLiteral("取消"), QStringLiteral("取消保存"));
    RzBtn_Delete = button("RzBtn_Delete", QStringLiteral("删除"), QStringLiteral("删除当前操作员"));
    buttons->addStretch();
    right->addStretch();

    connect(RzBit_Add, &QPushButton::clicked, this, &TFrm_ManageUser::RzBit_AddClick);
    connect(RzBit_Modi, &QPushButton::clicked, this, &TFrm_ManageUser::RzBit_ModiClick);
    connect(RzBit_Save, &QPushButton::clicked, this, &TFrm_ManageUser::RzBit_SaveClick);
    connect(RzBit_Cancel, &QPushButton::clicked, this, &TFrm_ManageUser::RzBit_CancelClick);
    connect(RzBtn_Delete, &QPushButton::clicked, this, &TFrm_ManageUser::RzBtn_DeleteClick);
    // LoadRows moves the current row itself and calls ShowRow at its end, so row changes during
    // loading are ignored here.
    connect(DBGridEh1, &DBGridEh::currentRowChanged, this, [this] {
        if (!m_loading)
            ShowRow();
    });
    // Typing into the edits or ticking a right starts editing the row.
    for (QLineEdit *e : {DBEdit1, DBEdit2, Ed_First, Ed_Pass})
        connect(e, &QLineEdit::textEdited, this, &TFrm_ManageUser::BeginEdit);
    // textEdited fires only for typing by the user, but itemChanged also fires for check states
    // set by the code, hence the m_loading guard. Ticks never start an edit of the admin row.
    connect(Check_box, &QListWidget::itemChanged, this, [this] {
        if (!m_loading && !IsAdminRow())
            BeginEdit();
    });

    LoadRows();
}

void TFrm_ManageUser::LoadRows(const QString &selectCode)
{
    m_loading = true;
    try {
        // The system operator (IFSys) sorts first, then the rest by code.
        DBGridEh1->SetResult(
            Db().query(QStringLiteral("select UserCode,UserName,Power,IFSys from D_UserManage order by IFSys desc, UserCode ")));
    } catch (const db::DbError &e) {
        Messages::Error(e.text());
    }
    // The loop does not stop at the first match, so with duplicate codes the last one becomes
    // current.
    if (!selectCode.isEmpty())
        for (int i = 0; i < DBGridEh1->RowCount(); ++i)
            if (DBGridEh1->Value(i, QStringLiteral("UserCode")).asString() == selectCode)
                DBGridEh1->SetCurrentRow(i);
    m_loading = false;
    ShowRow();
}

bool TFrm_ManageUser::IsAdminRow() const
{
    // In Insert the form holds a new row, so the grid's current admin row does not count; the
    // match on the trimmed code is exact and case-sensitive.
    return m_state != State::Insert
           && DBGridEh1->Value(QStringLiteral("UserCode")).asString().trimmed() == QLatin1String("admin");
}

void TFrm_ManageUser::ShowRow()
{
    m_loading = true;
    const bool hasRow = DBGridEh1->CurrentRow() >= 0;
    // The power string is cached in RowPower for ShowPowerString; the password fields are not
    // refilled from the row.
    RowPower = DBGridEh1->Value(QStringLiteral("Power")).asString();
    DBEdit1->setText(DBGridEh1->Value(QStringLiteral("UserCode")).asString());
    DBEdit2->setText(DBGridEh1->Value(QStringLiteral("UserName")).asString());
    // Someone must always be able to manage operators: "admin" keeps his code and rights.
    const bool admin = IsAdminRow();
    // The admin row keeps its code and rights; only its name can be edited.
    Check_box->setEnabled(hasRow && !admin);
    DBEdit1->setEnabled(hasRow && !admin);
    DBEdit2->setEnabled(hasRow);
    ShowPowerString();
    m_loading = false;
    // ShowRow always ends in Browse, which both Cancel and LoadRows rely on.
    SetState(State::Browse);
}

void TFrm_ManageUser::ShowPowerString()
{
    // The previous m_loading is restored rather than cleared, so a caller that is already loading
    // stays guarded.
    const bool wasLoading = m_loading;
    m_loading = true;
    for (int i = 0; i < Check_box->count(); ++i) {
        QListWidgetItem *item = Check_box->item(i);
        const QString entry = QLatin1Char('$') + item->text().left(2) + QLatin1Char(';');
        // For example, with RowPower "$01;$12;" the item "12.打印报表" is ticked and "02.[修改]会员" is
        // not.
        item->setCheckState(RowPower.contains(entry) ? Qt::Checked : Qt::Unchecked);
    }
    m_loading = wasLoading;
}

QStringList TFrm_ManageUser::CheckedCodes() const
{
    QStringList codes;
    for (int i = 0; i < Check_box->count(); ++i)
        if (Check_box->item(i)->checkState() == Qt::Checked)
            codes << Check_box->item(i)->text().left(2);
    return codes;
}

void TFrm_ManageUser::SetState(State state)
{
    m_state = state;
    const bool browsing = state == State::Browse;
    const bool hasRow = DBGridEh1->CurrentRow() >= 0;
    // While a row is edited the list stays on it; "保存" or "取消" ends the edit.
    DBGridEh1->setEnabled(browsing);
    RzBit_Add->setEnabled(browsing);
    RzBit_Modi->setEnabled(browsing && hasRow);
    RzBit_Save->setEnabled(!browsing);
    RzBit_Cancel->setEnabled(!browsing);
    // Delete needs a current row and is never enabled for the admin row.
    RzBtn_Delete->setEnabled(browsing && hasRow && !IsAdminRow());
}

void TFrm_ManageUser::BeginEdit()
{
    // Only the first edit from Browse counts. Later keystrokes in Edit, and any typing in Insert,
    // return here, so OldUserCode is not overwritten.
    if (m_state != State::Browse || DBGridEh1->CurrentRow() < 0)
        return;
    // The row's code as it was before the keystroke that started the edit.
    OldUserCode = DBGridEh1->Value(QStringLiteral("UserCode")).asString().trimmed();
    SetState(State::Edit);
}

void TFrm_ManageUser::RzBit_ModiClick()
{
    BeginEdit();
}

void TFrm_ManageUser::RzBit_AddClick()
{
    if (m_state != State::Browse)
        return;
    // m_state is set before the form is cleared, so IsAdminRow already reports false for the new
    // row.
    m_state = State::Insert;
    // m_loading keeps the unticking in ShowPowerString from calling BeginEdit, and clear() does
    // not emit textEdited.
    m_loading = true;
    RowPower.clear();
    DBEdit1->clear();
    DBEdit2->clear();
    Ed_First->clear();
    Ed_Pass->clear();
    DBEdit1->setEnabled(true);
    DBEdit2->setEnabled(true);
    Check_box->setEnabled(true);
    ShowPowerString();
    m_loading = false;
    SetState(State::Insert);
    DBEdit1->setFocus();
}

void TFrm_ManageUser::Label4Click()
{
    m_loading = true;
    // Ticking every item under m_loading avoids one BeginEdit per item; a single BeginEdit
    // follows, except for the admin row.
    for (int i = 0; i < Check_box->count(); ++i)
        Check_box->item(i)->setCheckState(Qt::Checked);
    m_loading = false;
    if (!IsAdminRow())
        BeginEdit();
}

bool TFrm_ManageUser::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on the label acts as its click and is consumed; all other events go to
    // the base class.
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label4Click();
        return true;
    }
    return TfrmDialog::eventFilter(watched, event);
}

void TFrm_ManageUser::RzBit_SaveClick()
{
    if (m_state == State::Browse)
        return;
    auto refuse = [](const QString &text, QLineEdit *focus) {
        focus->setFocus();
        Messages::Warn(text);
    };
    const QString code = DBEdit1->text().trimmed();
    const operators::OperatorCheck check =
        operators::CheckOperator(code, DBEdit2->text(), Ed_First->text(), Ed_Pass->text());
    // The focus goes to the code or name edit when that field is at fault, and otherwise to the
    // first password edit.
    if (check.field != operators::OperatorCheck::None)
        return refuse(check.message, check.field == operators::OperatorCheck::Code   ? DBEdit1
                                     : check.field == operators::OperatorCheck::Name ? DBEdit2
                                                                                     : Ed_First);

    // An empty stored code marks a new row for SaveOperator. In Edit it is the grid's current
    // code, which cannot change because the grid is disabled while editing.
    const QString storedCode = m_state == State::Insert ? QString() : DBGridEh1->Value(QStringLiteral("UserCode")).asString();
    const QString name = DBEdit2->text();
    // An empty first password field sends no password, so the stored one is kept; a typed one is
    // passed trimmed.
    const bool newPassword = !Ed_First->text().isEmpty();
    const QString password = Ed_First->text().trimmed();
    const QString power = BuildPowerString(CheckedCodes());
    const operators::SaveResult saved = operators::SaveOperator(
        Db(), {storedCode, code, name, newPassword ? std::optional<QString>(password) : std::nullopt, power});
    if (saved.status == operators::SaveResult::CodeTaken)
        return refuse(QStringLiteral("你输入的编号已经存在，请再输入一个编号！"), DBEdit1);
    if (saved.status == operators::SaveResult::Failed) {
        Messages::Error(saved.error);   // the row stays in editing
        return;
    }
    // Only the logged-in operator's own row changes what he may do now.
    if (m_state == State::Edit && storedCode == CurUserCode) {
        // The session values follow the saved row; CurUserPassword changes only when SaveOperator
        // returns the stored password.
        CurUserCode = code;
        CurUserName = name.trimmed();
        CurUserPower = power.trimmed();
        if (saved.storedPassword)
            CurUserPassword = *saved.storedPassword;
    }
    // Browse is set before LoadRows, so IsAdminRow checks the reloaded row rather than treating it
    // as an insert.
    m_state = State::Browse;
    // Reloading with the saved code makes that row current again.
    LoadRows(code);
    // TFrm_Main registers its ApplyRights with the registry, and this call comes after
    // CurUserPower has been updated.
    Screens::ApplyRights();
}

void TFrm_ManageUser::RzBit_CancelClick()
{
    if (m_state == State::Browse)
        return;
    // ShowRow refills the code, name and ticks from the grid row, dropping whatever was typed or
    // ticked.
    m_state = State::Browse;
    ShowRow();
}

void TFrm_ManageUser::RzBtn_DeleteClick()
{
    if (DBGridEh1->CurrentRow() < 0)
        return;
    // The system operator is refused by its IFSys flag before any confirmation is asked.
    if (DBGridEh1->Value(QStringLiteral("IFSys")).asString().trimmed() == QLatin1String("1")) {
        Messages::Info(QStringLiteral("不能删除系统管理员！"));
        return;
    }
    if (!Messages::AskToDelete(QStringLiteral("你确定要删除此用户吗？"), this, Messages::Icon::Information))
        return;
    // DeleteOperator returns an empty string on success and the refusal text otherwise.
    const QString refusal = operators::DeleteOperator(Db(), DBGridEh1->Value(QStringLiteral("UserCode")).asString());
    if (!refusal.isEmpty()) {
        Messages::Error(refusal);
        return;
    }
    // No code is passed here, so the reload does not select a row.
    LoadRows();
}
