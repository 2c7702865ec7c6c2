// The main window: rights gating, one child at a time, modal entries, reminders after
// the login, the automatic backup and the exit.

#include "support/TestEnv.h"
#include "core/Clock.h"
#include "core/DialogUnit.h"
#include "core/Login.h"
#include "core/Register.h"
#include "core/Routines.h"
#include "core/ScreenRegistry.h"
#include "core/Ut_Frame.h"
#include "core/Ut_Main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>

namespace {

// Parses text in the fixed "yyyy-MM-dd HH:mm:ss" form; text in any other form gives an invalid
// QDateTime. Used for the times the Clock is made to return.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Builds a bare dialog whose only setting is the SetChildScreen flag. The names registered with
// true are the ones the tests later find as MDI subwindows. TFrm_TipOffDay, registered with false,
// is met only through messages.dialogs.
TfrmDialog *fakeScreen(QWidget *parent, bool child)
{
    auto *d = new TfrmDialog(parent);
    d->SetChildScreen(child);
    return d;
}

} // namespace

class ShellMainTest : public KelvoTest {
protected:
    // The base setup runs first so that the environment the registrations rely on already exists.
    // Every screen name the shell can reach is registered before any test builds a TFrm_Main.
    void SetUp() override
    {
        KelvoTest::SetUp();
        RegisterCoreScreens();
        // Screens of other subsystems, as stand-ins.
        for (const char *name : {"TFrm_HYCost", "TFrm_HYManage"})
            Screens::Register(QString::fromLatin1(name), [](QWidget *p) { return fakeScreen(p, true); });
        // These two are registered with false, so they are handled as non-child screens.
        for (const char *name : {"TFrm_TipOffDay", "TFrm_TourStatistic"})
            Screens::Register(QString::fromLatin1(name), [](QWidget *p) { return fakeScreen(p, false); });
    }

    // Gives the objectName of each subwindow's widget, in the area's own order. Comparing the
    // whole list checks both which screens are open and that no others are.
    QStringList OpenScreens(TFrm_Main &main)
    {
        QStringList names;
        for (QMdiSubWindow *sub : main.MdiArea()->subWindowList())
            names << sub->widget()->objectName();
        return names;
    }

    // Lists only files, sorted by name. When the backupData folder does not exist, the list comes
    // back empty, which the backup tests rely on after removing the folder.
    QStringList BackupFiles() { return QDir(appPath() + "backupData").entryList(QDir::Files, QDir::Name); }
};

// The login dialog is answered by a handler rather than by a user. The handler checks the start-up
// flag, types the password, presses the login button and hands back the dialog's result.
TEST_F(ShellMainTest, StartupLoginThroughTheDialog)
{
    TFrm_Main main;
    // The handler for TFrm_Login receives the dialog, and its return value stands for the dialog's
    // result.
    messages.dialogs["TFrm_Login"] = [](QDialog *d) {
        EXPECT_TRUE(static_cast<TFrm_Login *>(d)->IsStartLogin);
        d->findChild<QLineEdit *>("ed_Password")->setText("admin");
        d->findChild<QPushButton *>("RzBit_Login")->click();
        return d->result();
    };
    // The login must succeed before the window is shown. Showing the window is what opens the
    // first child screen.
    ASSERT_TRUE(main.StartupLogin());
    EXPECT_TRUE(LoggedIn);
    EXPECT_EQ(main.windowTitle(), "Kelvo会员管理系统V1.5");

    main.show();
    // After a successful start-up, showing the window leaves TFrm_HYCost as the one open child,
    // opened maximized.
    EXPECT_EQ(OpenScreens(main), QStringList{"TFrm_HYCost"});   // the desk opens first
    EXPECT_EQ(main.StatusText(1), "当前操作员：管理员");
    EXPECT_TRUE(main.MdiArea()->subWindowList().first()->isMaximized());
}

