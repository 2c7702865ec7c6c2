/*
 * Builds the reminder screen: a filter row, an action row, the reminder grid and a birthday panel
 * under it. The constructor only lays out widgets and wires signals, and the first show fills the
 * combos and opens the unfiltered list and the birthdays. Every list goes through OpenList, which
 * keeps its query in m_list so that ReloadList can reopen the same list after an add, change or
 * delete and put the cursor back near its old row. Add, modify and delete each need the operator
 * rights "13", "14" and "15", checked both when buttons are enabled and again inside their slots.
 */
#include "Ut_TipOffSet.h"
#include "ReminderUi.h"
#include "Ut_TipOffAdd.h"
#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

using namespace reminders;

TFrm_TipOffSet::TFrm_TipOffSet(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_TipOffSet"));
    SetTitle(QStringLiteral("各种提醒设置"));
    SetChildScreen(true);
    Panel2->hide();

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(6, 6, 6, 6);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("提醒状态："), Body()));
    // The combos stay empty here; FormShow fills them on the first show.
    RzCmb_TipState = NamedCombo(Body(), "RzCmb_TipState", 100);
    filters->addWidget(RzCmb_TipState);
    filters->addWidget(new QLabel(QStringLiteral("提醒方式："), Body()));
    RzCmb_TipStyle = NamedCombo(Body(), "RzCmb_TipStyle", 120);
    filters->addWidget(RzCmb_TipStyle);
    filters->addWidget(new QLabel(QStringLiteral("会员卡号或姓名："), Body()));
    RzEd_Query = NewLineEdit(Body(), QStringLiteral("RzEd_Query"));
    RzEd_Query->setMinimumWidth(150);
    filters->addWidget(RzEd_Query);
    RzBit_Query = NamedButton(Body(), "RzBit_Query", QStringLiteral("查询"), QStringLiteral("按选择条件查询"));
    filters->addWidget(RzBit_Query);
    filters->addStretch();
    lay->addLayout(filters);

    auto *buttons = new QHBoxLayout;
    RzBit_CurDay = NamedButton(Body(), "RzBit_CurDay", QStringLiteral("当日提醒"), QStringLiteral("所有的当日提醒"));
    RzBit_AllTipOff = NamedButton(Body(), "RzBit_AllTipOff", QStringLiteral("全部提醒"), QStringLiteral("所有的提醒设置"));
    RzBit_TipOffAdd = NamedButton(Body(), "RzBit_TipOffAdd", QStringLiteral("添加提醒"), QStringLiteral("添加提醒事件"));
    RzBit_Modi = NamedButton(Body(), "RzBit_Modi", QStringLiteral("修改提醒"), QStringLiteral("修改提醒事件"));
    RzBit_TipOffDelete =
        NamedButton(Body(), "RzBit_TipOffDelete", QStringLiteral("删除提醒"), QStringLiteral("删除选择的提醒事件"));
    for (QPushButton *b : {RzBit_CurDay, RzBit_AllTipOff, RzBit_TipOffAdd, RzBit_Modi, RzBit_TipOffDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    lay->addLayout(buttons);

    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击可以弹出提醒修改窗口"));
    DBGridEh1->SetColumns({
        {QStringLiteral("cardID"), QStringLiteral("会员卡号"), 100, {}, GridColumn::Count},
        {QStringLiteral("memberName"), QStringLiteral("会员姓名"), 80},
        {QStringLiteral("TipOffState1"), QStringLiteral("提醒状态"), 70},
        {QStringLiteral("TipStyle"), QStringLiteral("提醒方式"), 90},
        {QStringLiteral("TipOffDate_Intro"), QStringLiteral("提醒时间"), 110},
        {QStringLiteral("TipOffContent"), QStringLiteral("提醒内容"), 220},
        {QStringLiteral("TipOffResult"), QStringLiteral("提醒结果"), 180},
        {QStringLiteral("mobile"), QStringLiteral("手机"), 100},
        {QStringLiteral("Tel"), QStringLiteral("固定电话"), 110},
    });
    // Contacted reminders on light green.
    DBGridEh1->SetRowColour([](const db::Result &r, int row) {
        // The raw TipOffState field, not the displayed TipOffState1 column, picks the colour;
        // state 2 is the "contacted" value of the state combo, and any other state gets a
        // default-constructed QColor.
        return r.value(row, QStringLiteral("TipOffState")).asInt() == 2 ? QColor(192, 220, 192) : QColor();
    });

    // The birthday panel takes 40 % of the height below the buttons.
    RzPanel_Birthday = new QFrame(Body());
    RzPanel_Birthday->setObjectName(QStringLiteral("RzPanel_Birthday"));
    auto *birthdays = new QVBoxLayout(RzPanel_Birthday);
    birthdays->setContentsMargins(0, 4, 0, 0);
    RzLab_Birthday = new QLabel(QStringLiteral("↓以下为生日提醒只用于提示，不能添加与修改"), RzPanel_Birthday);
    RzLab_Birthday->setObjectName(QStringLiteral("RzLab_Birthday"));
    RzLab_Birthday->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    birthdays->addWidget(RzLab_Birthday);
    DBGridEh2 = new DBGridEh(RzPanel_Birthday);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->SetColumns({
        {QStringLiteral("codeID"), QStringLiteral("会员卡号"), 100, {}, GridColumn::Count},
        {QStringLiteral("memberName"), QStringLiteral("会员姓名"), 80},
        {QStringLiteral("birthday"), QStringLiteral("出生日期"), 90},
        {QStringLiteral("birthCount"), QStringLiteral("离生日天数"), 80, {}, GridColumn::NoFooter,
         Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("IDCard"), QStringLiteral("身份证号"), 150},
        {QStringLiteral("mobile"), QStringLiteral("手机"), 100},
        {QStringLiteral("Tel"), QStringLiteral("固定电话"), 110},
        {QStringLiteral("addr"), QStringLiteral("地址"), 220},
    });
    // Stretch 1 lets the birthday grid take all the panel's height under the label.
    birthdays->addWidget(DBGridEh2, 1);

    lay->addWidget(DBGridEh1, 3);
    lay->addWidget(RzPanel_Birthday, 2);

    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_TipOffSet::RzBit_QueryClick);
    // Enter in the search box runs the same query as the button.
    connect(RzEd_Query, &QLineEdit::returnPressed, this, &TFrm_TipOffSet::RzBit_QueryClick);
    connect(RzBit_CurDay, &QPushButton::clicked, this, &TFrm_TipOffSet::RzBit_CurDayClick);
    connect(RzBit_AllTipOff, &QPushButton::clicked, this, &TFrm_TipOffSet::RzBit_AllTipOffClick);
    connect(RzBit_TipOffAdd, &QPushButton::clicked, this, &TFrm_TipOffSet::RzBit_TipOffAddClick);
    connect(RzBit_Modi, &QPushButton::clicked, this, &TFrm_TipOffSet::RzBit_ModiClick);
    connect(RzBit_TipOffDelete, &QPushButton::clicked, this, &TFrm_TipOffSet::RzBit_TipOffDeleteClick);
    // Modify and delete are re-enabled or disabled whenever the grid's current row changes, which
    // follows every reload.
    connect(DBGridEh1, &DBGridEh::currentRowChanged, this, &TFrm_TipOffSet::UpdateButtons);
    // A double-click goes through the modify slot, so it meets the same right and row checks as
    // the button.
    connect(DBGridEh1, &DBGridEh::rowDoubleClicked, this, &TFrm_TipOffSet::RzBit_ModiClick);
    resize(1000, 640);
}

