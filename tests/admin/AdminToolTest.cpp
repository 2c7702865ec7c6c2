// kelvo-admin run as a separate process, as the build and a shop's technician run it,
// plus the rows of the database it delivers.

#include "support/TestEnv.h"

#include "BuildConfig.h"
#include "platform/db/Database.h"
#include "platform/db/Maintenance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Result of one run of a child process. A code of -1 means the process did not start, did not
// finish in time or ended abnormally; only a normal exit carries its own exit code.
struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

// The tool's executable comes from the KELVO_ADMIN environment variable when it is set and not
// empty. Otherwise it is the kelvo-admin file in the build's application folder, so the tests run
// against what the build produced.
QString adminPath()
{
    const QString fromEnv = qEnvironmentVariable("KELVO_ADMIN");
    return fromEnv.isEmpty() ? QStringLiteral(KELVO_APP_DIR "/kelvo-admin") : fromEnv;
}

// Starts the program and waits for it to end. Output is decoded as UTF-8, because the tool prints
// Chinese names and messages.
ToolRun runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ToolRun r;
    // The wait is capped at 600000 ms (ten minutes), long enough for a large demo fill. A failed
    // start or a time-out returns the default result: code -1 and both streams empty.
    if (!p.waitForStarted() || !p.waitForFinished(600000))
        return r;
    // A crash counts as -1, like a failure to start, so no test mistakes it for exit code 0.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

ToolRun admin(const QStringList &args)
{
    return runProgram(adminPath(), args);
}

// SHA-256 of the whole file. Tests compare it before and after to prove that a refused command
// left the bytes untouched. A file that cannot be opened gives an empty digest.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A copy of `file` at `copy` marked as schema version `version`; false when the copy fails.
bool CopyAtVersion(const QString &file, const QString &copy, int version)
{
    // QFile::copy does not overwrite an existing target, so each copy needs a fresh name.
    if (!QFile::copy(file, copy))
        return false;
    db::Database d;
    // The engine opens the copy with the compiled-in password. Only the version mark is rewritten,
    // so the tables stay those of the current schema while the file claims another version.
    d.open(copy, QStringLiteral(KELVO_DB_PASSWORD));
    d.execScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
    return true;
}

// Each test gets its own temporary folder holding a database fresh from `initdb`, so no test sees
// another's changes. The folder is removed with the fixture.
class AdminTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("JQ_CardMgr.dat"));
        const ToolRun r = admin({QStringLiteral("initdb"), file});
        // A failed `initdb` stops the test here, because every later step would only repeat the
        // same failure.
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
    }

    // `sql` runs one statement against the fixture's file through the tool. It prints a header
    // line of column names followed by one line per row, or the count of changed rows.
    ToolRun sql(const QString &statement) { return admin({QStringLiteral("sql"), file, statement}); }
    // The single value of a one-column, one-row select.
    QString scalar(const QString &statement)
    {
        const ToolRun r = sql(statement);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return r.out.split(QLatin1Char('\n')).value(1);
    }

    QTemporaryDir dir;
    QString file;
};

// `initdb` on a file that already exists must fail with exit code 1, give a reason on stderr and
// keep the file's bytes as they were.
TEST_F(AdminTool, InitDbRefusesToOverwriteAnExistingFile)
{
    const QByteArray before = digest(file);
    const ToolRun r = admin({QStringLiteral("initdb"), file});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_EQ(digest(file), before);
}

