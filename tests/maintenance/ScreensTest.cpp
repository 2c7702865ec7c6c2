// The log viewer and the backup, restore and clearing screen, driven by their controls.

#include "support/TestEnv.h"
#include "core/Clock.h"
#include "core/DBGridEh.h"
#include "core/Routines.h"
#include "maintenance/Ut_BackUpRecover.h"
#include "maintenance/Ut_LogManage.h"
#include "members/Ut_BackMemberCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <memory>

namespace {

// Parses a fixed "yyyy-MM-dd HH:mm:ss" text into the moment that the tests feed to the clock.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class LogManageTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs(QStringLiteral("admin"));
        // The clock is pinned to 2024-06-30 10:00 so the default period and backup file names are
        // predictable.
        Clock::setNow([] { return at("2024-06-30 10:00:00"); });
    }

    void Log(const char *moment, const char *user, const QString &text)
    {
        db().exec(QStringLiteral("insert into T_SysLog(OperDate,UserMan,OperInfo) values(?,?,?)"),
                  {QString::fromLatin1(moment), QString::fromLatin1(user), text});
    }

    // The screen is shown before it is returned, so anything done on showing has already run. The
    // unique_ptr destroys it at the end of the test.
    std::unique_ptr<TFrm_LogManage> Screen()
    {
        auto s = std::make_unique<TFrm_LogManage>();
        s->show();
        return s;
    }

    // Reads the OperInfo column row by row in grid order, which the cases expect to be newest
    // first.
    static QStringList Texts(TFrm_LogManage *s)
    {
        QStringList out;
        for (int r = 0; r < s->DBGridEh1->RowCount(); ++r)
            out << s->DBGridEh1->Value(r, QStringLiteral("OperInfo")).asString();
        return out;
    }
};

TEST_F(LogManageTest, ShowsThePeriodOperatorsAndAnEmptyList)
{
    auto s = Screen();
    // The default period runs from one month before the clock date up to the clock date.
    EXPECT_EQ(s->DT_From->date(), QDate(2024, 5, 31));
    EXPECT_EQ(s->DT_End->date(), QDate(2024, 6, 30));
    EXPECT_EQ(s->RzCmb_User->itemText(0), QStringLiteral("-所有人员-"));
    // The first item of the operator combo stands for every operator and carries the data value
    // 9999, which the search cases also use.
    EXPECT_EQ(ComboValue(s->RzCmb_User), QStringLiteral("9999"));
    EXPECT_GT(s->RzCmb_User->count(), 1);
    // Opening the screen runs no search, so the list is empty and delete stays disabled until a
    // row is shown.
    EXPECT_EQ(s->DBGridEh1->RowCount(), 0);
    EXPECT_FALSE(s->RzBit_Delete->isEnabled());
}

