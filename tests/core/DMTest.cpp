// The data module: start-up, settings record, rights, log lines.

#include "books/Books.h"
#include "schema/Schema.h"
#include "support/TestEnv.h"
#include "core/Operators.h"
#include "core/Routines.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

class DMTest : public KelvoTest {};

TEST_F(DMTest, MissingConfigGivesDefaults)
{
    // The fixture's folder starts without config.ini, so these values are the defaults LoadSysSet
    // falls back to.
    ASSERT_FALSE(QFile::exists(appPath() + "config.ini"));
    EXPECT_EQ(SysSet.IfInputPW, "0");
    EXPECT_EQ(SysSet.IfAutoBack, "0");
    EXPECT_EQ(SysSet.IfAutoback_Clock, "12");
}

TEST_F(DMTest, ConfigKeysAreRead)
{
    // The keys go under [ParaSet]. LoadSysSet is called again because the settings were already
    // read when the module opened, before the file had them.
    IniWrite("ParaSet", "IfInputPW", "1", appPath() + "config.ini");
    IniWrite("ParaSet", "IfAutoBack", "1", appPath() + "config.ini");
    IniWrite("ParaSet", "IfAutoback_Clock", "9", appPath() + "config.ini");
    m_dm->LoadSysSet();
    EXPECT_EQ(SysSet.IfInputPW, "1");
    EXPECT_EQ(SysSet.IfAutoBack, "1");
    EXPECT_EQ(SysSet.IfAutoback_Clock, "9");
}

TEST_F(DMTest, YesNoColumnsBecomeFlags)
{
    // The doubled quote in the SQL literal stores a single apostrophe. The NULL in IfUse_Show
    // checks that a null yes/no column becomes "0".
    db().exec("update T_SysSet set IfUse_Birthday=1, IfUse_Balance=0, IfUse_Show=NULL, CostStand=7, LessMoney=12.5,"
              " UnitName='小店''s'");
    m_dm->LoadSysSet();
    EXPECT_EQ(SysSet.IfUse_Birthday, "1");
    EXPECT_EQ(SysSet.IfUse_Balance, "0");
    EXPECT_EQ(SysSet.IfUse_Show, "0");   // Null reads as not set
    EXPECT_EQ(SysSet.CostStand, 7);
    EXPECT_DOUBLE_EQ(SysSet.LessMoney, 12.5);
    EXPECT_EQ(SysSet.UnitName, "小店's");
}

TEST_F(DMTest, EmptySettingsTableGivesZeros)
{
    // With no settings row at all, flags read "0", numbers read 0 and text reads empty; loading
    // does not fail.
    db().exec("delete from T_SysSet");
    m_dm->LoadSysSet();
    EXPECT_EQ(SysSet.IfUse_Birthday, "0");
    EXPECT_EQ(SysSet.CostStand, 0);
    EXPECT_TRUE(SysSet.UnitName.isEmpty());
}

TEST_F(DMTest, HasRightMatchesWholeEntries)
{
    // Each case sets the operator's system flag and power string. IsSys "1" grants any code, even
    // with an empty power. Otherwise a code must match a whole $NN; entry, so "2" is not granted
    // by "$12;". An empty flag with an empty power grants nothing.
    struct Case {
        const char *isSys, *power, *code;
        bool expected;
    } cases[] = {
        {"1", "", "18", true},            {"1", "$01;", "30", true},
        {"0", "$01;$12;", "12", true},    {"0", "$01;$12;", "2", false},
        {"0", "$01;$12;", "01", true},    {"0", "$01;$12;", "18", false},
        {"", "", "01", false},
    };
    for (const Case &c : cases) {
        CurUserIsSys = c.isSys;
        CurUserPower = c.power;
        EXPECT_EQ(m_dm->HasRight(c.code), c.expected) << c.isSys << " " << c.power << " " << c.code;
    }
}