TEST_F(AdminTool, InitDbIntoAMissingFolderFailsAndLeavesNothing)
{
    // The target's folders do not exist. The tool must not create them, and no partial file may be
    // left behind.
    const QString target = dir.filePath(QStringLiteral("no/such/folder/x.dat"));
    const ToolRun r = admin({QStringLiteral("initdb"), target});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(AdminTool, SqlPrintsHeaderAndRowsSeparatedByTabs)
{
    const ToolRun r = sql(QStringLiteral("select CodeID,memberName from T_MemberInfo where CodeID='0000'"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Fields are separated by tabs and every line ends with a newline, including the last. The
    // delivered no-card customer has code 0000.
    EXPECT_EQ(r.out, QStringLiteral("CodeID\tmemberName\n0000\t无卡客户\n"));
}

TEST_F(AdminTool, SqlPrintsValuesAsTheProgramReadsThem)
{
    // Yes/No as True/False, numbers in shortest form, Null as an empty field, dates as stored.
    EXPECT_EQ(sql(QStringLiteral("select IfUse_Birthday,IfUse_ModiMoney,KeepDay,LessMoney from T_SysSet")).out,
              QStringLiteral("IfUse_Birthday\tIfUse_ModiMoney\tKeepDay\tLessMoney\nTrue\tFalse\t7\t50\n"));
    // The no-card customer has no birthday, so that null prints as an empty field. Its level's
    // rate prints as 1, not 1.0, because numbers are printed in their shortest form.
    EXPECT_EQ(sql(QStringLiteral("select birthday,rate from T_MemberInfo a, D_MemberLevel b "
                                 "where a.CardLevel=b.ID and CodeID='0000'"))
                  .out,
              QStringLiteral("birthday\trate\n\t1\n"));
    // The date is written and read back to show that the tool prints a stored date exactly as it
    // was stored, with no reformatting.
    sql(QStringLiteral("update T_MemberInfo set AddDate='2025-03-04 05:06:07' where CodeID='0000'"));
    EXPECT_EQ(scalar(QStringLiteral("select AddDate from T_MemberInfo where CodeID='0000'")),
              QStringLiteral("2025-03-04 05:06:07"));
}

TEST_F(AdminTool, SqlPrintsTheNumberOfRowsChanged)
{
    // Statements that change rows print only the number of rows they changed. The first case
    // expects 3 because the delivered data holds three ordinary levels (SysSet=0). The insert and
    // the delete each touch the one row with KindID 77.
    const struct {
        const char *statement;
        const char *printed;
    } cases[] = {
        {"update D_MemberLevel set rate=0.8 where SysSet=0", "3\n"},
        {"update D_MemberLevel set rate=0.8 where ID='none'", "0\n"},
        {"insert into D_GoodsKind(KindID,KindName,SysSet) values('77','测试',0)", "1\n"},
        {"delete from D_GoodsKind where KindID='77'", "1\n"},
    };
    for (const auto &c : cases) {
        const ToolRun r = sql(QString::fromUtf8(c.statement));
        EXPECT_EQ(r.code, 0) << c.statement << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, QString::fromUtf8(c.printed)) << c.statement;
    }
    // Reading the levels back shows the update really stored its rate, not just reported a count.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from D_MemberLevel where rate=0.8")), QStringLiteral("3"));
}

TEST_F(AdminTool, BadStatementsExitWithTheErrorOnStderr)
{
    // The three cases are a syntax error, an unknown table, and an insert that repeats the no-card
    // customer's code, which the unique key rejects. Each must exit with code 1, print nothing on
    // stdout and put the reason on stderr.
    for (const char *statement : {"selec CodeID from T_MemberInfo", "select nothing from T_NoSuchTable",
                                  "insert into T_MemberInfo(CodeID) values('0000')"}) {
        const ToolRun r = sql(QString::fromUtf8(statement));
        EXPECT_EQ(r.code, 1) << statement;
        EXPECT_TRUE(r.out.isEmpty()) << statement;
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << statement;
    }
}

TEST_F(AdminTool, CheckReportsOk)
{
    const ToolRun r = admin({QStringLiteral("check"), file});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // A fresh database passes every check, and the tool prints exactly `ok`.
    EXPECT_EQ(r.out, QStringLiteral("ok\n"));
}

TEST_F(AdminTool, CheckListsEveryDifferenceOfTheBooks)
{
    // Changed outside any operation: no ledger row explains it.
    ASSERT_EQ(sql(QStringLiteral("update T_MemberInfo set CurMoney=9.5,memberScore=3 where CodeID='0000'")).code, 0);
    // The balance and score are changed with no ledger row behind them. The check therefore
    // reports four differences for card 0000: the current balance and score, and the values after
    // the last change, each compared with the ledger.
    const QString expected = QStringLiteral("card 0000: balance is 0.00 by the ledger, 9.50 stored\n"
                                            "card 0000: score is 0.00 by the ledger, 3.00 stored\n"
                                            "card 0000: value after the last change is 0.00 by the ledger, 9.50 stored\n"
                                            "card 0000: score after the last change is 0.00 by the ledger, 3.00 stored\n");
    // The full check and the books-only check must list the same differences, and both must exit
    // with 1.
    for (const QStringList &args : {QStringList{QStringLiteral("check"), file},
                                    QStringList{QStringLiteral("check"), file, QStringLiteral("--books-only")}}) {
        const ToolRun r = admin(args);
        EXPECT_EQ(r.code, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.out, expected);
        EXPECT_TRUE(r.err.contains(QStringLiteral("the books do not balance (4 differences)"))) << r.err.toStdString();
    }
    // A recharge row nobody booked.
    ASSERT_EQ(sql(QStringLiteral("update T_MemberInfo set CurMoney=0,memberScore=0 where CodeID='0000'")).code, 0);
    // The balance and score are first put back so that they agree with the ledger. Then a recharge
    // row is written directly, so the only difference left is a recharge with no ledger rows. The
    // check must report just that line.
    ASSERT_EQ(sql(QStringLiteral("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,PayDate) values('0000',0,0,now())"))
                  .code,
              0);
    const ToolRun r = admin({QStringLiteral("check"), file, QStringLiteral("--books-only")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QStringLiteral("recharge 1 (0000): no ledger rows\n"));
}

TEST_F(AdminTool, CheckFailsOnADamagedOrMissingFile)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 2000 bytes of 'x' are written from byte offset 3000 on, spoiling the pages there while the
    // file keeps its size. The check must not report `ok`.
    f.seek(3000);
    f.write(QByteArray(2000, 'x'));
    f.close();
    ToolRun r = admin({QStringLiteral("check"), file});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out, QStringLiteral("ok\n"));

    // A path that does not exist must also fail with exit code 1 and give a reason on stderr.
    r = admin({QStringLiteral("check"), dir.filePath(QStringLiteral("missing.dat"))});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

TEST_F(AdminTool, CheckTellsEachKindOfBadFile)
{
    QFile delivered(file);
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    // The bytes of the delivered file are the starting point for each damaged variant below.
    const QByteArray bytes = delivered.readAll();
    delivered.close();
    // Writes content under a new name in the temporary folder and returns its path. Truncate
    // ensures that a shorter content never leaves old bytes at the end.
    auto write = [&](const QString &name, const QByteArray &content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    };
    // An older or foreign file: opens, but the schema is not the program's.
    auto altered = [&](const QString &name, const char *script) {
        const QString path = write(name, bytes);
        db::Database d;
        d.open(path, QStringLiteral(KELVO_DB_PASSWORD));
        d.execScript(QString::fromUtf8(script));
        return path;
    };
    // 8192 bytes from a linear congruential sequence with a fixed seed, taking the top byte of
    // each 32-bit state. The file looks like encrypted pages and is the same on every run, yet no
    // password opens it.
    QByteArray noise(8192, '\0');
    quint32 x = 12345;
    for (char &c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    const QString plain = dir.filePath(QStringLiteral("plain.db"));
    // The sqlite3 command-line program writes a real but unencrypted database with a T_MemberInfo
    // table. The check must name it as a plain SQLite file rather than say the password is wrong.
    ASSERT_EQ(runProgram(QStandardPaths::findExecutable(QStringLiteral("sqlite3")),
                         {plain, QStringLiteral("create table T_MemberInfo(x); insert into T_MemberInfo values(1);")})
                  .code,
              0);

    // The expected texts for files marked as version 0 and as version 99. Both name the program's
    // own version too.
    const QByteArray older = "has schema version 0, older than this program's version " + QByteArray::number(kSchemaVersion);
    const QByteArray newer = "has schema version 99, newer than this program's version " + QByteArray::number(kSchemaVersion);
    const struct {
        QString path;
        QStringList extra;
        const char *message;
    } cases[] = {
        {write(QStringLiteral("empty.dat"), {}), {}, "is empty"},
        {plain, {}, "plain, unencrypted SQLite file"},
        {write(QStringLiteral("noise.dat"), noise), {}, "cannot be opened: wrong password"},
        {file, {QStringLiteral("--password"), QStringLiteral("not-the-password")}, "cannot be opened: wrong password"},
        {write(QStringLiteral("cut.dat"), bytes.left(bytes.size() - 700)), {}, "is truncated"},
        // Cut at a page boundary: the pages the file still claims are missing.
        {write(QStringLiteral("half.dat"), bytes.left(bytes.size() / 2 / 1024 * 1024)), {}, "damaged"},
        {altered(QStringLiteral("old.dat"), "PRAGMA user_version = 0"), {}, older.constData()},
        {altered(QStringLiteral("newer.dat"), "PRAGMA user_version = 99"), {}, newer.constData()},
        {altered(QStringLiteral("lacking.dat"), "DROP TABLE T_TipOffSet"), {}, "lacks tables the program needs: T_TipOffSet"},
    };
    for (const auto &c : cases) {
        // Options such as `--password` come before the command, as the tool's command line
        // expects. Every case must fail with exit code 1, never print a line starting with `ok`,
        // and carry its expected message on stderr.
        const ToolRun r = admin(c.extra + QStringList{QStringLiteral("check"), c.path});
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_FALSE(r.out.startsWith(QStringLiteral("ok"))) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message).replace(QStringLiteral("%V"), QString::number(kSchemaVersion)))) << c.message << ": " << r.err.toStdString();
    }
}

