// A seeded random run of a few thousand counter operations checked after every step
// against an independent model of every balance, score and stock, and the books.
// KELVO_MODEL_SEED repeats a run; KELVO_MODEL_STEPS makes it longer.

#include "ModelRun.h"

#include "support/TestEnv.h"

#include <QRandomGenerator>
#include <iostream>

namespace {

class ModelTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs(QStringLiteral("admin"));
    }
};

TEST_F(ModelTest, ASeededRunOfOperationsAgreesWithTheModelAndTheBooks)
{
    const QByteArray fixed = qgetenv("KELVO_MODEL_SEED");
    const quint32 seed = fixed.isEmpty() ? QRandomGenerator::global()->generate() : fixed.toUInt();
    const QByteArray longer = qgetenv("KELVO_MODEL_STEPS");
    // The server answers slower; the run there is shorter.
    const int steps = !longer.isEmpty() ? longer.toInt() : m_backend == Backend::Server ? 1500 : 3000;
    std::cout << "model run: seed " << seed << ", " << steps << " steps (KELVO_MODEL_SEED=" << seed << " repeats it)"
              << std::endl;
    RecordProperty("seed", std::to_string(seed));
    const model::RunResult r = model::Run(db(), seed, steps);
    std::cout << "model run: " << r.steps << " steps, " << r.refused << " refused as expected" << std::endl;
    EXPECT_TRUE(r.mismatch.isEmpty()) << "seed " << seed << ": " << r.mismatch.toStdString();
    EXPECT_EQ(r.steps, steps);
    EXPECT_GT(r.refused, 0);
}

// A server database made by an older initdb gets the operation keys when a counter
// connects (the file's upgrade is in the core tests).
TEST_F(ModelTest, AnOlderServerDatabaseGetsTheOperationKeys)
{
    if (m_backend != Backend::Server)
        GTEST_SKIP() << "server only";
    db().execScript(QStringLiteral("DROP INDEX IX_MemberCostInfo_OpKey; DROP INDEX IX_CardPutMoney_OpKey; "
                                   "DROP INDEX IX_ScoreExGoods_OpKey; ALTER TABLE T_MemberCostInfo DROP COLUMN OpKey; "
                                   "ALTER TABLE T_CardPutMoney DROP COLUMN OpKey; ALTER TABLE T_ScoreExGoods DROP COLUMN OpKey; "
                                   "UPDATE kelvo_meta SET user_version = 3"));
    Restart();
    EXPECT_EQ(db().schemaVersion(), kSchemaVersion);
    db().exec(QStringLiteral("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,OpKey) values('0000',1,1,'k1')"));
    EXPECT_EQ(db().query(QStringLiteral("select OpKey from T_CardPutMoney where OpKey='K1'")).value(0, 0).asString(),
              QStringLiteral("k1"));
    EXPECT_THROW(db().exec(QStringLiteral("insert into T_CardPutMoney(CardID,PayMoney,PutMoney,OpKey) values('0000',1,1,'K1')")),
                 db::DbError);
}

} // namespace
