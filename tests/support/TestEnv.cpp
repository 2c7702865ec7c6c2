/*
 * Sets up the shared test fixture. It makes sure an offscreen QApplication exists, then gives each
 * test a fresh program folder holding a copy of the delivered database, and on the server backend
 * also a database copied from a per-process template. It then opens the data module on that
 * folder. TestMessages stands in for every message box, modal dialog, program end and document
 * opening, and records each of them. The helpers that follow build an older schema, log in without
 * the dialog, and make chosen writes fail through triggers.
 */
#include "TestEnv.h"
#include "core/Clock.h"
#include "core/DialogUnit.h"

#include "core/Routines.h"
#include "platform/crypto/PasswordHash.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

void EnsureApplication()
{
    if (QApplication::instance())
        return;
    // The platform is picked when the QApplication is built, so it must be set first; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps references to argc and argv, which must outlive it; the
    // application is never deleted and lasts the whole process.
    static int argc = 1;
    static char name[] = "kelvo-tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    InstallFontSubstitutions();
}

::testing::AssertionResult IsHashOf(const QString &stored, const QString &plain)
{
    // The format is checked first, so a password stored as plain text is reported as not being a
    // hash rather than as a mismatch.
    if (!crypto::IsPasswordHash(stored))
        return ::testing::AssertionFailure() << "not a password hash: " << stored.toStdString();
    if (!crypto::PasswordMatches(stored, plain))
        return ::testing::AssertionFailure() << "the hash is not of " << plain.toStdString();
    return ::testing::AssertionSuccess();
}

int TestMessages::show(const Messages::Box &box)
{
    // Every box is recorded. Only boxes offering Yes take an answer from the queue: with answers
    // {No}, the first question gets No and the second gets Yes. Boxes without Yes get Ok.
    shown.append({box.text, box.caption, box.icon, box.defaultButton});
    if (box.buttons & QMessageBox::Yes) {
        if (answers.empty())
            return QMessageBox::Yes;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    return QMessageBox::Ok;
}

int TestMessages::exec(QDialog *dialog)
{
    // The objectName is used only when a driver is registered under it; otherwise the class name
    // is. A dialog named "dlgA" of class TFrm_B, with only "TFrm_B" registered, is keyed TFrm_B.
    const QString key = dialogs.contains(dialog->objectName()) ? dialog->objectName()
                                                               : QString::fromLatin1(dialog->metaObject()->className());
    // Recorded before the lookup, so unexpected dialogs also appear in executedDialogs.
    executedDialogs << key;
    auto it = dialogs.constFind(key);
    if (it == dialogs.constEnd()) {
        ADD_FAILURE() << "unexpected modal dialog " << key.toStdString();
        return QDialog::Rejected;
    }
    // The dialog is made visible before its driver runs, so the driver acts on a shown window.
    dialog->show();
    return (*it)(dialog);
}

void TestMessages::terminate(int)
{
    terminated = true;
}

void TestMessages::openDocument(const QString &path)
{
    openedDocuments << path;
}

bool TestMessages::wasShown(const QString &text) const
{
    for (const ShownMessage &m : shown)
        if (m.text == text)
            return true;
    return false;
}

void TestMessages::clear()
{
    // openedDocuments and the registered dialog drivers survive a clear.
    shown.clear();
    answers.clear();
    executedDialogs.clear();
    terminated = false;
}

std::string BackendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Server ? "Server" : "File";
}

Backend DefaultBackend()
{
    return qEnvironmentVariable("KELVO_TEST_BACKEND") == QLatin1String("server") ? Backend::Server : Backend::File;
}

namespace {

// The server's databases of this test process: a template made once by kelvo-admin
// initdb, and one copy of it per test; all dropped when the process ends.
class ServerDatabases {
public:
    static ServerDatabases &instance()
    {
        // Built on first use and destroyed at process exit; its destructor drops the template.
        static ServerDatabases s;
        return s;
    }
    static QString baseUrl() { return qEnvironmentVariable("KELVO_TEST_PG"); }

    static QString urlOf(const QString &database)
    {
        QUrl url(baseUrl());
        url.setPath(QLatin1Char('/') + database);
        return url.toString();
    }

