// The shared grid over a query opened lazily: a 100,000-row result opens on a screenful
// of rows, footers equal the database's count and sums, a title click sorts in the
// database, scrolling to the end keeps memory bounded, and the find dialog finds rows
// that were never read. On the file and on a PostgreSQL server alike.

#include "support/TestEnv.h"
#include "core/DBGridEh.h"
#include "platform/db/RowCache.h"

#include "core/ReadProgress.h"
#include "platform/db/ReadWorker.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace {

class LazyGrid : public KelvoTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        m_backend = GetParam();
        KelvoTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        EnsureApplication();
        if (db().dialect() == db::Dialect::Postgres)
            db().execScript(QStringLiteral(R"(
CREATE TEMP TABLE T_Big (N bigint PRIMARY KEY, CardID text, CostMoney float8, CostScore float8);
INSERT INTO T_Big SELECT n, 'C' || lpad(n::text, 6, '0'), n % 1000 / 8.0, n % 50 FROM generate_series(1, 100000) n;
)"));
        else
            db().execScript(QStringLiteral(R"(
CREATE TEMP TABLE T_Big (N INTEGER PRIMARY KEY, CardID TEXT, CostMoney REAL, CostScore REAL);
WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 100000)
INSERT INTO T_Big SELECT n, printf('C%06d', n), n % 1000 / 8.0, n % 50 FROM s;
)"));
        grid = std::make_unique<DBGridEh>();
        grid->resize(640, 400);
        grid->SetColumns({{"CardID", "会员卡号", 100},
                          {"N", "序号", 80, {}, GridColumn::Count},
                          {"CostMoney", "消费金额", 90, "0.00", GridColumn::Sum, Qt::AlignRight | Qt::AlignVCenter},
                          {"CostScore", "此次积分", 80, "0", GridColumn::Sum, Qt::AlignRight | Qt::AlignVCenter}});
        grid->SetFooterCaption(QStringLiteral("合计"));
        grid->show();
        ASSERT_TRUE(grid->OpenQuery(QStringLiteral("select N, CardID, CostMoney, CostScore from T_Big where N>?"),
                                    {0}));
        QApplication::processEvents();
    }

    void TearDown() override
    {
        grid.reset();
        KelvoTest::TearDown();
    }

    std::unique_ptr<DBGridEh> grid;
};

TEST_P(LazyGrid, OpensOnAScreenfulAndFootersComeFromTheDatabase)
{
    db::RowCache *cache = grid->Cache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(grid->View()->model()->index(0, 0).data().toString(), QStringLiteral("C000001"));
    EXPECT_EQ(grid->CurrentRow(), 0);
    EXPECT_LE(cache->fetchedRows(), db::RowCache::kChunkRows);

    const db::Result sums = db().query(QStringLiteral("select count(*), sum(CostMoney), sum(CostScore) from T_Big"));
    EXPECT_EQ(grid->RowCount(), 100000);
    EXPECT_EQ(grid->FooterText(0), QStringLiteral("合计"));
    EXPECT_EQ(grid->FooterText(1), QStringLiteral("共 100000 条"));
    EXPECT_EQ(grid->FooterText(2), FormatFieldText(sums.value(0, 1), QStringLiteral("0.00")));
    EXPECT_EQ(grid->FooterText(3), FormatFieldText(sums.value(0, 2), QStringLiteral("0")));
    EXPECT_LE(cache->fetchedRows(), db::RowCache::kChunkRows);   // the totals read no rows

    // A hidden first column hands the caption to the next one.
    grid->View()->setColumnHidden(0, true);
    EXPECT_EQ(grid->FooterText(0), QString());
    grid->View()->setColumnHidden(0, false);
}

TEST_P(LazyGrid, ScrollingToTheEndReadsLittleAndKeepsMemoryBounded)
{
    grid->View()->scrollToBottom();
    QApplication::processEvents();
    grid->SetCurrentRow(grid->RowCount() - 1);
    EXPECT_EQ(grid->Value("CardID").asString(), QStringLiteral("C100000"));
    EXPECT_LE(grid->Cache()->fetchedRows(), 3 * db::RowCache::kChunkRows);

    for (int row = 0; row < 100000; row += 5000) {
        grid->View()->scrollTo(grid->View()->model()->index(row, 0));
        QApplication::processEvents();
    }
    EXPECT_LE(grid->Cache()->cachedRows(), db::RowCache::kMaxChunks * db::RowCache::kChunkRows);
}

