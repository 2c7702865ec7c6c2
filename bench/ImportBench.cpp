// Moving in 100,000 members or goods from a spreadsheet: the file read (xlsx or CSV), and
// the whole import as the operator runs it (read, dry run, import in one transaction)
// into a fresh copy of the delivered database. The longest stretch between two progress
// calls is how long the window would go unpainted.

#include "BenchSupport.h"
#include "core/DM.h"
#include "goods/GoodsImport.h"
#include "members/MemberImport.h"
#include "platform/sheet/Sheet.h"

#include "BuildConfig.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace {

// Rows in each generated file, members and goods alike.
constexpr int kRows = 100000;

// One member row: card, name, kind, level, score, balance, state, sex, birthday, join date, mobile, address.
QStringList MemberRow(int i)
{
    // Kinds cycle 1, 2, 3 and choose the balance. Kind 1 gets 0 and kind 2 gets money with two
    // decimals, so i=1 gives 1.01. Kind 3 gets a count, so i=2 gives 2.
    const int kind = 1 + i % 3;
    return {QString::number(500000 + i),
            QStringLiteral("会员%1").arg(i),
            QString::number(kind),
            QStringLiteral("普通会员"),
            QString::number(i % 2000),
            kind == 1 ? QStringLiteral("0") : kind == 2 ? QStringLiteral("%1.%2").arg(i % 5000).arg(i % 100, 2, 10, QLatin1Char('0')) : QString::number(i % 30),
            QStringLiteral("正常"),
            i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
            QStringLiteral("19%1-%2-%3").arg(50 + i % 50).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("2024-01-15"),
            QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("人民路%1号").arg(i % 900)};
}

const QStringList kMemberTitles{"会员卡号", "会员姓名", "会员卡类型", "会员卡级别", "会员积分", "卡内余额/次",
                                "状态", "性别", "出生年月", "加入时间", "手机号", "联系地址"};

QStringList GoodsRow(int i)
{
    // Codes are padded to six digits, so i=42 gives G000042. Prices take the remainder of i with
    // fixed cents, so i=301 gives a buy price of 1.50.
    return {QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), QStringLiteral("默认类别"),
            QStringLiteral("个"), QStringLiteral("%1.50").arg(i % 300), QStringLiteral("%1.90").arg(i % 500),
            QString::number(i % 1000), QStringLiteral("0.9")};
}

const QStringList kGoodsTitles{"商品编号", "商品名称", "商品种类", "商品单位", "进货价格", "出售价格", "库存数量", "打折率"};

// The test files, written once per run.
struct Files {
    // The folder and the three files go away when the static object is destroyed at exit.
    QTemporaryDir dir;
    QString membersXlsx, membersCsv, goodsXlsx;
    Files()
    {
        membersXlsx = dir.filePath(QStringLiteral("members.xlsx"));
        membersCsv = dir.filePath(QStringLiteral("members.csv"));
        goodsXlsx = dir.filePath(QStringLiteral("goods.xlsx"));
        // Both sheets are written as xlsx, but only the member rows are also written as CSV.
        writeXlsx(membersXlsx, kMemberTitles, MemberRow);
        writeXlsx(goodsXlsx, kGoodsTitles, GoodsRow);
        QList<QStringList> rows{kMemberTitles};
        for (int i = 0; i < kRows; ++i)
            rows << MemberRow(i);
        sheet::WriteFile(membersCsv, rows);
    }
    // Numbers as numbers, as a spreadsheet program stores them.
    static void writeXlsx(const QString &file, const QStringList &titles, QStringList (*row)(int))
    {
        lxw_workbook_options options = {};
        // Constant-memory mode streams each row to disk and only accepts rows in rising order,
        // which the loop below keeps.
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
        for (int c = 0; c < titles.size(); ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), titles[c].toUtf8().constData(), nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QStringList cells = row(i);
            for (int c = 0; c < cells.size(); ++c) {
                bool number = false;
                const double v = cells[c].toDouble(&number);
                // Column 0 stays text even when it parses as a number, so a card like 500000 keeps
                // its exact digits. Other numeric cells, such as 1.50, become numbers.
                if (number && c > 0)
                    worksheet_write_number(ws, lxw_row_t(i + 1), lxw_col_t(c), v, nullptr);
                else
                    worksheet_write_string(ws, lxw_row_t(i + 1), lxw_col_t(c), cells[c].toUtf8().constData(), nullptr);
            }
        }
        workbook_close(book);
    }
};