// kelvo-admin backs up a file no program has open as its very bytes, and one a program
// has open page by page. kelvo-admin restore takes backups of every version (upgraded on
// the copy; the books balance after), refuses a newer one naming both versions, and
// refuses while a program has the file open.
TEST_F(AdminTool, RestoreTakesEveryVersionAndRefusesNewerOrInUse)
{
    const QString backup = dir.filePath(QStringLiteral("backup.dat"));
    // The demo fills the file with 30 members, 200 sales and 20 goods, so the restore has real
    // rows to carry and the books have entries to balance.
    ASSERT_EQ(admin({QStringLiteral("demo"), file, QStringLiteral("--members"), QStringLiteral("30"), QStringLiteral("--sales"),
                     QStringLiteral("200"), QStringLiteral("--goods"), QStringLiteral("20")})
                  .code,
              0);
    ASSERT_EQ(admin({QStringLiteral("backup"), file, backup}).code, 0);
    // No program has the file open, so the backup is a byte-for-byte copy and its digest equals
    // the original's.
    EXPECT_EQ(digest(backup), digest(file));
    // The member count before any change is the number each restore must bring back.
    const QString members = scalar(QStringLiteral("select count(*) from T_MemberInfo"));
    // Each pass takes a copy of the backup, turns it into a database of an older version with the
    // support helper, and restores it over the live file.
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        const QString old = dir.filePath(QStringLiteral("v%1.dat").arg(version));
        ASSERT_TRUE(QFile::copy(backup, old));
        {
            db::Database d;
            d.open(old, QStringLiteral(KELVO_DB_PASSWORD));
            MakeOlderSchema(d, version);
        }
        // Emptying the live file's members first means the count check below can pass only if the
        // restore really replaced the file.
        sql(QStringLiteral("delete from T_MemberInfo"));
        const ToolRun r = admin({QStringLiteral("restore"), file, old});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // After the restore the whole check must pass: the copy was upgraded and its books
        // balance.
        EXPECT_EQ(admin({QStringLiteral("check"), file}).code, 0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_MemberInfo")), members);
    }

    const QString newer = dir.filePath(QStringLiteral("v99.dat"));
    // The copy claims version 99, newer than this program can use.
    ASSERT_TRUE(CopyAtVersion(backup, newer, 99));
    const QByteArray before = digest(file);
    ToolRun r = admin({QStringLiteral("restore"), file, newer});
    EXPECT_EQ(r.code, 1);
    // The refusal text comes from the schema's version refusal. It must name both the file's
    // version (99) and the program's own, and the live file must stay byte-for-byte the same.
    EXPECT_TRUE(r.err.contains(QStringLiteral("版本为 99")) && r.err.contains(QStringLiteral("版本 %1").arg(kSchemaVersion))) << r.err.toStdString();
    EXPECT_EQ(digest(file), before);

    // Holding the in-use lock from the test process makes the tool see the file as open by a
    // running program.
    db::FileInUseLock program;   // a program running on the file
    ASSERT_EQ(program.acquire(file), db::FileInUseLock::State::Held);
    // A restore while the file is held must be refused and must leave the file unchanged.
    r = admin({QStringLiteral("restore"), file, backup});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("in use by a running program"))) << r.err.toStdString();
    EXPECT_EQ(digest(file), before);
    // A backup taken while the file is held is copied page by page. The copy gets its own salt, so
    // its digest differs from the original's, yet the check must still pass on it.
    const QString paged = dir.filePath(QStringLiteral("paged.dat"));
    ASSERT_EQ(admin({QStringLiteral("backup"), file, paged}).code, 0);
    EXPECT_NE(digest(paged), digest(file));   // its own salt: copied page by page
    EXPECT_EQ(admin({QStringLiteral("check"), paged}).code, 0);
}