    // A fresh copy of the delivered database; its name.
    QString create()
    {
        if (m_template.isEmpty())
            makeTemplate();
        // The pid and a counter keep names apart between processes and tests, e.g. pid 4242's
        // second test gets kelvo_t4242_2. Any leftover database of that name is dropped first.
        const QString name = QStringLiteral("kelvo_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++m_count);
        m_admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        m_admin.execScript(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, m_template));
        return name;
    }

    // WITH (FORCE) ends sessions still connected to the database, so the drop is not refused.
    void drop(const QString &name) { m_admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)); }

    ~ServerDatabases()
    {
        // A DbError is swallowed here, because an exception leaving a destructor during process
        // exit would terminate the program.
        try {
            if (!m_template.isEmpty())
                drop(m_template);
        } catch (const db::DbError &) {
        }
    }

private:
    ServerDatabases() { m_admin.openServer(baseUrl()); }

    void makeTemplate()
    {
        // Made once per process. A same-named leftover is dropped first. kelvo-admin initdb gets
        // 120 seconds, and a failure throws with its stderr. m_template is set only on success, so
        // the next create tries again.
        const QString name = QStringLiteral("kelvo_tpl%1").arg(QCoreApplication::applicationPid());
        drop(name);
        m_admin.execScript(QStringLiteral("CREATE DATABASE %1").arg(name));
        QString admin = qEnvironmentVariable("KELVO_ADMIN");
        if (admin.isEmpty())
            admin = QStringLiteral(KELVO_APP_DIR "/kelvo-admin");
        QProcess p;
        p.start(admin, {QStringLiteral("initdb"), urlOf(name)});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            throw db::DbError(QStringLiteral("kelvo-admin initdb failed: ") + QString::fromUtf8(p.readAllStandardError()));
        m_template = name;
    }

    db::Database m_admin;
    QString m_template;
    int m_count = 0;
};

} // namespace

void MakeOlderSchema(db::Database &d, int version)
{
    // Every version loses the ledger table and the birthday index. Below 2, T_MemberCostInfo is
    // rebuilt with only the listed columns. user_version then records the version.
    d.execScript(QStringLiteral("DROP INDEX IX_MemberInfo_birthday; DROP TABLE T_Ledger;"));
    if (version < 2)
        d.execScript(QStringLiteral(
            "CREATE TABLE T_Old AS SELECT CostID,CardID,CostMoney,CostScore,CostDate,CostMemo,IfMoney,XJJN,IfExitGoods,"
            "UserMan,SumMoney FROM T_MemberCostInfo;"
            "DROP TABLE T_MemberCostInfo; ALTER TABLE T_Old RENAME TO T_MemberCostInfo;"));
    d.execScript(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

namespace {

// A server run without a server skips the whole suite before any fixture (whose own set-up
// would reach for the data module) runs.
class ServerRunWithoutServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Runs before any fixture, so a whole server run with no server is skipped instead of each
        // test failing in the data module.
        if (DefaultBackend() == Backend::Server && ServerDatabases::baseUrl().isEmpty())
            GTEST_SKIP() << "KELVO_TEST_PG is not set: no PostgreSQL server to run on";
    }
};

// Registered during static initialisation; gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment *const kServerCheck =
    ::testing::AddGlobalTestEnvironment(new ServerRunWithoutServer);

} // namespace