TEST_P(LazyGrid, ATitleClickSortsInTheDatabaseAndARereadKeepsIt)
{
    QHeaderView *h = grid->View()->horizontalHeader();
    h->setSortIndicator(1, Qt::DescendingOrder);   // as a title click does
    EXPECT_EQ(grid->Value(0, "N").asInt(), 100000);
    EXPECT_EQ(grid->RowCount(), 100000);
    EXPECT_LE(grid->Cache()->fetchedRows(), 2 * db::RowCache::kChunkRows);   // the first screen, then the sorted one

    grid->OpenQuery(QStringLiteral("select N, CardID, CostMoney, CostScore from T_Big where N<=?"), {500});
    EXPECT_EQ(grid->Value(0, "N").asInt(), 500);
    EXPECT_EQ(grid->RowCount(), 500);
}

TEST_P(LazyGrid, LocateAndFindReachRowsNeverRead)
{
    EXPECT_TRUE(grid->Locate("CardID", [](const db::Field &f) { return f.asString().startsWith("C0876"); }));
    EXPECT_EQ(grid->CurrentRow(), 87599);
    EXPECT_FALSE(grid->Locate("CardID", [](const db::Field &f) { return f.asString() == "X"; }));
    EXPECT_EQ(grid->CurrentRow(), 87599);

    const struct {
        const char *text;
        int column;
        DBGridEh::Match match;
        int from;
        int row;
    } cases[] = {
        {"c099999", 0, DBGridEh::Match::WholeField, 0, 99998},   // letter case ignored
        {"99999", 0, DBGridEh::Match::AnyPart, 0, 99998},
        {"99999", 0, DBGridEh::Match::FieldStart, 0, -1},
        {"99999", -1, DBGridEh::Match::WholeField, 0, 99998},    // any column: N
        {"124.88", 2, DBGridEh::Match::WholeField, 0, 998},      // as shown, "0.00"
        {"C00001", 0, DBGridEh::Match::FieldStart, 12, 12},      // from a row on
        {"C00001", 0, DBGridEh::Match::FieldStart, 19, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(grid->FindRow(QString::fromUtf8(c.text), c.column, c.match, c.from), c.row) << c.text;

    // The dialog: text, column, "查找下一个" moves below the current row.
    grid->SetCurrentRow(0);
    messages.dialogs[QStringLiteral("GridFindDialog")] = [](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(QStringLiteral("C00002"));
        d->findChild<QComboBox *>(QStringLiteral("FindColumn"))->setCurrentIndex(1);   // 会员卡号
        d->findChild<QPushButton *>(QStringLiteral("FindNext"))->click();
        d->findChild<QPushButton *>(QStringLiteral("FindNext"))->click();
        return int(QDialog::Rejected);
    };
    grid->ShowFindDialog();
    EXPECT_EQ(grid->Value("CardID").asString(), QStringLiteral("C000021"));

    messages.dialogs[QStringLiteral("GridFindDialog")] = [](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(QStringLiteral("无此内容"));
        d->findChild<QPushButton *>(QStringLiteral("FindNext"))->click();
        return int(QDialog::Rejected);
    };
    grid->ShowFindDialog();
    EXPECT_EQ(messages.lastText(), QStringLiteral("没有找到\"无此内容\"！"));
    EXPECT_EQ(grid->Value("CardID").asString(), QStringLiteral("C000021"));
}

TEST_P(LazyGrid, AFailingStatementLeavesTheGridEmpty)
{
    EXPECT_FALSE(grid->OpenQuery(QStringLiteral("select Nope from T_Big")));
    EXPECT_EQ(grid->RowCount(), 0);
    EXPECT_EQ(grid->CurrentRow(), -1);
    EXPECT_EQ(grid->Cache(), nullptr);
}

// The count and the footer sums run on the worker's connection: the window keeps answering
// while a slow count runs, and a newer statement cancels the older count.
class GridOffThread : public KelvoTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        m_backend = GetParam();
        KelvoTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        EnsureApplication();
        // A table of the database itself (the worker's connection does not see temporary ones).
        if (db().dialect() == db::Dialect::Postgres)
            db().execScript(QStringLiteral(R"(
CREATE TABLE T_Many (N bigint PRIMARY KEY, CostMoney float8);
INSERT INTO T_Many SELECT n, n % 100 / 4.0 FROM generate_series(1, 100000) n;
)"));
        else
            db().execScript(QStringLiteral(R"(
CREATE TABLE T_Many (N INTEGER PRIMARY KEY, CostMoney REAL);
WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 100000)
INSERT INTO T_Many SELECT n, n % 100 / 4.0 FROM s;
)"));
        grid = std::make_unique<DBGridEh>();
        grid->resize(480, 300);
        grid->SetColumns({{"N", "序号", 80, {}, GridColumn::Count},
                          {"CostMoney", "消费金额", 90, "0.00", GridColumn::Sum}});
        grid->show();
    }

    void TearDown() override
    {
        grid.reset();
        KelvoTest::TearDown();
    }

    // Turns the event loop until the grid's count arrived or the time is up.
    bool WaitForTotals(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (grid->TotalsPending() && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !grid->TotalsPending();
    }

    std::unique_ptr<DBGridEh> grid;
};

TEST_P(GridOffThread, ASlowCountLeavesTheWindowAnsweringAndANewerFilterCancelsIt)
{
    // Counting 100,000 x 20,000 pairs takes far longer than this test waits.
    QElapsedTimer opening;
    opening.start();
    ASSERT_TRUE(grid->OpenQuery(QStringLiteral("select a.N, a.CostMoney from T_Many a, T_Many b where b.N<=?"), {20000}));
    EXPECT_LT(opening.elapsed(), 2000);   // the first rows, not the count
    EXPECT_TRUE(grid->HasRows());
    EXPECT_TRUE(grid->TotalsPending());
    EXPECT_EQ(grid->Cache()->knownRowCount(), db::RowCache::kChunkRows);
    QApplication::processEvents();
    EXPECT_EQ(grid->findChild<QWidget *>(QStringLiteral("GridFooter"))->isVisible(), true);

    // Event-loop round trips while the count runs: each comes back at once.
    qint64 longest = 0;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 1000) {
        QElapsedTimer trip;
        trip.start();
        bool back = false;
        QTimer::singleShot(0, grid.get(), [&back] { back = true; });
        while (!back)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, trip.elapsed());
        QThread::msleep(10);
    }
    EXPECT_LT(longest, 100);
    EXPECT_TRUE(grid->TotalsPending());   // still counting

    // A newer filter: the old count is stopped, the new one arrives.
    ASSERT_TRUE(grid->OpenQuery(QStringLiteral("select a.N, a.CostMoney from T_Many a where a.N<=?"), {30000}));
    ASSERT_TRUE(WaitForTotals(20000));
    EXPECT_EQ(grid->FooterText(0), QStringLiteral("共 30000 条"));
    const db::Result sums = db().query(QStringLiteral("select sum(CostMoney) from T_Many where N<=30000"));
    EXPECT_EQ(grid->FooterText(1), FormatFieldText(sums.value(0, 0), QStringLiteral("0.00")));
    EXPECT_EQ(grid->RowCount(), 30000);
}

