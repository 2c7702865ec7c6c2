// Counters sharing one PostgreSQL server: consumption numbers taken at the same moment
// never collide, and each counter's cart is its own.

#include "support/TestEnv.h"

#include "core/Clock.h"
#include "pos/PosData.h"

#include <QElapsedTimer>
#include <QThread>
#include <thread>

namespace {

// Fixture for two counters on one server: the test's own connection db() acts as the first
// counter, and m_other is a second connection to the same server.
class SharedServerTest : public KelvoTest {
protected:
    void SetUp() override
    {
        m_backend = Backend::Server;
        // The backend is chosen before the base SetUp runs, and the base SetUp may fail or skip
        // the test. Returning at that point leaves the clock and the second connection untouched
        // when there is no usable server.
        KelvoTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const QDateTime t = QDateTime::fromString(QStringLiteral("2026-12-01 10:00:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Both counters read the same fixed moment, so the consumption numbers are predictable.
        // The first is 20261201100000, and the second differs only in its last digit.
        Clock::setNow([t] { return t; });
        // Opens the second counter against the same server URL, read from the same configuration
        // file as the first.
        m_other.openServer(ServerUrl(Tfrm_DM::ConfigFile()));
    }

    // Whether some connection to the server waits for a lock, within a few seconds.
    bool SomeoneWaits()
    {
        QElapsedTimer clock;
        clock.start();
        // Polls the lock table every 20 ms for up to 5000 ms, about 250 rounds. It reports true as
        // soon as any lock is still ungranted, which means the other counter is blocked.
        while (clock.elapsed() < 5000) {
            if (db().queryNative(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")).value(0, 0).asInt() > 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    db::Database m_other;   // the second counter
};

// Inserts one consumption row under the given CostID, with a fixed card, an amount of 1 and the
// server's now(). It runs inside whatever transaction the caller has open.
void StoreConsumption(db::Database &d, const QString &costId)
{
    d.exec(QStringLiteral("insert into T_MemberCostInfo (CostID,CardID,CostMoney,CostDate,IfMoney,UserMan) "
                          "values (?,'0000',1,now(),1,'admin')"),
           {costId});
}

} // namespace

TEST_F(SharedServerTest, TwoCountersNeverTakeTheSameConsumptionNumber)
{
    // The first counter takes its number inside an open transaction, so whatever NewCostID locks
    // stays held until the commit on the second-to-last step.
    db().begin();
    const QString first = NewCostID(db());
    QString second;
    // The second counter runs on its own thread because it is expected to block on the first
    // counter's number. On the test thread it would wait for a commit that could never come.
    std::thread counter([&] {
        db::Transaction tx(m_other);
        second = NewCostID(m_other);
        StoreConsumption(m_other, second);
        tx.commit();
    });
    // The wait must be observed before the first counter stores and commits, because the commit
    // releases the lock.
    const bool waited = SomeoneWaits();
    StoreConsumption(db(), first);
    db().commit();
    counter.join();
    EXPECT_TRUE(waited) << "the second counter did not wait for the first one's number";
    EXPECT_EQ(first, "20261201100000");
    // Both numbers come from the same fixed second. The one taken after waiting is the next one
    // along: 20261201100000, then 20261201100001.
    EXPECT_EQ(second, "20261201100001");
    EXPECT_EQ(Scalar("select count(*) from T_MemberCostInfo where CostID like '202612011000%'"), "2");
}

TEST_F(SharedServerTest, EachCounterHasItsOwnCart)
{
    // Each counter fills a different cart table. Each then checks that it sees none of the other's
    // rows, and that the second counter's delete leaves the first counter's G001 row in place.
    db().exec("insert into T_SaleGoodsTemp (GoodsID,CardID,GoodsName,GoodsPrice,GoodsCount,GoodsDisc,GoodsDiscPrice,"
              "SumPrice) values ('G001','0000','可乐',3.5,2,1,3.5,7)");
    m_other.exec("insert into T_ScoreExGoodsTemp (GoodsID,ExCount,Score,OneScore) values ('E01',1,100,100)");
    EXPECT_EQ(m_other.query("select count(*) from T_SaleGoodsTemp").value(0, 0).asInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from T_ScoreExGoodsTemp"), "0");
    m_other.exec("delete from T_SaleGoodsTemp");
    EXPECT_EQ(Scalar("select GoodsID from T_SaleGoodsTemp"), "G001");
}