TEST_F(LogManageTest, SearchesByPeriodOperatorTextAndBracketedCard)
{
    Log("2024-06-01 08:00:00", "admin", QStringLiteral("会员卡：[1001] 充值 100.00"));
    // The card 10011 must not match a search for 1001, and the row at 191 mentions 1001 without
    // brackets. So the card search matches the number only inside brackets.
    Log("2024-06-02 09:00:00", "admin", QStringLiteral("会员卡：[10011] 充值 50.00"));
    Log("2024-06-10 23:59:00", "op1", QStringLiteral("会员卡：[1001] 消费 20.00"));
    // Midnight of 2024-06-11 lies just past the end day 2024-06-10, so the end-day case must not
    // return it.
    Log("2024-06-11 00:00:00", "admin", QStringLiteral("会员卡：[1001] 消费 5.00"));
    Log("2024-06-03 10:00:00", "admin", QStringLiteral("商品 1001 入库 100%"));
    // Adding op1 as a user puts it in the operator combo with op1 as its data value.
    db().exec(QStringLiteral("insert into D_UserManage(UserCode,UserName,PassWord,Power,IFSys) values('op1','收银一','1','',0)"));

    struct Case {
        const char *name;
        QDate from, to;
        const char *user, *text, *card;
        QStringList found;   // newest first
    } cases[] = {
        {"card in brackets only", {2024, 6, 1}, {2024, 6, 30}, "9999", "", "1001",
         {QStringLiteral("会员卡：[1001] 消费 5.00"), QStringLiteral("会员卡：[1001] 消费 20.00"),
          QStringLiteral("会员卡：[1001] 充值 100.00")}},
        {"the end day up to 23:59", {2024, 6, 10}, {2024, 6, 10}, "9999", "", "",
         {QStringLiteral("会员卡：[1001] 消费 20.00")}},
        {"text and card combine", {2024, 6, 1}, {2024, 6, 30}, "9999", "充值", "1001",
         {QStringLiteral("会员卡：[1001] 充值 100.00")}},
        {"operator", {2024, 6, 1}, {2024, 6, 30}, "op1", "", "", {QStringLiteral("会员卡：[1001] 消费 20.00")}},
        {"wildcards are literal", {2024, 6, 1}, {2024, 6, 30}, "9999", "100%", "", {QStringLiteral("商品 1001 入库 100%")}},
        {"a quote finds nothing and breaks nothing", {2024, 6, 1}, {2024, 6, 30}, "9999", "'", "", {}},
    };
    auto s = Screen();
    for (const Case &c : cases) {
        s->DT_From->setDate(c.from);
        s->DT_End->setDate(c.to);
        // The operator is chosen by the combo's data value, not by its text.
        s->RzCmb_User->setCurrentIndex(s->RzCmb_User->findData(QString::fromLatin1(c.user)));
        s->RzEd_Query->setText(QString::fromUtf8(c.text));
        s->RzEd_QueryID->setText(QString::fromLatin1(c.card));
        s->RzBit_Query->click();
        EXPECT_EQ(Texts(s.get()), c.found) << c.name;
        // Delete is enabled exactly when the search found rows.
        EXPECT_EQ(s->RzBit_Delete->isEnabled(), !c.found.isEmpty()) << c.name;
    }
    // No case shows a message, including the one whose text is a single quote.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(LogManageTest, MemberLookupFillsTheCardNumber)
{
    auto s = Screen();
    // The member lookup dialog is stubbed: it marks a selection of card 2002 and is accepted
    // without being shown.
    messages.dialogs[QStringLiteral("TFrm_BackMemberCode")] = [](QDialog *d) {
        auto *lookup = static_cast<TFrm_BackMemberCode *>(d);
        lookup->Selected = true;
        lookup->SelCodeID = QStringLiteral("2002");
        return int(QDialog::Accepted);
    };
    s->RzBit_CXRY->click();
    EXPECT_EQ(s->RzEd_QueryID->text(), QStringLiteral("2002"));
}

TEST_F(LogManageTest, DeletingAsksWithNoAsDefaultAndRemovesOnlyTheCurrentLine)
{
    Log("2024-06-01 08:00:00", "admin", QStringLiteral("第一行"));
    // Two rows have the same moment and text, so deleting must remove only the current line, not
    // every row that matches it.
    Log("2024-06-01 08:00:00", "admin", QStringLiteral("第一行"));   // the same text twice
    auto s = Screen();
    s->RzBit_Query->click();
    ASSERT_EQ(s->DBGridEh1->RowCount(), 2);

    // The first delete is answered No and nothing is removed. The later clicks have no queued
    // answer, and they delete.
    messages.answers = {QMessageBox::No};
    s->RzBit_Delete->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("你确定要删除当前操作日志吗?"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_SysLog")), QStringLiteral("2"));

    s->RzBit_Delete->click();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_SysLog")), QStringLiteral("1"));
    // After a delete the grid is refreshed and the current line moves to the remaining row.
    EXPECT_EQ(s->DBGridEh1->RowCount(), 1);
    EXPECT_TRUE(s->RzBit_Delete->isEnabled());
    s->RzBit_Delete->click();
    EXPECT_EQ(s->DBGridEh1->RowCount(), 0);
    EXPECT_FALSE(s->RzBit_Delete->isEnabled());   // the only line went
}

class BackUpRecoverTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        // If the base fixture skipped the test, nothing else is set up.
        if (IsSkipped())
            return;
        // Backup and restore work on the database file, so the test is skipped for the Postgres
        // dialect.
        if (db().dialect() == db::Dialect::Postgres)
            GTEST_SKIP() << "backups of the file";
        LoginAs(QStringLiteral("admin"));
        Clock::setNow([] { return at("2024-06-30 10:00:00"); });
    }

    std::unique_ptr<TFrm_BackUpRecover> Screen()
    {
        auto s = std::make_unique<TFrm_BackUpRecover>();
        s->show();
        return s;
    }

    // Lists the plain files in backupData sorted by name, so hidden leftovers and subfolders do
    // not count.
    QStringList BackupFiles() { return QDir(appPath() + "backupData").entryList(QDir::Files, QDir::Name); }
};

