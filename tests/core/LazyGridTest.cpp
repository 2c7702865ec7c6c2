// The shared grid over a query opened lazily: a 100,000-row result opens on a screenful
// of rows, footers equal the database's count and sums, a title click sorts in the
// database, scrolling to the end keeps memory bounded, and the find dialog finds rows
// that were never read. On the file and on a PostgreSQL server alike.

#include "support/TestEnv.h"
#include "core/DBGridEh.h"
#include "platform/db/RowCache.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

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

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, LazyGrid, ::testing::Values(Backend::File, Backend::Server), BackendName);