Files &TestFiles()
{
    // Built on first use, so the files are written once per run and only when a benchmark needs
    // them.
    static Files files;
    return files;
}

// Records the longest stretch in milliseconds between two ticks. The first tick is measured from
// the clock's start.
struct Gaps {
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    void tick()
    {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - last);
        last = now;
    }
};

void Read(benchmark::State &state, const QString &file)
{
    qint64 rows = 0;
    for (auto _ : state) {
        const sheet::ReadResult r = sheet::ReadFile(file);
        // An unreadable file skips the benchmark with the reader's message.
        if (!r.table) {
            state.SkipWithError(r.error.toUtf8().constData());
            return;
        }
        rows = r.table->rows.size();
    }
    state.counters["rows"] = double(rows);
}

void Import_ReadXlsx100k(benchmark::State &state) { Read(state, TestFiles().membersXlsx); }
BENCHMARK(Import_ReadXlsx100k)->Unit(benchmark::kMillisecond)->Iterations(2);

void Import_ReadCsv100k(benchmark::State &state) { Read(state, TestFiles().membersCsv); }
BENCHMARK(Import_ReadCsv100k)->Unit(benchmark::kMillisecond)->Iterations(2);

// Read, dry run and import into a fresh delivered database, as the operator does it.
void Whole(benchmark::State &state, const QString &file, bool goodsFile)
{
    CurUserCode = QStringLiteral("admin");
    const QString delivered = QStringLiteral(KELVO_APP_DIR "/Data/JQ_CardMgr.dat");
    qint64 added = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        // Copying and opening a fresh database each round is kept out of the timing.
        state.PauseTiming();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("JQ_CardMgr.dat"));
        QFile::copy(delivered, target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        db::Database db;
        db.open(target, QStringLiteral(KELVO_DB_PASSWORD));
        state.ResumeTiming();
        Gaps gaps;
        gaps.clock.start();
        // Every progress call records a gap and returns true.
        const importing::Progress tick = [&](qint64, qint64) {
            gaps.tick();
            return true;
        };
        const sheet::ReadResult read = sheet::ReadFile(file, tick);
        if (!read.table) {
            state.SkipWithError(read.error.toUtf8().constData());
            return;
        }
        // The dry run comes first and the real import second, on the same table. added keeps the
        // real run's count.
        for (const bool apply : {false, true}) {
            const importing::Request request{apply, false, file};
            const importing::Report r = goodsFile ? goods::ImportGoods(db, *read.table, request, tick)
                                                  : members::ImportMembers(db, *read.table, request, tick);
            // A refused store or any bad row skips the benchmark. It shows the first problem, or
            // the outcome's message when there is none.
            if (!r.outcome.stored() || r.badRows) {
                state.SkipWithError(r.problems.isEmpty() ? r.outcome.message.toUtf8().constData()
                                                         : r.problems[0].text().toUtf8().constData());
                return;
            }
            added = r.added;
        }
        // The last stretch, from the final progress call to the end of the import, counts as a gap
        // too.
        gaps.tick();
        longest = qMax(longest, gaps.longest);
        // Closing the database is kept out of the timing.
        state.PauseTiming();
        db.close();
        state.ResumeTiming();
    }
    state.counters["added"] = double(added);
    state.counters["longest_gap_ms"] = double(longest);
}

void Import_Members100kXlsx(benchmark::State &state) { Whole(state, TestFiles().membersXlsx, false); }
BENCHMARK(Import_Members100kXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void Import_Members100kCsv(benchmark::State &state) { Whole(state, TestFiles().membersCsv, false); }
BENCHMARK(Import_Members100kCsv)->Unit(benchmark::kMillisecond)->Iterations(1);

void Import_Goods100kXlsx(benchmark::State &state) { Whole(state, TestFiles().goodsXlsx, true); }
BENCHMARK(Import_Goods100kXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