TEST_F(BackUpRecoverTest, PagesFollowTheRights)
{
    struct Case {
        const char *power;
        const char *isSys;
        bool backup, restore, clear;
        const char *first;
    } cases[] = {
        {"$19;$20;$21;", "0", true, true, true, "TabSheet1"},
        {"$21;", "0", false, false, true, "TabSheet3"},
        {"$20;$21;", "0", false, true, true, "TabSheet2"},
        {"$19;", "0", true, false, false, "TabSheet1"},
        {"", "1", true, true, true, "TabSheet1"},
    };
    // $19, $20 and $21 grant the backup, restore and clearing pages. A system user sees all three
    // even with no rights. The current page is the first one shown.
    for (const Case &c : cases) {
        CurUserPower = QString::fromLatin1(c.power);
        CurUserIsSys = QString::fromLatin1(c.isSys);
        auto s = Screen();
        EXPECT_EQ(s->PageShown(s->TabSheet1), c.backup) << c.power;
        EXPECT_EQ(s->PageShown(s->TabSheet2), c.restore) << c.power;
        EXPECT_EQ(s->PageShown(s->TabSheet3), c.clear) << c.power;
        EXPECT_EQ(s->RzPageControl1->currentWidget()->objectName(), QString::fromLatin1(c.first)) << c.power;
        // The shared connection is open again after the compaction on showing.
        EXPECT_TRUE(db().isOpen());
    }
}

TEST_F(BackUpRecoverTest, ShowingSetsRangesPathAndAutomaticBackup)
{
    // The automatic backup settings are read from config.ini when the screen is shown.
    IniWrite("ParaSet", "IfAutoBack", "1", appPath() + "config.ini");
    IniWrite("ParaSet", "IfAutoback_Clock", "9", appPath() + "config.ini");
    auto s = Screen();
    // Against the clock date 2024-06-30, the clearing range runs from 24 months back to 12 months
    // back.
    EXPECT_EQ(s->RzDT_From->date(), QDate(2022, 6, 30));
    EXPECT_EQ(s->RzDT_End3->date(), QDate(2023, 6, 30));
    // A kind's date edits stay disabled until its checkbox is ticked.
    EXPECT_FALSE(s->RzDT_From->isEnabled());
    s->RzChk_ClearCostInfo->setChecked(true);
    EXPECT_TRUE(s->RzDT_From->isEnabled());
    EXPECT_EQ(s->RzEd_BackUpPath->text(), appPath() + "backupData");
    EXPECT_TRUE(s->RzChk_AutoBack->isChecked());
    EXPECT_EQ(s->RzAuto_Clock->value(), 9);
    s->RzChk_AutoBack->setChecked(false);
    EXPECT_FALSE(s->RzAuto_Clock->isEnabled());
}