TEST_P(GridOffThread, ALongCountReachesTheViewInStepsAndAnAskGetsItAtOnce)
{
    // A view takes a count of half a million rows over several turns of the event loop.
    std::vector<int> steps;
    QObject::connect(grid->View()->model(), &QAbstractItemModel::rowsInserted, grid.get(),
                     [&steps](const QModelIndex &, int first, int last) { steps.push_back(last - first + 1); });
    const QString pairs = QStringLiteral("select a.N, a.CostMoney from T_Many a, T_Many b where b.N<=?");
    ASSERT_TRUE(grid->OpenQuery(pairs, {5}));
    ASSERT_TRUE(WaitForTotals(20000));
    EXPECT_EQ(grid->View()->model()->rowCount(), 500000);
    EXPECT_EQ(grid->FooterText(0), QStringLiteral("共 500000 条"));
    ASSERT_GE(steps.size(), 3u);
    EXPECT_LE(*std::max_element(steps.begin(), steps.end()), 200000);

    // Asked for as the count arrives, while its rows are on their way to the view: whole at once.
    int asked = -1, shown = -1;
    QObject::connect(grid.get(), &DBGridEh::totalsReady, grid.get(), [&] {
        if (asked < 0) {
            asked = grid->RowCount();
            shown = grid->View()->model()->rowCount();
        }
    });
    ASSERT_TRUE(grid->OpenQuery(pairs, {4}));
    ASSERT_TRUE(WaitForTotals(20000));
    EXPECT_EQ(asked, 400000);
    EXPECT_EQ(shown, 400000);
    EXPECT_EQ(grid->FooterText(0), QStringLiteral("共 400000 条"));
}

