/*
 * Opens and holds the program's one database connection, either the data file under the program
 * folder (opened with the build's password) or a PostgreSQL server named in config.ini, and keeps
 * the process-wide user and settings globals. OpenDataModule probes config.ini, takes a
 * file-in-use lock for the local file, then builds Tfrm_DM. The constructor resets the globals,
 * opens the connection and loads SysSet. Opening refuses a newer schema, checks that writes are
 * possible, upgrades an older schema, then registers the connection under ConnectionString. The
 * compaction helpers work on the closed file and log a failure by reopening the connection for a
 * moment.
 */
#include "DM.h"
#include "Messages.h"
#include "OperationLog.h"
#include "Routines.h"
#include "WorkProgress.h"
#include "platform/db/Maintenance.h"

#include "BuildConfig.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QProgressDialog>

// Process-wide state shared by every screen; the Tfrm_DM constructor resets the user fields to the
// admin defaults and clears LoggedIn on each construction.
QString ConnectionString;
QString AppPath;
QString CurUserCode;
QString CurUserName;
QString CurUserPower;
QString CurUserIsSys;
QString CurUserPassword;
bool LoggedIn = false;
TSysSet SysSet;
Tfrm_DM *frm_DM = nullptr;

// The value comes from a build-time macro, so every file opened by one build uses the same
// password.
QString DatabasePassword()
{
    return QStringLiteral(KELVO_DB_PASSWORD);
}

// Precondition: frm_DM must already point at the data module, because the pointer is dereferenced
// without a check.
db::Database &Db()
{
    return frm_DM->Db();
}

namespace {

// The upgrade of a large older file builds indexes for seconds: a program with windows
// says what it is doing meanwhile instead of looking frozen.
void UpgradeShowingProgress(db::Database &d)
{
    // Without a QApplication, for example in a console run, there is no window to show, so the
    // upgrade runs directly and its exceptions pass straight to the caller.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        UpgradeSchema(d);
        return;
    }
    WorkProgress work(nullptr, QStringLiteral("正在升级数据库，请稍候……"));
    // A range of 0..0 makes QProgressDialog show a busy indicator instead of a percentage, since
    // the upgrade reports no steps.
    work.Dialog()->setRange(0, 0);
    bool refused = false;
    // Exceptions are turned into a MaintenanceResult inside the work, and the refused flag records
    // which kind it was, so the checks below can rethrow the same exception type.
    const db::MaintenanceResult r = work.Run([&d, &refused](const db::Progress &) {
        try {
            UpgradeSchema(d);
            return db::MaintenanceResult{true, {}};
        } catch (const schema::RefusedError &e) {
            refused = true;
            return db::MaintenanceResult{false, e.text()};
        } catch (const db::DbError &e) {
            return db::MaintenanceResult{false, e.text()};
        }
    });
    // The refusal is checked before the general failure so the caller still receives a
    // RefusedError and not a plain DbError.
    if (refused)
        throw schema::RefusedError(r.error);
    if (!r.ok)
        throw db::DbError(r.error);
}

} // namespace

// Order matters: AppPath must be set before DatabaseFile() and ConfigFile() are used, because both
// build their paths from it.
Tfrm_DM::Tfrm_DM(const QString &appPath)
{
    CurUserCode = QStringLiteral("admin");
    CurUserName = QStringLiteral("管理员");
    CurUserPower.clear();
    CurUserIsSys.clear();
    CurUserPassword.clear();
    LoggedIn = false;
    SysSet = TSysSet();
    AppPath = QDir::cleanPath(appPath) + QLatin1Char('/');
    // The string names the connection; it never carries the password.
    ConnectionString = QStringLiteral("Data Source=%1;Persist Security Info=False").arg(DatabaseFile());
    // If opening throws, frm_DM is never set to this object and the exception reaches the caller.
    OpenConnection();
    frm_DM = this;
    LoadSysSet();
}

// frm_DM is cleared only if it still points here, so destroying a different module leaves the
// current one reachable.
Tfrm_DM::~Tfrm_DM()
{
    CloseConnection();
    if (frm_DM == this)
        frm_DM = nullptr;
}

QString Tfrm_DM::DatabaseFile() const
{
    return AppPath + QStringLiteral("Data/JQ_CardMgr.dat");
}

