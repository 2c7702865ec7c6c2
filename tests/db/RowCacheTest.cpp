// The row cache reads a large select in chunks: only what is asked for is fetched, the
// count and sums come from the database, sorting runs in the database and memory stays
// bounded while the rows are walked end to end.

#include "JetDbFixture.h"
#include "platform/db/RowCache.h"

#include <QRegularExpression>

namespace {

class RowCacheTest : public JetDb {
protected:
    void SetUp() override
    {
        JetDb::SetUp();
        // 100,000 rows: N = 1..100000, Money = N/100, Tag cycling over three texts.
        db.execScript(QStringLiteral(R"(
CREATE TABLE T_Big (N INTEGER PRIMARY KEY, Money REAL, Tag TEXT COLLATE NOCASE);
WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 100000)
INSERT INTO T_Big SELECT n, n / 100.0, CASE n % 3 WHEN 0 THEN 'c' WHEN 1 THEN 'a' ELSE 'b' END FROM s;
)"));
    }

    const QString kBig = QStringLiteral("select N, Money, Tag, iif(N mod 2=0,'even','odd') as Parity from T_Big");
};

TEST_F(RowCacheTest, FetchesOnlyTheRowsAskedFor)
{
    db::RowCache cache(db, kBig);
    EXPECT_EQ(cache.fetchedRows(), 0);   // the columns come without rows
    EXPECT_EQ(cache.columns(), QStringList({"N", "Money", "Tag", "Parity"}));

    // A screenful at the top.
    for (int row = 0; row < 40; ++row)
        EXPECT_EQ(cache.value(row, 0).asInt(), row + 1);
    EXPECT_EQ(cache.fetchedRows(), db::RowCache::kChunkRows);
    EXPECT_FALSE(cache.isCountKnown());
    EXPECT_EQ(cache.knownRowCount(), db::RowCache::kChunkRows);

    // The count comes from the database; the last row is read alone.
    EXPECT_EQ(cache.rowCount(), 100000);
    EXPECT_EQ(cache.value(99999, 0).asInt(), 100000);
    EXPECT_EQ(cache.value(99999, 3).asString(), QStringLiteral("even"));   // a Jet function, evaluated
    EXPECT_TRUE(cache.value(100000, 0).isNull());
    EXPECT_TRUE(cache.value(-1, 0).isNull());
    EXPECT_LE(cache.fetchedRows(), 2 * db::RowCache::kChunkRows);
}

TEST_F(RowCacheTest, MemoryStaysBoundedWhileWalkingEveryRow)
{
    db::RowCache cache(db, kBig);
    qint64 sum = 0;
    for (int row = 0; row < cache.rowCount(); row += 97) {
        sum += cache.value(row, 0).asInt();
        EXPECT_LE(cache.cachedRows(), db::RowCache::kMaxChunks * db::RowCache::kChunkRows);
    }
    EXPECT_GT(sum, 0);
    // Going back to the top reads the evicted chunk again, with the same rows.
    EXPECT_EQ(cache.value(5, 0).asInt(), 6);
    EXPECT_EQ(cache.value(5, 2).asString(), QStringLiteral("c"));   // N = 6
}

TEST_F(RowCacheTest, CountAndSumsComeFromTheDatabase)
{
    const QVariantList params{QStringLiteral("a")};
    db::RowCache cache(db, kBig + QStringLiteral(" where Tag=?"), params);
    cache.readTotals({QStringLiteral("Money"), QStringLiteral("N")});
    const db::Result expected = db.query(QStringLiteral("select count(*), sum(Money), sum(N) from T_Big where Tag=?"),
                                         params);
    EXPECT_EQ(cache.rowCount(), expected.value(0, 0).asInt());
    EXPECT_DOUBLE_EQ(cache.sum(QStringLiteral("money")), expected.value(0, 1).asFloat());
    EXPECT_DOUBLE_EQ(cache.sum(QStringLiteral("N")), expected.value(0, 2).asFloat());
    EXPECT_LE(cache.fetchedRows(), db::RowCache::kChunkRows);

    // Nothing to sum: 0, not Null.
    db::RowCache none(db, kBig + QStringLiteral(" where Tag='zzz'"));
    none.readTotals({QStringLiteral("Money")});
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_EQ(none.sum(QStringLiteral("Money")), 0.0);
}

TEST_F(RowCacheTest, AShortResultKnowsItsCountFromTheFirstChunk)
{
    db::RowCache cache(db, QStringLiteral("select CodeID from T_Member order by CodeID;"));
    EXPECT_EQ(cache.value(0, 0).asString(), QStringLiteral("0001"));
    EXPECT_TRUE(cache.isCountKnown());
    EXPECT_EQ(cache.knownRowCount(), 3);
}

TEST_F(RowCacheTest, SortsInTheDatabaseAndChunksAgreeOnTies)
{
    db::RowCache cache(db, kBig);
    cache.setOrder(0, false);
    EXPECT_EQ(cache.value(0, 0).asInt(), 100000);
    EXPECT_EQ(cache.value(99999, 0).asInt(), 1);

    // Many rows share a Tag: across chunk boundaries the other columns keep one order.
    cache.setOrder(2, true);
    const int boundary = db::RowCache::kChunkRows;
    EXPECT_EQ(cache.value(boundary - 1, 2).asString(), QStringLiteral("a"));
    EXPECT_EQ(cache.value(boundary, 0).asInt(), cache.value(boundary - 1, 0).asInt() + 3);
    EXPECT_EQ(cache.value(40000, 2).asString(), QStringLiteral("b"));

    cache.setOrder(-1, true);   // back to the statement's order
    EXPECT_EQ(cache.value(0, 0).asInt(), 1);
}

TEST_F(RowCacheTest, SortingByKeysGivesTheSameRowsAsTheFullSort)
{
    // A computed column (Parity) and a stored one with many ties (Tag), both ways: the rows
    // read through the sorted keys equal the rows of the sorted statement, chunk edges included.
    const struct {
        int column;
        bool ascending;
    } cases[] = {{3, true}, {3, false}, {2, true}, {2, false}, {1, false}};
    for (const auto &c : cases) {
        db::RowCache full(db, kBig), keyed(db, kBig);
        keyed.setKeyColumn(QStringLiteral("n"));   // letter case ignored
        full.setOrder(c.column, c.ascending);
        keyed.setOrder(c.column, c.ascending);
        EXPECT_EQ(keyed.value(0, 0).asInt(), full.value(0, 0).asInt()) << c.column;
        EXPECT_TRUE(keyed.keysPending());   // the first chunk comes without the key pass
        for (int row : {1, 199, 200, 201, 50001, 99999})
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(keyed.value(row, col).raw(), full.value(row, col).raw())
                    << "column " << c.column << " row " << row << " col " << col;
        EXPECT_FALSE(keyed.keysPending());
        EXPECT_TRUE(keyed.isCountKnown());   // the keys are all the rows
        EXPECT_EQ(keyed.rowCount(), 100000);
        EXPECT_TRUE(keyed.value(100000, 0).isNull());
        EXPECT_LE(keyed.cachedRows(), db::RowCache::kMaxChunks * db::RowCache::kChunkRows);
    }

    // A row deleted after the keys were read is left out; the others keep their places.
    db::RowCache keyed(db, kBig);
    keyed.setKeyColumn(QStringLiteral("N"));
    keyed.setOrder(1, false);   // Money descending: N 100000, 99999, ...
    EXPECT_EQ(keyed.value(0, 0).asInt(), 100000);   // the keys and the first chunk
    db.exec(QStringLiteral("delete from T_Big where N=?"), {99750});   // row 250, in the second chunk
    EXPECT_EQ(keyed.value(249, 0).asInt(), 99751);
    EXPECT_EQ(keyed.value(250, 0).asInt(), 99749);
    keyed.setOrder(-1, true);   // the statement's order again
    EXPECT_EQ(keyed.value(0, 0).asInt(), 1);

    // Keys read elsewhere (the worker) are taken only for the order they were read for.
    keyed.setOrder(1, true);
    const int generation = keyed.orderGeneration();
    keyed.setOrder(1, false);
    keyed.takeKeys({5, 7, 9}, generation);
    EXPECT_TRUE(keyed.keysPending());
    keyed.takeKeys({5, 7, 9}, keyed.orderGeneration());
    EXPECT_FALSE(keyed.keysPending());
    EXPECT_EQ(keyed.rowCount(), 3);
    EXPECT_EQ(keyed.value(1, 0).asInt(), 7);
}

TEST_F(RowCacheTest, TotalsLeaveOutTheClosingOrderButNotALimitedOne)
{
    const struct {
        QString sql;
        bool ordered;   // the totals statement keeps an ORDER BY
        int count;
    } cases[] = {
        {kBig + QStringLiteral(" order by Tag, N desc"), false, 100000},
        {QStringLiteral("select N, 'a ''order by'' b' as Q from T_Big where N<10 order by N"), false, 9},
        {QStringLiteral("select top 5 N, Money from T_Big order by Money desc"), true, 5},
        {QStringLiteral("select N from T_Big where N in (select top 3 N from T_Big order by N desc)"), true, 3},
    };
    for (const auto &c : cases) {
        db::RowCache cache(db, c.sql);
        const auto [sql, params] = cache.totalsStatement({QStringLiteral("N")});
        EXPECT_EQ(sql.contains(QRegularExpression(QStringLiteral("ORDER BY [A-Za-z]"))), c.ordered) << sql.toStdString();
        cache.readTotals({QStringLiteral("N")});
        EXPECT_EQ(cache.rowCount(), c.count) << c.sql.toStdString();
    }
    db::RowCache top(db, QStringLiteral("select top 5 N from T_Big order by N desc"));
    top.readTotals({QStringLiteral("N")});
    EXPECT_EQ(top.sum(QStringLiteral("N")), 100000 + 99999 + 99998 + 99997 + 99996);
}

TEST_F(RowCacheTest, FindsRowsWithoutKeepingThem)
{
    db::RowCache cache(db, kBig);
    const auto isN = [](qint64 n) { return [n](const QVector<QVariant> &v) { return v[0].toLongLong() == n; }; };
    EXPECT_EQ(cache.findRow(0, isN(77777)), 77776);
    EXPECT_EQ(cache.findRow(77777, isN(77777)), -1);   // the search starts at `from`
    EXPECT_EQ(cache.findRow(0, isN(0)), -1);
    EXPECT_EQ(cache.cachedRows(), 0);
}

TEST_F(RowCacheTest, ABadStatementFailsAtOpening)
{
    EXPECT_THROW(db::RowCache(db, QStringLiteral("select Nope from T_Big")), db::DbError);
}

} // namespace