TEST_F(DMTest, ProportionDividesFirst)
{
    // Integer arguments still give a fractional result: 2.5 from (10, 1, 4).
    EXPECT_DOUBLE_EQ(Tfrm_DM::Proportion(10, 1, 4), 2.5);
    EXPECT_DOUBLE_EQ(Tfrm_DM::Proportion(3, 2, 3), 2.0);
}

TEST_F(DMTest, LogLinesBeforeLoginCarryAdminAndKeepQuotes)
{
    // No one has signed in yet, so the fixture's current operator is admin, named 管理员. The
    // apostrophe in the text checks that the line is stored as written.
    EXPECT_EQ(CurUserCode, "admin");
    EXPECT_EQ(CurUserName, "管理员");
    m_dm->WriteLog("会员卡：[O'Neil] 充值");
    // Ordering by OperDate descending puts the newest log line in row 0.
    const db::Result r = db().query("select UserMan, OperInfo, OperDate from T_SysLog order by OperDate desc");
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.value(0, "UserMan").asString(), "admin");
    EXPECT_EQ(r.value(0, "OperInfo").asString(), "会员卡：[O'Neil] 充值");
    EXPECT_TRUE(r.value(0, "OperDate").asDateTime().isValid());
}

TEST(DMStartTest, UnopenableDatabaseFails)
{
    // There is no fixture here, so an application object is made first. The empty temporary folder
    // has no data file, so the constructor must throw.
    EnsureApplication();
    QTemporaryDir dir;
    // missing file
    EXPECT_THROW(Tfrm_DM dm(dir.path()), db::DbError);
    // a damaged file
    QDir(dir.path()).mkpath("Data");
    // The junk file sits where the module looks for its data, Data/JQ_CardMgr.dat, and holds 8192
    // 'x' bytes.
    QFile f(dir.path() + "/Data/JQ_CardMgr.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    try {
        Tfrm_DM dm(dir.path());
        FAIL() << "opened a damaged file";
    } catch (const db::DbError &e) {
        // The error shown for a damaged file must not carry the database password.
        EXPECT_FALSE(e.text().contains(DatabasePassword()));
    }
    // A failed construction leaves the global frm_DM null.
    EXPECT_EQ(frm_DM, nullptr);
}