void KelvoTest::SetUp()
{
    EnsureApplication();
    // Checked before anything is created, so a skipped test leaves no folder or database behind.
    if (m_backend == Backend::Server && ServerDatabases::baseUrl().isEmpty())
        GTEST_SKIP() << "KELVO_TEST_PG is not set: no PostgreSQL server to run on";
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    QDir(m_dir->path()).mkpath(QStringLiteral("Data"));
    QDir(m_dir->path()).mkpath(QStringLiteral("Picture"));
    QDir(m_dir->path()).mkpath(QStringLiteral("backupData"));
    if (m_backend == Backend::Server) {
        try {
            m_serverDatabase = ServerDatabases::instance().create();
        } catch (const db::DbError &e) {
            // FAIL returns from SetUp, so no data module is opened on a missing database.
            FAIL() << e.text().toStdString();
        }
        const QUrl url(ServerDatabases::baseUrl());
        const QString config = m_dir->path() + QStringLiteral("/config.ini");
        // The server settings go into the folder's config.ini; the database file is still copied
        // below for the server backend too.
        IniWrite(QStringLiteral("DataBase"), QStringLiteral("Server"), url.host(), config);
        IniWrite(QStringLiteral("DataBase"), QStringLiteral("Port"), QString::number(url.port(5432)), config);
        IniWrite(QStringLiteral("DataBase"), QStringLiteral("Database"), m_serverDatabase, config);
        IniWrite(QStringLiteral("DataBase"), QStringLiteral("User"), url.userName(), config);
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVO_TEMPLATE_DB), m_dir->path() + QStringLiteral("/Data/JQ_CardMgr.dat")));
    // QFile::copy keeps the source's permissions, so the copy is made owner-writable.
    QFile(m_dir->path() + QStringLiteral("/Data/JQ_CardMgr.dat")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The handler is installed before the data module is built, so messages shown while it opens
    // are recorded.
    Messages::SetHandler(&messages);
    m_dm = std::make_unique<Tfrm_DM>(m_dir->path());
}

void KelvoTest::TearDown()
{
    // Widgets are deleted and events processed before the data module goes, so no window outlives
    // the data it shows.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->deleteLater();
    QApplication::processEvents();
    m_dm.reset();
    Messages::SetHandler(nullptr);
    // Clears any time a test fixed, so the next test starts from an empty setting.
    Clock::setNow({});
    if (!m_serverDatabase.isEmpty()) {
        ServerDatabases::instance().drop(m_serverDatabase);
        m_serverDatabase.clear();
    }
}

void KelvoTest::Restart()
{
    // Keeps the folder and its database, so only the module's state is rebuilt.
    m_dm.reset();
    m_dm = std::make_unique<Tfrm_DM>(m_dir->path());
}

void KelvoTest::LoginAs(const QString &code)
{
    const db::Result r = db().query(QStringLiteral("select * from D_UserManage where UserCode=?"), {code});
    ASSERT_FALSE(r.isEmpty()) << code.toStdString();
    CurUserCode = code;
    // Stored values are trimmed, since fixed-width columns may pad them with spaces.
    CurUserName = r.value(0, QStringLiteral("UserName")).asString().trimmed();
    CurUserPower = r.value(0, QStringLiteral("Power")).asString().trimmed();
    CurUserIsSys = r.value(0, QStringLiteral("IFSys")).asString().trimmed();
    CurUserPassword = r.value(0, QStringLiteral("PassWord")).asString().trimmed();
    LoggedIn = true;
}

void KelvoTest::FailWrites(const QString &name, const QString &event, const QString &table, const QString &message,
                           const QString &when)
{
    if (db().dialect() == db::Dialect::Postgres) {
        // PostgreSQL needs a trigger function. The message and condition are placed into the
        // script as text, so a single quote in them would break it.
        db().execScript(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                       "RAISE EXCEPTION '%2'; END $$;"
                                       "CREATE TRIGGER %1 BEFORE %3 ON %4 FOR EACH ROW %5 EXECUTE FUNCTION %1();")
                            .arg(name, message, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when)));
        return;
    }
    // A TEMP trigger exists only on this connection; RAISE(ABORT) fails the statement that fires
    // it.
    db().execScript(QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, '%5'); END;")
                        .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when, message));
}

void KelvoTest::StopFailing(const QString &name, const QString &table)
{
    if (db().dialect() == db::Dialect::Postgres)
        db().execScript(QStringLiteral("DROP TRIGGER %1 ON %2; DROP FUNCTION %1();").arg(name, table));
    else
        db().execScript(QStringLiteral("DROP TRIGGER %1;").arg(name));
}

QString KelvoTest::Scalar(const QString &sql)
{
    const db::Result r = db().query(sql);
    // No rows give an empty string; otherwise the first column of the first row.
    return r.isEmpty() ? QString() : r.value(0, 0).asString();
}