// kelvo-admin upgrade brings a file of every older version to this one and says from
// which to which (the books balance after, the members are all there and found); a file
// at this version is left as it is; a newer one, or one a program has open, is refused
// and left untouched.
TEST_F(AdminTool, UpgradeBringsOlderFilesToThisVersionAndRefusesNewerOrInUse)
{
    // The same demo fill as the restore test, so that every older copy holds members, sales and
    // goods to carry over.
    ASSERT_EQ(admin({QStringLiteral("demo"), file, QStringLiteral("--members"), QStringLiteral("30"), QStringLiteral("--sales"),
                     QStringLiteral("200"), QStringLiteral("--goods"), QStringLiteral("20")})
                  .code,
              0);
    const QString members = scalar(QStringLiteral("select count(*) from T_MemberInfo"));
    // `*` is the Jet wildcard, so this counts members whose name contains 王. The same count must
    // come out of the search key table after each upgrade.
    const QString named = scalar(QStringLiteral("select count(*) from T_MemberInfo where memberName like '*王*'"));
    // Versions 1 and 2 are built by the support helper. The version just below the program's has
    // only its mark changed: the upgrade runs every step above the recorded version, and those
    // steps create their objects only if missing, so they run again over a schema that already has
    // them.
    for (const int version : {1, 2, kSchemaVersion - 1}) {
        SCOPED_TRACE(version);
        const QString old = dir.filePath(QStringLiteral("v%1.dat").arg(version));
        ASSERT_TRUE(QFile::copy(file, old));
        {
            db::Database d;
            d.open(old, QStringLiteral(KELVO_DB_PASSWORD));
            if (version < 3)
                MakeOlderSchema(d, version);
            else
                d.execScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }
        // Before the upgrade the check must fail, because the file's version is older than the
        // program's.
        EXPECT_EQ(admin({QStringLiteral("check"), old}).code, 1);
        ToolRun r = admin({QStringLiteral("upgrade"), old});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // The tool reports the path and both versions in one line.
        EXPECT_EQ(r.out, QStringLiteral("%1 upgraded from schema version %2 to %3\n").arg(old).arg(version).arg(kSchemaVersion));
        r = admin({QStringLiteral("check"), old});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // The members are looked up through the search key table, which the upgrade must create or
        // keep filled for the members already present.
        const QString search = QStringLiteral("select count(*) from T_MemberInfo a where a.ID in "
                                              "(select ID from T_MemberSearch where SearchKey like '*王*')");
        EXPECT_EQ(admin({QStringLiteral("sql"), old, QStringLiteral("select count(*) from T_MemberInfo")}).out.split(QLatin1Char('\n')).value(1),
                  members);
        EXPECT_EQ(admin({QStringLiteral("sql"), old, search}).out.split(QLatin1Char('\n')).value(1), named);
        const QByteArray upgraded = digest(old);
        // A second upgrade must report that the file is already at the program's version and must
        // write nothing, so the digest stays the same.
        r = admin({QStringLiteral("upgrade"), old});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(r.out.contains(QStringLiteral("at schema version %1 already").arg(kSchemaVersion))) << r.out.toStdString();
        EXPECT_EQ(digest(old), upgraded);
    }

    const QString newer = dir.filePath(QStringLiteral("v99.dat"));
    // A file marked as version 99 must be refused with a text naming both versions and left
    // byte-for-byte as it was.
    ASSERT_TRUE(CopyAtVersion(file, newer, 99));
    QByteArray before = digest(newer);
    ToolRun r = admin({QStringLiteral("upgrade"), newer});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("schema version 99, newer than this program's version %1").arg(kSchemaVersion)))
        << r.err.toStdString();
    EXPECT_EQ(digest(newer), before);

    const QString inUse = dir.filePath(QStringLiteral("in-use.dat"));
    // The in-use copy is marked as version 2, so an upgrade would change it if the lock did not
    // stop the tool.
    ASSERT_TRUE(CopyAtVersion(file, inUse, 2));
    before = digest(inUse);
    db::FileInUseLock program;   // a program running on the file
    ASSERT_EQ(program.acquire(inUse), db::FileInUseLock::State::Held);
    r = admin({QStringLiteral("upgrade"), inUse});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("in use by a running program"))) << r.err.toStdString();
    EXPECT_EQ(digest(inUse), before);
}

TEST_F(AdminTool, DeeplyNestedStatementsAreRefusedNotCrashed)
{
    // A select of 4000 nested parentheses around a single 1. The tool must refuse it with an error
    // about nesting depth instead of crashing.
    const QString deep = QStringLiteral("select ") + QString(4000, QLatin1Char('(')) + QStringLiteral("1")
                       + QString(4000, QLatin1Char(')')) + QStringLiteral(" from T_SysSet");
    const ToolRun r = sql(deep);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("语句嵌套过深"))) << r.err.left(300).toStdString();
}

TEST_F(AdminTool, ThePasswordIsRequiredAndNeverPrinted)
{
    // A file made with its own password, so the compiled-in one cannot open it.
    const QString own = QStringLiteral("Sh0p-Own-Pw");
    const QString wrong = QStringLiteral("Wr0ng-Pw-42");
    const QString other = dir.filePath(QStringLiteral("own.dat"));
    ASSERT_EQ(admin({QStringLiteral("--password"), own, QStringLiteral("initdb"), other}).code, 0);

    // Every run here must fail: the compiled-in password on the own-password file, a wrong
    // password for `check` and for `sql`, a wrong password on the delivered file, valid access
    // with a bad statement, and `initdb` over an existing file.
    const QList<ToolRun> runs = {
        admin({QStringLiteral("check"), other}),   // the compiled-in password does not open it
        admin({QStringLiteral("--password"), wrong, QStringLiteral("check"), other}),
        admin({QStringLiteral("--password"), wrong, QStringLiteral("sql"), other, QStringLiteral("select 1")}),
        admin({QStringLiteral("--password"), wrong, QStringLiteral("check"), file}),
        admin({QStringLiteral("--password"), own, QStringLiteral("sql"), other, QStringLiteral("select x from y")}),
        admin({QStringLiteral("--password"), own, QStringLiteral("initdb"), other}),
    };
    for (const ToolRun &r : runs) {
        EXPECT_EQ(r.code, 1);
        // None of the three passwords may appear in stdout or stderr of any failed run.
        for (const QString &secret : {own, wrong, QStringLiteral(KELVO_DB_PASSWORD)}) {
            EXPECT_FALSE(r.out.contains(secret) || r.err.contains(secret)) << r.err.toStdString();
        }
    }
    // With the right password the same file passes the check, so the failures above came from the
    // password and not from the file.
    const ToolRun ok = admin({QStringLiteral("--password"), own, QStringLiteral("check"), other});
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, QStringLiteral("ok\n"));
}

TEST_F(AdminTool, TheFileCannotBeReadWithoutThePassword)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A plain SQLite file starts with the text `SQLite format 3`. The encrypted file must not
    // start with it.
    EXPECT_FALSE(f.read(16).startsWith("SQLite format 3"));
    // readAll continues after the 16 bytes already read. Neither a table name nor the delivered
    // operator code may appear in clear anywhere in the rest.
    const QByteArray whole = f.readAll();
    EXPECT_FALSE(whole.contains("T_MemberInfo"));
    EXPECT_FALSE(whole.contains("admin"));

    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(cli.isEmpty()) << "the sqlite3 command-line program (package sqlite3) is needed";
    // The sqlite3 command-line program has no password, so it must fail to read the schema.
    const ToolRun r = runProgram(cli, {file, QStringLiteral("select count(*) from sqlite_master")});
    EXPECT_NE(r.code, 0) << r.out.toStdString();
}