TEST_F(ShellMainTest, RightsGateNavigationAndBanner)
{
    // op1 holds only rights 01 and 12, in the "$NN;" form. None of the six gated buttons below may
    // show for op1.
    db().exec("insert into D_UserManage(UserCode,UserName,PassWord,Power,IFSys) values('op1','小王','pw','$01;$12;',0)");
    LoginAs("op1");
    TFrm_Main main;
    // ApplyRights must be called again after each login for the buttons to follow the new
    // operator.
    main.ApplyRights();

    // These buttons are hidden for op1. The seven checked next stay visible whatever the Power
    // string holds.
    const QStringList gated{"mx_UserManage", "mx_HYCardSet", "mx_GoodsSet", "mx_SysSet", "mx_CostManage", "mx_LogManage"};
    for (const QString &name : gated)
        EXPECT_TRUE(Find<QToolButton>(&main, name)->isHidden()) << name.toStdString();
    for (const char *name : {"mxButton1", "mxButton2", "mxButton3", "mx_TipOff", "mx_TipOffShow",
                             "mx_BackUpRecoverData", "mx_ModiPassWord"})
        EXPECT_FALSE(Find<QToolButton>(&main, name)->isHidden()) << name;
    EXPECT_EQ(main.StatusText(1), "当前操作员：小王");

    // The banner button stays but does nothing.
    auto *paraButton = Find<QAbstractButton>(&main, "RzBmpButton5");
    EXPECT_FALSE(paraButton->isHidden());
    paraButton->click();
    EXPECT_TRUE(OpenScreens(main).isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());

    // Power is emptied both in the row and in memory. The test then checks that the administrator
    // still gets every gated button and the banner's screen.
    LoginAs("admin");
    db().exec("update D_UserManage set Power='' where UserCode='admin'");
    CurUserPower.clear();   // the administrator holds every right whatever Power says
    main.ApplyRights();
    for (const QString &name : gated)
        EXPECT_FALSE(Find<QToolButton>(&main, name)->isHidden()) << name.toStdString();
    paraButton->click();
    // For the administrator, the banner opens the parameters screen and also opens the M_SysManage
    // navigation group.
    EXPECT_EQ(OpenScreens(main), QStringList{"TFrm_SysParaSet"});
    EXPECT_TRUE(main.Frame()->Group("M_SysManage")->IsOpen());
}

TEST_F(ShellMainTest, OneChildAtATimeAndModalEntriesKeepIt)
{
    LoginAs("admin");
    TFrm_Main main;
    main.show();
    ASSERT_EQ(OpenScreens(main), QStringList{"TFrm_HYCost"});
    // The QPointer becomes null once the desk widget is destroyed. That is how the test sees that
    // opening a second child closed the first.
    QPointer<QWidget> desk = main.MdiArea()->subWindowList().first()->widget();

    Find<QToolButton>(&main, "mxButton2")->click();
    EXPECT_EQ(OpenScreens(main), QStringList{"TFrm_HYManage"});
    // Closing goes through deleteLater. The posted DeferredDelete events must be delivered before
    // the QPointer can turn null.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(desk.isNull());

    // A modal entry opens over the child without closing it.
    messages.dialogs["TFrm_ModiPassWord"] = [](QDialog *) { return int(QDialog::Rejected); };
    Find<QToolButton>(&main, "mx_ModiPassWord")->click();
    EXPECT_EQ(messages.executedDialogs, QStringList{"TFrm_ModiPassWord"});
    EXPECT_EQ(OpenScreens(main), QStringList{"TFrm_HYManage"});

    // A screen closing itself leaves the area empty.
    auto *screen = qobject_cast<QDialog *>(main.MdiArea()->subWindowList().first()->widget());
    screen->findChild<QPushButton *>("RzBtn_Exit")->click();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(OpenScreens(main).isEmpty());
}

