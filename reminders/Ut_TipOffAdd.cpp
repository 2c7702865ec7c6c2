/*
 * Builds the reminder editor and turns its controls into a ReminderRequest for SaveReminder. The
 * mode combo, filled from D_TipOffStyle, picks the page of Notebook1 with the controls of that
 * recurrence, the page index being the mode minus one. Without SetReminder the dialog adds a
 * reminder; SetReminder stores a nonzero ID, fills the controls from the listed row and shows the
 * contact panel, which is modify mode. On OK the chosen page becomes a Recurrence, SaveReminder
 * checks and stores it, and only a stored reminder sets Saved and closes the dialog.
 */
#include "Ut_TipOffAdd.h"
#include "ReminderUi.h"
#include "Reminders.h"
#include "core/Clock.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"
#include "members/Ut_BackMemberCode.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

using namespace reminders;

namespace {

// Text and data are both the plain number without leading zeros, the same form ShowRecurrence
// passes back from a stored date such as 15 or the parts of 3-8.
void FillNumbers(QComboBox *combo, int last)
{
    for (int i = 1; i <= last; ++i)
        combo->addItem(QString::number(i), QString::number(i));
    combo->setCurrentIndex(0);
}

// Pages are appended in call order, so the order of the Page calls in the constructor fixes each
// page's index.
QWidget *Page(QStackedWidget *book, const char *name)
{
    auto *page = new QWidget(book);
    page->setObjectName(QString::fromUtf8(name));
    book->addWidget(page);
    return page;
}

} // namespace