// ---- the delivered rows, read through the engine -------------------------------------

class DeliveredRows : public AdminTool {
protected:
    // Besides the tool's file, each test opens the same file directly with the engine to read the
    // delivered rows.
    void SetUp() override
    {
        AdminTool::SetUp();
        database.open(file, QStringLiteral(KELVO_DB_PASSWORD));
    }
    // Each row becomes one string with its fields joined by `|`, in column order, so a whole
    // result compares as a list of strings.
    QStringList column(const QString &statement)
    {
        QStringList values;
        const db::Result r = database.query(statement);
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList fields;
            for (int c = 0; c < r.columnCount(); ++c)
                fields << r.value(i, c).asString();
            values << fields.join(QLatin1Char('|'));
        }
        return values;
    }
    db::Database database;
};

TEST_F(DeliveredRows, DictionariesHoldTheCodesTheScreensShow)
{
    // The codes in these dictionaries are the values the screens store and look up. Sorting makes
    // the comparison independent of storage order.
    EXPECT_EQ(column(QStringLiteral("select CardId,CardKind from D_MemberCardKind order by CardId")),
              QStringList({"1|折扣卡", "2|储值卡", "3|计次卡"}));
    EXPECT_EQ(column(QStringLiteral("select StateID from D_MemberCardState order by StateID")),
              QStringList({"1", "2", "3"}));
    EXPECT_EQ(column(QStringLiteral("select KindId,KindName from D_CardCheapKind order by KindId")),
              QStringList({"01|存款优惠", "02|计次消费"}));
    EXPECT_EQ(column(QStringLiteral("select ID,TipStyle,Flag from D_TipOffStyle order by ID")),
              QStringList({"1|1.一次性提醒|1", "2|2.每周提醒|1", "3|3.每月提醒|1", "4|4.每年提醒|1"}));
}

TEST_F(DeliveredRows, AdministratorAndNoCardCustomer)
{
    // The only delivered operator is the administrator, marked as system (IFSys 1).
    EXPECT_EQ(column(QStringLiteral("select UserCode,UserName,IFSys from D_UserManage")),
              QStringList({"admin|管理员|1"}));
    // The first password, "admin", is delivered as its salted hash.
    const QStringList password = column(QStringLiteral("select PassWord from D_UserManage"));
    ASSERT_EQ(password.size(), 1);
    EXPECT_TRUE(IsHashOf(password[0], QStringLiteral("admin")));
    // The only delivered member is the no-card customer 0000, on level 00, which is marked as
    // built in (SysSet 1).
    EXPECT_EQ(column(QStringLiteral("select CodeID,memberKind,CurState,CardLevel,CheapMode from T_MemberInfo")),
              QStringList({"0000|1|1|00|0"}));
    EXPECT_EQ(column(QStringLiteral("select SysSet from D_MemberLevel where ID='00'")), QStringList({"1"}));
    // T_SysSet holds exactly one row of settings.
    EXPECT_EQ(column(QStringLiteral("select count(*) from T_SysSet")), QStringList({"1"}));
}

TEST_F(DeliveredRows, ANewMemberFindsLevelsAndStylesOfBothKinds)
{
    // The registration offers the ordinary levels and, per card kind, its styles.
    EXPECT_EQ(column(QStringLiteral("select ID from D_MemberLevel where SysSet=0")).value(0), QStringLiteral("01"));
    EXPECT_FALSE(column(QStringLiteral("select CheapID from D_CardCheapStyle where CheapKind='01'")).isEmpty());
    EXPECT_FALSE(column(QStringLiteral("select CheapID from D_CardCheapStyle where CheapKind='02'")).isEmpty());
    // The built-in level's band holds no score, so the upgrade rule never picks it.
    EXPECT_EQ(column(QStringLiteral("select ID from D_MemberLevel where scoreup<=0 and scoredown>=0")),
              QStringList({"01"}));
    // Every listed score falls in exactly one level's band, except 999.5. That score falls between
    // a band ending at 999 and one starting at 1000, so bands meet on whole numbers and a
    // fractional score between them matches none.
    for (const double s : {0.0, 999.0, 999.5, 1000.0, 4999.0, 5000.0, 99999.0}) {
        EXPECT_EQ(column(QStringLiteral("select ID from D_MemberLevel where scoreup<=%1 and scoredown>=%1").arg(s))
                      .size(),
                  s == 999.5 ? 0 : 1)
            << s;
    }
}

TEST_F(DeliveredRows, StyleRemarksAreGeneratedFromTheAmounts)
{
    const db::Result r = database.query(
        QStringLiteral("select CheapKind,CostMoney,CheapMoney,ReMark from D_CardCheapStyle"));
    ASSERT_GT(r.rowCount(), 0);
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString cost = r.value(i, 1).asString(), cheap = r.value(i, 2).asString();
        // Kind 01 styles read as paying 100 and having the discount amount deposited on the card.
        // Kind 02 styles read as paying the cost and getting that many uses. Each remark must
        // match the text built from its own row's amounts.
        const QString expected = r.value(i, 0).asString() == QLatin1String("01")
                                     ? QStringLiteral("交费100元相当于存入卡中%1元").arg(cheap)
                                     : QStringLiteral("交费%1元 可以消费%2次").arg(cost, cheap);
        EXPECT_EQ(r.value(i, 3).asString(), expected);
        if (r.value(i, 0).asString() == QLatin1String("01")) {
            // A kind 01 style is always priced on a payment of 100.
            EXPECT_EQ(cost, QStringLiteral("100"));
        }
    }
}