TEST_F(DMTest, AnOlderFileIsBroughtToTheCurrentSchemaAtOpen)
{
    EXPECT_EQ(SchemaVersion(db()), kSchemaVersion) << "the delivered file carries the version";
    db().exec(QStringLiteral("insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostDate) "
                             "values('20260101000000','0000',5,'2026-01-01 10:00:00')"));
    db().exec(QStringLiteral("update T_MemberInfo set CurMoney=12.5,memberScore=7 where CodeID='0000'"));
    db().exec(QStringLiteral("insert into D_GoodsStore(GoodsID,GoodsName,GoodsCount) values('G1','茶',3.25)"));
    // The file as it was before returns named their sale and before the ledger: no
    // ExitCostID, no T_Ledger, no version.
    db().execScript(QStringLiteral(
        "CREATE TABLE T_Old AS SELECT CostID,CardID,CostMoney,CostScore,CostDate,CostMemo,IfMoney,XJJN,IfExitGoods,"
        "UserMan,SumMoney FROM T_MemberCostInfo;"
        "DROP TABLE T_MemberCostInfo; ALTER TABLE T_Old RENAME TO T_MemberCostInfo; "
        "DROP INDEX IX_MemberInfo_birthday; DROP TABLE T_Ledger; PRAGMA user_version = 0;"));
    // The select throws, which shows the rebuilt table really lacks ExitCostID.
    EXPECT_THROW(db().query(QStringLiteral("select ExitCostID from T_MemberCostInfo")), db::DbError);

    // The upgrade runs while the window system keeps being served (its progress dialog
    // stays painted): an event posted before the restart is handled during it.
    bool servedDuringUpgrade = false;
    // A queued call runs only when the event loop is served. The flag is therefore set only if
    // Restart processes events while it upgrades.
    QMetaObject::invokeMethod(qApp, [&] { servedDuringUpgrade = true; }, Qt::QueuedConnection);
    Restart();
    EXPECT_TRUE(servedDuringUpgrade);
    EXPECT_EQ(SchemaVersion(db()), kSchemaVersion);
    // sqlite_master is read with queryNative. The birthday index dropped above must have been
    // created again.
    EXPECT_EQ(db().queryNative(QStringLiteral("select name from sqlite_master where name='IX_MemberInfo_birthday'")).rowCount(), 1);
    const db::Result r = db().query(QStringLiteral("select CostMoney,ExitCostID,OpKey from T_MemberCostInfo"));
    ASSERT_EQ(r.rowCount(), 1);
    // OpKey, column 2, is null on the row that predates keys.
    EXPECT_TRUE(r.value(0, 2).isNull());
    // Version 4: a key names one consumption only.
    db().exec(QStringLiteral("update T_MemberCostInfo set OpKey='k1'"));
    EXPECT_THROW(db().exec(QStringLiteral("insert into T_MemberCostInfo(CostID,CardID,CostMoney,OpKey) "
                                          "values('20260101000001','0000',1,'K1')")),
                 db::DbError);
    // r was read before the OpKey update and still holds cost money 5 and a null ExitCostID.
    EXPECT_EQ(r.value(0, 0).asFloat(), 5);
    EXPECT_TRUE(r.value(0, 1).isNull());
    // The ledger opens with the stored values; the older consumption is not asked for rows.
    const db::Result opening = db().query(QStringLiteral("select Holder,Amount,AmountAfter,Score,ScoreAfter,Operation "
                                                         "from T_Ledger order by Account,Holder"));
    // There are two opening rows: member 0000 with balance 12.5 and score 7, and goods G1 with
    // 3.25. The member row is expected first under the Account, Holder order.
    ASSERT_EQ(opening.rowCount(), 2);
    EXPECT_EQ(opening.value(0, 0).asString(), QStringLiteral("0000"));
    EXPECT_EQ(opening.value(0, 1).asFloat(), 12.5);
    EXPECT_EQ(opening.value(0, 2).asFloat(), 12.5);
    EXPECT_EQ(opening.value(0, 3).asFloat(), 7);
    EXPECT_EQ(opening.value(0, 4).asFloat(), 7);
    EXPECT_EQ(opening.value(0, 5).asString(), books::kOpening);
    EXPECT_EQ(opening.value(1, 0).asString(), QStringLiteral("G1"));
    EXPECT_EQ(opening.value(1, 1).asFloat(), 3.25);
    // CheckBooks returns an empty text when the books agree.
    EXPECT_TRUE(books::CheckBooks(db()).isEmpty());

    // A current file opens unchanged.
    Restart();
    // Opening a file that is already current leaves its version unchanged.
    EXPECT_EQ(SchemaVersion(db()), kSchemaVersion);
}

// A file of a newer build is refused at start-up, naming both versions, and nothing is
// written to it.
TEST_F(DMTest, ANewerFileIsRefusedAtStartUpNamingBothVersions)
{
    // Version 99 is above kSchemaVersion. The fixture's module is dropped so the file can be read
    // and opened again.
    db().execScript(QStringLiteral("PRAGMA user_version = 99"));
    m_dm.reset();
    const QString file = appPath() + QStringLiteral("Data/JQ_CardMgr.dat");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are kept so they can be compared after the refused open, to show nothing was
    // written.
    const QByteArray before = f.readAll();
    f.close();
    EXPECT_FALSE(OpenDataModule(appPath()));
    // The message must name the file's version 99 and the program's version 7.
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("版本为 99")) && messages.lastText().contains(QStringLiteral("版本 7")))
        << messages.lastText().toStdString();
    EXPECT_EQ(frm_DM, nullptr);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // The constructor itself throws RefusedError, whereas OpenDataModule shows a message and
    // returns null.
    EXPECT_THROW(Tfrm_DM dm(appPath()), schema::RefusedError);
}