// Opening the screen clears what cut-off backups and compactions left; finished backups stay.
TEST_F(BackUpRecoverTest, ShowingRemovesLeftoversOfCutOffRuns)
{
    // Two dot-named temporary files imitate interrupted backup and compaction runs; the third is a
    // finished backup that must stay.
    for (const QString &name : {appPath() + "backupData/.kelvo-tmp-backup-Qw12Er", appPath() + "Data/.kelvo-tmp-compact-Ty34Ui",
                                appPath() + "backupData/2024-01-01_080000.dat"}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    auto s = Screen();
    // The Hidden flag lists dot-named files too, so a leftover that was not removed would show up
    // here.
    EXPECT_EQ(QDir(appPath() + "backupData").entryList(QDir::Files | QDir::Hidden), QStringList{"2024-01-01_080000.dat"});
    // Only the database file itself is left in the Data folder.
    EXPECT_EQ(QDir(appPath() + "Data").entryList(QDir::Files | QDir::Hidden), QStringList{"JQ_CardMgr.dat"});
}

TEST_F(BackUpRecoverTest, BackupStoresTheSettingsAndWritesTheFile)
{
    auto s = Screen();
    s->RzChk_AutoBack->setChecked(true);
    s->RzAuto_Clock->setValue(7);
    s->RzBit_BackUP->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("备份成功!!"));
    // The backup name comes from the clock in the form yyyy-MM-dd_HHmmss.
    EXPECT_EQ(BackupFiles(), QStringList{"2024-06-30_100000.dat"});
    EXPECT_EQ(SysSet.IfAutoBack, "1");
    EXPECT_EQ(SysSet.IfAutoback_Clock, "7");

    // Unticked: stored as off, and still a backup; the same second replaces the file.
    s->RzChk_AutoBack->setChecked(false);
    s->RzBit_BackUP->click();
    EXPECT_EQ(SysSet.IfAutoBack, "0");
    // Turning the automatic backup off stores only the off flag; the hour 7 stays in config.ini.
    EXPECT_EQ(IniRead("ParaSet", "IfAutoback_Clock", "", appPath() + "config.ini"), "7");
    // The second backup falls in the same second, has the same name and replaces the file.
    EXPECT_EQ(BackupFiles(), QStringList{"2024-06-30_100000.dat"});

    // The nested folder does not exist, so the backup fails and the error caption is used.
    s->RzEd_BackUpPath->setText(appPath() + "backupData/x/y");
    s->RzBit_BackUP->click();
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("错误"));
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("备份失败!")));
}

TEST_F(BackUpRecoverTest, RestoreAsksChecksAndReportsTheOutcome)
{
    auto s = Screen();
    s->RzBit_BackUP->click();
    // This member is added after the backup, so restoring that backup must remove it.
    db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName,memberKind,CurState) values('R1','后来',2,1)"));

    messages.clear();
    messages.answers = {QMessageBox::No};
    // Restoring first asks with a warning. Answered No, it shows nothing else.
    s->RzBit_Recover->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("警告"));

    // With no file entered, the restore stops and asks for a file to be chosen.
    s->RzBit_Recover->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("请选择要恢复的数据!"));

    // A file that is not a database: refused, the data stays.
    const QString bad = appPath() + "backupData/bad.dat";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    s->RzEd_Recover->setText(bad);
    s->RzBit_Recover->click();
    EXPECT_TRUE(messages.lastText().startsWith(QStringLiteral("恢复失败!")));
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("错误"));
    // A failed restore leaves the current data untouched, so the row added after the backup is
    // still there.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_MemberInfo where CodeID='R1'")), "1");

    s->RzEd_Recover->setText(appPath() + "backupData/2024-06-30_100000.dat");
    s->RzBit_Recover->click();
    EXPECT_EQ(messages.lastText(), QStringLiteral("恢复成功!"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_MemberInfo where CodeID='R1'")), "0");
}

TEST_F(BackUpRecoverTest, ClearingAsksWithNoAsDefaultAndReportsTheRows)
{
    // This moment is the last second of the default end day 2023-06-30, so the inclusive range
    // takes it.
    db().exec(QStringLiteral("insert into T_SysLog(OperDate,UserMan,OperInfo) values('2023-06-30 23:59:59','admin','旧')"));
    auto s = Screen();
    s->RzChk_ClearLog->setChecked(true);
    messages.answers = {QMessageBox::No};
    s->RzBit_Clear->click();
    // Answered No, the clearing removes nothing.
    EXPECT_EQ(messages.lastText(), QStringLiteral("你确定要清除你选择的数据库记录吗？"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_SysLog where OperInfo='旧'")), "1");
    s->RzBit_Clear->click();
    // On the confirmed run the report names each ticked kind with its count of removed rows.
    EXPECT_EQ(messages.lastText(), QStringLiteral("清除成功!\n日志记录：1 条"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_SysLog where OperInfo='旧'")), "0");
}
