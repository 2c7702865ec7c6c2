// Backup, restore and compaction of the program's database: refusals that leave the
// database as it was, consistency while another screen holds a transaction, and a
// restore that gives back every row.

#include "support/TestEnv.h"
#include "core/Routines.h"
#include "maintenance/BackupRestore.h"
#include "platform/db/Maintenance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace {

QByteArray hashOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class BackupRestoreTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        if (!IsSkipped() && db().dialect() == db::Dialect::Postgres)
            GTEST_SKIP() << "backups of the file";
    }
    QString backupDir() const { return appPath() + QStringLiteral("backupData"); }
    QString dbFile() const { return m_dm->DatabaseFile(); }

    // Every row of every table, in a stable order, as text.
    QString Dump()
    {
        QString out;
        const db::Result tables = db().query(QStringLiteral("select name from sqlite_master where type='table' "
                                                            "and name not like 'sqlite%' order by name"));
        for (int t = 0; t < tables.rowCount(); ++t) {
            const QString name = tables.value(t, 0).asString();
            const db::Result rows = db().query(QStringLiteral("select * from %1 order by rowid").arg(name));
            out += name + QLatin1Char('\n');
            for (int r = 0; r < rows.rowCount(); ++r) {
                for (int c = 0; c < rows.columnCount(); ++c)
                    out += rows.value(r, c).asString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }

    void AddShopRows(const QString &tag)
    {
        db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName,memberKind,CurState,CurMoney) values(?,?,2,1,12.5)"),
                  {tag, QStringLiteral("会员") + tag});
        db().exec(QStringLiteral("insert into T_MemberCostInfo(CostID,CardID,CostMoney,CostDate) values(?,?,3.2,'2025-03-01 10:00:00')"),
                  {tag + QStringLiteral("c"), tag});
        db().exec(QStringLiteral("insert into D_GoodsStore(GoodsID,GoodsName,SalePrice) values(?,'牛奶',4.5)"), {tag});
        frm_DM->WriteLog(QStringLiteral("会员卡：[%1] 开卡").arg(tag));
    }
};

TEST_F(BackupRestoreTest, RestoreOfABackupGivesBackEveryRow)
{
    AddShopRows(QStringLiteral("A1"));
    AddShopRows(QStringLiteral("A2"));
    const QString before = Dump();
    const db::MaintenanceResult made = maintenance::MakeBackup(*m_dm, backupDir(), at("2025-04-01 09:30:00"));
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const QString backup = backupDir() + QStringLiteral("/2025-04-01_093000.dat");
    ASSERT_TRUE(QFile::exists(backup));

    // Later work that the restore takes back.
    AddShopRows(QStringLiteral("B1"));
    db().exec(QStringLiteral("delete from T_MemberInfo where CodeID='A1'"));
    ASSERT_NE(Dump(), before);

    const db::MaintenanceResult r = maintenance::RestoreBackup(*m_dm, backup, at("2025-04-02 08:00:00"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(db().isOpen());
    EXPECT_EQ(Dump(), before);
    // The replaced database is kept and holds the later work.
    const QString kept = backupDir() + QStringLiteral("/2025-04-02_080000_before_restore.dat");
    db::Database old;
    old.open(kept, DatabasePassword());
    EXPECT_EQ(old.query(QStringLiteral("select count(*) from T_MemberInfo where CodeID='B1'")).value(0, 0).asInt(), 1);
    // Only the finished files are left in the folder.
    EXPECT_EQ(QDir(backupDir()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("2025-04-01_093000.dat"), QStringLiteral("2025-04-02_080000_before_restore.dat")}));
}

TEST_F(BackupRestoreTest, RestoreRefusesWhatIsNotABackupOfThisProgram)
{
    AddShopRows(QStringLiteral("K1"));
    const QString good = backupDir() + QStringLiteral("/good.dat");
    ASSERT_TRUE(maintenance::MakeBackup(*m_dm, backupDir(), at("2025-01-01 00:00:00")).ok);
    ASSERT_TRUE(QFile::rename(backupDir() + QStringLiteral("/2025-01-01_000000.dat"), good));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    goodFile.close();

    auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = backupDir() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    auto database = [&](const QString &name, const QString &password, const char *script) {
        const QString path = backupDir() + QLatin1Char('/') + name;
        db::Database d;
        d.open(path, password, true);
        d.execScript(QString::fromLatin1(script));
        return path;
    };
    // Every table of the program, unencrypted.
    QByteArray schema;
    const db::Result tables = db().query(QStringLiteral("select sql from sqlite_master where type='table' and name not like 'sqlite%'"));
    for (int i = 0; i < tables.rowCount(); ++i)
        schema += tables.value(i, 0).asString().toUtf8() + ";\n";
    QByteArray noise(256 * 1024, '\0');
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));

    const struct {
        const char *what;
        QString file;
    } cases[] = {
        {"another password", [&] {
             const QString path = backupDir() + QStringLiteral("/other.dat");
             QFile::copy(good, path);
             db::Database d;
             d.open(path, DatabasePassword());
             d.execScript(QStringLiteral("PRAGMA rekey='another password'"));
             return path;
         }()},
        {"plain SQLite with the same tables", [&] {
             const QString path = backupDir() + QStringLiteral("/plain.dat");
             QProcess cli;
             cli.start(QStringLiteral("sqlite3"), {path, QString::fromUtf8(schema)});
             EXPECT_TRUE(cli.waitForFinished() && cli.exitCode() == 0) << "the sqlite3 program (package sqlite3) is needed";
             return path;
         }()},
        {"encrypted, but not the program's tables", database(QStringLiteral("foreign.dat"), DatabasePassword(),
                                                             "CREATE TABLE Something(x)")},
        {"random bytes", write(QStringLiteral("noise.dat"), noise)},
        {"empty file", write(QStringLiteral("empty.dat"), {})},
        {"truncated backup", write(QStringLiteral("truncated.dat"), goodBytes.left(goodBytes.size() / 2))},
        {"missing file", backupDir() + QStringLiteral("/none.dat")},
    };

    const QByteArray before = hashOf(dbFile());
    const QString rows = Scalar(QStringLiteral("select count(*) from T_MemberInfo"));
    for (const auto &c : cases) {
        const db::MaintenanceResult r = maintenance::RestoreBackup(*m_dm, c.file, at("2025-01-02 00:00:00"));
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.isEmpty()) << c.what;
        EXPECT_EQ(hashOf(dbFile()), before) << c.what;
        // The program goes on with the old data.
        ASSERT_TRUE(db().isOpen()) << c.what;
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_MemberInfo")), rows) << c.what;
        EXPECT_FALSE(QFile::exists(backupDir() + QStringLiteral("/2025-01-02_000000_before_restore.dat"))) << c.what;
    }
    // Nothing half-written stays beside the database.
    EXPECT_EQ(QDir(appPath() + QStringLiteral("Data")).entryList(QDir::Files), QStringList{QStringLiteral("JQ_CardMgr.dat")});
    // And the good backup still restores.
    EXPECT_TRUE(maintenance::RestoreBackup(*m_dm, good, at("2025-01-03 00:00:00")).ok);
}