// On a server the version is the row of kelvo_meta, under the same rule.
class DMServerVersionTest : public KelvoTest {
protected:
    void SetUp() override
    {
        // The backend is chosen before the base SetUp runs, so the fixture builds a server
        // database.
        m_backend = Backend::Server;
        KelvoTest::SetUp();
    }
};

TEST_F(DMServerVersionTest, ANewerOrTooOldServerDatabaseIsRefused)
{
    EXPECT_EQ(SchemaVersion(db()), kSchemaVersion) << "initdb gives the server database the version";
    // One case is newer than the program and one is too old; each has its own message.
    const struct {
        int version;
        QString says;
    } cases[] = {
        {99, QStringLiteral("版本为 99，比本程序能使用的版本 7 新")},
        {2, QStringLiteral("服务器上的数据库版本为 2，本程序的版本为 7")},
    };
    for (const auto &c : cases) {
        db().execScript(QStringLiteral("UPDATE kelvo_meta SET user_version = %1").arg(c.version));
        m_dm.reset();
        EXPECT_FALSE(OpenDataModule(appPath()));
        EXPECT_TRUE(messages.lastText().contains(c.says)) << messages.lastText().toStdString();
        // A separate connection reads the version from the server to show that the refusal changed
        // nothing. The version is then set back and the module reopened, so the next case and
        // teardown have a working module.
        db::Database server;
        server.openServer(ServerUrl(appPath() + QStringLiteral("config.ini")));
        EXPECT_EQ(server.schemaVersion(), c.version) << "nothing was changed";
        server.execScript(QStringLiteral("UPDATE kelvo_meta SET user_version = %1").arg(kSchemaVersion));
        m_dm = OpenDataModule(appPath());
        ASSERT_TRUE(m_dm);
    }
}

// One program per data folder: a second start on the same folder is refused while the
// first runs, and starts once it has ended.
TEST_F(DMTest, ASecondProgramOnTheSameFolderIsRefused)
{
    // The fixture's module is dropped so that first is the only holder of the folder.
    m_dm.reset();
    std::unique_ptr<Tfrm_DM> first = OpenDataModule(appPath());
    ASSERT_TRUE(first);
    messages.clear();
    {
        // The refused second module lives in an inner scope, so it is destroyed before the checks.
        // Its refusal must leave frm_DM pointing at first.
        std::unique_ptr<Tfrm_DM> second = OpenDataModule(appPath());
        EXPECT_FALSE(second);
    }
    EXPECT_EQ(messages.lastText(), AlreadyRunningText(appPath() + QStringLiteral("Data/JQ_CardMgr.dat")));
    EXPECT_EQ(frm_DM, first.get());
    // The first goes on working.
    EXPECT_TRUE(first->WriteLog(QStringLiteral("仍在工作")));
    first.reset();
    // Once first has ended, a new open succeeds, so destroying the module releases the folder.
    m_dm = OpenDataModule(appPath());
    EXPECT_TRUE(m_dm);
}

