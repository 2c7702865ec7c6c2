// The translator on text it was never meant for: the program's own statements, mutated,
// and statements nested far past any real one. Whatever comes in, the answer is a
// translation or a db::DbError with a text; never a crash, a hang or another exception.

#include "platform/db/Database.h"
#include "platform/db/JetSql.h"

#include "BuildConfig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

#include <sqlcipher/sqlite3.h>

namespace {

// Skips blank lines, "#" lines and lines starting "-- ". A file that cannot be opened gives an
// empty list, which then fails the size assertion in the test.
QStringList CorpusStatements()
{
    QStringList list;
    QFile file(QStringLiteral(KELVO_SOURCE_DIR "/tests/corpus/statements.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return list;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')) && !line.startsWith(QLatin1String("-- ")))
            list << line;
    }
    return list;
}

// Pieces that reach the parser's corners: brackets, quotes, literals, keywords.
const char *const kPieces[] = {
    "(", ")", "'", "\"", "[", "]", "#", "`", "?", "*", "%", ",", ".", "!", ";", "+", "-", "&", "^", "\\", "=",
    "<>", "<=", " ", "select ", " from ", " where ", " not ", " in (", " between ", " and ", " or ", " like ",
    " is null", " union ", " union all ", " top 1 ", " top ", " distinct ", " as ", " group by ", " order by ",
    " having ", " left join ", " inner join ", " on ", " desc", " mod ", " xor ", " exists (select 1 from T_SysSet)",
    "(select 1 from T_SysSet)", "iif(", "format(", "isnull(", "count(*)", "count(distinct ", "left(", "datediff('d',",
    "null", "true", "#2026-01-05#", "#2026-13-45#", "'x'", "''", "1.5e3", "1e", ".5", "0", "99999999999999999999",
    "会员", "T_MemberInfo", "a.", "insert into ", " values(", "update ", " set ", "delete ", "\n", "\t",
};

// All randomness comes from one mt19937 seeded once, so one seed replays the same cases only if
// the calls on it happen in the same order.
class Mutator {
public:
    explicit Mutator(quint32 seed) : m_rng(seed) {}

    // Gives 0..n-1, or 0 when n <= 0, so empty ranges never divide by zero.
    int below(int n) { return n <= 0 ? 0 : int(m_rng() % quint32(n)); }

    QString mutate(QString s)
    {
        const int rounds = 1 + below(4);
        for (int r = 0; r < rounds; ++r) {
            const int at = below(s.size() + 1);
            // Of the seven choices, inserting a piece takes two, so insertion is drawn twice as
            // often as each other edit.
            switch (below(7)) {
            case 0:   // drop a run
                // QString::remove clips a run that reaches past the end, so "at" may equal the
                // size.
                s.remove(at, 1 + below(12));
                break;
            case 1:   // a piece put in
            case 2:
                s.insert(at, QString::fromUtf8(kPieces[below(int(std::size(kPieces)))]));
                break;
            case 3: {   // a run repeated
                const QString run = s.mid(at, 1 + below(20));
                s.insert(below(s.size() + 1), run);
                break;
            }
            case 4: {   // a run moved
                const int len = 1 + below(15);
                const QString run = s.mid(at, len);
                // The run is removed first and its new position is drawn over the shortened
                // string.
                s.remove(at, len);
                s.insert(below(s.size() + 1), run);
                break;
            }
            case 5:   // one character replaced, any code point below the surrogates
                if (!s.isEmpty())
                    s[below(s.size())] = QChar(char16_t(1 + below(0xD7FF)));
                break;
            case 6:   // a short tail
                // When "at" equals the size, nothing is cut.
                s.truncate(at);
                break;
            }
        }
        return s;
    }

    // Now and then a statement nested far too deep, in one of the ways text can nest.
    QString deep()
    {
        // n ranges 150..6149, so a few draws stay below the 200 nesting levels JetNesting shows
        // refused, and most go far above.
        const int n = 150 + below(6000);
        switch (below(6)) {
        case 0:
            return QStringLiteral("select ") + QString(n, u'(') + QStringLiteral("1") + QString(n, u')')
                 + QStringLiteral(" from T_SysSet");
        case 1:
            return QStringLiteral("select 1 from T_SysSet where ") + QStringLiteral("not ").repeated(n)
                 + QStringLiteral("1=1");
        case 2:
            return QStringLiteral("select ") + QStringLiteral("-").repeated(n) + QStringLiteral("1 from T_SysSet");
        case 3:
            return QStringLiteral("select ") + QStringLiteral("abs(").repeated(n) + QStringLiteral("1")
                 + QString(n, u')') + QStringLiteral(" from T_SysSet");
        case 4:
            return QStringLiteral("select * from ") + QString(n, u'(') + QStringLiteral("T_SysSet") + QString(n, u')');
        default:
            // A "+1" chain makes one long expression rather than nested brackets, which JetNesting
            // shows meets the 1000-term limit instead.
            return QStringLiteral("select 1") + QStringLiteral("+1").repeated(n) + QStringLiteral(" from T_SysSet");
        }
    }

private:
    std::mt19937 m_rng;
};

// KELVO_FUZZ_SEED picks the seed; when it is unset or not a number, a fixed default makes plain
// runs repeat the same cases.
quint32 FuzzSeed()
{
    bool ok = false;
    const quint32 fromEnv = qEnvironmentVariable("KELVO_FUZZ_SEED").toUInt(&ok);
    return ok ? fromEnv : 20261212u;
}

TEST(JetFuzz, MutatedStatementsTranslateOrFailCleanly)
{
    const QStringList corpus = CorpusStatements();
    // Below 101 statements the corpus file is missing or cut short, and the mutations would have
    // too little to work on.
    ASSERT_GT(corpus.size(), 100);
    const quint32 seed = FuzzSeed();
    // Printed first, so that even a crash can be replayed with KELVO_FUZZ_SEED.
    std::cout << "fuzz seed " << seed << " (replay: KELVO_FUZZ_SEED=" << seed << ")" << std::endl;

    // The statements that translate also run, rolled back, on a copy of the delivered
    // database; a runaway one is interrupted after a second.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.dat"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KELVO_TEMPLATE_DB), path));
    // The copy is made owner-writable so that statements can write to it even if the template's
    // permissions carry over.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    db::Database db;
    db.open(path, QStringLiteral(KELVO_DB_PASSWORD));
    QElapsedTimer clock;
    // SQLite calls the handler every 10000 virtual-machine steps, and a nonzero return interrupts
    // the running statement; the clock is restarted before each query, so each one gets about a
    // second.
    sqlite3_progress_handler(
        db.handle(), 10000, [](void *c) { return static_cast<QElapsedTimer *>(c)->elapsed() > 1000 ? 1 : 0; }, &clock);

    Mutator m(seed);
    int translated = 0, refused = 0, ran = 0;
    for (int i = 0; i < 4000; ++i) {
        // About one case in 40 is a deep statement; the rest mutate a corpus line picked at
        // random.
        const QString sql = m.below(40) == 0 ? m.deep() : m.mutate(corpus[m.below(corpus.size())]);
        const auto where = [&] {
            // Each failure names the seed, the case index and the first 400 characters, enough to
            // replay it.
            return "seed " + std::to_string(seed) + ", case " + std::to_string(i) + ": " + sql.left(400).toStdString();
        };
        try {
            const QString out = db::jet::translate(sql);
            ++translated;
            EXPECT_FALSE(out.isEmpty()) << where();
        } catch (const db::DbError &e) {
            ++refused;
            EXPECT_FALSE(e.text().isEmpty()) << where();
            // Refused statements are not run; only translations reach the engine.
            continue;
        } catch (const std::exception &e) {
            // Any exception other than DbError counts as a failure, as the file's rule demands.
            ADD_FAILURE() << where() << "\n  threw " << e.what();
            continue;
        }
        try {
            // The Transaction is never committed, so leaving the block rolls back whatever the
            // statement wrote and the next case sees the same data.
            db::Transaction tx(db);
            clock.restart();
            // The Jet text goes to query, which translates it again before running it.
            db.query(sql);
            ++ran;
        } catch (const db::DbError &e) {
            EXPECT_FALSE(e.text().isEmpty()) << where();
        } catch (const std::exception &e) {
            ADD_FAILURE() << where() << "\n  threw " << e.what();
        }
        // ASSERT ends the test here, because with a transaction left open every later case would
        // run inside it.
        ASSERT_FALSE(db.inTransaction()) << where();
    }
    std::cout << translated << " translated, " << refused << " refused, " << ran << " ran" << std::endl;
    // The mutations must leave enough valid statements to reach the emitter and the engine.
    EXPECT_GT(translated, 400);
    EXPECT_GT(refused, 400);
    EXPECT_GT(ran, 20);
}

// Six nesting shapes (brackets, chained NOT, unary signs, function calls, a bracketed table and
// subqueries) must hit the 200-level limit. Long "+1" and OR chains hit the 1000-term expression
// limit instead.
TEST(JetNesting, DeepStatementsAreRefusedWithAClearText)
{
    const struct {
        QString sql;
        const char *message;
    } cases[] = {
        {QStringLiteral("select ") + QString(4000, u'(') + QStringLiteral("1") + QString(4000, u')'), "语句嵌套过深(超过 200 层)"},
        {QStringLiteral("select 1 from T where ") + QStringLiteral("not ").repeated(4000) + QStringLiteral("a=1"),
         "语句嵌套过深"},
        {QStringLiteral("select ") + QStringLiteral("- +").repeated(4000) + QStringLiteral("1"), "语句嵌套过深"},
        {QStringLiteral("select ") + QStringLiteral("abs(").repeated(4000) + QStringLiteral("1") + QString(4000, u')'),
         "语句嵌套过深"},
        {QStringLiteral("select * from ") + QString(4000, u'(') + QStringLiteral("T") + QString(4000, u')'), "语句嵌套过深"},
        {QStringLiteral("select ") + QStringLiteral("(select ").repeated(4000) + QStringLiteral("1")
             + QString(4000, u')'),
         "语句嵌套过深"},
        {QStringLiteral("select 1") + QStringLiteral("+1").repeated(5000), "表达式过长(超过 1000 层)"},
        {QStringLiteral("select 1") + QStringLiteral(" or 1").repeated(5000), "表达式过长"},
    };
    for (const auto &c : cases) {
        try {
            db::jet::translate(c.sql);
            ADD_FAILURE() << "translated: " << c.sql.left(60).toStdString();
        } catch (const db::DbError &e) {
            // Only the start of a long error text is printed, so a failure does not flood the
            // output.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().left(200).toStdString();
        }
    }
}

// 150 brackets stay under 200 levels, 900 "+a" terms stay under 1000, and 60 nested subqueries
// stay under the nesting limit.
TEST(JetNesting, RealDepthsStillTranslate)
{
    // Well past what any statement of the program nests.
    EXPECT_NO_THROW(db::jet::translate(QStringLiteral("select ") + QString(150, u'(') + QStringLiteral("1")
                                       + QString(150, u')') + QStringLiteral(" from T")));
    EXPECT_NO_THROW(db::jet::translate(QStringLiteral("select 1") + QStringLiteral("+a").repeated(900) + QStringLiteral(" from T")));
    EXPECT_NO_THROW(db::jet::translate(QStringLiteral("select ") + QStringLiteral("(select ").repeated(60)
                                       + QStringLiteral("1") + QStringLiteral(" from T)").repeated(60)
                                       + QStringLiteral(" from T")));
}

} // namespace