TEST_F(ShellMainTest, ChildScreensArePartOfTheWindowWhichCarriesTheProgramIcon)
{
    LoginAs("admin");
    TFrm_Main main;
    main.show();
    ASSERT_EQ(OpenScreens(main), QStringList{"TFrm_HYCost"});
    // The subwindow has no frame, is maximized, and its widget fills the whole viewport of the MDI
    // area.
    QMdiSubWindow *sub = main.MdiArea()->subWindowList().first();
    EXPECT_TRUE(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->widget()->geometry().size(), main.MdiArea()->viewport()->size());

    // The program's icon on the main window, the screens and every dialog.
    ASSERT_FALSE(QApplication::windowIcon().isNull());
    // Equal cache keys mean the window and a freshly built TfrmDialog carry the very icon set on
    // the application.
    EXPECT_EQ(main.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    TfrmDialog dialog;
    EXPECT_EQ(dialog.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());

    // A control's hint fills the hint panel only.
    const QString panel0 = main.StatusText(0);
    // A status tip sent to a control inside the child reaches the main window. Only panel 2
    // changes, taking the prefix plus the tip text. Panel 0 and the status bar's own message stay
    // as they were.
    QStatusTipEvent tip(QStringLiteral("退出当前窗口"));
    QApplication::sendEvent(sub->widget()->findChild<QPushButton *>("RzBtn_Exit"), &tip);
    EXPECT_EQ(main.StatusText(2), QStringLiteral("友情提示：退出当前窗口"));
    EXPECT_EQ(main.StatusText(0), panel0);
    EXPECT_TRUE(main.statusBar()->currentMessage().isEmpty());
    // An empty tip puts panel 2 back to its default text rather than leaving it empty.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(sub->widget(), &none);
    EXPECT_EQ(main.StatusText(2), QStringLiteral("友情提示：Kelvo会员管理系统"));
}

TEST_F(ShellMainTest, EveryOpenNavigationGroupShowsAllItsButtons)
{
    LoginAs("admin");
    TFrm_Main main;
    // The fixed size gives the navigation bar a known height, so the fit check below does not
    // depend on the screen the tests run on.
    main.resize(1280, 800);
    main.show();
    QApplication::processEvents();
    TFrm_Frame *frame = main.Frame();
    for (const char *group : {"M_Manage", "M_SysManage", "M_Other"})
        frame->Group(group)->SetOpen(true);
    QApplication::processEvents();
    // The last button of the third group lies within the bar as shown.
    QToolButton *last = frame->Button("mx_ModiPassWord");
    // Maps the bottom-left corner of the last button of the third group into the bar's
    // coordinates. That point must not lie below the bar's height.
    const QPoint bottom = last->mapTo(frame, QPoint(0, last->height()));
    EXPECT_LE(bottom.y(), frame->height());
    // With all three groups open, the bar is in its compact form. Closing two of them brings the
    // large icons back.
    EXPECT_TRUE(frame->IsCompact());
    // Closed again, the buttons have their large icons back.
    frame->Group("M_SysManage")->SetOpen(false);
    frame->Group("M_Manage")->SetOpen(false);
    QApplication::processEvents();
    EXPECT_FALSE(frame->IsCompact());
}

TEST_F(ShellMainTest, ScreenNotYetAvailableIsAPoliteNotice)
{
    LoginAs("admin");
    TFrm_Main main;
    main.show();
    // mx_TipOff shows exactly one notice with the caption below, and the open child stays the only
    // screen.
    Find<QToolButton>(&main, "mx_TipOff")->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "该功能尚未开放");
    EXPECT_EQ(messages.shown[0].caption, "提示");
    EXPECT_EQ(OpenScreens(main), QStringList{"TFrm_HYCost"});   // nothing else happened
}

// What is due is the reminders subsystem's answer; the window opens only when the
// setting asks for it.
TEST_F(ShellMainTest, TodaysRemindersOpenOnlyWhenSomethingIsDue)
{
    LoginAs("admin");
    TFrm_Main main;
    // The handler rejects the reminders window, so each run shows up only as an entry in
    // executedDialogs.
    messages.dialogs["TFrm_TipOffDay"] = [](QDialog *) { return int(QDialog::Rejected); };
    SysSet.IfUse_RemindWin = "1";

    // No reminders-due function is installed yet, and that counts as nothing due.
    main.CheckTodayReminders();   // nobody answers: nothing is due
    EXPECT_TRUE(messages.executedDialogs.isEmpty());

    bool due = false;
    // The lambda captures due by reference, so changing the local below changes the answer without
    // installing it again.
    Screens::SetRemindersDue([&due] { return due; });
    main.CheckTodayReminders();
    EXPECT_TRUE(messages.executedDialogs.isEmpty());

    due = true;
    main.CheckTodayReminders();
    EXPECT_EQ(messages.executedDialogs, QStringList{"TFrm_TipOffDay"});

    // With the setting off, nothing opens even though the function still answers true.
    // executedDialogs therefore stays at one entry.
    SysSet.IfUse_RemindWin = "0";
    main.CheckTodayReminders();
    EXPECT_EQ(messages.executedDialogs.size(), 1);
    // Clears the function so that later tests start again with no one answering.
    Screens::SetRemindersDue({});
}

