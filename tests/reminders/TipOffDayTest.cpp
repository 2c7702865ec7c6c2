// Today's reminders window, its start-up switch, and the main window's check after the
// login with the reminder screens registered.

#include "RemindersFixture.h"

#include "core/ScreenRegistry.h"
#include "core/Ut_Main.h"
#include "reminders/Register.h"
#include "reminders/Reminders.h"
#include "reminders/Ut_TipOffDay.h"

#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAbstractButton>
#include <memory>

// Tests for today's reminders window. Each test resets the registry's due state afterwards.
class TipOffDayTest : public RemindersTest {
protected:
    std::unique_ptr<TFrm_TipOffDay> Window()
    {
        auto w = std::make_unique<TFrm_TipOffDay>();
        w->show();
        return w;
    }

    void TearDown() override
    {
        // Clears what Screens::SetRemindersDue holds so it does not carry into the next test.
        Screens::SetRemindersDue({});
        RemindersTest::TearDown();
    }
};

TEST_F(TipOffDayTest, ListsTodaysRemindersAndBirthdays)
{
    // Today is Saturday 2026-12-12 with 7 days kept. 12-12 is 0 days away and 12-19 is 7, the last
    // counted day. 12-20 is 8 days away and is left out.
    AddMember("1001", "张三", "1980-12-12");
    AddMember("1002", "李四", "1980-12-19");
    AddMember("1003", "王五", "1980-12-20");
    // The once reminder for today and the weekly Saturday one ($6) are due, but the monthly one on
    // the 13th is not. The newer weekly reminder lists first.
    AddReminder("1001", 1, "2026-12-12", "今天回访", 2, "2026-12-01 10:00:00");
    AddReminder("1002", 2, "$6;", "周六", 1, "2026-12-02 10:00:00");
    AddReminder("1002", 3, "13", "明天", 1, "2026-12-03 10:00:00");
    SysSet.IfUse_Birthday = "0";   // the window shows birthdays whatever this says
    auto w = Window();
    EXPECT_EQ(Column(w->DBGridEh1, "TipOffContent"), QStringList({"周六", "今天回访"}));
    EXPECT_EQ(Column(w->DBGridEh1, "TipStyle"), QStringList({"2.每周提醒", "1.一次性提醒"}));
    EXPECT_EQ(Column(w->DBGridEh2, "codeID"), QStringList({"1001", "1002"}));
    EXPECT_EQ(Column(w->DBGridEh2, "birthday"), QStringList({"1980-12-12", "1980-12-19"}));
    EXPECT_EQ(w->size(), QSize(588, 401));
}

TEST_F(TipOffDayTest, OpensWithEmptyListsWhenNothingIsDue)
{
    AddMember("1001", "张三", "1980-06-01");
    AddReminder("1001", 1, "2026-12-13", "明天");
    auto w = Window();
    EXPECT_EQ(w->DBGridEh1->RowCount(), 0);
    EXPECT_EQ(w->DBGridEh2->RowCount(), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(TipOffDayTest, StartupSwitchIsStoredAndAppliedAtOnce)
{
    auto w = Window();
    // Starts ticked because the fixture sets IfUse_RemindWin to "1".
    EXPECT_TRUE(w->RzChk_Select->isChecked());
    w->RzChk_Select->click();
    EXPECT_EQ(SysSet.IfUse_RemindWin, QStringLiteral("0"));
    // The table holds the switch as False/True text, while SysSet holds "0"/"1".
    EXPECT_EQ(Scalar("select IfUse_RemindWin from T_SysSet"), QStringLiteral("False"));
    w->RzChk_Select->click();
    EXPECT_EQ(SysSet.IfUse_RemindWin, QStringLiteral("1"));
    EXPECT_EQ(Scalar("select IfUse_RemindWin from T_SysSet"), QStringLiteral("True"));

    // A restart reads what was stored.
    w->RzChk_Select->click();
    // The window is destroyed before the restart, so only the stored value can set the switch
    // afterwards.
    w.reset();
    Restart();
    EXPECT_EQ(SysSet.IfUse_RemindWin, QStringLiteral("0"));
    EXPECT_FALSE(Window()->RzChk_Select->isChecked());
}

TEST_F(TipOffDayTest, RefusedSwitchLeavesTheSettingAsItWas)
{
    auto w = Window();
    // With the update refused, the box springs back and the setting and table keep "1".
    FailWrites("refuse", "UPDATE", "T_SysSet", "read-only");
    w->RzChk_Select->click();
    EXPECT_TRUE(w->RzChk_Select->isChecked());
    EXPECT_EQ(SysSet.IfUse_RemindWin, QStringLiteral("1"));
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("程序启动提示保存失败："))) << messages.lastText().toStdString();
}