TFrm_TipOffAdd::TFrm_TipOffAdd(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_TipOffAdd"));
    SetTitle(QStringLiteral("设置提醒内容"));
    setWindowTitle(QString());

    auto *grid = new QGridLayout(Body());
    grid->setContentsMargins(14, 8, 14, 4);
    grid->setVerticalSpacing(6);
    auto label = [this](const QString &text) { return new QLabel(text, Body()); };

    RzEd_CardID = NewLineEdit(Body(), QStringLiteral("RzEd_CardID"));
    // Card number and name are read-only; the lookup button and SetReminder fill them.
    RzEd_CardID->setReadOnly(true);
    RzBit_Query = NamedButton(Body(), "RzBit_Query", QStringLiteral("…"), QStringLiteral("选择会员"));
    RzBit_Query->setMinimumSize(28, 24);
    RzBit_Query->setMaximumWidth(28);
    RzEd_CardName = NewLineEdit(Body(), QStringLiteral("RzEd_CardName"));
    RzEd_CardName->setReadOnly(true);
    auto *card = new QHBoxLayout;
    card->addWidget(RzEd_CardID, 1);
    card->addWidget(RzBit_Query);
    card->addSpacing(8);
    card->addWidget(label(QStringLiteral("会员姓名：")));
    card->addWidget(RzEd_CardName, 1);
    grid->addWidget(label(QStringLiteral("会员卡号：")), 0, 0);
    grid->addLayout(card, 0, 1);

    RzEd_TipConent = NewLineEdit(Body(), QStringLiteral("RzEd_TipConent"), 100);
    grid->addWidget(label(QStringLiteral("提醒内容：")), 1, 0);
    grid->addWidget(RzEd_TipConent, 1, 1);

    RzCmb_TipStyle = NamedCombo(Body(), "RzCmb_TipStyle", 140);
    auto *style = new QHBoxLayout;
    style->addWidget(RzCmb_TipStyle);
    style->addStretch();
    grid->addWidget(label(QStringLiteral("提醒方式：")), 2, 0);
    grid->addLayout(style, 2, 1);

    Notebook1 = new QStackedWidget(Body());
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    {
        // The pages must be added as Once, Weekly, Monthly, Yearly, since RzCmb_TipStyleChange
        // shows page mode - 1.
        auto *row = new QHBoxLayout(Page(Notebook1, "一次性提醒"));
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("提醒时间：")));
        // Created without a parent; adding it to the page's layout makes the page its parent.
        DT_1 = new QDateEdit;
        DT_1->setObjectName(QStringLiteral("DT_1"));
        DT_1->setCalendarPopup(true);
        DT_1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        row->addWidget(DT_1);
        row->addStretch();
        row->setAlignment(Qt::AlignTop);
    }
    {
        auto *row = new QHBoxLayout(Page(Notebook1, "每周提醒"));
        row->setContentsMargins(0, 0, 0, 0);
        RzChkList = new QListWidget;
        RzChkList->setObjectName(QStringLiteral("RzChkList"));
        // Three columns of check boxes.
        RzChkList->setFlow(QListView::TopToBottom);
        RzChkList->setWrapping(true);
        RzChkList->setResizeMode(QListView::Adjust);
        RzChkList->setGridSize(QSize(100, 22));
        RzChkList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        RzChkList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A height of three 22-pixel grid rows makes the seven days wrap into columns of three,
        // three and one.
        RzChkList->setFixedHeight(3 * 22 + 6);
        // Item i holds weekday i counted from Sunday as 0, the numbering of WeeklyOn and
        // WeekdaysOf, so the item index is the weekday itself.
        for (const char *day : {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"}) {
            auto *item = new QListWidgetItem(QString::fromUtf8(day), RzChkList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        row->addWidget(RzChkList);
    }
    {
        auto *row = new QHBoxLayout(Page(Notebook1, "每月提醒"));
        row->setContentsMargins(0, 0, 0, 0);
        // Days 1 to 31 are offered for every month; a chosen 31 is stored as it is and IsDueOn
        // skips months without that day.
        RzCmb_Month = NamedCombo(nullptr, "RzCmb_Month", 60);
        FillNumbers(RzCmb_Month, 31);
        row->addWidget(new QLabel(QStringLiteral("每月")));
        row->addWidget(RzCmb_Month);
        row->addWidget(new QLabel(QStringLiteral("日提醒")));
        row->addStretch();
        row->setAlignment(Qt::AlignTop);
    }
    {
        auto *row = new QHBoxLayout(Page(Notebook1, "每年提醒"));
        row->setContentsMargins(0, 0, 0, 0);
        RzCmb_Year1 = NamedCombo(nullptr, "RzCmb_Year1", 60);
        // Any month and day pair can be chosen, such as 2-30; SaveReminder accepts it and that
        // reminder is never due.
        FillNumbers(RzCmb_Year1, 12);
        RzCmb_YearMonth = NamedCombo(nullptr, "RzCmb_YearMonth", 60);
        FillNumbers(RzCmb_YearMonth, 31);
        row->addWidget(new QLabel(QStringLiteral("每年")));
        row->addWidget(RzCmb_Year1);
        row->addWidget(new QLabel(QStringLiteral("月")));
        row->addWidget(RzCmb_YearMonth);
        row->addWidget(new QLabel(QStringLiteral("日提醒")));
        row->addStretch();
        row->setAlignment(Qt::AlignTop);
    }
    // The pages share the height of the weekly list, so the dialog keeps one layout whichever page
    // shows.
    Notebook1->setFixedHeight(3 * 22 + 8);
    grid->addWidget(Notebook1, 3, 1);

    RzPanel_Result = new QFrame(Body());
    RzPanel_Result->setObjectName(QStringLiteral("RzPanel_Result"));
    auto *result = new QGridLayout(RzPanel_Result);
    result->setContentsMargins(0, 0, 0, 0);
    RzCmb_TipState = NamedCombo(RzPanel_Result, "RzCmb_TipState", 100);
    // The item data 1 and 2 are the stored TipOffState values; RzBit_OkClick reads them with
    // toInt.
    RzCmb_TipState->addItem(QStringLiteral("1.未联系"), QStringLiteral("1"));
    RzCmb_TipState->addItem(QStringLiteral("2.已联系"), QStringLiteral("2"));
    RzEd_Result = NewLineEdit(RzPanel_Result, QStringLiteral("RzEd_Result"), 100);
    auto *state = new QHBoxLayout;
    state->addWidget(RzCmb_TipState);
    state->addStretch();
    result->addWidget(new QLabel(QStringLiteral("联系状态："), RzPanel_Result), 0, 0);
    result->addLayout(state, 0, 1);
    result->addWidget(new QLabel(QStringLiteral("联系结果："), RzPanel_Result), 1, 0);
    result->addWidget(RzEd_Result, 1, 1);
    // Hidden while adding; SetReminder shows it, and RzBit_OkClick reads its fields only in modify
    // mode.
    RzPanel_Result->hide();
    grid->addWidget(RzPanel_Result, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    RzBit_Ok = AddBottomButton(QStringLiteral("RzBit_Ok"), QStringLiteral("确定"), QStringLiteral("保存提醒设置"));

    // Modes come from D_TipOffStyle rows with Flag=1, their ID as item data; RzCmb_TipStyleChange
    // ignores IDs outside 1 to 4.
    FillCombo(ConnectionString, QStringLiteral("select ID,TipStyle from D_TipOffStyle where Flag=1"), RzCmb_TipStyle);
    DT_1->setDate(Clock::now().date());
    // Called before the signal is connected so the page of the first loaded mode shows from the
    // start.
    RzCmb_TipStyleChange();

    connect(RzBit_Query, &QPushButton::clicked, this, &TFrm_TipOffAdd::RzBit_QueryClick);
    connect(RzBit_Ok, &QPushButton::clicked, this, &TFrm_TipOffAdd::RzBit_OkClick);
    connect(RzCmb_TipStyle, &QComboBox::currentIndexChanged, this, &TFrm_TipOffAdd::RzCmb_TipStyleChange);
    setFixedSize(441, 329);
}

void TFrm_TipOffAdd::SetReminder(qint64 id, const QString &cardId, const QString &memberName, const QString &mode,
                                 const QString &tipOffDate, const QString &content, const QString &state,
                                 const QString &result)
{
    // A nonzero id makes ModifyMode true; with 0 the dialog stays in add mode although the
    // controls are filled.
    m_id = id;
    RzEd_CardID->setText(cardId);
    RzEd_CardName->setText(memberName);
    RzEd_TipConent->setText(content);
    RzEd_Result->setText(result);
    SelectComboValue(RzCmb_TipState, state);
    SelectComboValue(RzCmb_TipStyle, mode);
    // Called directly because selecting the mode that is already current emits no
    // currentIndexChanged, which would leave the page unchanged.
    RzCmb_TipStyleChange();
    // Runs after the page switch and fills only the controls of the listed mode; the other pages
    // keep their defaults.
    ShowRecurrence(mode, tipOffDate);
    RzPanel_Result->show();
}

void TFrm_TipOffAdd::ShowRecurrence(const QString &mode, const QString &tipOffDate)
{
    switch (mode.toInt()) {
    case Once:
        // A text not in yyyy-MM-dd form gives an invalid date and leaves DT_1 on the date it had,
        // today from the constructor.
        if (const QDate d = QDate::fromString(tipOffDate, QStringLiteral("yyyy-MM-dd")); d.isValid())
            DT_1->setDate(d);
        break;
    case Weekly: {
        const QList<int> days = WeekdaysOf(tipOffDate);
        // Every box is set, not only the listed days, so boxes checked before are cleared;
        // $1;$3;$5; checks items 1, 3 and 5.
        for (int i = 0; i < RzChkList->count(); ++i)
            RzChkList->item(i)->setCheckState(days.contains(i) ? Qt::Checked : Qt::Unchecked);
        break;
    }
    case Monthly: SelectComboValue(RzCmb_Month, tipOffDate); break;
    case Yearly:
        // A yearly date 3-8 splits at the dash into month 3 and day 8.
        SelectComboValue(RzCmb_Year1, tipOffDate.section(QLatin1Char('-'), 0, 0));
        SelectComboValue(RzCmb_YearMonth, tipOffDate.section(QLatin1Char('-'), 1));
        break;
    default: break;
    }
}

void TFrm_TipOffAdd::RzCmb_TipStyleChange()
{
    const int mode = ComboValue(RzCmb_TipStyle).toInt();
    // Monthly (3) shows page 2; any other value keeps the current page.
    if (mode >= Once && mode <= Yearly)
        Notebook1->setCurrentIndex(mode - 1);
}

Recurrence TFrm_TipOffAdd::ChosenRecurrence() const
{
    switch (ComboValue(RzCmb_TipStyle).toInt()) {
    case Once: return OnceOn(DT_1->date());
    case Weekly: {
        QList<int> days;
        for (int i = 0; i < RzChkList->count(); ++i)
            if (RzChkList->item(i)->checkState() == Qt::Checked)
                days << i;
        return WeeklyOn(days);
    }
    case Monthly: return MonthlyOn(ComboValue(RzCmb_Month).toInt());
    case Yearly: return YearlyOn(ComboValue(RzCmb_Year1).toInt(), ComboValue(RzCmb_YearMonth).toInt());
    // Mode 0 reaches SaveReminder, which refuses it as Failed once card and content have passed.
    default: return Recurrence{0, {}, {}};
    }
}

void TFrm_TipOffAdd::RzBit_QueryClick()
{
    // The lookup is owned by the unique_ptr and deleted when this function returns.
    auto lookup = std::make_unique<TFrm_BackMemberCode>(this);
    Messages::Exec(lookup.get());
    // Cancelling the lookup leaves card number and name as they were.
    if (!lookup->Selected)
        return;
    RzEd_CardID->setText(lookup->SelCodeID);
    RzEd_CardName->setText(lookup->SelName);
}

void TFrm_TipOffAdd::RzBit_OkClick()
{
    ReminderRequest request;
    request.id = m_id;
    request.cardId = RzEd_CardID->text();
    request.recurrence = ChosenRecurrence();
    request.content = RzEd_TipConent->text();
    // In add mode state and result keep the request defaults, so a new reminder starts as not yet
    // contacted.
    if (ModifyMode()) {
        request.state = ComboValue(RzCmb_TipState).toInt();
        request.result = RzEd_Result->text();
    }
    // All checks and the write happen in SaveReminder; the dialog shows its message and stays open
    // on any status other than Saved.
    const SaveResult saved = SaveReminder(Db(), request);
    if (saved.status != SaveResult::Saved) {
        Messages::Info(saved.message);
        if (saved.status == SaveResult::NoContent)
            RzEd_TipConent->setFocus();
        return;
    }
    // Set only after a successful save, so a caller reading Saved after the dialog closes knows
    // the reminder was stored.
    Saved = true;
    accept();
}
