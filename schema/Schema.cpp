#include "Schema.h"
#include "books/Books.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/db/PgSchema.h"

#include <QFile>
#include <QRegularExpression>

#include <QStringList>
#include <iterator>

// A static library's resources need an explicit start.
static void initSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

namespace schema {

namespace {

bool HasColumn(db::Database &d, const QString &table, const QString &column)
{
    const db::Result r = d.queryNative(QStringLiteral("PRAGMA main.table_info(%1)").arg(table));
    for (int row = 0; row < r.rowCount(); ++row)
        if (r.value(row, QStringLiteral("name")).asString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Version 2: a return names the sale it came from.
void ReturnsNameTheirSale(db::Database &d)
{
    if (!HasColumn(d, QStringLiteral("T_MemberCostInfo"), QStringLiteral("ExitCostID")))
        d.execScript(QStringLiteral("ALTER TABLE T_MemberCostInfo ADD COLUMN ExitCostID TEXT COLLATE NOCASE;"
                                    "CREATE INDEX IX_MemberCostInfo_ExitCostID ON T_MemberCostInfo (ExitCostID);"));
}

// Version 3: the ledger, opened with one row per card, goods and gift from the values the
// file holds; and the birthday window reads members by birthday.
void OpenTheLedger(db::Database &d)
{
    d.execScript(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_MemberInfo_birthday ON T_MemberInfo (birthday);"));
    d.execScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS T_Ledger (ID INTEGER PRIMARY KEY AUTOINCREMENT, Account INTEGER NOT NULL,"
        " Holder TEXT COLLATE NOCASE NOT NULL, Amount REAL DEFAULT 0, AmountAfter REAL DEFAULT 0, Score REAL DEFAULT 0,"
        " ScoreAfter REAL DEFAULT 0, Operation TEXT COLLATE NOCASE, CostID TEXT COLLATE NOCASE, RefID INTEGER,"
        " Remark TEXT COLLATE NOCASE, UserMan TEXT COLLATE NOCASE, OperDate TEXT);"
        "CREATE INDEX IF NOT EXISTS IX_Ledger_Holder ON T_Ledger (Account, Holder, ID) WHERE CostID IS NULL;"
        "CREATE INDEX IF NOT EXISTS IX_Ledger_CostID ON T_Ledger (CostID, Account, Holder);"));
    books::OpenBooks(d);
}

// Version 4: the counter's operation keys on consumptions, recharges and exchanges (unique
// on the first two), so a repeat after an unknown outcome finds what was stored.
void KeyTheOperations(db::Database &d)
{
    if (d.dialect() == db::Dialect::Postgres) {
        // Named as the program spells them (the column comments).
        d.execScript(QStringLiteral(
            "ALTER TABLE T_MemberCostInfo ADD COLUMN IF NOT EXISTS OpKey citext;"
            "ALTER TABLE T_CardPutMoney ADD COLUMN IF NOT EXISTS OpKey citext;"
            "ALTER TABLE T_ScoreExGoods ADD COLUMN IF NOT EXISTS OpKey citext;"
            "COMMENT ON COLUMN T_MemberCostInfo.OpKey IS 'OpKey';"
            "COMMENT ON COLUMN T_CardPutMoney.OpKey IS 'OpKey';"
            "COMMENT ON COLUMN T_ScoreExGoods.OpKey IS 'OpKey';"));
    } else {
        for (const char *table : {"T_MemberCostInfo", "T_CardPutMoney", "T_ScoreExGoods"})
            if (!HasColumn(d, QLatin1String(table), QStringLiteral("OpKey")))
                d.execScript(
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN OpKey TEXT COLLATE NOCASE;").arg(QLatin1String(table)));
    }
    d.execScript(QStringLiteral(
        "CREATE UNIQUE INDEX IF NOT EXISTS IX_MemberCostInfo_OpKey ON T_MemberCostInfo (OpKey) WHERE OpKey IS NOT NULL;"
        "CREATE UNIQUE INDEX IF NOT EXISTS IX_CardPutMoney_OpKey ON T_CardPutMoney (OpKey) WHERE OpKey IS NOT NULL;"
        "CREATE INDEX IF NOT EXISTS IX_ScoreExGoods_OpKey ON T_ScoreExGoods (OpKey) WHERE OpKey IS NOT NULL;"));
}

// Widest stored password: an Argon2id hash with its parameters and salt.
constexpr int kPasswordWidth = 128;

void WidenPasswordColumn(db::Database &d)
{
    if (d.dialect() == db::Dialect::Postgres) {
        d.execScript(QStringLiteral("ALTER TABLE T_MemberInfo DROP CONSTRAINT IF EXISTS t_memberinfo_password_check;"
                                    "ALTER TABLE T_MemberInfo ADD CONSTRAINT t_memberinfo_password_check"
                                    " CHECK (length(PassWord) <= %1);").arg(kPasswordWidth));
        return;
    }
    // SQLite cannot alter a CHECK: the table is rebuilt with the wider one, rows and
    // indexes as they were.
    const db::Result r = d.queryNative(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='T_MemberInfo'"));
    const QString sql = r.isEmpty() ? QString() : r.value(0, 0).asString();
    static const QRegularExpression narrow(QStringLiteral("length\\(\\s*PassWord\\s*\\)\\s*<=\\s*(\\d+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = narrow.match(sql);
    if (!m.hasMatch() || m.captured(1).toInt() >= kPasswordWidth)
        return;
    static const QRegularExpression name(QStringLiteral("^(\\s*CREATE\\s+TABLE\\s+)\"?T_MemberInfo\"?"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString wide = sql;
    wide.replace(narrow, QStringLiteral("length(PassWord) <= %1").arg(kPasswordWidth));
    wide.replace(name, QStringLiteral("\\1T_MemberInfo_wide"));
    const db::Result indexes = d.queryNative(QStringLiteral(
        "SELECT sql FROM sqlite_master WHERE tbl_name='T_MemberInfo' AND type IN ('index','trigger') AND sql IS NOT NULL"));
    QString script = wide + QStringLiteral(";INSERT INTO T_MemberInfo_wide SELECT * FROM T_MemberInfo;"
                                           "DROP TABLE T_MemberInfo;ALTER TABLE T_MemberInfo_wide RENAME TO T_MemberInfo;");
    for (int i = 0; i < indexes.rowCount(); ++i)
        script += indexes.value(i, 0).asString() + QLatin1Char(';');
    d.execScript(script);
}

// Every password an older file kept as text becomes its salted hash.
void HashStoredPasswords(db::Database &d)
{
    const struct {
        const char *select, *update;
    } tables[] = {
        {"select ID,PassWord from T_MemberInfo where PassWord<>''", "update T_MemberInfo set PassWord=? where ID=?"},
        {"select UserCode,PassWord from D_UserManage where PassWord<>''",
         "update D_UserManage set PassWord=? where UserCode=?"},
    };
    for (const auto &t : tables) {
        const db::Result r = d.query(QString::fromLatin1(t.select));
        for (int row = 0; row < r.rowCount(); ++row) {
            const QString stored = r.value(row, 1).asString();
            if (crypto::IsPasswordHash(stored))
                continue;
            d.exec(QString::fromLatin1(t.update), {crypto::HashPassword(stored.trimmed()), r.value(row, 0).raw()});
        }
    }
}

// Version 5: operator and card passwords kept as salted hashes, in a column wide enough.
void HashThePasswords(db::Database &d)
{
    WidenPasswordColumn(d);
    HashStoredPasswords(d);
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

void KeepTheSearchKey(db::Database &d)
{
    if (d.dialect() == db::Dialect::Postgres) {
        // The Jet functions as this build has them (native twins, typed versions).
        d.execScript(db::postgresJetFunctions());
        d.execScript(db::postgresSchema(QString::fromUtf8(kSearchKeyTable)));
    } else {
        d.execScript(QString::fromUtf8(kSearchKeyTable));
    }
}

// The member list sorts its money columns through indexes instead of reading every
// member's whole row: the balance as the list shows it (no balance is 0), and the
// cumulative consumption. The balance's index is the translated list expression, which
// SQLite matches; a server sorts the narrow keys in memory.
void IndexTheSortedMoney(db::Database &d)
{
    d.execScript(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_MemberInfo_HisSumMoney ON T_MemberInfo (HisSumMoney);"));
    if (d.dialect() != db::Dialect::Postgres)
        d.execScript(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_MemberInfo_Balance ON T_MemberInfo "
                                    "((CASE WHEN (CurMoney IS NULL) THEN 0 ELSE CurMoney END));"));
}

// On a server, an index of the search key's characters and pairs of them, so a
// fragment of one or two characters finds its members without reading every key (as
// data/schema.sql). The file reads its narrow key table as before.
void IndexShortFragments(db::Database &d)
{
    if (d.dialect() != db::Dialect::Postgres)
        return;
    // jet_text_grams, and the LIKE of the key that uses it.
    d.execScript(db::postgresJetFunctions());
    d.execScript(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_membersearch_grams ON t_membersearch"
                                " USING gin (jet_text_grams(searchkey));"
                                "ANALYZE t_membersearch;"));
}

// The reports' summaries (the section of data/schema.sql that holds them, its
// statements safe to run again), filled from the consumptions and goods lines there.
QString SummarySection()
{
    initSchemaResource();
    QFile f(QStringLiteral(":/schema/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("missing embedded script %1").arg(f.fileName()));
    const QString text = QString::fromUtf8(f.readAll());
    const qsizetype from = text.indexOf(QLatin1String("-- ---- report summaries"));
    const qsizetype to = from < 0 ? -1 : text.indexOf(QLatin1String("\n-- ---- "), from + 1);
    if (to < 0)
        throw db::DbError(QStringLiteral("data/schema.sql holds no report summaries"));
    return text.mid(from, to - from + 1);
}

const char *const kFillSummaries = R"(
-- file only {
DELETE FROM T_TakingsDay;
DELETE FROM T_GoodsSales;
INSERT INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT substr(a.CostDate, 1, 10), ifnull(b.memberKind, -1), ifnull(a.IfMoney, -1), b.CodeID = '0000', count(*),
           total(a.CostMoney), total(a.XJJN), total(a.CostMoney - a.XJJN)
    FROM T_MemberCostInfo a, T_MemberInfo b WHERE a.CardID = b.CodeID AND a.CostDate IS NOT NULL GROUP BY 1, 2, 3, 4;
INSERT INTO T_GoodsSales (Span, SaleDay, GoodsID, GoodsPrice, Lines, GoodsCount, SumPrice)
    SELECT 1, substr(CostDate, 1, 10), GoodsId, GoodsPrice, count(*), total(GoodsCount), total(SumPrice)
    FROM T_GoodsCostDetailInfo WHERE CostDate IS NOT NULL GROUP BY 2, 3, 4;
INSERT INTO T_GoodsSales (Span, SaleDay, GoodsID, GoodsPrice, Lines, GoodsCount, SumPrice)
    SELECT 2, substr(SaleDay, 1, 8) || '01', GoodsID, GoodsPrice, sum(Lines), total(GoodsCount), total(SumPrice)
    FROM T_GoodsSales WHERE Span = 1 GROUP BY 2, 3, 4;
INSERT INTO T_GoodsSales (Span, SaleDay, GoodsID, GoodsPrice, Lines, GoodsCount, SumPrice)
    SELECT 3, date(SaleDay, '-6 days', 'weekday 1'), GoodsID, GoodsPrice, sum(Lines), total(GoodsCount), total(SumPrice)
    FROM T_GoodsSales WHERE Span = 1 GROUP BY 2, 3, 4;
-- }
-- server only {
--   DELETE FROM t_takingsday;
--   DELETE FROM t_goodssales;
--   INSERT INTO t_takingsday (saleday, memberkind, ifmoney, cashcustomer, lines, costmoney, xjjn, cardpart)
--       SELECT date_trunc('day', a.costdate), coalesce(b.memberkind, -1), coalesce(a.ifmoney, -1), (b.codeid = '0000')::int,
--              count(*), coalesce(sum(a.costmoney), 0), coalesce(sum(a.xjjn), 0), coalesce(sum(a.costmoney - a.xjjn), 0)
--       FROM t_membercostinfo a JOIN t_memberinfo b ON a.cardid = b.codeid WHERE a.costdate IS NOT NULL GROUP BY 1, 2, 3, 4;
--   INSERT INTO t_goodssales (span, saleday, goodsid, goodsprice, lines, goodscount, sumprice)
--       SELECT 1, date_trunc('day', costdate), goodsid, goodsprice, count(*), coalesce(sum(goodscount), 0),
--              coalesce(sum(sumprice), 0)
--       FROM t_goodscostdetailinfo WHERE costdate IS NOT NULL GROUP BY 2, 3, 4;
--   INSERT INTO t_goodssales (span, saleday, goodsid, goodsprice, lines, goodscount, sumprice)
--       SELECT 2, date_trunc('month', saleday), goodsid, goodsprice, sum(lines), sum(goodscount), sum(sumprice)
--       FROM t_goodssales WHERE span = 1 GROUP BY 2, 3, 4;
--   INSERT INTO t_goodssales (span, saleday, goodsid, goodsprice, lines, goodscount, sumprice)
--       SELECT 3, date_trunc('week', saleday), goodsid, goodsprice, sum(lines), sum(goodscount), sum(sumprice)
--       FROM t_goodssales WHERE span = 1 GROUP BY 2, 3, 4;
--   ANALYZE t_takingsday;
--   ANALYZE t_goodssales;
-- }
)";

void SummariseTheReports(db::Database &d)
{
    const QString script = SummarySection() + QString::fromUtf8(kFillSummaries);
    d.execScript(d.dialect() == db::Dialect::Postgres ? db::postgresSchema(script) : script);
}

// The desk's history footer (the count, money and points of every consumption of a card:
// 108,000 for the walk-in customer of a large shop) from an index alone, not from every
// consumption's row.
void IndexTheCardSums(db::Database &d)
{
    d.execScript(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_MemberCostInfo_CardID_Sums ON T_MemberCostInfo "
                                "(CardID, CostDate, CostMoney, CostScore);"));
}

// The footers of the consumption ranking and the recharge records from indexes alone: a
// period's cards from the date index itself (it holds the card), a period's recharge totals
// from an index of their date, card, operator and amounts, and the members they find from
// an index of code, kind and cumulative consumption instead of each member's whole row. The
// file's planner takes that index over the unique code only once it knows both give one row
// per code: hence its statistics.
void IndexTheFooters(db::Database &d)
{
    d.execScript(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS IX_MemberInfo_CodeID_Sums ON T_MemberInfo (CodeID, memberKind, HisSumMoney);"
        "CREATE INDEX IF NOT EXISTS IX_MemberCostInfo_CostDate_CardID ON T_MemberCostInfo (CostDate, CardID);"
        "DROP INDEX IF EXISTS IX_MemberCostInfo_CostDate;"
        "CREATE INDEX IF NOT EXISTS IX_CardPutMoney_PayDate_Sums ON T_CardPutMoney "
        "(PayDate, CardID, UserMan, PayMoney, CheapMoney);"));
    if (d.dialect() != db::Dialect::Postgres)
        d.execScript(QStringLiteral("ANALYZE IX_MemberInfo_CodeID_Sums;"));
}

// The upgrade steps, oldest first: the step of version N brings a database of version
// N-1 to N. A new version is one more line here (its function above); a step that must
// also run on a server reads d.dialect().
struct Step {
    int version;
    void (*apply)(db::Database &);
};
constexpr Step kSteps[] = {
    {2, ReturnsNameTheirSale},
    {3, OpenTheLedger},
    {4, KeyTheOperations},
    {5, HashThePasswords},
    {6, KeepTheSearchKey},
    {7, IndexTheSortedMoney},
    {8, IndexShortFragments},
    {9, SummariseTheReports},
    {10, IndexTheCardSums},
    {11, IndexTheFooters},
};
static_assert(kSteps[std::size(kSteps) - 1].version == kCurrentVersion, "every version has its upgrade step");

// Server databases were first made at this version; nothing older exists there.
constexpr int kFirstServerVersion = 3;

// Tables every version of the program's database holds: without them a file that opens
// with the key is someone else's.
const char *const kProgramTables[] = {"T_MemberInfo", "T_MemberCostInfo", "T_GoodsCostDetailInfo", "T_CardPutMoney",
                                      "T_SysLog",     "T_SysSet",         "D_UserManage",          "D_GoodsStore"};

QStringList TablesOf(db::Database &d)
{
    const db::Result r =
        d.dialect() == db::Dialect::Postgres
            ? d.queryNative(QStringLiteral("SELECT relname FROM pg_class WHERE relnamespace = current_schema()::regnamespace "
                                           "AND relkind = 'r'"))
            : d.queryNative(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    QStringList names;
    for (int i = 0; i < r.rowCount(); ++i)
        names << r.value(i, 0).asString();
    return names;
}

void SetVersion(db::Database &d, int version)
{
    if (d.dialect() == db::Dialect::Postgres)
        d.execScript(QStringLiteral("UPDATE kelvo_meta SET user_version = %1;").arg(version));
    else
        d.execScript(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

} // namespace

int VersionOf(db::Database &d)
{
    return d.schemaVersion();
}

QString VersionRefusal(int version)
{
    if (version > kCurrentVersion)
        return QStringLiteral("数据库的版本为 %1，比本程序能使用的版本 %2 新，本程序不能使用它。\n"
                              "请使用能打开版本 %1 的新程序。")
            .arg(version)
            .arg(kCurrentVersion);
    if (version < 0)
        return QStringLiteral("数据库的版本 %1 无效(本程序的版本为 %2)，文件已损坏。").arg(version).arg(kCurrentVersion);
    return {};
}

QString Refusal(db::Database &d)
{
    const QStringList tables = TablesOf(d);
    QStringList missing;
    for (const char *t : kProgramTables)
        if (!tables.contains(QLatin1String(t), Qt::CaseInsensitive))
            missing << QLatin1String(t);
    if (!missing.isEmpty())
        return QStringLiteral("所选文件不是本系统的数据文件(缺少数据表 %1)").arg(missing.join(QStringLiteral(", ")));
    return VersionRefusal(VersionOf(d));
}

void Upgrade(db::Database &d)
{
    int found = VersionOf(d);
    if (found == kCurrentVersion)
        return;
    const QString why = VersionRefusal(found);
    if (!why.isEmpty())
        throw RefusedError(why);
    const bool server = d.dialect() == db::Dialect::Postgres;
    if (server && found < kFirstServerVersion)
        throw RefusedError(QStringLiteral("服务器上的数据库版本为 %1，本程序的版本为 %2，无法升级；"
                                          "请用 kelvo-admin initdb 重新建立。")
                               .arg(found)
                               .arg(kCurrentVersion));
    db::Transaction tx(d);
    // Read again under the write lock: another counter may have upgraded meanwhile.
    found = VersionOf(d);
    if (found >= kCurrentVersion)
        return;
    for (const Step &step : kSteps)
        if (step.version > found)
            step.apply(d);
    SetVersion(d, kCurrentVersion);
    tx.commit();
}

db::RestoreOptions RestoreRule()
{
    db::RestoreOptions options;
    options.refusal = [](db::Database &d) { return Refusal(d); };
    options.upgrade = [](db::Database &d) {
        Upgrade(d);
        if (VersionOf(d) != kCurrentVersion)
            throw db::DbError(QStringLiteral("升级后的版本为 %1，应为 %2").arg(VersionOf(d)).arg(kCurrentVersion));
    };
    return options;
}

} // namespace schema