// After the login: the window opens when a reminder or birthday is due and the switch is on.
TEST_F(TipOffDayTest, MainWindowShowsItAfterTheLoginWhenSomethingIsDue)
{
    RegisterReminderScreens();
    TFrm_Main main;
    // Birthdays are judged against 2024-05-06, with the fixture's 7 days kept.
    SetToday("2024-05-06");
    int opened = 0;
    messages.dialogs["TFrm_TipOffDay"] = [&opened](QDialog *) {
        ++opened;
        return int(QDialog::Rejected);
    };

    // With no members and no reminders, nothing is due and the window stays closed.
    main.CheckTodayReminders();
    EXPECT_EQ(opened, 0);

    AddMember("M1", "张三", "1990-05-09");
    main.CheckTodayReminders();   // birthday in three days
    EXPECT_EQ(opened, 1);

    // With KeepDay 1, the birthday 3 days away no longer counts, so only the reminder added next
    // opens the window.
    SysSet.KeepDay = 1;   // the birthday is now too far away, but a reminder is due today
    main.CheckTodayReminders();
    EXPECT_EQ(opened, 1);
    AddReminder("M1", 1, "2024-05-06", "回访");
    main.CheckTodayReminders();
    EXPECT_EQ(opened, 2);

    // Unticked in the window, the next start-up skips it.
    messages.dialogs["TFrm_TipOffDay"] = [&opened](QDialog *d) {
        ++opened;
        // Unticks the start-up switch from inside the window, which sets IfUse_RemindWin to "0"
        // for the following check.
        d->findChild<QCheckBox *>("RzChk_Select")->click();
        return int(QDialog::Rejected);
    };
    main.CheckTodayReminders();
    EXPECT_EQ(opened, 3);
    main.CheckTodayReminders();
    EXPECT_EQ(opened, 3);
}

TEST_F(TipOffDayTest, TheBannerAndNavigationOpenTheReminderScreens)
{
    RegisterReminderScreens();
    TFrm_Main main;
    main.show();
    // The banner button opens the reminder list as the single MDI sub-window, rather than showing
    // the not-yet-open message.
    qobject_cast<QAbstractButton *>(Find<QWidget>(&main, "RzBmpButton3"))->click();
    ASSERT_EQ(main.MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main.MdiArea()->subWindowList().first()->widget()->objectName(), QStringLiteral("TFrm_TipOffSet"));
    EXPECT_FALSE(messages.wasShown(QStringLiteral("该功能尚未开放")));

    messages.dialogs["TFrm_TipOffDay"] = [](QDialog *) { return int(QDialog::Rejected); };
    // The navigation entry runs today's window as a dialog, so no second sub-window appears.
    qobject_cast<QAbstractButton *>(Find<QWidget>(&main, "mx_TipOffShow"))->click();
    EXPECT_EQ(messages.executedDialogs, QStringList{"TFrm_TipOffDay"});
    EXPECT_EQ(main.MdiArea()->subWindowList().size(), 1);   // over the open screen
}

TEST_F(TipOffDayTest, AFailingCheckCountsAsNothingDue)
{
    AddMember("1001", "张三", "1980-12-12");
    EXPECT_TRUE(reminders::AnythingDue(db(), QDate(2026, 12, 12), 7));
    // Dropping the style table and renaming the member table make the check's queries fail.
    // AnythingDue then answers false rather than passing the failure on.
    db().execScript("DROP TABLE D_TipOffStyle");
    db().execScript("ALTER TABLE T_MemberInfo RENAME TO T_MemberGone");
    EXPECT_FALSE(reminders::AnythingDue(db(), QDate(2026, 12, 12), 7));
}