void TFrm_TipOffSet::showEvent(QShowEvent *event)
{
    // m_shown makes FormShow run on the first show only, so hiding and showing again keeps the
    // chosen filters and the open list.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    TfrmDialog::showEvent(event);
}

void TFrm_TipOffSet::FormShow()
{
    RzCmb_TipState->clear();
    // Each item carries its state number as data; "0" is the entry for all states.
    RzCmb_TipState->addItem(QStringLiteral("全部状态"), QStringLiteral("0"));
    RzCmb_TipState->addItem(QStringLiteral("1.未联系"), QStringLiteral("1"));
    RzCmb_TipState->addItem(QStringLiteral("2.已联系"), QStringLiteral("2"));
    RzCmb_TipState->setCurrentIndex(0);
    FillCombo(ConnectionString, QStringLiteral("select ID,TipStyle from D_TipOffStyle"), RzCmb_TipStyle);
    // The "all" entry, with value "9999", is inserted after the table rows so that it sits first
    // and is the default.
    RzCmb_TipStyle->insertItem(0, QStringLiteral("-所有状态-"), QStringLiteral("9999"));
    RzCmb_TipStyle->setCurrentIndex(0);

    // The slot checks the right again, so the enabled state only spares the user a click that
    // would do nothing.
    RzBit_TipOffAdd->setEnabled(frm_DM->HasRight(QStringLiteral("13")));
    // Three empty filters give the same full list as the all-reminders button.
    OpenList(FilteredReminders(QString(), QString(), QString()));
    ShowBirthdaysWhenUsed();
}

void TFrm_TipOffSet::OpenList(const ListQuery &query)
{
    m_list = query;
    ShowList(DBGridEh1, m_list);
    UpdateButtons();
}

