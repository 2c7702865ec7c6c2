/*
 * Shows today's due reminders and the birthdays due within SysSet.KeepDay days in two grids, with
 * the check box that opens this window at startup. Both lists load on the first show, not in the
 * constructor, through FormShow, which also sets the check box from SysSet. A click on the box
 * writes the setting through SetRemindAtStartup and copies it into SysSet only when the write
 * succeeds.
 */
#include "Ut_TipOffDay.h"
#include "ReminderUi.h"
#include "Reminders.h"
#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace reminders;

TFrm_TipOffDay::TFrm_TipOffDay(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_TipOffDay"));
    SetTitle(QStringLiteral("当日提醒窗口"));
    setWindowTitle(QString());

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(6, 6, 6, 4);
    DBGridEh1 = new DBGridEh(Body());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Each entry names a result column of the reminder select, its heading and its width in
    // pixels.
    DBGridEh1->SetColumns({
        {QStringLiteral("cardID"), QStringLiteral("会员卡号"), 62},
        {QStringLiteral("memberName"), QStringLiteral("会员姓名"), 56},
        {QStringLiteral("TipStyle"), QStringLiteral("提醒方式"), 84},
        {QStringLiteral("TipOffDate_Intro"), QStringLiteral("提醒时间"), 92},
        {QStringLiteral("TipOffContent"), QStringLiteral("提醒内容"), 146},
        {QStringLiteral("mobile"), QStringLiteral("手机"), 92},
    });
    lay->addWidget(DBGridEh1, 1);

    RzPanel_Birthday = new QFrame(Body());
    RzPanel_Birthday->setObjectName(QStringLiteral("RzPanel_Birthday"));
    auto *birthdays = new QVBoxLayout(RzPanel_Birthday);
    birthdays->setContentsMargins(0, 4, 0, 0);
    RzLab_Birthday = new QLabel(QStringLiteral("以下为生日提醒"), RzPanel_Birthday);
    RzLab_Birthday->setObjectName(QStringLiteral("RzLab_Birthday"));
    RzLab_Birthday->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    birthdays->addWidget(RzLab_Birthday);
    // The days until the birthday order the rows; the column itself stays hidden here.
    DBGridEh2 = new DBGridEh(RzPanel_Birthday);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->SetColumns({
        {QStringLiteral("codeID"), QStringLiteral("会员卡号"), 58},
        {QStringLiteral("memberName"), QStringLiteral("会员姓名"), 50},
        {QStringLiteral("birthday"), QStringLiteral("出生日期"), 84},
        {QStringLiteral("mobile"), QStringLiteral("手机"), 94},
        {QStringLiteral("Tel"), QStringLiteral("固定电话"), 108},
        {QStringLiteral("IDCard"), QStringLiteral("身份证号"), 146},
    });
    birthdays->addWidget(DBGridEh2, 1);
    lay->addWidget(RzPanel_Birthday, 1);

    RzChk_Select = new QCheckBox(QStringLiteral("程序启动提示"), Panel2);
    RzChk_Select->setObjectName(QStringLiteral("RzChk_Select"));
    RzChk_Select->setToolTip(QStringLiteral("每次启动弹出提醒窗口"));
    // Needs Panel2's layout to be a QHBoxLayout; index 0 puts the check box before the widgets
    // already in it.
    static_cast<QHBoxLayout *>(Panel2->layout())->insertWidget(0, RzChk_Select);

    connect(RzChk_Select, &QCheckBox::clicked, this, &TFrm_TipOffDay::RzChk_SelectClick);
    setFixedSize(588, 401);
}

void TFrm_TipOffDay::showEvent(QShowEvent *event)
{
    // m_shown makes FormShow run on the first show only; showing the dialog again keeps the lists
    // loaded then.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    TfrmDialog::showEvent(event);
}

void TFrm_TipOffDay::FormShow()
{
    // setChecked emits no clicked signal, so setting the box here does not write the setting back.
    RzChk_Select->setChecked(SysSet.IfUse_RemindWin == QLatin1String("1"));
    const QDate today = Clock::now().date();
    ShowList(DBGridEh1, RemindersDueOn(today));
    // Shown whatever the birthday setting of the reminder screen says.
    ShowBirthdays(DBGridEh2, today, SysSet.KeepDay);
}

// Stored at once and applied to this run; a refused write leaves both as they were.
void TFrm_TipOffDay::RzChk_SelectClick()
{
    const bool on = RzChk_Select->isChecked();
    QString error;
    if (!SetRemindAtStartup(Db(), on, &error)) {
        // Reverting with setChecked emits no clicked, so this slot does not run again for the
        // undo.
        RzChk_Select->setChecked(!on);
        Messages::Error(QStringLiteral("程序启动提示保存失败：") + error);
        return;
    }
    // SysSet changes only after the database write succeeded, so the value in memory matches the
    // stored one.
    SysSet.IfUse_RemindWin = on ? QStringLiteral("1") : QStringLiteral("0");
}