TEST_F(DeliveredRows, EveryReportDefinitionBuildsARunnableStatement)
{
    // The table lists the report screens hand to the report builder.
    const struct {
        // The report key as stored in T_PrintSet.BelongReport, and the FROM and WHERE text the
        // report screen appends to it.
        const char *key;
        const char *from;
    } reports[] = {
        {"T_MemberInfo", "T_MemberInfo a where 1=1"},
        {"T_CostInfo", "T_MemberCostInfo a ,T_MemberInfo b   where a.CardID=b.CodeID  "},
        {"T_Array", "T_MemberInfo a    where 1=1"},
        {"T_PayMoney", "T_CardPutMoney a ,T_MemberInfo b   where a.cardID=b.CodeID  "},
        {"T_ScoreExGoods", "T_ScoreExGoods a ,T_MemberInfo b    where a.CardID=b.CodeID "},
        {"T_ScoreGoods", "D_GoodsStore a    where 1=1 "},
        {"T_BuyExitGoods", "T_GoodsBuySale a,D_GoodsStore b  where a.GoodsID=b.GoodsID "},
        {"T_SpendGoods", "T_GoodsCostDetailInfo a,D_GoodsStore b    where a.goodsID=b.GoodsId "
                         " group by  a.GoodsID,a.GoodsPrice, GoodsKind, b.GoodsName,b.GoodsUnit "},
        {"T_SpendDetailGoods", "T_GoodsCostDetailInfo a,D_GoodsStore b    where a.goodsID=b.GoodsId "},
    };
    // One goods item and one sales line, so that the grouped goods reports run over real rows.
    database.exec(QStringLiteral("insert into D_GoodsStore(GoodsID,GoodsName,GoodsKind,GoodsUnit,SalePrice) "
                                 "values('G1','面包','00','个',5)"));
    database.exec(QStringLiteral("insert into T_GoodsCostDetailInfo(CostID,CardID,GoodsId,GoodsPrice,GoodsCount,"
                                 "SumPrice,CostDate) values('20250101100000','0000','G1',5,2,10,'2025-01-01 10:00:00')"));
    for (const auto &rep : reports) {
        const QString key = QString::fromLatin1(rep.key);
        // A report's printable columns, in SortNo order, give the caption, field expression and
        // print flag of each column.
        const db::Result rows = database.query(
            QStringLiteral("select PrintName,PrintField,ifPrint from T_PrintSet where BelongReport=? order by SortNo"),
            {key});
        ASSERT_GT(rows.rowCount(), 0) << rep.key;
        QStringList fields, captions;
        int printed = 0;
        for (int i = 0; i < rows.rowCount(); ++i) {
            captions << rows.value(i, 0).asString();
            fields << rows.value(i, 1).asString();
            // Summing the print flags shows that at least one column of each report is printed.
            printed += int(rows.value(i, 2).asInt());
        }
        EXPECT_GT(printed, 0) << rep.key;
        db::Result r;
        // A statement that fails is recorded as a failure for that report alone, so the remaining
        // reports are still tried.
        try {
            // The statement is built the way the report builder joins the fields and the FROM
            // text.
            r = database.query(QStringLiteral("select %1  from  %2").arg(fields.join(QLatin1Char(',')),
                                                                        QString::fromLatin1(rep.from)));
        } catch (const db::DbError &e) {
            ADD_FAILURE() << rep.key << ": " << e.text().toStdString();
            continue;
        }
        // The statement's column names must equal the captions in order, so each printed column
        // finds its heading.
        EXPECT_EQ(r.columns(), captions) << rep.key;
    }
}

TEST_F(DeliveredRows, StorageFollowsJetConventions)
{
    // Text compares without regard to case; widths and unique keys are enforced; numbers default to 0.
    EXPECT_EQ(column(QStringLiteral("select UserCode from D_UserManage where UserCode='ADMIN'")),
              QStringList({"admin"}));
    database.exec(QStringLiteral("insert into D_UserManage(UserCode,UserName) values('u1','收银')"));
    // A new operator with no IFSys given gets the number default of 0.
    EXPECT_EQ(column(QStringLiteral("select IFSys from D_UserManage where UserCode='u1'")), QStringList({"0"}));
    database.exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName) values('A1','测试')"));
    // A new member's money and score columns default to 0, and the yes/no flag defaults to False.
    EXPECT_EQ(column(QStringLiteral("select CurMoney,memberScore,HisSumMoney,SumScore,CardVailFlag "
                                    "from T_MemberInfo where CodeID='A1'")),
              QStringList({"0|0|0|0|False"}));
    // Each insert must throw. 'a1' repeats 'A1' case-insensitively, '12345' is wider than
    // CardLevel allows, 'ADMIN' repeats the administrator, and levels and goods kinds repeat
    // existing keys.
    for (const char *bad : {"insert into T_MemberInfo(CodeID) values('a1')",
                            "insert into T_MemberInfo(CodeID,CardLevel) values('A2','12345')",
                            "insert into D_UserManage(UserCode) values('ADMIN')",
                            "insert into D_MemberLevel(ID,UserName) values('01','重复')",
                            "insert into D_GoodsKind(KindID,KindName) values('00','重复')"}) {
        EXPECT_THROW(database.exec(QString::fromUtf8(bad)), db::DbError) << bad;
    }
}

// ---- demo data ---------------------------------------------------------------------