TEST_P(GridOffThread, CancelStopsARunningReadAndAWriteCommitsBesideIt)
{
    db::ReadWorker &worker = db().reader();
    std::atomic<bool> started{false};
    QObject context;
    bool delivered = false;
    // A read that runs for minutes unless stopped.
    const db::ReadTicket slow = worker.post<qint64>(
        &context,
        [&started](db::Database &d) {
            started = true;
            return d.query(QStringLiteral("select count(*) from T_Many a, T_Many b, T_Many c")).value(0, 0).asInt();
        },
        [&delivered](qint64) { delivered = true; });
    QElapsedTimer t;
    t.start();
    while (!started && t.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_TRUE(started);
    QThread::msleep(200);
    EXPECT_EQ(slow->state(), db::ReadJob::State::Running);

    // A sale's commit on the window's connection is not held up by the running read (on
    // the file the read gives way and starts again after the commit).
    t.restart();
    {
        db::Transaction tx(db());
        db().exec(QStringLiteral("update T_Many set CostMoney=CostMoney+1 where N=?"), {7});
        tx.commit();
    }
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_EQ(slow->state(), db::ReadJob::State::Running);

    t.restart();
    worker.cancel(slow);
    while (slow->state() == db::ReadJob::State::Running && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(slow->state(), db::ReadJob::State::Cancelled);
    EXPECT_LT(t.elapsed(), 5000);

    // The worker goes on with the next job, and sees the committed write.
    double money = -1;
    worker.post<double>(
        &context, [](db::Database &d) { return d.query(QStringLiteral("select CostMoney from T_Many where N=7")).value(0, 0).asFloat(); },
        [&money](double v) { money = v; });
    t.restart();
    while (money < 0 && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_DOUBLE_EQ(money, 7 % 100 / 4.0 + 1);
    QApplication::processEvents();
    EXPECT_FALSE(delivered);   // a cancelled job's outcome is never delivered
}

TEST_P(GridOffThread, AFailingCountIsReportedAndAPrivateTableIsCountedOnTheWindowsConnection)
{
    QObject context;
    QString error;
    db().reader().post<int>(
        &context, [](db::Database &d) { return int(d.query(QStringLiteral("select Nope from T_Many")).rowCount()); },
        [](int) {}, [&error](const QString &text) { error = text; });
    QElapsedTimer t;
    t.start();
    while (error.isEmpty() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(error.isEmpty());

    // A temporary table lives on the window's connection only.
    db().execScript(QStringLiteral("CREATE TEMP TABLE T_Mine (N integer, CostMoney float)"));
    for (int i = 1; i <= 450; ++i)
        db().exec(QStringLiteral("insert into T_Mine (N, CostMoney) values (?, ?)"), {i, 0.5});
    ASSERT_TRUE(grid->OpenQuery(QStringLiteral("select N, CostMoney from T_Mine")));
    ASSERT_TRUE(WaitForTotals(10000));
    EXPECT_EQ(grid->FooterText(0), QStringLiteral("共 450 条"));
    EXPECT_EQ(grid->FooterText(1), QStringLiteral("225.00"));
}

TEST_P(GridOffThread, ATitleClickShowsTheFirstRowsAtOnceAndTheWorkerOrdersTheRest)
{
    grid->SetKeyField(QStringLiteral("N"));
    ASSERT_TRUE(grid->OpenQuery(QStringLiteral("select N, CostMoney from T_Many where N>?"), {0}));
    const auto waitForOrder = [this] {
        QElapsedTimer t;
        t.start();
        while (grid->SortPending() && t.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !grid->SortPending();
    };
    ASSERT_TRUE(WaitForTotals(20000));
    // Two clicks in a row: the first order's keys are never used for the second.
    grid->View()->sortByColumn(1, Qt::AscendingOrder);
    grid->View()->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(grid->Value(0, QStringLiteral("CostMoney")).asFloat(), 24.75);
    EXPECT_TRUE(grid->SortPending());   // the first rows came without the key pass, left to the worker
    ASSERT_TRUE(waitForOrder());
    for (int row : {199, 200, 999, 1000, 99999})
        EXPECT_EQ(grid->Value(row, QStringLiteral("CostMoney")).asFloat(), 24.75 - 0.25 * (row / 1000)) << row;
    EXPECT_EQ(grid->Value(999, QStringLiteral("N")).asInt(), 99999);   // ties by N, ascending

    // A re-read in that order (a new filter) orders its rows the same way.
    ASSERT_TRUE(grid->OpenQuery(QStringLiteral("select N, CostMoney from T_Many where N>?"), {50000}));
    EXPECT_EQ(grid->Value(0, QStringLiteral("N")).asInt(), 50099);
    EXPECT_TRUE(grid->SortPending());
    ASSERT_TRUE(waitForOrder());
    EXPECT_EQ(grid->Value(500, QStringLiteral("CostMoney")).asFloat(), 24.5);
}

TEST_P(GridOffThread, FirstRowsReadOnTheWorkerLeaveTheWindowAnswering)
{
    grid->SetFirstRowsOffThread(true);
    // No row before 20 million pairs are counted.
    const QString slow = QStringLiteral(
        "select a.N, a.CostMoney from T_Many a where a.N <= (select count(*) from T_Many b, T_Many c where c.N<=?) / 200");
    ASSERT_TRUE(grid->OpenQuery(slow, {100}));
    ASSERT_TRUE(grid->OpenQuery(slow, {200}));   // a newer search: the older rows are never read here
    EXPECT_TRUE(grid->RowsPending());
    EXPECT_EQ(grid->View()->model()->rowCount(), 0);   // nothing was read on the window's thread
    QElapsedTimer t;
    t.start();
    bool ready = false;
    QObject::connect(grid.get(), &DBGridEh::rowsReady, grid.get(), [&ready] { ready = true; });
    while (!ready && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ready);
    EXPECT_FALSE(grid->RowsPending());
    EXPECT_EQ(grid->View()->model()->rowCount(), db::RowCache::kChunkRows);
    ASSERT_TRUE(WaitForTotals(60000));
    EXPECT_EQ(grid->FooterText(0), QStringLiteral("共 100000 条"));

    // Whoever asks for a row meanwhile gets it read at once.
    ASSERT_TRUE(grid->OpenQuery(slow, {100}));
    EXPECT_EQ(grid->Value(0, QStringLiteral("N")).asInt(), 1);
    EXPECT_FALSE(grid->RowsPending());
    EXPECT_EQ(grid->RowCount(), 50000);
}

TEST_P(GridOffThread, AReportReadShowsProgressAndStopsOnCancel)
{
    QWidget window;
    window.show();
    // A quick read returns its rows without a dialog.
    const std::optional<qint64> n = ReadProgress::Run<qint64>(&window, QStringLiteral("正在查询，请稍候..."), [](db::Database &d) {
        return d.query(QStringLiteral("select count(*) from T_Many where N<=?"), {500}).value(0, 0).asInt();
    });
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, 500);

    // A read of minutes: "取消" on the dialog ends the wait at once and stops the statement.
    ReadProgress::SetCancelForTests(true);
    const int before = db().reader().finishedJobs();
    QElapsedTimer t;
    t.start();
    const std::optional<qint64> none = ReadProgress::Run<qint64>(&window, QStringLiteral("正在查询，请稍候..."), [](db::Database &d) {
        return d.query(QStringLiteral("select count(*) from T_Many a, T_Many b, T_Many c")).value(0, 0).asInt();
    });
    ReadProgress::SetCancelForTests(false);
    EXPECT_FALSE(none.has_value());
    EXPECT_LT(t.elapsed(), 5000);
    while (db().reader().finishedJobs() == before && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GT(db().reader().finishedJobs(), before);   // the worker is free again

    // A failing statement says why.
    EXPECT_THROW(ReadProgress::Run<int>(&window, QStringLiteral("正在查询，请稍候..."),
                                        [](db::Database &d) { return d.query(QStringLiteral("select Nope from T_Many")).rowCount(); }),
                 db::DbError);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, GridOffThread, ::testing::Values(Backend::File, Backend::Server), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, LazyGrid, ::testing::Values(Backend::File, Backend::Server), BackendName);