TEST_F(ShellMainTest, AutomaticBackupRunsOnceAtTheConfiguredHour)
{
    // Each case sets the hour, a sequence of clock ticks and the backup file names expected
    // afterwards. Case one: 14:59:59 does nothing, 15:00:00 writes 2024-05-06_150000.dat, and
    // 15:00:01 writes no second file that day. The last case starts at 15:00:05, so no file
    // appears.
    struct Case {
        const char *hour;
        QList<const char *> ticks;
        QStringList files;
    } cases[] = {
        {"15", {"2024-05-06 14:59:59", "2024-05-06 15:00:00", "2024-05-06 15:00:01"}, {"2024-05-06_150000.dat"}},
        {"9", {"2024-05-06 09:00:00", "2024-05-06 09:00:01"}, {"2024-05-06_090000.dat"}},
        {"0", {"2024-05-05 23:59:59", "2024-05-06 00:00:00"}, {"2024-05-06_000000.dat"}},
        // a tick that missed the exact second still makes the day's backup
        {"15", {"2024-05-06 14:59:59", "2024-05-06 15:00:01"}, {"2024-05-06_150001.dat"}},
        // started after the hour: nothing until the next day
        {"15", {"2024-05-06 15:00:05", "2024-05-06 15:00:06"}, {}},
    };
    for (const Case &c : cases) {
        // The folder is removed so that each case counts only its own files. The backup creates
        // the folder again when it runs.
        QDir(appPath() + "backupData").removeRecursively();   // the backup makes the folder again
        // The hour is written to config.ini and then loaded. The backup reads its settings from
        // memory, not from the file at each tick.
        IniWrite("ParaSet", "IfAutoBack", "1", appPath() + "config.ini");
        IniWrite("ParaSet", "IfAutoback_Clock", c.hour, appPath() + "config.ini");
        m_dm->LoadAutoBackupSettings();
        // A new frame for each case, so nothing from an earlier case carries over.
        TFrm_Frame frame;
        for (const char *tick : c.ticks) {
            Clock::setNow([tick] { return at(tick); });
            // One tick of the frame's timer. WaitForBackup blocks until any backup it started has
            // ended, so the file check does not race it. The backup timer must still be running
            // after every tick.
            frame.Timer1Timer();
            frame.WaitForBackup();
            EXPECT_TRUE(frame.BackupTimer()->isActive());
        }
        EXPECT_EQ(BackupFiles(), c.files) << c.hour << " " << c.ticks.first();
    }
}

TEST_F(ShellMainTest, BackupIsAnEncryptedCopyOfTheOpenDatabase)
{
    db().exec("insert into D_UserManage(UserCode,UserName,PassWord,Power,IFSys) values('bk1','备份员','pw','',0)");
    // With IfAutoBack "0", a tick at exactly the configured hour makes no file.
    SysSet.IfAutoBack = "0";
    SysSet.IfAutoback_Clock = "15";
    TFrm_Frame frame;
    Clock::setNow([] { return at("2024-05-06 15:00:00"); });
    frame.Timer1Timer();
    frame.WaitForBackup();
    EXPECT_TRUE(BackupFiles().isEmpty());   // automatic backup switched off

    // The next day at the same hour, with the switch on, a single file is written, named after
    // that tick's time.
    SysSet.IfAutoBack = "1";
    Clock::setNow([] { return at("2024-05-07 15:00:00"); });
    frame.Timer1Timer();
    frame.WaitForBackup();
    ASSERT_EQ(BackupFiles(), QStringList{"2024-05-07_150000.dat"});
    const QString file = appPath() + "backupData/2024-05-07_150000.dat";
    {
        db::Database copy;
        // The copy opens only with the program's database password. A wrong password makes open
        // throw DbError.
        copy.open(file, DatabasePassword());
        const db::Result r = copy.query("select UserName from D_UserManage where UserCode='bk1'");
        ASSERT_EQ(r.rowCount(), 1);
        EXPECT_EQ(r.value(0, 0).asString(), "备份员");
    }
    db::Database wrong;
    EXPECT_THROW(wrong.open(file, "not the password"), db::DbError);
    // the program goes on using its connection
    EXPECT_EQ(Scalar("select count(*) from D_UserManage where UserCode='bk1'"), "1");
}

TEST_F(ShellMainTest, FailedBackupLeavesNoFile)
{
    // The target folder does not exist, so BackupDatabase reports false. It neither creates that
    // folder nor leaves a partial file in backupData.
    EXPECT_FALSE(BackupDatabase(appPath() + "backupData/missing/x.dat"));
    EXPECT_TRUE(BackupFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(appPath() + "backupData/missing"));
}

