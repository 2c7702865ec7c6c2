// The report engine: templates, page breaks and page totals, rows streamed from the
// database, PDF and Excel output read back with the poppler and xlsx2csv tools.

#include "support/TestEnv.h"

#include "platform/report/Export.h"
#include "platform/report/PdfDocument.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/SqlRowSource.h"
#include "reports/ReportFields.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

using report::BandKind;
using report::UnitsPerCm;

// Exercises the report engine end to end: templates parsed from JSON or built by BuildColumnReport
// are laid out into pages by PreparedReport::prepare, then written as PDF, sent to a printer,
// saved as Excel or shown in PreviewWindow. run starts an external tool through QProcess, waits
// with no time limit, fails the test on a non-zero exit code while showing its standard error, and
// returns its standard output. The other helpers read PDF files back through pdfinfo and
// pdftotext, so the tests check the files the engine writes rather than its internals. Most tests
// pair columnReport() with numberedRows(n), so 100 rows become pages of 47, 47 and 6 rows.
// PreviewWindow tests replace its dialogs, printer list and file prompts through SetPreviewHooks
// and clear them again with an empty hooks set.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &file)
{
    // Scans pdfinfo's output for the Pages: line; -1 means no such line was found, which makes any
    // page-count expectation fail.
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString pdfText(const QString &file, int page)
{
    // -f and -l both name the same page, so only that page is extracted, and "-" sends the text to
    // standard output. simplified() collapses the layout's runs of spaces, so expected strings use
    // single spaces: "第2页  共3页" is matched as "第2页 共3页". Page numbers here start at 1, unlike
    // PreparedReport's page indices.
    const QString t = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                                        QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    return t.simplified();
}

QString pdfTitle(const QString &file)
{
    // Same scan as pdfPages but for the document title; the result is empty when pdfinfo prints no
    // Title: line.
    for (const QString &line : run(QStringLiteral("pdfinfo"), {file}).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Title:")))
            return line.mid(6).trimmed();
    return {};
}

std::shared_ptr<report::MemoryRowSource> numberedRows(int n)
{
    QVector<QVector<QVariant>> rows;
    // Row i has card number C plus i padded to five digits, name 会员i and amount i × 1.5, so row 48
    // reads C00048, 会员48, 72. n = 0 gives a source with the three columns and no rows.
    for (int i = 1; i <= n; ++i)
        rows << QVector<QVariant>{QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i),
                                 QVariant(i * 1.5)};
    return std::make_shared<report::MemoryRowSource>(QStringList{"卡号", "姓名", "金额"}, rows);
}

report::ReportTemplate columnReport()
{
    report::ReportTemplate t = ColumnReportTemplate();
    // Each column gives the field, the heading, the width in pixels and the alignment; the last
    // argument, 96, is the pixels per inch those widths are measured at.
    BuildColumnReport(t, QStringLiteral("会员消费汇总报表"), QStringLiteral("消费时间 从：2026-01-01到2026-01-31"),
                      {{"卡号", "卡号", 80, Qt::AlignLeft}, {"姓名", "姓名", 100, Qt::AlignHCenter},
                       {"金额", "金额", 70, Qt::AlignRight}},
                      96);
    return t;
}

class ReportEngineTest : public KelvoTest {};

TEST_F(ReportEngineTest, TemplateFileDefinesBandsAndObjectsFoundByName)
{
    // Sizes can be given in centimetres (leftCm, heightCm) or in report units (height, width); the
    // MasterData band uses units while the page header uses centimetres.
    report::ReportTemplate t = report::ParseTemplate(R"({
        "name": "t", "page": {"widthCm": 21, "heightCm": 29.7},
        "bands": [
          {"kind": "PageHeader", "name": "PageHeader1", "heightCm": 2,
           "objects": [{"name": "Memo_Title", "leftCm": 1, "topCm": 0.5, "widthCm": 10, "heightCm": 1,
                        "text": "x", "align": "center", "frame": "lb", "pointSize": 18, "bold": true}]},
          {"kind": "MasterData", "name": "MasterData1", "height": 20,
           "objects": [{"name": "MemoData0", "field": "金额", "format": "0.00", "width": 50, "height": 20}]}
        ]})",
                                                     QStringLiteral("test"));
    // The lower-case lookup must still succeed, so findObject matches names regardless of case.
    ASSERT_NE(t.findObject(QStringLiteral("memo_title")), nullptr);
    const report::TextObject &title = *t.findObject(QStringLiteral("Memo_Title"));
    // leftCm 1 becomes exactly one UnitsPerCm.
    EXPECT_NEAR(title.rect.left(), UnitsPerCm, 1e-6);
    // pointSize 18 is stored as a pixel size: 18 × 96 / 72 = 24.
    EXPECT_NEAR(title.pixelSize, 24, 1e-6);
    // frame "lb" sets only the left and bottom sides.
    EXPECT_EQ(title.frame, report::TextObject::Left | report::TextObject::Bottom);
    EXPECT_EQ(title.align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_NEAR(t.band(BandKind::PageHeader)->height, 2 * UnitsPerCm, 1e-6);

    // SetReportMemo replaces the text of a named object and returns false when no object has that
    // name.
    EXPECT_TRUE(report::SetReportMemo(t, QStringLiteral("Memo_Title"), QStringLiteral("会员充值消费统计报表")));
    EXPECT_EQ(t.findObject(QStringLiteral("Memo_Title"))->text, QStringLiteral("会员充值消费统计报表"));
    EXPECT_FALSE(report::SetReportMemo(t, QStringLiteral("NoSuchMemo"), QStringLiteral("x")));

    // A template with no bands and text that is not JSON both throw std::runtime_error.
    EXPECT_THROW(report::ParseTemplate("{\"bands\": []}", QStringLiteral("empty")), std::runtime_error);
    EXPECT_THROW(report::ParseTemplate("not json", QStringLiteral("broken")), std::runtime_error);
}