// Reads the [DataBase] keys. An empty Server returns an empty string, which callers treat as
// working on the local file.
QString ServerUrl(const QString &configFile)
{
    const auto key = [&](const char *name, const char *def = "") {
        return IniRead(QStringLiteral("DataBase"), QString::fromLatin1(name), QString::fromLatin1(def), configFile).trimmed();
    };
    const QString server = key("Server");
    if (server.isEmpty())
        return {};
    // Several hosts (a primary and its standby, "db1,db2:5433"): the counter connects to
    // the one that takes writes, and after a fail-over reconnects to the new primary.
    const QString port = QString::number(key("Port", "5432").toInt());
    QStringList hosts;
    for (const QString &h : server.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The part before ':' is the host, converted to its ASCII form with QUrl::toAce. Example:
        // Server "db1,db2:5433" with no Port gives hosts "db1:5432" and "db2:5433".
        const QString host = QString::fromLatin1(QUrl::toAce(h.trimmed().section(QLatin1Char(':'), 0, 0)));
        const QString own = h.trimmed().section(QLatin1Char(':'), 1);
        hosts << host + QLatin1Char(':') + (own.isEmpty() ? port : QString::number(own.toInt()));
    }
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    // QUrl holds only one host, so a placeholder stands in for it here and is swapped for the
    // whole host list after encoding.
    url.setHost(QStringLiteral("hosts.invalid"));
    url.setPath(QLatin1Char('/') + key("Database", "kelvo"));
    url.setUserName(key("User", "kelvo"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("connect_timeout"), QStringLiteral("5"));
    // Only a multi-host list asks libpq to choose the server that accepts writes. A single host
    // connects as given.
    if (hosts.size() > 1)
        query.addQueryItem(QStringLiteral("target_session_attrs"), QStringLiteral("read-write"));
    const QString passFile = key("PassFile");
    if (!passFile.isEmpty()) {
        // A relative PassFile is resolved against config.ini's folder, not against the working
        // directory.
        const QFileInfo info(QDir(QFileInfo(configFile).absolutePath()).absoluteFilePath(passFile));
        if (!info.exists())
            throw db::DbError(QStringLiteral("数据库密码文件不存在：%1").arg(info.filePath()));
        // Any group or other read or write bit causes a refusal before the path is put into the
        // URL.
        if (info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther))
            throw db::DbError(QStringLiteral("数据库密码文件其他用户也能读取，请把权限改为只有本用户可读(0600)：%1")
                                  .arg(info.filePath()));
        query.addQueryItem(QStringLiteral("passfile"), info.absoluteFilePath());
    }
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).replace(QLatin1String("@hosts.invalid/"), QLatin1Char('@') + hosts.join(QLatin1Char(',')) + QLatin1Char('/'));
}

QString Tfrm_DM::ServerKeepsTheData()
{
    return QStringLiteral("数据保存在数据库服务器上，备份、恢复和压缩请由服务器管理员在服务器上进行。");
}

void Tfrm_DM::OpenConnection()
{
    // The server URL is read again from config.ini on every open, so OnServer() reflects the file
    // as it stood at the last (re)open.
    m_serverUrl = ServerUrl(ConfigFile());
    if (m_serverUrl.isEmpty())
        m_db.open(DatabaseFile(), DatabasePassword());
    else
        m_db.openServer(m_serverUrl);
    try {
        // A newer database is refused before anything is written to it.
        const QString refused = schema::VersionRefusal(SchemaVersion(m_db));
        if (!refused.isEmpty())
            throw schema::RefusedError(refused);
        m_db.checkWritable();
        // Upgrading runs only after the refusal and writability checks, so an unwritable or
        // too-new database is never changed.
        if (SchemaVersion(m_db) < kSchemaVersion)
            UpgradeShowingProgress(m_db);
    } catch (const db::DbError &) {
        // The connection is closed before rethrowing so a failed open leaves nothing registered or
        // half-open.
        m_db.close();
        throw;
    }
    db::registerConnection(ConnectionString, &m_db);
}

QString AlreadyRunningText(const QString &databaseFile)
{
    return QStringLiteral("本程序已经在运行，正在使用这个数据文件：\n%1\n"
                          "同一个数据文件夹同时只能由一个程序使用，请使用已经打开的程序。")
        .arg(QDir::toNativeSeparators(databaseFile));
}