TEST_F(ShellMainTest, AutomaticBackupReportsProgressAndLeavesTransactionsAlone)
{
    SysSet.IfAutoBack = "1";
    SysSet.IfAutoback_Clock = "15";
    TFrm_Frame frame;
    QList<int> steps;
    bool finished = false;
    // Progress values are collected in order. finished holds the flag passed by backupFinished.
    QObject::connect(&frame, &TFrm_Frame::backupProgress, [&](int p) { steps << p; });
    QObject::connect(&frame, &TFrm_Frame::backupFinished, [&](bool ok) { finished = ok; });
    // An open transaction with an uncommitted row. The backup copy must not contain that row
    // (count 0), while the program's database has it after the commit (count 1).
    db::Transaction work(db());   // a screen in the middle of its work
    db().exec("insert into D_UserManage(UserCode,UserName,PassWord,Power,IFSys) values('tx1','未提交','pw','',0)");
    Clock::setNow([] { return at("2024-05-07 15:00:00"); });
    frame.Timer1Timer();   // runs beside the open transaction, on a thread of its own
    frame.WaitForBackup();
    // The commit happens only after the backup ended, so the uncommitted row cannot have reached
    // the copy through a commit.
    work.commit();
    EXPECT_TRUE(finished);
    ASSERT_FALSE(steps.isEmpty());
    // Progress starts at 0 and ends at 100. Only those two ends are fixed; the steps in between
    // are not.
    EXPECT_EQ(steps.first(), 0);
    EXPECT_EQ(steps.last(), 100);
    db::Database copy;
    copy.open(appPath() + "backupData/2024-05-07_150000.dat", DatabasePassword());
    EXPECT_EQ(copy.query("select count(*) from D_UserManage where UserCode='tx1'").value(0, 0).asInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from D_UserManage where UserCode='tx1'"), "1");
}

TEST_F(ShellMainTest, ExitAsksLogsAndCompacts)
{
    LoginAs("admin");
    TFrm_Main main;
    main.show();
    // The first answer, No, refuses the exit. close() returns false, the child stays open and the
    // database stays open.
    messages.answers = {QMessageBox::No};
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(messages.wasShown("你确定要离开系统吗?"));
    EXPECT_EQ(OpenScreens(main), QStringList{"TFrm_HYCost"});
    EXPECT_TRUE(db().isOpen());

    messages.answers = {QMessageBox::Yes};
    // Yes lets the window close, which also closes the database.
    EXPECT_TRUE(main.close());
    EXPECT_FALSE(db().isOpen());
    // Reopening proves the compacted file still opens with its password. It also proves the exit
    // wrote its log line before closing.
    Restart();   // the compacted file opens with its password and kept the log line
    EXPECT_EQ(Scalar("select count(*) from T_SysLog where UserMan='admin' and OperInfo='操作员：admin 退出系统'"), "1");
}

TEST_F(ShellMainTest, ExitCompactsOnlyWhenFreePagesMakeItWorthIt)
{
    // Worth compacting needs at least a tenth of the pages free and at least 1 MB (1048576 bytes)
    // free. Row 1: 1000×1024 = 1024000 bytes is under 1 MB, so false. Row 2: 1024 of 10240 pages
    // at 1024 bytes is exactly a tenth and exactly 1 MB, so both limits count as reached. Row 3:
    // 9999 is just under a tenth of 100000. An empty file is never worth it.
    const struct {
        qint64 pages, free, pageSize;
        bool worth;
    } rules[] = {
        {10000, 1000, 1024, false},   // a tenth free, but under 1 MB
        {10240, 1024, 1024, true},    // a tenth and 1 MB
        {100000, 9999, 1024, false},  // 10 MB free, under a tenth
        {100000, 50000, 4096, true},
        {0, 0, 1024, false},
    };
    for (const auto &r : rules)
        EXPECT_EQ(WorthCompacting({r.pages, r.free, r.pageSize}), r.worth) << r.pages << " " << r.free;

    LoginAs("admin");
    const QString file = m_dm->DatabaseFile();
    // Each call builds a window, confirms the exit and reopens the database, so the file size is
    // read after a full exit.
    auto closeProgram = [&] {
        TFrm_Main main;
        main.show();
        messages.answers = {QMessageBox::Yes};
        EXPECT_TRUE(main.close());
        Restart();
    };
    // Nothing to gain: the file is left as it is.
    const qint64 before = QFileInfo(file).size();
    closeProgram();
    EXPECT_EQ(QFileInfo(file).size(), before);

    // After a large deletion the exit gives the space back.
    {
        db::Transaction tx(db());
        // 3000 lines of 400 characters in one transaction grow the file. Deleting them leaves
        // mostly free pages behind, and the second exit must shrink the file below half its grown
        // size.
        for (int i = 0; i < 3000; ++i)
            m_dm->WriteLog(QString(400, QLatin1Char('x')));
        tx.commit();
    }
    db().exec("delete from T_SysLog");
    const qint64 grown = QFileInfo(file).size();
    closeProgram();
    EXPECT_LT(QFileInfo(file).size(), grown / 2);
    // The first closeProgram's exit line was deleted along with the rest. The only one left is the
    // line from the second exit.
    EXPECT_EQ(Scalar("select count(*) from T_SysLog where OperInfo like '%退出系统'"), "1");
}