// Control characters never reach the engine: every statement refuses them with one
// Chinese message (also a search), while memo texts keep their line breaks and tabs.
TEST_F(DMTest, ControlCharactersAreRefusedAtTheDatabase)
{
    // The refused texts are NUL inside a name, 0x01, an escape sequence and DEL. Each is passed as
    // a bound parameter.
    const QString nul(QChar(0));
    const QStringList refused = {QStringLiteral("王") + nul + QStringLiteral("五"), QStringLiteral("a\x01"),
                                 QStringLiteral("\x1b[0m"), QStringLiteral("x\x7f")};
    for (const QString &text : refused) {
        try {
            db().exec(QStringLiteral("update T_MemberInfo set memberName=? where CodeID='0000'"), {text});
            ADD_FAILURE() << "stored";
        } catch (const db::DbError &e) {
            // exec raises DbError with the fixed text, and the search below raises
            // ControlCharacterError.
            EXPECT_EQ(e.text(), db::ControlCharactersText());
        }
        EXPECT_THROW(db().query(QStringLiteral("select * from T_MemberInfo where memberName like ?"), {text}),
                     db::ControlCharacterError);
    }
    // The stored name must not be the first refused text.
    EXPECT_NE(Scalar(QStringLiteral("select memberName from T_MemberInfo where CodeID='0000'")), refused.first());
    // Carriage return, line feed and tab are allowed in a memo and are kept.
    const QString memo = QStringLiteral("第一行\r\n第二行\t完");
    db().exec(QStringLiteral("update T_MemberInfo set RemarkInfo=? where CodeID='0000'"), {memo});
    EXPECT_EQ(Scalar(QStringLiteral("select RemarkInfo from T_MemberInfo where CodeID='0000'")), memo);
}

TEST_F(DMTest, AnUnreadableSettingsTableIsToldAndTheProgramGoesOn)
{
    // The ini value is written before the table is dropped. The checks below then show the config
    // is still read while the table's values fall back to zero.
    IniWrite("ParaSet", "IfInputPW", "1", appPath() + "config.ini");
    db().execScript(QStringLiteral("DROP TABLE T_SysSet;"));
    messages.clear();
    // Restart must not throw. It shows a message captioned 错误 and still leaves a data module in
    // frm_DM.
    ASSERT_NO_THROW(Restart());
    ASSERT_NE(frm_DM, nullptr);
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("错误"));
    EXPECT_EQ(SysSet.CostStand, 0);
    EXPECT_EQ(SysSet.IfInputPW, "1");
    EXPECT_EQ(SysSet.IfAutoback_Clock, "12");
}

// A version-3 file kept its passwords as text in a 20-character column; at open they
// become salted hashes in a column that holds one, and the same passwords still sign in.
TEST_F(DMTest, TheUpgradeHashesStoredPasswords)
{
    // These are plain-text passwords: admin's own, op1's with spaces around it, and member 1001's
    // 8888.
    db().exec(QStringLiteral("update D_UserManage set PassWord='admin' where UserCode='admin'"));
    db().exec(QStringLiteral("insert into D_UserManage(UserCode,UserName,PassWord,Power) values('op1','甲',' pw ','')"));
    db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName,memberKind,PassWord) values('1001','张',2,'8888')"));
    // The ledger row count before the upgrade is kept, to show the upgrade opens no second set of
    // books.
    const QString ledgerRows = Scalar(QStringLiteral("select count(*) from T_Ledger"));
    // writable_schema rewrites the stored table definition back to the 20-character check and sets
    // version 3, so Restart runs the upgrade from 3.
    db().execScript(QStringLiteral(
        "PRAGMA writable_schema=ON;"
        "UPDATE sqlite_master SET sql=replace(sql,'length(PassWord) <= 128','length(PassWord) <= 20')"
        " WHERE type='table' AND name='T_MemberInfo';"
        "PRAGMA writable_schema=OFF; PRAGMA user_version = 3;"));
    Restart();
    EXPECT_EQ(SchemaVersion(db()), kSchemaVersion);
    EXPECT_TRUE(IsHashOf(Scalar(QStringLiteral("select PassWord from D_UserManage where UserCode='admin'")), "admin"));
    // op1's stored ' pw ' hashes as "pw", so the surrounding spaces are dropped. Sign-in with "PW"
    // still fails below, so case counts.
    EXPECT_TRUE(IsHashOf(Scalar(QStringLiteral("select PassWord from D_UserManage where UserCode='op1'")), "pw"));
    EXPECT_TRUE(IsHashOf(Scalar(QStringLiteral("select PassWord from T_MemberInfo where CodeID='1001'")), "8888"));
    // Member 0000 had no password, and its empty value stays empty.
    EXPECT_EQ(Scalar(QStringLiteral("select PassWord from T_MemberInfo where CodeID='0000'")), QString());
    EXPECT_TRUE(db().queryNative(QStringLiteral("select sql from sqlite_master where name='T_MemberInfo'"))
                    .value(0, 0).asString().contains(QStringLiteral("length(PassWord) <= 128")));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_Ledger")), ledgerRows) << "the books are not opened twice";
    EXPECT_EQ(db().queryNative(QStringLiteral("PRAGMA integrity_check")).value(0, 0).asString(), QStringLiteral("ok"));
    EXPECT_EQ(operators::CheckSignIn(db(), "admin", "admin").status, operators::SignIn::SignedIn);
    EXPECT_EQ(operators::CheckSignIn(db(), "op1", "pw").status, operators::SignIn::SignedIn);
    EXPECT_EQ(operators::CheckSignIn(db(), "op1", "PW").status, operators::SignIn::WrongPassword);
}