void TFrm_TipOffSet::ReloadList()
{
    // The row is read before OpenList replaces the grid's rows; if the list shrank, the cursor
    // goes to the new last row, so row 7 in a list cut to 7 rows becomes qMin(7, 6) = 6, and an
    // empty list leaves no current row.
    const int row = DBGridEh1->CurrentRow();
    OpenList(m_list);
    if (row >= 0 && DBGridEh1->RowCount() > 0)
        DBGridEh1->SetCurrentRow(qMin(row, DBGridEh1->RowCount() - 1));
}

void TFrm_TipOffSet::OpenBirthdays()
{
    // The birthday list is counted from the clock's present date with SysSet.KeepDay days.
    ShowBirthdays(DBGridEh2, Clock::now().date(), SysSet.KeepDay);
}

void TFrm_TipOffSet::ShowBirthdaysWhenUsed()
{
    // Only the exact text "1" shows the panel and runs its query; any other value hides it and
    // leaves the birthday grid as it was.
    const bool used = SysSet.IfUse_Birthday == QLatin1String("1");
    RzPanel_Birthday->setVisible(used);
    if (used)
        OpenBirthdays();
}

// Modify and delete follow the rows and the operator's rights after every change of the list.
void TFrm_TipOffSet::UpdateButtons()
{
    const bool rows = DBGridEh1->RowCount() > 0;
    RzBit_Modi->setEnabled(rows && frm_DM->HasRight(QStringLiteral("14")));
    RzBit_TipOffDelete->setEnabled(rows && frm_DM->HasRight(QStringLiteral("15")));
}

void TFrm_TipOffSet::RzBit_QueryClick()
{
    // The search text goes on exactly as typed; unlike the today and all buttons, this query
    // leaves the birthday grid untouched.
    OpenList(FilteredReminders(ComboValue(RzCmb_TipState), ComboValue(RzCmb_TipStyle), RzEd_Query->text()));
}

void TFrm_TipOffSet::RzBit_CurDayClick()
{
    // Reminders due on the clock's present date; the birthday list is refreshed with it.
    OpenList(RemindersDueOn(Clock::now().date()));
    ShowBirthdaysWhenUsed();
}

void TFrm_TipOffSet::RzBit_AllTipOffClick()
{
    OpenList(FilteredReminders(QString(), QString(), QString()));
    ShowBirthdaysWhenUsed();
}

void TFrm_TipOffSet::RzBit_TipOffAddClick()
{
    if (!frm_DM->HasRight(QStringLiteral("13")))
        return;
    // The editor has this screen as parent and is owned by the unique_ptr, so it is destroyed when
    // the slot returns, after its Saved flag has been read.
    auto editor = std::make_unique<TFrm_TipOffAdd>(this);
    Messages::Exec(editor.get());
    // Only a saved edit reloads the list; a cancelled one leaves rows and cursor as they were.
    if (editor->Saved)
        ReloadList();
}

void TFrm_TipOffSet::RzBit_ModiClick()
{
    // Without a current row there is nothing to edit, which also covers a double-click on an empty
    // grid.
    if (!frm_DM->HasRight(QStringLiteral("14")) || DBGridEh1->CurrentRow() < 0)
        return;
    // Reads one field of the grid's current row as trimmed text.
    auto text = [this](const char *field) { return DBGridEh1->Value(QString::fromLatin1(field)).asString().trimmed(); };
    auto editor = std::make_unique<TFrm_TipOffAdd>(this);
    // The editor gets the raw fields TipOFFMode, TipOffDate and TipOffState rather than the
    // display columns TipStyle, TipOffDate_Intro and TipOffState1 shown in the grid.
    editor->SetReminder(DBGridEh1->Value(QStringLiteral("ID")).asInt(), text("CardID"), text("memberName"),
                        text("TipOFFMode"), text("TipOffDate"), text("TipOffContent"), text("TipOffState"),
                        text("TipOffResult"));
    Messages::Exec(editor.get());
    if (editor->Saved)
        ReloadList();
}

void TFrm_TipOffSet::RzBit_TipOffDeleteClick()
{
    if (!frm_DM->HasRight(QStringLiteral("15")))
        return;
    // The question defaults to No; a refusal leaves everything unchanged.
    if (!Messages::Ask(QStringLiteral("你确定要删除当前的提醒设置吗?"), Messages::Icon::Question, QMessageBox::No))
        return;
    // The row is checked only after the question, so with an empty grid the user is asked and then
    // nothing happens.
    if (DBGridEh1->CurrentRow() < 0)
        return;
    QString error;
    // A failure shows the message with the reason DeleteReminder wrote into error; the list is
    // reloaded either way, so the grid shows what the database holds.
    if (!DeleteReminder(Db(), DBGridEh1->Value(QStringLiteral("ID")).asInt(), &error))
        Messages::Error(QStringLiteral("删除提醒失败：") + error);
    ReloadList();
}