// The folder is rebuilt from appPath here because the AppPath global is set only later, by the
// constructor.
std::unique_ptr<Tfrm_DM> OpenDataModule(const QString &appPath)
{
    const QString folder = QDir::cleanPath(appPath) + QLatin1Char('/');
    bool onServer = false;
    try {
        // A broken key file counts as server mode: no file lock is taken, and the constructor's
        // own ServerUrl call throws, which the handlers below report.
        onServer = !ServerUrl(folder + QStringLiteral("config.ini")).isEmpty();
    } catch (const db::DbError &) {
        onServer = true;   // the data module says what is wrong with the key file
    }
    db::FileInUseLock lock;
    if (!onServer) {
        const QString file = folder + QStringLiteral("Data/JQ_CardMgr.dat");
        // A second program on the same data file is stopped here, before any connection is opened.
        if (lock.acquire(file) == db::FileInUseLock::State::InUse) {
            Messages::Show(AlreadyRunningText(file), QStringLiteral("错误"), Messages::Icon::Error);
            return nullptr;
        }
        // Nobody else works here: what cut-off backups, compactions and restores left is
        // rubbish (a run of kelvo-admin keeps its own files locked).
        if (lock.held()) {
            // Leftover files are removed only when this process actually holds the lock, so files
            // another process is still using are not deleted.
            db::RemoveLeftovers(folder + QStringLiteral("Data"));
            db::RemoveLeftovers(folder + QStringLiteral("backupData"));
        }
    }
    try {
        auto dm = std::make_unique<Tfrm_DM>(appPath);
        // The lock moves into the module and lasts as long as it does. On the failure paths it is
        // destroyed with this function's locals.
        dm->KeepLock(std::move(lock));
        return dm;
    } catch (const schema::RefusedError &e) {
        Messages::Show(e.text(), QStringLiteral("错误"), Messages::Icon::Error);
    } catch (const db::NotWritableError &e) {
        Messages::Show(e.text(), QStringLiteral("错误"), Messages::Icon::Error);
    } catch (const db::DbError &e) {
        // On a server the reason helps whoever looks after it: network, name, password.
        QString text = QStringLiteral("数据库连接失败,请检查配置文件！");
        // AppPath is already set, because the constructor assigns it before opening. The technical
        // text is added for a server, or when config.ini itself cannot be read, but not for the
        // local file.
        try {
            if (!ServerUrl(Tfrm_DM::ConfigFile()).isEmpty())
                text += QLatin1Char('\n') + e.text();
        } catch (const db::DbError &) {
            text += QLatin1Char('\n') + e.text();
        }
        Messages::Show(text, QStringLiteral("提示"), Messages::Icon::None);
    }
    return nullptr;
}

void Tfrm_DM::CloseConnection()
{
    db::unregisterConnection(ConnectionString);
    m_db.close();
}

// A server database returns true without doing anything, since there is no local file to compact.
bool Tfrm_DM::CompactClosedDatabase(const std::function<void(int)> &progress)
{
    if (OnServer())
        return true;
    return NoteCompaction(db::CompactFile(DatabaseFile(), DatabasePassword(), progress));
}

// On success returns true without touching the connection. On failure it opens the connection only
// long enough to write the log line, then closes it again and returns false.
bool Tfrm_DM::NoteCompaction(const db::MaintenanceResult &r)
{
    if (r.ok)
        return true;
    // A failed reopen or log write is swallowed, so only the false return reports the compaction
    // failure.
    try {
        OpenConnection();
        WriteLog(QStringLiteral("数据库压缩失败，原文件未改动：") + r.error);
    } catch (const db::DbError &) {
    }
    CloseConnection();
    return false;
}

bool Tfrm_DM::DatabaseWorthCompacting() const
{
    if (OnServer())
        return false;
    try {
        return WorthCompacting(db::PageUsageOf(DatabaseFile(), DatabasePassword()));
    } catch (const db::DbError &) {
        return false;   // a file that does not open is not compacted either
    }
}

// Example with 4096-byte pages and 1000 pages in all: 100 free meets the tenth (1000 ≥ 1000) but
// 409600 bytes is under 1 MB, so false. 300 free gives 1228800 bytes, so true.
bool WorthCompacting(const db::PageUsage &usage)
{
    return usage.freePages * 10 >= usage.pageCount && usage.freePages * usage.pageSize >= 1024 * 1024;
}