TEST_F(ReportEngineTest, PageFooterKnowsPageNumberAndTotalOfThreePages)
{
    report::PreparedReport r(columnReport(), numberedRows(100));
    // Fixing the print date makes MemoPrintDate's text predictable.
    r.setPrintDate(QDate(2026, 12, 12));
    r.prepare();
    ASSERT_EQ(r.pageCount(), 3);   // 47 rows fit a page
    const report::TextObject &pageText = *r.layout().findObject(QStringLiteral("MemoPage"));
    // objectText takes a zero-based page index, so index 2 is the third page.
    EXPECT_EQ(r.objectText(pageText, 0), QStringLiteral("第1页  共3页"));
    EXPECT_EQ(r.objectText(pageText, 2), QStringLiteral("第3页  共3页"));
    EXPECT_EQ(r.objectText(*r.layout().findObject(QStringLiteral("MemoPrintDate")), 1),
              QStringLiteral("打印日期：2026-12-12      "));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(report::ExportPdf(r, pdf));
    EXPECT_EQ(pdfPages(pdf), 3);
    const QString second = pdfText(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("第2页 共3页 打印日期：2026-12-12"))) << second.toStdString();
    // Row 48's amount is 48 × 1.5 = 72; row 47, the last row of page 1, must not appear on page 2.
    EXPECT_TRUE(second.contains(QStringLiteral("会员48 72 "))) << "page 2 starts with row 48";
    EXPECT_FALSE(second.contains(QStringLiteral("会员47 ")));
    // Setting KELVO_KEEP_PDF copies the file there before the temporary directory is removed, so
    // the output can be inspected by hand.
    if (qEnvironmentVariableIsSet("KELVO_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("KELVO_KEEP_PDF"));
    EXPECT_TRUE(pdfText(pdf, 3).contains(QStringLiteral("会员100")));

    // An empty report is one page of headings.
    report::PreparedReport empty(columnReport(), numberedRows(0));
    // Zero rows still produce one page carrying the page header.
    empty.prepare();
    EXPECT_EQ(empty.pageCount(), 1);
}

// Every character of a PDF extracts as itself (no radical stands for 页, 金, 无 or 户), so
// a search finds "第1页" or "无卡客户"; the PDF's title is the report's.
TEST_F(ReportEngineTest, PdfTextExtractsAsWrittenUnderTheReportsTitle)
{
    // Each text mixes the characters checked below for radical look-alikes with full-width
    // punctuation and long numbers.
    const QStringList texts{QStringLiteral("第1页  共1页 金额 无卡客户 户"),
                            QStringLiteral("会员卡类型：-所有类型-    会员卡级别:-所有状态-"),
                            QStringLiteral("一二三 日月 金额合计：1234567.89 元 计次卡消费：3 次"),
                            QStringLiteral("（储值卡）现金消费；打印时间:2026-12-12 08:00:00")};
    QVector<QVector<QVariant>> rows;
    for (const QString &t : texts)
        rows << QVector<QVariant>{t};
    report::ReportTemplate t = ColumnReportTemplate();
    BuildColumnReport(t, QStringLiteral("会员消费汇总报表"), QStringLiteral("无卡客户 金额"),
                      {{"x", "内容", 700, Qt::AlignLeft}}, 96);
    // The same report is exported once with every object in 宋体 and once in Arial, so both font
    // paths are checked.
    for (const QString &family : {QStringLiteral("宋体"), QStringLiteral("Arial")}) {
        for (report::Band &b : t.bands)
            for (report::TextObject &o : b.objects)
                o.family = family;
        report::PreparedReport r(t, std::make_shared<report::MemoryRowSource>(QStringList{"x"}, rows));
        r.prepare();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        ASSERT_TRUE(report::ExportPdf(r, pdf));
        const QString text = pdfText(pdf, 1);
        // line.simplified() is needed because pdfText has already collapsed the double spaces in
        // the first text.
        for (const QString &line : texts)
            EXPECT_TRUE(text.contains(line.simplified())) << family.toStdString() << ": " << line.toStdString() << "\n"
                                                          << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("会员消费汇总报表")));
        // U+2E80 to U+2FDF are the CJK radical blocks; a character in that range means a glyph was
        // extracted as a radical instead of as the ideograph.
        for (QChar c : text)
            EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) << "radical U+" << std::hex << int(c.unicode());
        EXPECT_EQ(pdfTitle(pdf), QStringLiteral("会员消费汇总报表"));
        // setTitle on an already prepared report changes the PDF title on the next export without
        // a new prepare().
        r.setTitle(QStringLiteral("另一个标题"));
        ASSERT_TRUE(report::ExportPdf(r, pdf));
        EXPECT_EQ(pdfTitle(pdf), QStringLiteral("另一个标题"));
    }
}

