// Backup, restore and compaction of the program's database: refusals that leave the
// database as it was, consistency while another screen holds a transaction, and a
// restore that gives back every row.

#include "support/TestEnv.h"
#include "core/Routines.h"
#include "books/Books.h"
#include "maintenance/BackupRestore.h"
#include "platform/db/LiveBackup.h"
#include "platform/db/Maintenance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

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
    // A backup is its owner's only, and so is a backup folder the backup makes.
    EXPECT_EQ(QFile::permissions(backup) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    const QString newFolder = backupDir() + QStringLiteral("/new");
    ASSERT_TRUE(maintenance::MakeBackup(*m_dm, newFolder, at("2025-04-01 09:30:00")).ok);
    EXPECT_EQ(QFile::permissions(newFolder) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(QFile::permissions(newFolder + QStringLiteral("/2025-04-01_093000.dat")) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner);
    QDir(newFolder).removeRecursively();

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
    EXPECT_EQ(QDir(backupDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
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
        {"a newer version", [&] {
             const QString path = backupDir() + QStringLiteral("/newer.dat");
             QFile::copy(good, path);
             db::Database d;
             d.open(path, DatabasePassword());
             d.execScript(QStringLiteral("PRAGMA user_version = 99"));
             return path;
         }()},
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
    // Each refusal says what it is: damage is called damage, a newer file names both versions.
    const auto error = [&](const char *name) {
        return maintenance::RestoreBackup(*m_dm, backupDir() + QLatin1Char('/') + QLatin1String(name), at("2025-01-02 00:00:00")).error;
    };
    EXPECT_TRUE(error("truncated.dat").contains(QStringLiteral("已损坏"))) << error("truncated.dat").toStdString();
    EXPECT_TRUE(error("newer.dat").contains(QStringLiteral("版本为 99")) && error("newer.dat").contains(QStringLiteral("版本 %1").arg(kSchemaVersion)))
        << error("newer.dat").toStdString();
    EXPECT_TRUE(error("foreign.dat").contains(QStringLiteral("不是本系统的数据文件")));
    // Nothing half-written stays beside the database.
    QStringList left = QDir(appPath() + QStringLiteral("Data")).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("JQ_CardMgr.dat.lock"));   // the restore's hold on the file stays, empty
    EXPECT_EQ(left, QStringList{QStringLiteral("JQ_CardMgr.dat")});
    // And the good backup still restores.
    EXPECT_TRUE(maintenance::RestoreBackup(*m_dm, good, at("2025-01-03 00:00:00")).ok);
}

// Backups of every earlier version restore: the copy is upgraded and checked before it
// replaces the database, and the books balance afterwards. A current backup restores
// whatever statistics tables the live file has gained meanwhile.
TEST_F(BackupRestoreTest, BackupsOfEveryVersionRestoreAndBalance)
{
    AddShopRows(QStringLiteral("V1"));
    db().exec(QStringLiteral("update T_MemberInfo set CurMoney=30, memberScore=4 where CodeID='0000'"));
    ASSERT_TRUE(maintenance::MakeBackup(*m_dm, backupDir(), at("2025-06-01 10:00:00")).ok);
    const QString current = backupDir() + QStringLiteral("/2025-06-01_100000.dat");
    for (const int version : {0, 1, 2, kSchemaVersion}) {
        SCOPED_TRACE(version);
        const QString backup = backupDir() + QStringLiteral("/v%1.dat").arg(version);
        ASSERT_TRUE(QFile::copy(current, backup));
        if (version != kSchemaVersion) {
            db::Database old;
            old.open(backup, DatabasePassword());
            MakeOlderSchema(old, version);
        }
        db().exec(QStringLiteral("delete from T_MemberInfo where CodeID='V1'"));
        db().execScript(QStringLiteral("ANALYZE"));   // sqlite_stat1 in the live file only
        const db::MaintenanceResult r = maintenance::RestoreBackup(*m_dm, backup, at("2025-06-02 10:00:00"));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(SchemaVersion(db()), kSchemaVersion);
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from T_MemberInfo where CodeID='V1'")), QStringLiteral("1"));
        EXPECT_EQ(Scalar(QStringLiteral("select CurMoney from T_MemberInfo where CodeID='0000'")), QStringLiteral("30"));
        // The upgrade opened the ledger from the stored values. (The rows above were written
        // past the ledger, so a current backup's books do not balance, nor did they before.)
        if (version != kSchemaVersion) {
            EXPECT_TRUE(books::CheckBooks(db()).isEmpty());
        }
        // The backup itself is left as it was.
        db::Database kept;
        kept.open(backup, DatabasePassword());
        EXPECT_EQ(kept.schemaVersion(), version);
    }
}

TEST_F(BackupRestoreTest, RestoreIsRefusedWhileAnotherProgramHasTheFile)
{
    ASSERT_TRUE(maintenance::MakeBackup(*m_dm, backupDir(), at("2025-06-01 10:00:00")).ok);
    const QByteArray before = hashOf(dbFile());
    db::FileInUseLock other;   // as a second program's start-up holds it
    ASSERT_EQ(other.acquire(dbFile()), db::FileInUseLock::State::Held);
    const db::MaintenanceResult r =
        maintenance::RestoreBackup(*m_dm, backupDir() + QStringLiteral("/2025-06-01_100000.dat"), at("2025-06-02 10:00:00"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("另一个程序"))) << r.error.toStdString();
    EXPECT_EQ(hashOf(dbFile()), before);
    other.release();
    EXPECT_TRUE(
        maintenance::RestoreBackup(*m_dm, backupDir() + QStringLiteral("/2025-06-01_100000.dat"), at("2025-06-02 10:00:00")).ok);
}

// Temporary files carry one prefix; what a cut-off run left goes, what a run still works
// on, a finished backup and the lock file stay.
TEST_F(BackupRestoreTest, LeftoversOfCutOffRunsAreRemoved)
{
    ASSERT_TRUE(maintenance::MakeBackup(*m_dm, backupDir(), at("2025-06-01 10:00:00")).ok);
    const auto touch = [](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    const QString data = appPath() + QStringLiteral("Data");
    touch(backupDir() + QStringLiteral("/.kelvo-tmp-backup-Ab12Cd"));
    touch(backupDir() + QStringLiteral("/.kelvo-tmp-backup-pages-Ef34Gh"));
    touch(backupDir() + QStringLiteral("/.kelvo-tmp-backup-pages-Ef34Gh-journal"));
    touch(backupDir() + QStringLiteral("/2025-05-01_090000.dat.part-Xy12Zw"));   // an earlier build's name
    touch(data + QStringLiteral("/.kelvo-tmp-compact-Ij56Kl"));
    touch(data + QStringLiteral("/JQ_CardMgr.dat.restore-Mn78Op"));
    touch(data + QStringLiteral("/JQ_CardMgr.dat.lock"));
    db::ScratchFile running(backupDir(), "backup");   // a backup under way
    ASSERT_TRUE(running.isValid());

    EXPECT_EQ(maintenance::RemoveLeftovers(backupDir()), 6);
    EXPECT_EQ(QDir(backupDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QFileInfo(running.path()).fileName(), QStringLiteral("2025-06-01_100000.dat")}));
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("JQ_CardMgr.dat"), QStringLiteral("JQ_CardMgr.dat.lock")}));
}