TEST_F(BackupRestoreTest, BackupDuringAnOpenTransactionHoldsOnlyCommittedRows)
{
    AddShopRows(QStringLiteral("C1"));
    const QString target = backupDir() + QStringLiteral("/2025-05-05_120000.dat");
    {
        db::Transaction checkout(db());   // another screen in the middle of its work
        db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName,memberKind,CurState) values('T1','未提交',2,1)"));
        const db::MaintenanceResult r = maintenance::MakeBackup(*m_dm, backupDir(), at("2025-05-05 12:00:00"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The screen's work still completes.
        db().exec(QStringLiteral("update T_MemberInfo set CurMoney=99 where CodeID='C1'"));
        checkout.commit();
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_MemberInfo where CodeID='T1'")), QStringLiteral("1"));
    db::Database copy;
    copy.open(target, DatabasePassword());
    EXPECT_EQ(copy.query(QStringLiteral("select count(*) from T_MemberInfo where CodeID='T1'")).value(0, 0).asInt(), 0);
    EXPECT_EQ(copy.query(QStringLiteral("select CurMoney from T_MemberInfo where CodeID='C1'")).value(0, 0).asFloat(), 12.5);
    EXPECT_TRUE(db::CheckFile(target, DatabasePassword()).ok);
    EXPECT_THROW(db::Database().open(target, QStringLiteral("wrong")), db::DbError);
}

TEST_F(BackupRestoreTest, BackupFolderThatCannotBeMadeFailsWithoutAFile)
{
    const db::MaintenanceResult r =
        maintenance::MakeBackup(*m_dm, backupDir() + QStringLiteral("/a/b"), at("2025-05-05 12:00:00"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(QFile::exists(backupDir() + QStringLiteral("/a")));
    EXPECT_TRUE(QDir(backupDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(BackupRestoreTest, CompactionKeepsTheDataAndTheProgramRunning)
{
    {
        db::Transaction tx(db());
        for (int i = 0; i < 300; ++i)
            frm_DM->WriteLog(QStringLiteral("行 %1 ").arg(i) + QString(200, QLatin1Char('x')));
        tx.commit();
    }
    db().exec(QStringLiteral("delete from T_SysLog"));
    AddShopRows(QStringLiteral("D1"));
    const QString before = Dump();
    const qint64 size = QFileInfo(dbFile()).size();
    int calls = 0;
    EXPECT_TRUE(maintenance::CompactOpenDatabase(*m_dm, [&](const maintenance::FileWork &compact) {
        return compact([&](int) { ++calls; });
    }));
    EXPECT_GT(calls, 0);
    EXPECT_LT(QFileInfo(dbFile()).size(), size);
    ASSERT_TRUE(db().isOpen());
    EXPECT_EQ(Dump(), before);
}

// On a server the data is the server administrator's to back up: the program's file
// operations refuse with a clear text and touch nothing.
class ServerFileOperationsTest : public KelvoTest {
protected:
    void SetUp() override
    {
        m_backend = Backend::Server;
        KelvoTest::SetUp();
    }
};

TEST_F(ServerFileOperationsTest, BackupRestoreAndCompactionAreRefused)
{
    const QString folder = appPath() + QStringLiteral("backupData");
    const db::MaintenanceResult backup = maintenance::MakeBackup(*m_dm, folder, at("2025-04-01 09:30:00"));
    EXPECT_FALSE(backup.ok);
    EXPECT_EQ(backup.error, Tfrm_DM::ServerKeepsTheData());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    const db::MaintenanceResult restore = maintenance::RestoreBackup(*m_dm, m_dm->DatabaseFile(), at("2025-04-01 09:30:00"));
    EXPECT_FALSE(restore.ok);
    EXPECT_EQ(restore.error, Tfrm_DM::ServerKeepsTheData());
    EXPECT_FALSE(m_dm->DatabaseWorthCompacting());
    EXPECT_FALSE(maintenance::CompactOpenDatabase(*m_dm));
    // The connection stays open and serves.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_MemberInfo where CodeID='0000'")), QStringLiteral("1"));
}