// The report's own PDF writer draws every text it is given in embedded fonts, one line
// or laid out in a box, plain or bold, scaled or not; the text extracts as written.
TEST_F(ReportEngineTest, PdfDocumentEmbedsItsFontsAndExtractsAsWritten)
{
    // Each case varies one way text reaches PdfDocument: font family, weight, drawing into a
    // rectangle, and a painter scale.
    struct Case {
        const char *name;
        QString family;
        bool bold;
        bool box;      // drawn into a rectangle with word wrap (the painter lays it out)
        double scale;
        QString text;
    };
    const QList<Case> cases{
        {"one line", QStringLiteral("宋体"), false, false, 1, QStringLiteral("会员卡号 C00048 金额 72.50 第2页 共3页")},
        {"Arial title, bold", QStringLiteral("Arial"), true, false, 1, QStringLiteral("Kelvo 会员消费汇总报表 2026")},
        {"wrapped in a box", QStringLiteral("宋体"), false, true, 1, QStringLiteral("无卡客户 户名 (储值卡)现金消费 1234567.89 元")},
        {"scaled page", QStringLiteral("宋体"), true, false, 0.5, QStringLiteral("打印日期：2026-12-12 一二三")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("d.pdf"));
        report::PdfDocument pdf(file, 794, 1123);
        ASSERT_TRUE(pdf.isOpen());
        {
            // The painter lives in its own scope, so it is destroyed and stops painting on pdf
            // before unsupported() and finish() are checked.
            QPainter painter(&pdf);
            painter.scale(c.scale, c.scale);
            report::TextObject o;
            o.family = c.family;
            o.bold = c.bold;
            o.pixelSize = 15;
            painter.setFont(report::ReportTemplate().fontOf(o));
            painter.drawLine(QLineF(10, 10, 700, 10));
            if (c.box)
                painter.drawText(QRectF(20, 20, 180, 200), Qt::TextWordWrap, c.text);
            else
                pdf.drawText(painter, QPointF(20, 40), c.text, QFontMetricsF(painter.font()).horizontalAdvance(c.text));
            // newPage starts the second page, which the painter's own drawText then fills.
            pdf.newPage();
            painter.drawText(QPointF(20, 40), QStringLiteral("第二页 2/2"));
        }
        ASSERT_FALSE(pdf.unsupported());
        ASSERT_TRUE(pdf.finish());
        EXPECT_EQ(pdfPages(file), 2);
        QString first = pdfText(file, 1);
        // Word wrap can break the line at any space, so spaces are stripped from both the
        // extracted text and the expected text.
        if (c.box)
            first.remove(QLatin1Char(' '));
        const QString expected = c.box ? QString(c.text).remove(QLatin1Char(' ')) : c.text;
        EXPECT_TRUE(first.contains(expected)) << first.toStdString();
        EXPECT_TRUE(pdfText(file, 2).contains(QStringLiteral("第二页 2/2")));
        // Every font is embedded, as a subset, with its Unicode map.
        const QStringList fonts = run(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        ASSERT_FALSE(fonts.isEmpty());
        // mid(2) above skips pdffonts' heading and dashed rule, leaving one line per font. The
        // regex requires type CID TrueType, encoding Identity-H, and yes for embedded, subset and
        // Unicode map.
        for (const QString &line : fonts)
            EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes"))))
                << line.toStdString();
    }
}

// A character none of the writer's fonts has leaves the PDF to Qt's writer: the export
// still holds every page and its text.
TEST_F(ReportEngineTest, PdfOfACharacterNoEmbeddedFontHasIsStillWhole)
{
    const QString odd = QStringLiteral("会员\U0001D11E张三");   // a musical clef
    QTemporaryDir dir;
    {
        // The probe draws the character on its own; unsupported() reports that no embedded font
        // had it, and the rest of the test applies only in that case.
        report::PdfDocument probe(dir.filePath(QStringLiteral("probe.pdf")), 794, 1123);
        QPainter painter(&probe);
        painter.setFont(report::ReportTemplate().fontOf(report::TextObject()));
        probe.drawText(painter, QPointF(20, 40), odd, 100);
        painter.end();
        if (!probe.unsupported())
            GTEST_SKIP() << "a font of this machine has the character";
    }
    QVector<QVector<QVariant>> rows{{odd}};
    // Sixty more rows push the report onto a second page, whose text must survive the fallback
    // too.
    for (int i = 0; i < 60; ++i)
        rows << QVector<QVariant>{QStringLiteral("会员%1").arg(i)};
    report::ReportTemplate t = ColumnReportTemplate();
    BuildColumnReport(t, QStringLiteral("会员消费汇总报表"), QString(), {{"x", "姓名", 300, Qt::AlignLeft}}, 96);
    report::PreparedReport r(t, std::make_shared<report::MemoryRowSource>(QStringList{"x"}, rows));
    r.prepare();
    const QString pdf = dir.filePath(QStringLiteral("odd.pdf"));
    ASSERT_TRUE(report::ExportPdf(r, pdf));
    // The file's page count must match the layout's even though Qt's writer produced the PDF.
    EXPECT_EQ(pdfPages(pdf), r.pageCount());
    EXPECT_TRUE(pdfText(pdf, 1).contains(QStringLiteral("张三")));
    EXPECT_TRUE(pdfText(pdf, 2).contains(QStringLiteral("会员59")));
}

// A total of a million or more is drawn whole on its one line, in a smaller font where the
// line is short, not wrapped with its top half cut off.
TEST_F(ReportEngineTest, LongTotalsShrinkOntoTheirLine)
{
    // frxRep_SUMTJ is a template resource holding the seven total memos listed below.
    report::ReportTemplate t = ReportResource(QStringLiteral("frxRep_SUMTJ"));
    const QStringList memos{"Memo_JCKXF", "Memo_ZKKXF", "Memo_CZKXF", "Memo_XFHJ", "Memo_XJXF", "Memo_CZJE", "Memo_XJHJ"};
    for (const QString &m : memos)
        report::SetReportMemo(t, m, QStringLiteral("储值卡消费：1234567.89 元"));
    report::PreparedReport r(t, std::make_shared<report::MemoryRowSource>(QStringList(), QVector<QVector<QVariant>>()));
    r.prepare();
    for (const QString &m : memos) {
        const report::TextObject &o = *r.layout().findObject(m);
        // fittedFont returns the font the text is drawn in: the template's 15 px when the text
        // fits, otherwise a smaller size, which the test expects never to go below 9 px.
        const QFont f = r.fittedFont(o, o.text);
        // InnerPadding is subtracted once for each side of the box.
        EXPECT_LE(QFontMetricsF(f).horizontalAdvance(o.text), o.rect.width() - 2 * report::InnerPadding) << m.toStdString();
        EXPECT_GE(f.pixelSize(), 9) << m.toStdString();
        EXPECT_LE(f.pixelSize(), 15);
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("s.pdf"));
    ASSERT_TRUE(report::ExportPdf(r, pdf));
    // Each of the seven memos must show the full string once, so none was cut off or wrapped.
    EXPECT_EQ(pdfText(pdf, 1).count(QStringLiteral("储值卡消费：1234567.89 元")), memos.size()) << pdfText(pdf, 1).toStdString();
    // A short text keeps the template's size.
    const report::TextObject &first = *r.layout().findObject(QStringLiteral("Memo_JCKXF"));
    EXPECT_EQ(r.fittedFont(first, QStringLiteral("计次卡消费：3 次")).pixelSize(), 15);
}

TEST_F(ReportEngineTest, PrinterGetsTheChosenPages)
{
    report::PreparedReport r(columnReport(), numberedRows(100));
    r.prepare();
    QTemporaryDir dir;
    // from and to are one-based page numbers. 0 to 0 prints all three pages, and a to past the
    // last page stops at page 3.
    const struct {
        int from, to, pages;
    } cases[] = {{0, 0, 3}, {2, 3, 2}, {3, 9, 1}};
    for (const auto &c : cases) {
        const QString file = dir.filePath(QStringLiteral("p%1-%2.pdf").arg(c.from).arg(c.to));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        ASSERT_TRUE(report::PrintReport(r, printer, c.from, c.to));
        EXPECT_EQ(pdfPages(file), c.pages) << c.from << "-" << c.to;
    }
    // The printer's own resolution does not change the layout: page 2 still starts at row 48.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("two.pdf")));
    // Only page 2 is printed, so the check reads page 1 of the file.
    ASSERT_TRUE(report::PrintReport(r, printer, 2, 2));
    EXPECT_TRUE(pdfText(dir.filePath(QStringLiteral("two.pdf")), 1).contains(QStringLiteral("会员48 72 ")));
}

TEST_F(ReportEngineTest, FooterBandFollowsTheLastRowOrMovesToANewPage)
{
    report::ReportTemplate t = columnReport();
    report::Band footer;
    footer.kind = BandKind::Footer;
    // The footer is 10 cm tall and goes under the last row only when that much room is left on the
    // page.
    footer.height = 10 * UnitsPerCm;
    footer.objects << report::TextObject{QStringLiteral("MemoTotal"), QRectF(0, 0, 200, 20)};
    t.bands << footer;
    report::PreparedReport fits(t, numberedRows(10));
    fits.prepare();
    EXPECT_EQ(fits.pageCount(), 1);
    report::PreparedReport moves(t, numberedRows(40));   // 40 rows leave less than 10 cm
    moves.prepare();
    EXPECT_EQ(moves.pageCount(), 2);
}

TEST_F(ReportEngineTest, ExcelHoldsEveryRowNotOnlyOnePage)
{
    report::PreparedReport r(columnReport(), numberedRows(5000));
    r.prepare();
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("r.xlsx"));
    qint64 lastDone = -1;
    // The progress callback receives the rows done and a total; returning true lets the export
    // continue.
    ASSERT_TRUE(report::ExportExcel(r, xlsx, [&](qint64 done, qint64) {
        lastDone = done;
        return true;
    }));
    // The last call reports all 5000 rows, so the export walked every row and not just the rows of
    // one page.
    EXPECT_EQ(lastDone, 5000);
    const QStringList lines = run(QStringLiteral("xlsx2csv"), {xlsx}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Title, second title, headings, then the rows.
    ASSERT_EQ(lines.size(), 3 + 5000);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("会员消费汇总报表")));
    EXPECT_EQ(lines[2], QStringLiteral("卡号,姓名,金额"));
    EXPECT_EQ(lines[3], QStringLiteral("C00001,会员1,1.5"));
    // Row 5000: card C05000, amount 5000 × 1.5 = 7500.
    EXPECT_EQ(lines.last(), QStringLiteral("C05000,会员5000,7500"));
}

