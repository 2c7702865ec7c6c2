#include "DM.h"
#include "books/Books.h"
#include "Messages.h"
#include "OperationLog.h"
#include "Routines.h"
#include "WorkProgress.h"
#include "platform/db/Maintenance.h"
#include "platform/db/PgSchema.h"

#include "BuildConfig.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>
#include <QProgressDialog>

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

QString DatabasePassword()
{
    return QStringLiteral(KELVO_DB_PASSWORD);
}

db::Database &Db()
{
    return frm_DM->Db();
}

namespace {

// The upgrade of a large older file builds indexes for seconds: a program with windows
// says what it is doing meanwhile instead of looking frozen.
void UpgradeShowingProgress(db::Database &d)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        UpgradeSchema(d);
        return;
    }
    WorkProgress work(nullptr, QStringLiteral("正在升级数据库，请稍候……"));
    work.Dialog()->setRange(0, 0);
    const db::MaintenanceResult r = work.Run([&d](const db::Progress &) {
        try {
            UpgradeSchema(d);
            return db::MaintenanceResult{true, {}};
        } catch (const db::DbError &e) {
            return db::MaintenanceResult{false, e.text()};
        }
    });
    if (!r.ok)
        throw db::DbError(r.error);
}

} // namespace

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
    OpenConnection();
    frm_DM = this;
    LoadSysSet();
}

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
        const QString host = QString::fromLatin1(QUrl::toAce(h.trimmed().section(QLatin1Char(':'), 0, 0)));
        const QString own = h.trimmed().section(QLatin1Char(':'), 1);
        hosts << host + QLatin1Char(':') + (own.isEmpty() ? port : QString::number(own.toInt()));
    }
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(QStringLiteral("hosts.invalid"));
    url.setPath(QLatin1Char('/') + key("Database", "kelvo"));
    url.setUserName(key("User", "kelvo"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("connect_timeout"), QStringLiteral("5"));
    if (hosts.size() > 1)
        query.addQueryItem(QStringLiteral("target_session_attrs"), QStringLiteral("read-write"));
    const QString passFile = key("PassFile");
    if (!passFile.isEmpty()) {
        const QFileInfo info(QDir(QFileInfo(configFile).absolutePath()).absoluteFilePath(passFile));
        if (!info.exists())
            throw db::DbError(QStringLiteral("数据库密码文件不存在：%1").arg(info.filePath()));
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
    m_serverUrl = ServerUrl(ConfigFile());
    if (m_serverUrl.isEmpty())
        m_db.open(DatabaseFile(), DatabasePassword());
    else
        m_db.openServer(m_serverUrl);
    try {
        m_db.checkWritable();
    } catch (const db::DbError &) {
        m_db.close();
        throw;
    }
    if (SchemaVersion(m_db) < kSchemaVersion)
        UpgradeShowingProgress(m_db);
    db::registerConnection(ConnectionString, &m_db);
}

std::unique_ptr<Tfrm_DM> OpenDataModule(const QString &appPath)
{
    try {
        return std::make_unique<Tfrm_DM>(appPath);
    } catch (const db::NotWritableError &e) {
        Messages::Show(e.text(), QStringLiteral("错误"), Messages::Icon::Error);
    } catch (const db::DbError &e) {
        // On a server the reason helps whoever looks after it: network, name, password.
        QString text = QStringLiteral("数据库连接失败,请检查配置文件！");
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

bool Tfrm_DM::CompactClosedDatabase(const std::function<void(int)> &progress)
{
    if (OnServer())
        return true;
    return NoteCompaction(db::CompactFile(DatabaseFile(), DatabasePassword(), progress));
}

bool Tfrm_DM::NoteCompaction(const db::MaintenanceResult &r)
{
    if (r.ok)
        return true;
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
    return d.schemaVersion();
}

namespace {

bool HasColumn(db::Database &d, const QString &table, const QString &column)
{
    const db::Result r = d.queryNative(QStringLiteral("PRAGMA main.table_info(%1)").arg(table));
    for (int row = 0; row < r.rowCount(); ++row)
        if (r.value(row, QStringLiteral("name")).asString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Version 6: the members' search key (as in data/schema.sql), in the file's dialect with
// the server's twin in its comment block, filled from the members already there.
const char *const kSearchKeyTable = R"(
CREATE TABLE IF NOT EXISTS T_MemberSearch (
    ID        INTEGER PRIMARY KEY,
    SearchKey TEXT COLLATE NOCASE
);
-- file only {
CREATE TRIGGER IF NOT EXISTS TR_MemberInfo_Search_Insert AFTER INSERT ON T_MemberInfo BEGIN
    INSERT OR REPLACE INTO T_MemberSearch (ID, SearchKey) VALUES (new.ID, lower(ifnull(new.CodeID, '') || char(10)
        || ifnull(new.Mobile, '') || char(10) || ifnull(new.memberName, '') || char(10) || ifnull(new.IDCard, '')
        || char(10) || ifnull(new.Spell, '')));
END;
CREATE TRIGGER IF NOT EXISTS TR_MemberInfo_Search_Update AFTER UPDATE OF ID, CodeID, Mobile, memberName, IDCard, Spell ON T_MemberInfo BEGIN
    DELETE FROM T_MemberSearch WHERE ID = old.ID;
    INSERT OR REPLACE INTO T_MemberSearch (ID, SearchKey) VALUES (new.ID, lower(ifnull(new.CodeID, '') || char(10)
        || ifnull(new.Mobile, '') || char(10) || ifnull(new.memberName, '') || char(10) || ifnull(new.IDCard, '')
        || char(10) || ifnull(new.Spell, '')));
END;
CREATE TRIGGER IF NOT EXISTS TR_MemberInfo_Search_Delete AFTER DELETE ON T_MemberInfo BEGIN
    DELETE FROM T_MemberSearch WHERE ID = old.ID;
END;
INSERT OR REPLACE INTO T_MemberSearch (ID, SearchKey) SELECT ID, lower(ifnull(CodeID, '') || char(10) || ifnull(Mobile, '')
    || char(10) || ifnull(memberName, '') || char(10) || ifnull(IDCard, '') || char(10) || ifnull(Spell, '')) FROM T_MemberInfo;
-- }
-- server only {
--   CREATE OR REPLACE FUNCTION kelvo_member_search() RETURNS trigger LANGUAGE plpgsql AS $$
--   BEGIN
--       IF TG_OP <> 'INSERT' THEN DELETE FROM t_membersearch WHERE id = OLD.id; END IF;
--       IF TG_OP <> 'DELETE' THEN
--           INSERT INTO t_membersearch (id, searchkey) VALUES (NEW.id, lower(concat_ws(chr(10), coalesce(NEW.codeid, ''),
--               coalesce(NEW.mobile, ''), coalesce(NEW.membername, ''), coalesce(NEW.idcard, ''), coalesce(NEW.spell, ''))));
--       END IF;
--       RETURN NULL;
--   END $$;
--   DROP TRIGGER IF EXISTS tr_memberinfo_search ON t_memberinfo;
--   CREATE TRIGGER tr_memberinfo_search AFTER INSERT OR DELETE OR UPDATE OF id, codeid, mobile, membername, idcard, spell
--       ON t_memberinfo FOR EACH ROW EXECUTE FUNCTION kelvo_member_search();
--   ALTER TABLE t_membersearch ALTER COLUMN searchkey TYPE text;
--   DELETE FROM t_membersearch;
--   INSERT INTO t_membersearch (id, searchkey) SELECT id, lower(concat_ws(chr(10), coalesce(codeid, ''), coalesce(mobile, ''),
--       coalesce(membername, ''), coalesce(idcard, ''), coalesce(spell, ''))) FROM t_memberinfo;
--   CREATE INDEX IF NOT EXISTS ix_membersearch_trgm ON t_membersearch USING gin (searchkey gin_trgm_ops);
--   ANALYZE t_membersearch;
-- }
)";

// A server's database is made at version 3 or later; its steps since then.
void UpgradeServer(db::Database &d)
{
    db::Transaction tx(d);
    // The Jet functions as this build has them (native twins, typed versions).
    d.execScript(db::postgresJetFunctions());
    d.execScript(db::postgresSchema(QString::fromUtf8(kSearchKeyTable)));
    d.execScript(QStringLiteral("UPDATE kelvo_meta SET user_version = %1").arg(kSchemaVersion));
    tx.commit();
}

} // namespace

void UpgradeSchema(db::Database &d)
{
    if (SchemaVersion(d) >= kSchemaVersion)
        return;
    if (d.dialect() == db::Dialect::Postgres) {
        UpgradeServer(d);
        return;
    }
    db::Transaction tx(d);
    // Version 2: a return names the sale it came from.
    if (!HasColumn(d, QStringLiteral("T_MemberCostInfo"), QStringLiteral("ExitCostID")))
        d.execScript(QStringLiteral("ALTER TABLE T_MemberCostInfo ADD COLUMN ExitCostID TEXT COLLATE NOCASE;"
                                    "CREATE INDEX IX_MemberCostInfo_ExitCostID ON T_MemberCostInfo (ExitCostID);"));
    // The birthday window reads members by birthday.
    d.execScript(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_MemberInfo_birthday ON T_MemberInfo (birthday);"));
    // Version 3: the ledger, opened with one row per card, goods and gift from the values
    // the file holds.
    d.execScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS T_Ledger (ID INTEGER PRIMARY KEY AUTOINCREMENT, Account INTEGER NOT NULL,"
        " Holder TEXT COLLATE NOCASE NOT NULL, Amount REAL DEFAULT 0, AmountAfter REAL DEFAULT 0, Score REAL DEFAULT 0,"
        " ScoreAfter REAL DEFAULT 0, Operation TEXT COLLATE NOCASE, CostID TEXT COLLATE NOCASE, RefID INTEGER,"
        " Remark TEXT COLLATE NOCASE, UserMan TEXT COLLATE NOCASE, OperDate TEXT);"
        "CREATE INDEX IF NOT EXISTS IX_Ledger_Holder ON T_Ledger (Account, Holder, ID) WHERE CostID IS NULL;"
        "CREATE INDEX IF NOT EXISTS IX_Ledger_CostID ON T_Ledger (CostID, Account, Holder);"));
    if (SchemaVersion(d) < 3)
        books::OpenBooks(d);
    d.execScript(QString::fromUtf8(kSearchKeyTable));
    d.execScript(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
    tx.commit();
}

bool Tfrm_DM::HasRight(const QString &code) const
{
    if (CurUserIsSys == QLatin1String("1"))
        return true;
    return CurUserPower.contains(QLatin1Char('$') + code + QLatin1Char(';'));
}

double Tfrm_DM::Proportion(int x, int y, int z)
{
    return double(y) / double(z) * x;
}

void Tfrm_DM::LoadSysSet()
{
    const db::Result r = m_db.query(QStringLiteral("select * from T_SysSet"));
    auto flag = [&](const char *column) {
        return r.value(0, QString::fromLatin1(column)).asString() == QLatin1String("True") ? QStringLiteral("1")
                                                                                             : QStringLiteral("0");
    };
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
    SysSet.IfAutoBack = IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfAutoBack"), QStringLiteral("0"), ConfigFile());
    SysSet.IfAutoback_Clock =
        IniRead(QStringLiteral("ParaSet"), QStringLiteral("IfAutoback_Clock"), QStringLiteral("12"), ConfigFile());
}