bool Tfrm_DM::WriteLog(const QString &text)
{
    try {
        oplog::Write(m_db, text);
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

int SchemaVersion(db::Database &d)
{
    return schema::VersionOf(d);
}

void UpgradeSchema(db::Database &d)
{
    schema::Upgrade(d);
}

// A user marked "1" as system has every right. Otherwise the code must appear as "$code;" in the
// power string, so "$A01;" matches A01 but not A0.
bool Tfrm_DM::HasRight(const QString &code) const
{
    if (CurUserIsSys == QLatin1String("1"))
        return true;
    return CurUserPower.contains(QLatin1Char('$') + code + QLatin1Char(';'));
}

// Scales x by y/z in floating point. Example: x=100, y=3, z=4 gives 75.0.
double Tfrm_DM::Proportion(int x, int y, int z)
{
    return double(y) / double(z) * x;
}

// Only the first row of T_SysSet is read. The password prompt flag and the automatic backup keys
// always come from config.ini, whatever the table holds.
void Tfrm_DM::LoadSysSet()
{
    db::Result r;
    try {
        r = m_db.query(QStringLiteral("select * from T_SysSet"));
    } catch (const db::DbError &e) {
        // The program still works without its parameters: say why and go on with what is set.
        Messages::Error(e.text());
        // When the query fails, the table fields of SysSet keep their earlier values and only the
        // config.ini keys are refreshed.
        SysSet.IfInputPW = IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfInputPW"), QStringLiteral("0"), ConfigFile());
        LoadAutoBackupSettings();
        return;
    }
    // A boolean column becomes "1" only when its text is exactly "True". Anything else, including
    // an empty value, becomes "0".
    auto flag = [&](const char *column) {
        return r.value(0, QString::fromLatin1(column)).asString() == QLatin1String("True") ? QStringLiteral("1")
                                                                                             : QStringLiteral("0");
    };
    // An empty table resets SysSet to defaults with every switch set to "0" and all numbers zero.
    if (r.isEmpty()) {
        SysSet = TSysSet();
        for (QString *f : {&SysSet.IfUse_Birthday, &SysSet.IfUse_Balance, &SysSet.IfUse_RemindWin,
                           &SysSet.IfUse_CostSocre, &SysSet.IfUse_AutoMoveUp, &SysSet.IfUse_LessZero,
                           &SysSet.IfUse_ModiMoney, &SysSet.IfUse_Show, &SysSet.IfUse_PrintPicket,
                           &SysSet.IfUse_Oper})
            *f = QStringLiteral("0");
    } else {
        SysSet.IfUse_Birthday = flag("IfUse_Birthday");
        SysSet.KeepDay = int(r.value(0, QStringLiteral("KeepDay")).asInt());
        SysSet.IfUse_Balance = flag("IfUse_Balance");
        SysSet.LessMoney = r.value(0, QStringLiteral("LessMoney")).asFloat();
        SysSet.IfUse_RemindWin = flag("IfUse_RemindWin");
        SysSet.IfUse_CostSocre = flag("IfUse_CostSocre");
        SysSet.CostStand = int(r.value(0, QStringLiteral("CostStand")).asInt());
        SysSet.GetScore = int(r.value(0, QStringLiteral("GetScore")).asInt());
        SysSet.IfUse_AutoMoveUp = flag("IfUse_AutoMoveUp");
        SysSet.IfUse_LessZero = flag("IfUse_LessZero");
        SysSet.IfUse_ModiMoney = flag("IfUse_ModiMoney");
        SysSet.IfUse_Show = flag("IfUse_Show");
        SysSet.UnitName = r.value(0, QStringLiteral("UnitName")).asString();
        SysSet.IfUse_PrintPicket = flag("IfUse_PrintPicket");
        SysSet.IfUse_Oper = flag("IfUse_Oper");
        SysSet.FootNote1 = r.value(0, QStringLiteral("FootNote1")).asString();
        SysSet.footNote2 = r.value(0, QStringLiteral("FootNote2")).asString();
        SysSet.FootNote3 = r.value(0, QStringLiteral("FootNote3")).asString();
        SysSet.PrintName = r.value(0, QStringLiteral("PrintName")).asString();
    }
    SysSet.IfInputPW = IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfInputPW"), QStringLiteral("0"), ConfigFile());
    LoadAutoBackupSettings();
}

void Tfrm_DM::LoadAutoBackupSettings()
{
    // Defaults when the keys are missing: automatic backup off ("0") and the hour "12".
    SysSet.IfAutoBack = IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfAutoBack"), QStringLiteral("0"), ConfigFile());
    SysSet.IfAutoback_Clock =
        IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfAutoback_Clock"), QStringLiteral("12"), ConfigFile());
}