TEST_F(ReportEngineTest, CancelledExportsLeaveNoFile)
{
    report::PreparedReport r(columnReport(), numberedRows(5000));
    r.prepare();
    QTemporaryDir dir;
    // Returning false from the callback cancels the export. The Excel export stops once 2000 rows
    // are done, and the PDF export once the count passes 2.
    const auto cancelLater = [](qint64 done, qint64) { return done < 2000; };
    EXPECT_FALSE(report::ExportExcel(r, dir.filePath(QStringLiteral("c.xlsx")), cancelLater));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.xlsx"))));
    EXPECT_FALSE(report::ExportPdf(r, dir.filePath(QStringLiteral("c.pdf")), [](qint64 done, qint64) { return done < 3; }));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("c.pdf"))));
    QString error;
    // An empty callback is accepted; a path in a missing directory fails and fills the error text.
    EXPECT_FALSE(report::ExportExcel(r, QStringLiteral("/nonexistent-dir/x.xlsx"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ReportEngineTest, SqlRowsStreamFromAnyRowInTheChosenOrder)
{
    // Cards K001 to K120 get CurMoney equal to their number, so ordering by money also orders by
    // card.
    for (int i = 1; i <= 120; ++i)
        db().exec(QStringLiteral("insert into T_MemberInfo (CodeID, memberName, memberKind, CardLevel, CurMoney) "
                                 "values (?, ?, 2, '00', ?)"),
                  {QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("会员%1").arg(i), i});
    auto rows = std::make_shared<report::SqlRowSource>(
        db(), QStringLiteral("select a.CodeID as 会员卡号, a.CurMoney as 金额  from  T_MemberInfo a where a.CodeID like 'K%'"));
    EXPECT_EQ(rows->columns(), (QStringList{"会员卡号", "金额"}));
    EXPECT_EQ(rows->rowCount(), 120);
    // Column 1 is 金额; false sorts descending, with K120 first.
    rows->setOrder(1, false);
    QVector<QVariant> row;
    // open takes the index of the first row to read, so the cursor starts at the 48th row of the
    // sorted order.
    auto cursor = rows->open(47);
    ASSERT_TRUE(cursor->next(row));
    EXPECT_EQ(row[0].toString(), QStringLiteral("K073"));   // 120 - 47
    int rest = 1;
    while (cursor->next(row))
        ++rest;
    // Rows 48 to 120 of the sorted order are 73 rows, counting the one read above.
    EXPECT_EQ(rest, 73);

    // A statement that does not run makes the constructor throw db::DbError before any cursor is
    // opened.
    EXPECT_THROW(report::SqlRowSource(db(), QStringLiteral("select nosuchcolumn from T_MemberInfo")), db::DbError);
}

// The preview finds a text page by page, marks it, goes on to the next page holding it and
// says so when none does; its page set-up turns the printed paper, the report scaled onto it.
TEST_F(ReportEngineTest, PreviewFindsTextAndSetsUpThePage)
{
    auto r = std::make_shared<report::PreparedReport>(columnReport(), numberedRows(100));
    r->prepare();
    // findPage searches forward from the given zero-based page and returns -1 rather than wrapping
    // to earlier pages.
    EXPECT_EQ(r->findPage(QStringLiteral("会员48"), 0), 1);
    EXPECT_EQ(r->findPage(QStringLiteral("会员48"), 2), -1);
    // The page footer's text is searched as well as the rows.
    EXPECT_EQ(r->findPage(QStringLiteral("共3页"), 2), 2) << "page footers count";
    EXPECT_TRUE(r->pageTexts(2).contains(QStringLiteral("会员100")));

    QStringList notices;
    report::PreviewHooks hooks;
    hooks.notice = [&](const QString &text) { notices << text; };
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // exec runs each modal dialog the preview opens. Page set-up turns the page to landscape, the
    // print dialog is pointed at a PDF file, and any other dialog is rejected.
    hooks.exec = [&](QDialog *dialog) {
        if (auto *setup = qobject_cast<QPageSetupDialog *>(dialog)) {
            QPageLayout l = setup->printer()->pageLayout();
            l.setOrientation(QPageLayout::Landscape);
            setup->printer()->setPageLayout(l);
            return int(QDialog::Accepted);
        }
        if (auto *print = qobject_cast<QPrintDialog *>(dialog)) {
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(printed);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    // Reporting one installed printer lets print and page set-up go ahead.
    hooks.printers = [] { return QStringList{QStringLiteral("前台")}; };
    report::SetPreviewHooks(hooks);
    {
        report::PreviewWindow w(r);
        auto *findText = w.findChild<QLineEdit *>(QStringLiteral("FindText"));
        ASSERT_NE(findText, nullptr);
        findText->setText(QStringLiteral("会员4"));   // rows 4 and 40-47 on page 1, 48 and 49 on page 2
        w.findChild<QAction *>(QStringLiteral("actFind"))->trigger();
        EXPECT_EQ(w.currentPage(), 0);
        w.findChild<QAction *>(QStringLiteral("actFind"))->trigger();
        EXPECT_EQ(w.currentPage(), 1) << "on to the next page holding it";
        w.findChild<QAction *>(QStringLiteral("actFind"))->trigger();
        EXPECT_EQ(w.currentPage(), 0) << "from the first page again";
        findText->setText(QStringLiteral("会员100"));
        // find returns false and sends a notice through hooks.notice when no page holds the text.
        EXPECT_TRUE(w.find(findText->text()));
        EXPECT_EQ(w.currentPage(), 2);
        EXPECT_TRUE(notices.isEmpty());
        EXPECT_FALSE(w.find(QStringLiteral("没有的文字")));
        EXPECT_EQ(notices.value(0), QStringLiteral("没有找到“没有的文字”。"));

        EXPECT_EQ(w.pageLayout().orientation(), QPageLayout::Portrait);
        w.findChild<QAction *>(QStringLiteral("actPageSetup"))->trigger();
        EXPECT_EQ(w.pageLayout().orientation(), QPageLayout::Landscape);
        w.findChild<QAction *>(QStringLiteral("actPrint"))->trigger();
        EXPECT_EQ(pdfPages(printed), 3);
        const QString info = run(QStringLiteral("pdfinfo"), {printed});
        // 842 × 595 points is A4 landscape, which shows the page set-up reached the printer.
        EXPECT_TRUE(info.contains(QStringLiteral("842 x 595"))) << info.toStdString();
        EXPECT_TRUE(pdfText(printed, 2).contains(QStringLiteral("会员48 72 "))) << "the same rows, scaled";

        // Save: the file name's ending chooses the format.
        EXPECT_TRUE(w.save(dir.filePath(QStringLiteral("saved.xlsx"))));
        // A name without a suffix is saved as PDF, with .pdf added.
        EXPECT_TRUE(w.save(dir.filePath(QStringLiteral("saved"))));
        EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("saved.pdf"))), 3);
        // 103 lines: title, second title, headings and 100 rows.
        EXPECT_EQ(run(QStringLiteral("xlsx2csv"), {dir.filePath(QStringLiteral("saved.xlsx"))}).count(QLatin1Char('\n')), 103);
    }
    // Without a printer the preview says so in Chinese instead of printing to a file.
    notices.clear();
    // With no printers, both print and pageSetup must send a notice and never run a dialog.
    hooks.printers = [] { return QStringList(); };
    bool dialogShown = false;
    hooks.exec = [&](QDialog *) {
        dialogShown = true;
        return int(QDialog::Rejected);
    };
    report::SetPreviewHooks(hooks);
    {
        report::PreviewWindow w(r);
        w.print();
        w.pageSetup();
    }
    // The hooks are global, so they are cleared before other tests run.
    report::SetPreviewHooks({});
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(notices.size(), 2);
    for (const QString &n : notices)
        EXPECT_TRUE(n.startsWith(QStringLiteral("没有安装打印机"))) << n.toStdString();
}

// Qt's own dialogs speak Chinese once its translations are loaded.
TEST_F(ReportEngineTest, QtDialogsSpeakChinese)
{
    ASSERT_TRUE(report::InstallQtTranslations()) << "qt6-translations-l10n is installed";
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("打印"));
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Save As"));
}

