#pragma once
// The data module: the one database connection, the process-wide globals, the
// settings record and the small operations every screen shares.

#include "platform/db/Database.h"
#include "platform/db/Maintenance.h"
#include <QString>
#include <memory>
#include <functional>

// Settings record: the row of T_SysSet plus three keys of config.ini.
struct TSysSet {
    QString IfUse_Birthday;
    int KeepDay = 0;
    QString IfUse_Balance;
    double LessMoney = 0;
    QString IfUse_RemindWin;
    QString IfUse_CostSocre;
    int CostStand = 0;
    int GetScore = 0;
    QString IfUse_AutoMoveUp;
    QString IfUse_LessZero;
    QString IfUse_ModiMoney;
    QString IfUse_Show;
    QString UnitName;
    QString IfUse_PrintPicket;
    QString IfUse_Oper;
    QString IfInputPW;
    QString FootNote1;
    QString footNote2;
    QString FootNote3;
    QString PrintName;
    QString IfAutoBack;
    QString IfAutoback_Clock;
};

extern QString ConnectionString;
extern QString AppPath;   // program folder, ends with '/'
extern QString CurUserCode;
extern QString CurUserName;
extern QString CurUserPower;
extern QString CurUserIsSys;
extern QString CurUserPassword;
extern bool LoggedIn;
extern TSysSet SysSet;

// The compiled-in database password of this build.
QString DatabasePassword();

// Version of the schema this build works on, kept in the file's PRAGMA user_version;
// data/schema.sql gives it to the delivered file. A file without one is version 0.
constexpr int kSchemaVersion = 6;
int SchemaVersion(db::Database &d);
// Brings an older file or server database to kSchemaVersion in one transaction; a newer
// or current one is left alone. Throws db::DbError.
void UpgradeSchema(db::Database &d);

// The PostgreSQL server config.ini names in section [DataBase] (Server, Port, Database,
// User), as a postgresql:// URL; empty when the shop works on the file. The password is
// never in config.ini: it comes from ~/.pgpass, or from the key file named by PassFile
// (pgpass format), which only the program's user may read. Throws db::DbError when the
// key file is missing or readable by others.
QString ServerUrl(const QString &configFile);

class Tfrm_DM {
public:
    // Builds the connection and opens Data/JQ_CardMgr.dat under appPath; throws
    // db::DbError when it cannot, db::NotWritableError when the file can be read but not
    // written (read-only, disk full). Loads SysSet.
    explicit Tfrm_DM(const QString &appPath);
    ~Tfrm_DM();

    db::Database &Db() { return m_db; }
    void OpenConnection();    // (re)opens the database file and checks it takes writes
    void CloseConnection();   // backup/restore and exit need the file closed
    QString DatabaseFile() const;
    // config.ini names a PostgreSQL server: the data is there, and the file operations
    // (backup, restore, compaction) are the server administrator's, refused with
    // ServerKeepsTheData().
    bool OnServer() const { return !m_serverUrl.isEmpty(); }
    static QString ServerKeepsTheData();
    // Compacts the database file while the connection is closed. A failure leaves the
    // file as it was and is written to the operation log.
    bool CompactClosedDatabase(const std::function<void(int percent)> &progress = {});
    // Writes a failed compaction to the operation log (the connection is closed meanwhile).
    bool NoteCompaction(const db::MaintenanceResult &result);
    // Whether compacting the (closed) database file would give back enough space to be
    // worth the wait: at least a tenth of its pages, and at least 1 MB, are free.
    bool DatabaseWorthCompacting() const;

    // False when the line could not be stored (the caller decides whether to tell).
    bool WriteLog(const QString &text);
    bool HasRight(const QString &code) const;
    static double Proportion(int x, int y, int z);
    void LoadSysSet();
    void LoadAutoBackupSettings();
    static QString ConfigFile() { return AppPath + QStringLiteral("config.ini"); }

private:
    db::Database m_db;
    QString m_serverUrl;
};

// Start-up: the data module on the program folder, or null after the message that tells
// why not ("数据库连接失败,请检查配置文件！", or what keeps the file from being written).
std::unique_ptr<Tfrm_DM> OpenDataModule(const QString &appPath);

// The rule behind DatabaseWorthCompacting.
bool WorthCompacting(const db::PageUsage &usage);

// The data module of the run; null before start-up has created it.
extern Tfrm_DM *frm_DM;

// Shorthand for the shared connection.
db::Database &Db();