TEST(AdminDemo, FillsAFreshDatabaseWithConsistentRows)
{
    EnsureApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.dat"));
    // Fills a database of its own with 200 members, 500 sales and 300 goods.
    const QStringList demo = {QStringLiteral("demo"), file, QStringLiteral("--members"), QStringLiteral("200"),
                              QStringLiteral("--sales"), QStringLiteral("500"), QStringLiteral("--goods"),
                              QStringLiteral("300")};
    const ToolRun r = admin(demo);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    // Runs one select through the tool and returns the first row's value. Section 1 is the line
    // after the header.
    auto value = [&](const QString &f, const char *statement) {
        const ToolRun q = admin({QStringLiteral("sql"), f, QString::fromUtf8(statement)});
        EXPECT_EQ(q.code, 0) << statement << ": " << q.err.toStdString();
        return q.out.section(QLatin1Char('\n'), 1, 1);
    };
    const struct {
        const char *statement;
        const char *expected;
    } checks[] = {
        {"select count(*) from T_MemberInfo", "201"},
        {"select count(*) from T_MemberCostInfo", "500"},
        {"select count(distinct CostID) from T_MemberCostInfo", "500"},
        {"select count(*) from D_GoodsStore", "300"},
        {"select count(*) from T_MemberCostInfo where len(CostID)<>14", "0"},
        // Every goods sale has 1 to 5 lines whose amounts add up to the consumption.
        {"select count(*) from (select CostID from T_GoodsCostDetailInfo group by CostID having count(*)>5)", "0"},
        {"select count(*) from T_MemberCostInfo m where CostMoney>0 and abs(CostMoney-(select sum(SumPrice) "
         "from T_GoodsCostDetailInfo d where d.CostID=m.CostID))>0.005",
         "0"},
        {"select count(*) from T_GoodsCostDetailInfo d where not exists "
         "(select 1 from T_MemberCostInfo m where m.CostID=d.CostID and m.CardID=d.CardID)",
         "0"},
        {"select count(*) from T_GoodsCostDetailInfo d where d.GoodsId not in (select GoodsID from D_GoodsStore)", "0"},
        {"select count(*) from T_MemberCostInfo where CardID not in (select CodeID from T_MemberInfo)", "0"},
        {"select count(*) from T_CardPutMoney where CardID not in (select CodeID from T_MemberInfo)", "0"},
        {"select count(*) from T_MemberInfo where memberScore<0 or CurMoney<0", "0"},
        {"select count(*) from T_MemberInfo where CodeID<>'0000' and (Spell is null or Spell='')", "0"},
        {"select count(distinct TipOFFMode) from T_TipOffSet", "4"},
        // Birthdays for the reminders: one today and one on 29 February.
        {"select count(*) from T_MemberInfo where CodeID='100001' and format(birthday,'mm-dd')=format(now(),'mm-dd')",
         "1"},
        {"select count(*) from T_MemberInfo where CodeID='100007' and format(birthday,'mm-dd')='02-29'", "1"},
        {"select count(*) from T_MemberInfo where Mobile<>'' and Mobile not like '1[358]_________'", "0"},
        {"select count(distinct Mobile) from T_MemberInfo where CodeID<>'0000'", "200"},
        // The generated history explains every balance and score from zero.
        {"select count(*) from T_Ledger where Account=1 and Operation='期初' and (Amount<>0 or Score<>0)", "0"},
        {"select count(*) from T_Ledger where Account=2 and Operation='期初' and Amount<>0", "0"},
    };
    for (const auto &c : checks)
        EXPECT_EQ(value(file, c.statement), QString::fromUtf8(c.expected)) << c.statement;

    // Each sale has one to five goods lines, so 500 sales give between 500 and 2500 lines.
    const int lines = value(file, "select count(*) from T_GoodsCostDetailInfo").toInt();
    EXPECT_GE(lines, 500);
    EXPECT_LE(lines, 5 * 500);
    // Each of these tables must have gained rows from the demo.
    for (const char *table : {"T_CardPutMoney", "T_ScoreExGoods", "T_SysLog", "T_GoodsBuySale", "D_ExchangeGoods"})
        EXPECT_GT(value(file, (QByteArray("select count(*) from ") + table).constData()).toInt(), 0) << table;
    // The generated history must pass the full check, books included.
    EXPECT_EQ(admin({QStringLiteral("check"), file}).out, QStringLiteral("ok\n"));

    // The same size gives the same data; a filled database is not filled twice.
    const QString again = dir.filePath(QStringLiteral("again.dat"));
    // A second fill of a new file with the same sizes must give identical members, sales and goods
    // lines. The demo data therefore depends only on its sizes.
    QStringList secondRun = demo;
    secondRun[1] = again;
    ASSERT_EQ(admin(secondRun).code, 0);
    for (const char *listing : {"select memberName,Mobile,CurMoney,CardLevel from T_MemberInfo order by CodeID",
                                "select CostID,CardID,CostMoney from T_MemberCostInfo order by CostID",
                                "select CostID,GoodsId,GoodsCount,SumPrice from T_GoodsCostDetailInfo order by CostID,GoodsId"}) {
        const ToolRun first = admin({QStringLiteral("sql"), file, QString::fromUtf8(listing)});
        const ToolRun second = admin({QStringLiteral("sql"), again, QString::fromUtf8(listing)});
        EXPECT_EQ(first.code, 0) << first.err.toStdString();
        EXPECT_EQ(first.out, second.out) << listing;
    }
    // Running the demo again on the file it just filled must be refused with a reason, never
    // adding a second set.
    const ToolRun refused = admin(secondRun);
    EXPECT_EQ(refused.code, 1);
    EXPECT_FALSE(refused.err.isEmpty());
}

} // namespace

// ---- a database on a PostgreSQL server ------------------------------------------------

namespace {

class ServerAdmin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without KELVO_TEST_PG there is no server, and every server test is skipped.
        EnsureApplication();
        const QString base = qEnvironmentVariable("KELVO_TEST_PG");
        if (base.isEmpty())
            GTEST_SKIP() << "KELVO_TEST_PG is not set: no PostgreSQL server to run on";
        // The connection to the server's base URL is used only to create and drop a database of
        // its own.
        server.openServer(base);
        // Adding the process ID to the database name lets several test runs share one server
        // without touching each other's data.
        name = QStringLiteral("kelvo_admin%1").arg(QCoreApplication::applicationPid());
        // A database left by an earlier run with the same name is dropped first. FORCE ends its
        // sessions so the drop cannot be blocked.
        server.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        server.execScript(QStringLiteral("CREATE DATABASE %1").arg(name));
        QUrl u(base);
        // The URL for the tests is the base URL with its path replaced by the new database's name.
        u.setPath(QLatin1Char('/') + name);
        url = u.toString();
    }
    void TearDown() override
    {
        // A skipped test never opened the server, so it has nothing to drop.
        if (server.isOpen())
            server.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }

    db::Database server;
    QString name;
    QString url;
};

} // namespace