// config.ini names a PostgreSQL server; the password stays out of it.
TEST(DMServerConfigTest, TheServerUrlComesFromConfigAndAKeyFileOnlyTheUserReads)
{
    EnsureApplication();
    QTemporaryDir dir;
    const QString config = dir.filePath("config.ini");
    // Without a [DataBase] section the URL is empty.
    EXPECT_EQ(ServerUrl(config), "");   // no [DataBase] section: the file
    IniWrite("DataBase", "Server", "db.shop.lan", config);
    IniWrite("DataBase", "Port", "5433", config);
    IniWrite("DataBase", "Database", "kelvo", config);
    IniWrite("DataBase", "User", "counter", config);
    EXPECT_EQ(ServerUrl(config), "postgresql://counter@db.shop.lan:5433/kelvo?connect_timeout=5");
    // A primary and its standby: the counter takes the one that accepts writes.
    IniWrite("DataBase", "Server", "db1.shop.lan, db2.shop.lan:5440", config);
    // Hosts are split on the comma. The first takes the Port value 5433, the second keeps its own
    // 5440, and target_session_attrs=read-write is added.
    EXPECT_EQ(ServerUrl(config), "postgresql://counter@db1.shop.lan:5433,db2.shop.lan:5440/kelvo"
                                 "?connect_timeout=5&target_session_attrs=read-write");
    IniWrite("DataBase", "Server", "db.shop.lan", config);

    IniWrite("DataBase", "PassFile", "kelvo.pgpass", config);
    // A PassFile that is named but does not exist throws.
    EXPECT_THROW(ServerUrl(config), db::DbError);   // named but missing
    QFile key(dir.filePath("kelvo.pgpass"));
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("db.shop.lan:5433:kelvo:counter:secret\n");
    key.close();
    // A key file that group and others can read is refused, with a message naming 0600.
    key.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    try {
        ServerUrl(config);
        FAIL() << "a key file others can read was taken";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().contains("0600")) << e.text().toStdString();
    }
    key.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString url = ServerUrl(config);
    // The URL points to the key file by its absolute path and never contains the password itself.
    EXPECT_TRUE(url.contains("passfile=" + QFileInfo(key).absoluteFilePath())) << url.toStdString();
    EXPECT_FALSE(url.contains("secret"));
}

TEST(DMServerConfigTest, AnUnreachableServerSaysWhy)
{
    EnsureApplication();
    QTemporaryDir dir;
    const QString config = dir.filePath("config.ini");
    // Port 1 on the loopback address is expected to refuse the connection. The handler collects
    // exactly one message, which starts with the connection-failed text.
    IniWrite("DataBase", "Server", "127.0.0.1", config);
    IniWrite("DataBase", "Port", "1", config);
    TestMessages messages;
    Messages::SetHandler(&messages);
    EXPECT_EQ(OpenDataModule(dir.path()), nullptr);
    Messages::SetHandler(nullptr);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith("数据库连接失败,请检查配置文件！\n无法连接数据库服务器"))
        << messages.shown[0].text.toStdString();
}