TEST_F(ReportEngineTest, PreviewPagesThroughAndZooms)
{
    auto r = std::make_shared<report::PreparedReport>(columnReport(), numberedRows(100));
    r->prepare();
    report::PreviewWindow w(r);
    EXPECT_EQ(w.currentPage(), 0);
    auto trigger = [&](const char *name) { w.findChild<QAction *>(QString::fromLatin1(name))->trigger(); };
    trigger("actNext");
    EXPECT_EQ(w.currentPage(), 1);
    trigger("actLast");
    EXPECT_EQ(w.currentPage(), 2);
    // actNext on the last page leaves the preview at page index 2.
    trigger("actNext");
    EXPECT_EQ(w.currentPage(), 2);
    trigger("actFirst");
    EXPECT_EQ(w.currentPage(), 0);
    const double before = w.zoom();
    trigger("actZoomIn");
    EXPECT_GT(w.zoom(), before);

    // The export buttons ask for a file name and write the whole report.
    QTemporaryDir dir;
    report::PreviewHooks hooks;
    // saveFileName returns dir/out plus the suffix it is asked for, so the export buttons write
    // without a file dialog.
    hooks.saveFileName = [&](QWidget *, const QString &, const QString &suffix) {
        return dir.filePath(QStringLiteral("out") + suffix);
    };
    report::SetPreviewHooks(hooks);
    trigger("actExcel");
    trigger("actPdf");
    report::SetPreviewHooks({});
    EXPECT_EQ(run(QStringLiteral("xlsx2csv"), {dir.filePath(QStringLiteral("out.xlsx"))}).count(QLatin1Char('\n')), 3 + 100);
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("out.pdf"))), 3);

    // A page drawn at 96 dpi has ink where the framed headings are and white margins.
    const QImage page = r->renderPage(0, 96);
    EXPECT_EQ(page.size(), QSize(qRound(21.0 * UnitsPerCm), qRound(29.7 * UnitsPerCm)));
    const report::TextObject &heading = *r->layout().findObject(QStringLiteral("MemoHead0"));
    // Margins are added because object rects are measured from the printable area; the extra 20
    // units keeps the sample away from the heading's corner.
    const int y = qRound(r->layout().marginTop + heading.rect.top());
    const int x = qRound(r->layout().marginLeft + heading.rect.left() + 20);
    bool ink = false;
    // Three rows around the top edge allow for the frame line landing one pixel off after
    // rounding.
    for (int dy = -1; dy <= 1; ++dy)
        ink = ink || page.pixel(x, y + dy) != QColor(Qt::white).rgb();
    EXPECT_TRUE(ink) << "frame line on top of the heading";
    // (5, 5) lies in the top-left margin.
    EXPECT_EQ(page.pixel(5, 5), QColor(Qt::white).rgb());
}

} // namespace