TEST_F(ServerAdmin, InitDbCheckSqlAndDemoTakeAServerUrl)
{
    // The tool accepts a server URL wherever it takes a file path.
    ToolRun r = admin({QStringLiteral("initdb"), url});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = admin({QStringLiteral("check"), url});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "ok\n");
    // A filled database is never overwritten.
    r = admin({QStringLiteral("initdb"), url});
    EXPECT_EQ(r.code, 1);
    // On a server, `initdb` refuses any database that already holds tables.
    EXPECT_TRUE(r.err.contains("already holds tables")) << r.err.toStdString();

    // The delivered rows read as on the file: Yes/No as True/False, names as declared.
    r = admin({QStringLiteral("sql"), url, QStringLiteral("select IfUse_Birthday, IfUse_ModiMoney, KeepDay from T_SysSet")});
    EXPECT_EQ(r.out, "IfUse_Birthday\tIfUse_ModiMoney\tKeepDay\nTrue\tFalse\t7\n") << r.err.toStdString();
    // The query names 'ADMIN' while the delivered code is 'admin'. The update finds it anyway, so
    // text compares without regard to case on the server too.
    r = admin({QStringLiteral("sql"), url, QStringLiteral("update D_UserManage set UserName='管理员' where UserCode='ADMIN'")});
    EXPECT_EQ(r.out, "1\n") << r.err.toStdString();

    r = admin({QStringLiteral("demo"), url, QStringLiteral("--members"), QStringLiteral("50"), QStringLiteral("--sales"),
               QStringLiteral("80"), QStringLiteral("--goods"), QStringLiteral("40")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // `len` is a Jet function that must also work on the server. The alias sets the header line to
    // `n`.
    r = admin({QStringLiteral("sql"), url, QStringLiteral("select count(*) as n from T_MemberCostInfo where len(CostID)=14")});
    EXPECT_EQ(r.out, "n\n80\n") << r.err.toStdString();

    // A table gone: check names it.
    server.execScript(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name));
    server.execScript(QStringLiteral("CREATE DATABASE %1").arg(name));
    ASSERT_EQ(admin({QStringLiteral("initdb"), url}).code, 0);
    db::Database d;
    d.openServer(url);
    d.execScript(QStringLiteral("DROP TABLE T_TipOffSet"));
    // The connection is closed before the tool opens the same database.
    d.close();
    r = admin({QStringLiteral("check"), url});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("lacks tables the program needs: T_TipOffSet")) << r.err.toStdString();
}

// kelvo-admin upgrade on a server's database made by an older version: the steps since
// its version (a version 5 database has no search key at all, a version 7 one lacks the
// index of short fragments; the later steps run again over what they made), told from which version to which, after which check passes
// and a short and a long fragment find the members their columns hold; a newer database
// is refused naming both versions and left at its version.
TEST_F(ServerAdmin, UpgradeBringsAnOlderServerDatabaseToThisVersion)
{
    // A freshly made server database at the current version, filled with demo rows for the
    // fragment searches below.
    ASSERT_EQ(admin({QStringLiteral("initdb"), url}).code, 0);
    ToolRun r = admin({QStringLiteral("demo"), url, QStringLiteral("--members"), QStringLiteral("60"), QStringLiteral("--sales"),
                       QStringLiteral("80"), QStringLiteral("--goods"), QStringLiteral("20")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    db::Database d;
    d.openServer(url);
    auto count = [&](const QString &sql) { return d.query(sql).value(0, 0).asInt(); };
    // Each case takes a database at the current version back to an older one by removing what that
    // version lacked and rewriting the version in kelvo_meta. The cases run in order on the same
    // database, so version 5 starts from the result of upgrading version 7.
    const struct {
        int version;
        const char *downgrade;   // what the older version's database lacked
    } cases[] = {
        {7, "DROP INDEX ix_membersearch_grams"},
        {5, "DROP TABLE t_membersearch; DROP FUNCTION kelvo_member_search() CASCADE;"
            "DROP FUNCTION jet_like_lower(text, text); DROP FUNCTION jet_text_grams(text);"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        // The downgrade and the new version mark run in one script.
        d.execScript(QString::fromUtf8(c.downgrade) + QStringLiteral(";UPDATE kelvo_meta SET user_version = %1").arg(c.version));
        r = admin({QStringLiteral("check"), url});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("older than this program's version %1").arg(kSchemaVersion))) << r.err.toStdString();
        // The upgrade runs every step above the recorded version. From 5, that re-creates the Jet
        // functions, the search table, its trigger and its filling, and then the index of short
        // fragments.
        r = admin({QStringLiteral("upgrade"), url});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("%1 upgraded from schema version %2 to %3\n").arg(url).arg(c.version).arg(kSchemaVersion));
        r = admin({QStringLiteral("check"), url});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // Whichever version the database started from, the index of character grams must exist
        // after the upgrade.
        EXPECT_EQ(count(QStringLiteral("select count(*) from pg_indexes where indexname='ix_membersearch_grams'")), 1);
        // One- and two-character fragments rely on the gram index, and a three-character fragment
        // is checked as well. For each, the search key must find exactly the members whose own
        // columns contain the fragment.
        for (const char *fragment : {"1", "王", "13", "138"}) {
            const QString pattern = QStringLiteral("*%1*").arg(QString::fromUtf8(fragment));
            EXPECT_EQ(count(QStringLiteral("select count(*) from T_MemberInfo a where a.ID in "
                                           "(select ID from T_MemberSearch where SearchKey like '%1')").arg(pattern)),
                      count(QStringLiteral("select count(*) from T_MemberInfo where CodeID like '%1' or Mobile like '%1' "
                                           "or memberName like '%1' or IDCard like '%1' or Spell like '%1'").arg(pattern)))
                << fragment;
        }
    }
    // A second upgrade reports that the database is already at the current version.
    r = admin({QStringLiteral("upgrade"), url});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("already"))) << r.out.toStdString();

    // With version 99 the upgrade must be refused naming both versions, and kelvo_meta must still
    // read 99 afterwards.
    d.execScript(QStringLiteral("UPDATE kelvo_meta SET user_version = 99"));
    r = admin({QStringLiteral("upgrade"), url});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("schema version 99, newer than this program's version %1").arg(kSchemaVersion)))
        << r.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("select user_version from kelvo_meta")), 99);
}

TEST_F(ServerAdmin, AnUnreachableServerIsRefusedWithItsReason)
{
    QUrl u(url);
    // Port 1 is used so that the connection cannot reach the server. The check must fail with code
    // 1 and give the cannot-connect reason on stderr.
    u.setPort(1);
    const ToolRun r = admin({QStringLiteral("check"), u.toString()});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("无法连接数据库服务器"))) << r.err.toStdString();
}
