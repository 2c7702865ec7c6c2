// The report engine on the large shop: the member report of all 100,000 members, its
// first page shown (prepare plus one page drawn) and every row exported to Excel and
// PDF. Peak memory is reported so that a report that held its rows would show.

#include "BenchSupport.h"

#include "platform/report/Export.h"
#include "platform/report/SqlRowSource.h"
#include "reports/ReportFields.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <string>

namespace {

// VmHWM of this process, in MB.
double PeakRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::shared_ptr<report::PreparedReport> MemberReport(db::Database &db)
{
    const PrintFields f = PrintFieldSql(db, QStringLiteral("T_MemberInfo"), QStringLiteral("T_MemberInfo"), QStringLiteral("a"));
    auto rows = std::make_shared<report::SqlRowSource>(db, f.Sql);
    report::ReportTemplate t = ColumnReportTemplate();
    BuildColumnReport(t, QStringLiteral("会 员 基 本 信 息"), QStringLiteral("全部会员"),
                      ColumnsFromLists(rows->columns(), f.Widths, f.Places), 96);
    auto prepared = std::make_shared<report::PreparedReport>(std::move(t), rows);
    prepared->prepare();
    return prepared;
}

// Painting text needs a GUI application; the benchmarks run offscreen.
void EnsureGui()
{
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "kelvo_bench";
        static char *argv[] = {arg0, nullptr};
        new QGuiApplication(argc, argv);
    }
}

void Report_FirstPage(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    EnsureGui();
    int pages = 0;
    for (auto _ : state) {
        auto r = MemberReport(*shop);
        const QImage page = r->renderPage(0, 96);
        benchmark::DoNotOptimize(page.constBits());
        pages = r->pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = PeakRssMb();
}
BENCHMARK(Report_FirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void Report_ExcelAllRows(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    EnsureGui();
    const QString file = QDir::temp().filePath(QStringLiteral("kelvo-bench-report.xlsx"));
    int rows = 0;
    for (auto _ : state) {
        auto r = MemberReport(*shop);
        if (!report::ExportExcel(*r, file))
            state.SkipWithError("Excel export failed");
        rows = r->rowCount();
    }
    state.counters["rows"] = rows;
    state.counters["file_MB"] = QFile(file).size() / 1048576.0;
    state.counters["peak_MB"] = PeakRssMb();
    QFile::remove(file);
}
BENCHMARK(Report_ExcelAllRows)->Unit(benchmark::kMillisecond)->Iterations(1);

// The PDF of the 100,000-member report. Arg 0: the report's own writer (ExportPdf);
// arg 1: Qt's writer (ExportPdfThroughQt), the way it was written before.
void Pdf_MemberReport(benchmark::State &state)
{
    REQUIRE_LARGE_SHOP(state);
    EnsureGui();
    const QString file = QDir::temp().filePath(QStringLiteral("kelvo-bench-report.pdf"));
    int pages = 0;
    for (auto _ : state) {
        auto r = MemberReport(*shop);
        const bool ok = state.range(0) == 0 ? report::ExportPdf(*r, file) : report::ExportPdfThroughQt(*r, file);
        if (!ok)
            state.SkipWithError("PDF export failed");
        pages = r->pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["file_MB"] = QFile(file).size() / 1048576.0;
    state.counters["peak_MB"] = PeakRssMb();
    QFile::remove(file);
}
BENCHMARK(Pdf_MemberReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

namespace {

// Drawing alone, without the database: 10,000 rows of ten cells to PDF; arg as above.
void Report_PdfDrawing(benchmark::State &state)
{
    EnsureGui();
    QStringList columns;
    QList<ReportColumn> layout;
    for (int c = 0; c < 10; ++c) {
        columns << QStringLiteral("列%1").arg(c);
        layout << ReportColumn{columns.last(), columns.last(), 70, c % 2 ? Qt::AlignRight : Qt::AlignLeft};
    }
    QVector<QVector<QVariant>> rows;
    for (int r = 0; r < 10000; ++r) {
        QVector<QVariant> row;
        for (int c = 0; c < 10; ++c)
            row << (c % 2 ? QVariant(r * 1.25) : QVariant(QStringLiteral("会员%1").arg(r)));
        rows << row;
    }
    auto source = std::make_shared<report::MemoryRowSource>(columns, rows);
    report::ReportTemplate t = ColumnReportTemplate();
    BuildColumnReport(t, QStringLiteral("标题"), QStringLiteral("副标题"), layout, 96);
    report::PreparedReport r(t, source);
    r.prepare();
    const QString file = QDir::temp().filePath(QStringLiteral("kelvo-bench-drawing.pdf"));
    for (auto _ : state)
        state.range(0) == 0 ? report::ExportPdf(r, file) : report::ExportPdfThroughQt(r, file);
    state.counters["pages"] = r.pageCount();
    state.counters["pages_per_s"] = benchmark::Counter(double(r.pageCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
    QFile::remove(file);
}
BENCHMARK(Report_PdfDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