// kill -9 in the middle of a backup, then the program starts: nothing of the cut-off
// backup is left, and the database is whole.
TEST_F(BackupRestoreTest, ABackupKilledMidwayLeavesNothingAfterTheNextStart)
{
    const QString admin = qEnvironmentVariable("KELVO_ADMIN");
    if (admin.isEmpty())
        GTEST_SKIP() << "KELVO_ADMIN is not set";
    m_dm.reset();
    QProcess demo;
    demo.start(admin, {QStringLiteral("demo"), dbFile(), QStringLiteral("--members"), QStringLiteral("1500"),
                       QStringLiteral("--sales"), QStringLiteral("15000"), QStringLiteral("--goods"), QStringLiteral("500")});
    ASSERT_TRUE(demo.waitForFinished(300000) && demo.exitCode() == 0);

    const auto scratch = [&] {
        return QDir(backupDir()).entryList({QStringLiteral(".kelvo-tmp-*")}, QDir::Files | QDir::Hidden);
    };
    bool cut = false;
    for (int attempt = 0; attempt < 20 && !cut; ++attempt) {
        QProcess backup;
        backup.start(admin, {QStringLiteral("backup"), dbFile(), backupDir() + QStringLiteral("/2025-07-01_080000.dat")});
        ASSERT_TRUE(backup.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (scratch().isEmpty() && backup.state() == QProcess::Running && waited.elapsed() < 20000)
            QThread::usleep(500);
        QThread::msleep(attempt * 10 % 80);
        cut = backup.state() == QProcess::Running;
        backup.kill();
        backup.waitForFinished();
        QFile::remove(backupDir() + QStringLiteral("/2025-07-01_080000.dat"));
    }
    ASSERT_TRUE(cut) << "the backup always finished before it could be killed";
    ASSERT_FALSE(scratch().isEmpty());

    const std::unique_ptr<Tfrm_DM> started = OpenDataModule(appPath());
    ASSERT_TRUE(started) << messages.lastText().toStdString();
    EXPECT_TRUE(scratch().isEmpty()) << scratch().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QDir(appPath() + QStringLiteral("Data")).entryList({QStringLiteral(".kelvo-tmp-*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(db::CheckFile(dbFile(), DatabasePassword()).ok);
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

// The counter keeps selling while the backup copies: its commits on the shared connection
// go into the copy as they happen, so the copy is taken in one pass (its progress never
// falls back, as it would when the copy started over), holds the file's very bytes and
// restores with balanced books. Closing the connection midway (the maintenance screen
// compacts) does not cut it off: the copy is taken again another way.
TEST_F(BackupRestoreTest, BackupWhileTheCounterWritesIsOnePassAndBalances)
{
    db::SetRawCopyChunk(16 * 1024);   // many chunks, commits between them
    const auto chunk = qScopeGuard([] { db::SetRawCopyChunk(0); });
    {
        // Megabytes of history, so that the copy takes many steps.
        db::Transaction tx(db());
        for (int i = 0; i < 2500; ++i)
            frm_DM->WriteLog(QStringLiteral("历史 %1 ").arg(i) + QString(600, QLatin1Char('x')));
        tx.commit();
    }
    AddShopRows(QStringLiteral("W1"));
    books::OpenBooks(db());
    const auto recharge = [&](int i) {
        db::Transaction tx(db());
        db().exec(QStringLiteral("update T_MemberInfo set CurMoney=CurMoney+1 where CodeID='W1'"));
        books::RecordCard(db(), QStringLiteral("W1"), 1, 0, {books::kScoreEdit, {}, {}, QString::number(i), {}});
        tx.commit();
    };
    struct Case {
        const char *name;
        bool closeMidway;
    };
    for (const Case c : {Case{"writes", false}, Case{"connection closed", true}}) {
        SCOPED_TRACE(c.name);
        const QString moment = c.closeMidway ? QStringLiteral("2025-05-06 12:00:00") : QStringLiteral("2025-05-05 12:00:00");
        std::atomic<int> stage{0};   // 1: the copy is under way; 2: the counter has done its work
        QList<int> steps;
        db::MaintenanceResult made;
        QThread *backup = QThread::create([&] {
            made = maintenance::MakeBackup(*m_dm, backupDir(), at(moment.toLatin1().constData()), [&](int percent) {
                steps << percent;
                if (percent >= 40 && percent < 80 && stage == 0) {
                    stage = 1;
                    while (stage != 2)
                        QThread::msleep(1);
                }
            });
        });
        backup->start();
        while (stage == 0 && !backup->isFinished())
            QThread::msleep(1);
        ASSERT_EQ(stage, 1) << "the copy never was under way";
        const double before = Scalar(QStringLiteral("select CurMoney from T_MemberInfo where CodeID='W1'")).toDouble();
        for (int i = 0; i < 20; ++i)
            recharge(i);
        if (c.closeMidway) {
            m_dm->CloseConnection();
            m_dm->OpenConnection();
        }
        stage = 2;
        backup->wait();
        delete backup;
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        const QString file = backupDir() + QLatin1Char('/') + maintenance::BackupFileName(at(moment.toLatin1().constData()));
        if (!c.closeMidway) {
            EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << "the copy started over";
            EXPECT_EQ(hashOf(file), hashOf(dbFile())) << "the copy missed a write";
        }
        EXPECT_EQ(steps.last(), 100);

        EXPECT_TRUE(db::CheckFile(file, DatabasePassword()).ok);
        db().exec(QStringLiteral("update T_MemberInfo set CurMoney=0 where CodeID='W1'"));   // off the books
        const db::MaintenanceResult restored = maintenance::RestoreBackup(*m_dm, file, at("2025-06-01 08:00:00"));
        ASSERT_TRUE(restored.ok) << restored.error.toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("select CurMoney from T_MemberInfo where CodeID='W1'")).toDouble(), before + 20);
        const QList<books::Difference> differences = books::CheckBooks(db());
        EXPECT_TRUE(differences.isEmpty()) << differences.first().text().toStdString();
    }
    // Only finished backups are left.
    EXPECT_TRUE(QDir(backupDir()).entryList({QStringLiteral(".kelvo-tmp-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// Whatever the connection does to the file while its bytes are copied (nothing, grow it,
// rewrite and shorten it, hold a transaction open as the copy reaches the end), the
// finished copy is the file as it then is, byte for byte.
TEST_F(BackupRestoreTest, RawCopyEndsAsTheFileIs)
{
    db::SetRawCopyChunk(16 * 1024);
    const auto chunk = qScopeGuard([] { db::SetRawCopyChunk(0); });
    const auto history = [&](int rows, const QString &tag) {
        db::Transaction tx(db());
        for (int i = 0; i < rows; ++i)
            frm_DM->WriteLog(tag + QString::number(i) + QString(600, QLatin1Char('x')));
        tx.commit();
    };
    history(2500, QStringLiteral("历史 "));
    std::thread owner;
    struct Case {
        const char *name;
        std::function<void()> midway;
    };
    const Case cases[] = {
        {"no writes", [] {}},
        {"grown", [&] { history(4000, QStringLiteral("新增 ")); }},
        {"rewritten and shortened", [&] {
             db().exec(QStringLiteral("delete from T_SysLog"));   // shorter than what was copied
             db().execScript(QStringLiteral("VACUUM"));
         }},
        {"transaction open at the end", [&] {
             // Committed by its owner on another thread a little later; the copy waits for it.
             db().begin();
             db().exec(QStringLiteral("insert into T_SysLog(OperDate,UserMan,OperInfo) values(now(),'t','未结束')"));
             owner = std::thread([&] {
                 QThread::msleep(100);
                 db().commit();
             });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = QFileInfo(dbFile()).size();
        bool acted = false;
        const QString target = backupDir() + QStringLiteral("/raw.dat");
        const db::MaintenanceResult r = db::BackupFile(db(), target, DatabasePassword(), [&](int percent) {
            if (!acted && percent >= 30 && percent < 80) {
                acted = true;
                c.midway();
            }
        });
        if (owner.joinable())
            owner.join();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(acted);
        EXPECT_EQ(hashOf(target), hashOf(dbFile()));
        if (QByteArray(c.name) != "no writes" && QByteArray(c.name) != "transaction open at the end") {
            EXPECT_NE(QFileInfo(dbFile()).size(), before) << "the file kept its size";
        }
        db::Database copy;
        copy.open(target, DatabasePassword());
        EXPECT_EQ(copy.query(QStringLiteral("select count(*) from T_SysLog")).value(0, 0).asString(),
                  Scalar(QStringLiteral("select count(*) from T_SysLog")));
    }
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
