// Moving in from a spreadsheet without a window: the reader (xlsx and CSV), the member
// and goods imports (round trip through the program's own Excel export, refused rows,
// all or nothing, the books afterwards) and kelvo-admin import.

#include "members/MembersFixture.h"

#include "books/Books.h"
#include "goods/GoodsImport.h"
#include "members/CardOperations.h"
#include "members/MemberImport.h"
#include "platform/report/Export.h"
#include "platform/report/SqlRowSource.h"
#include "platform/sheet/Sheet.h"
#include "platform/text/Gbk.h"
#include "reports/ReportFields.h"

#include <QFile>
#include <QProcess>
#include <xlsxwriter.h>

namespace {

// Builds a path inside the temporary folder, reading the name as UTF-8 so that the Chinese file
// names the tests use reach the file system intact.
QString Path(const QTemporaryDir &dir, const char *name)
{
    return dir.filePath(QString::fromUtf8(name));
}

// Writes the bytes over any earlier content. ASSERT_TRUE inside this void helper returns only from
// the helper on failure, so a caller that must stop has to check the file itself.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Wraps parsed CSV text in a table so that the imports can be fed without a file on disk. Only the
// rows are filled in; every other field of the table keeps its default.
sheet::Table Csv(const QString &text)
{
    sheet::Table t;
    t.rows = sheet::ParseCsv(text);
    return t;
}

// ---- the reader ----

TEST(SheetReader, CsvFieldsWithQuotesSeparatorsAndLineBreaks)
{
    // The text covers a comma inside quotes, a line feed inside quotes, a doubled quote that
    // stands for one quote, a trailing empty field and a closing newline. A quoted line break does
    // not end the row, and the last newline adds no fifth row.
    const QList<QStringList> rows = sheet::ParseCsv(
        QStringLiteral("卡号,姓名,地址\r\n1001,\"王,五\",\"人民路\n1号\"\r\n1002,\"说\"\"好\"\"\",\r\n\"\",x,\n"));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], (QStringList{"1001", "王,五", "人民路\n1号"}));
    EXPECT_EQ(rows[2], (QStringList{"1002", "说\"好\"", ""}));
    // The quoted empty first field comes back as an empty string, and the trailing comma gives a
    // third empty field, so the row keeps three columns.
    EXPECT_EQ(rows[3], (QStringList{"", "x", ""}));
    // A tab-separated file (Excel's "Unicode text") is recognised by its first line.
    EXPECT_EQ(sheet::ParseCsv(QStringLiteral("a\tb\n1,5\t2\n"))[1], (QStringList{"1,5", "2"}));
}

TEST(SheetReader, CsvEncodingIsDetected)
{
    // One text in three byte forms: plain UTF-8, UTF-8 with a byte-order mark, and GBK. Each must
    // decode to the identical string, so the mark is dropped rather than kept as a character, and
    // each reports its own encoding name.
    const QString text = QStringLiteral("会员卡号,会员姓名\n1001,张三\n");
    const struct {
        QByteArray bytes;
        const char *encoding;
    } cases[] = {
        {text.toUtf8(), "UTF-8"},
        {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), "UTF-8"},
        {text::toGbk(text), "GBK"},
    };
    for (const auto &c : cases) {
        QString encoding;
        EXPECT_EQ(sheet::DecodeText(c.bytes, &encoding), text);
        EXPECT_EQ(encoding, QString::fromLatin1(c.encoding));
    }
}

TEST(SheetReader, XlsxFirstSheetWithStringsNumbersAndDates)
{
    QTemporaryDir dir;
    const QString file = Path(dir, "book.xlsx");
    // Writes a real workbook with libxlsxwriter. It has two sheets, a blank row and a
    // date-formatted number, so the reader is tested on taking the first sheet only, keeping empty
    // rows in place and turning dates into text.
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *first = workbook_add_worksheet(book, "会员");
    lxw_worksheet *second = workbook_add_worksheet(book, "other");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    worksheet_write_string(first, 0, 0, "会员卡号", nullptr);
    worksheet_write_string(first, 0, 2, "出生年月", nullptr);
    // Written as a string so that the leading zeros must survive as "0012". The number 356.1
    // beside it must come back as its short decimal text.
    worksheet_write_string(first, 2, 0, "0012", nullptr);
    worksheet_write_number(first, 2, 1, 356.1, nullptr);
    worksheet_write_number(first, 2, 2, 31199, date);   // 1985-06-01
    worksheet_write_string(second, 0, 0, "not this one", nullptr);
    // The file exists only once workbook_close has written it, so reading must come after this
    // call.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const sheet::ReadResult r = sheet::ReadFile(file);
    ASSERT_TRUE(r.table) << r.error.toStdString();
    ASSERT_EQ(r.table->rows.size(), 3);
    // Cell B1 was never written, yet the row has three entries: gaps inside a row read as empty
    // strings up to the last written column.
    EXPECT_EQ(r.table->rows[0], (QStringList{"会员卡号", "", "出生年月"}));
    // The unwritten second row is kept as an empty row, so the table's row indices match the
    // sheet's rows.
    EXPECT_TRUE(r.table->rows[1].isEmpty());
    EXPECT_EQ(r.table->rows[2], (QStringList{"0012", "356.1", "1985-06-01"}));
}

TEST(SheetReader, RefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    // Two files whose first bytes merely look like known formats, plus a path that does not exist.
    // Every one must give no table and a non-empty error instead.
    WriteBytes(Path(dir, "old.xls"), QByteArray("\xD0\xCF\x11\xE0\0\0", 6));
    WriteBytes(Path(dir, "broken.xlsx"), QByteArray("PK\x03\x04 not really a zip"));
    for (const char *name : {"old.xls", "broken.xlsx", "missing.csv"}) {
        const sheet::ReadResult r = sheet::ReadFile(Path(dir, name));
        EXPECT_FALSE(r.table) << name;
        EXPECT_FALSE(r.error.isEmpty()) << name;
    }
}

// ---- the member import ----

// The columns of the first row of a query joined by "/".
class ImportFixture : public MembersTest {
protected:
    // An empty result gives an empty string, because the loop condition checks isEmpty before
    // reading any column.
    QString Row(const QString &sql)
    {
        const db::Result r = db().query(sql);
        QStringList out;
        for (int c = 0; !r.isEmpty() && c < r.columnCount(); ++c)
            out << r.value(0, c).asString();
        return out.join(QLatin1Char('/'));
    }
};

class MemberImportTest : public ImportFixture {
protected:
    // With apply false the import only checks the rows and stores nothing. With skip true the good
    // rows go in even when others are bad. The file name given here appears in the ledger remark
    // and in the log text.
    importing::Report Import(const sheet::Table &t, bool apply, bool skip = false)
    {
        return members::ImportMembers(db(), t, {apply, skip, QStringLiteral("会员.csv")});
    }
    // One line per difference the book check finds; an empty string means the books balance.
    QString Books()
    {
        QStringList out;
        for (const books::Difference &d : books::CheckBooks(db()))
            out << d.text();
        return out.join(QLatin1Char('\n'));
    }
    // What the member report carries of every member but the no-card one, in card order.
    QList<QStringList> Members()
    {
        // Birthday and money are formatted so that the comparison before deletion and after
        // re-import is done on text.
        const db::Result r = db().query(QStringLiteral(
            "select CodeID,memberName,sex,format(birthday,'yyyy-MM-dd'),CurState,memberKind,CardLevel,"
            "format(memberScore,'0.00'),format(CurMoney,'0.00'),Addr,Mobile,Tel,EMail from T_MemberInfo "
            "where CodeID<>'0000' order by CodeID"));
        QList<QStringList> rows;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList row;
            for (int c = 0; c < r.columnCount(); ++c)
                row << r.value(i, c).asString();
            rows << row;
        }
        return rows;
    }
};

TEST_F(MemberImportTest, RoundTripThroughTheMemberReportsExcelExport)
{
    AddMember({.card = "1001", .name = "张三", .kind = 2, .style = "02", .level = "02"});
    AddMember({.card = "1002", .name = "李四", .kind = 3, .style = "04", .level = "01", .money = 6, .score = 12});
    AddMember({.card = "A-03", .name = "王五", .kind = 1, .style = "0", .level = "03", .score = 5300, .state = 3});
    db().exec("update T_MemberInfo set birthday='1985-06-01 00:00:00',Addr='人民路1号, 3楼',Mobile='13800000001',"
              "Tel='0571-1234',EMail='z@example.com',sex='女' where CodeID='1001'");
    books::OpenBooks(db());
    // The recharge comes after OpenBooks, so it is entered in the ledger; this makes the check
    // just below start from balanced books.
    ASSERT_EQ(members::Recharge(db(), {QStringLiteral("1001"), 150.5, 10}).outcome.status, Outcome::Stored);
    ASSERT_EQ(Books(), QString());
    const QList<QStringList> before = Members();

    // Every column of the member report, as a shop would export it.
    db().exec("update T_PrintSet set ifPrint=1 where BelongReport='T_MemberInfo'");
    const PrintFields f = PrintFieldSql(db(), QStringLiteral("T_MemberInfo"), QStringLiteral("T_MemberInfo"),
                                        QStringLiteral("a"));
    // Leaves out '0000' as Members() does, so the import never meets the no-card member, which
    // still exists.
    auto rows = std::make_shared<report::SqlRowSource>(db(), f.Sql + QStringLiteral(" where a.CodeID<>'0000'"));
    report::ReportTemplate t = ColumnReportTemplate();
    BuildColumnReport(t, QStringLiteral("会 员 基 本 信 息"), QStringLiteral("全部会员"),
                      ColumnsFromLists(rows->columns(), f.Widths, f.Places), 96);
    report::PreparedReport prepared(std::move(t), rows);
    prepared.prepare();
    QTemporaryDir dir;
    const QString file = Path(dir, "会员.xlsx");
    ASSERT_TRUE(report::ExportExcel(prepared, file));

    // An empty shop: the members go, with their history and ledger.
    for (const char *card : {"1001", "1002", "A-03"})
        ASSERT_TRUE(members::DeleteMember(db(), QString::fromLatin1(card)).stored());
    ASSERT_TRUE(Members().isEmpty());

    const sheet::ReadResult read = sheet::ReadFile(file);
    ASSERT_TRUE(read.table) << read.error.toStdString();
    // Dry run: the outcome is Stored with three rows accepted and no problems, but the table stays
    // empty.
    const importing::Report dry = Import(*read.table, false);
    ASSERT_EQ(dry.outcome.status, Outcome::Stored) << dry.outcome.message.toStdString();
    EXPECT_TRUE(dry.problems.isEmpty()) << dry.problems.value(0).text().toStdString();
    EXPECT_EQ(dry.accepted, 3);
    EXPECT_TRUE(Members().isEmpty()) << "a dry run adds nothing";

    const importing::Report done = Import(*read.table, true);
    ASSERT_TRUE(done.applied) << done.outcome.message.toStdString();
    EXPECT_EQ(done.added, 3);
    // The re-imported members must equal, field for field, what the report showed before deletion.
    EXPECT_EQ(Members(), before);
    EXPECT_EQ(Books(), QString());
    EXPECT_EQ(Row("select Operation,Amount,Score,Remark from T_Ledger where Account=1 and Holder='1001'"),
              "期初/" + QString::number(before[0][8].toDouble()) + "/15/导入 会员.csv");
    // The balance comes in as an opening balance, so it adds no rows to the recharge table.
    EXPECT_EQ(Scalar("select count(*) from T_CardPutMoney"), "0") << "an opening balance is no takings";
    EXPECT_EQ(Scalar("select count(*) from T_SysLog where OperInfo='导入会员：3 个（文件：会员.csv）'"), "1");
}

TEST_F(MemberImportTest, BadRowsAreRefusedWithRowColumnAndReasonAndNothingIsAdded)
{
    const QString header = QStringLiteral("会员卡号,会员姓名,会员卡类型,会员卡级别,优惠方式,会员积分,卡内余额/次,出生年月,状态,性别\n");
    // The good row is file row 2, so every bad row is row 3, and the first duplicate case clashes
    // with this row's card 2001.
    const QString good = QStringLiteral("2001,好人,储值卡,普通会员,无优惠,10,100.50,1990-01-02,正常,男\n");
    const struct {
        const char *row;
        const char *column;
        const char *reason;
    } cases[] = {
        {"0000,重复,储值卡,,,,,,,", "会员卡号", "会员卡号已存在"},
        {"2001,重复,储值卡,,,,,,,", "会员卡号", "会员卡号与第2行重复"},
        {",无号,储值卡,,,,,,,", "会员卡号", "会员卡号不能为空"},
        {"2002,,储值卡,,,,,,,", "会员姓名", "会员姓名不能为空"},
        {"2002,一二三四五六七八九十一二三四五六七八九十一,储值卡,,,,,,,", "会员姓名", "文字太长，最多20个字"},
        {"2002,甲,4,,,,,,,", "会员卡类型", "会员卡类型只能是1、2、3（折扣卡、储值卡、计次卡）"},
        {"2002,甲,金卡,,,,,,,", "会员卡类型", "会员卡类型只能是1、2、3（折扣卡、储值卡、计次卡）"},
        {"2002,甲,2,钻石会员,,,,,,", "会员卡级别", "没有这个会员卡级别"},
        {"2002,甲,2,,存500送300,,,,,", "优惠方式", "没有这个优惠方式"},
        {"2002,甲,2,,100元10次,,,,,", "优惠方式", "储值卡只能用存款优惠的优惠方式"},
        {"2002,甲,2,,,,-5,,,", "卡内余额/次", "不能为负数"},
        {"2002,甲,2,,,abc,,,,", "会员积分", "不是数字"},
        {"2002,甲,2,,,,1.234,,,", "卡内余额/次", "最多只能有2位小数"},
        {"2002,甲,计次卡,,,,2.5,,,", "卡内余额/次", "必须是整数"},
        {"2002,甲,折扣卡,,,,30,,,", "卡内余额/次", "折扣卡没有卡内余额"},
        {"2002,甲,2,,,,,2023-02-30,,", "出生年月", "日期无效"},
        {"2002,甲,2,,,,,明天,,", "出生年月", "日期无效"},
        {"2002,甲,2,,,,,,冻结,", "状态", "状态只能是正常、锁定或挂失"},
        {"2002,甲,2,,,,,,,未知", "性别", "性别只能是男或女"},
    };
    const QString members = Scalar("select count(*) from T_MemberInfo");
    const QString ledger = Scalar("select count(*) from T_Ledger");
    // Each case is imported with apply on. Because the import is all or nothing, the good row is
    // not added either, and the member and ledger counts stay at their starting values.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const sheet::Table t = Csv(header + good + QString::fromUtf8(c.row) + QLatin1Char('\n'));
        const importing::Report r = Import(t, true);
        EXPECT_FALSE(r.applied);
        EXPECT_EQ(r.outcome.status, Outcome::Refused);
        EXPECT_EQ(r.badRows, 1);
        // On failure this prints the second problem; QList::value gives a default item when there
        // is none.
        ASSERT_EQ(r.problems.size(), 1) << r.problems.value(1).text().toStdString();
        EXPECT_EQ(r.problems[0].row, 3);
        EXPECT_EQ(r.problems[0].column, QString::fromUtf8(c.column));
        EXPECT_EQ(r.problems[0].reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(Scalar("select count(*) from T_MemberInfo"), members);
        EXPECT_EQ(Scalar("select count(*) from T_Ledger"), ledger);
    }
}

TEST_F(MemberImportTest, OneBadRowAmongTenThousandAddsNothingUntilFixedOrSkipped)
{
    QString text = QStringLiteral("会员卡号,会员姓名,会员卡类型,会员积分,卡内余额/次\n");
    // Cards run from 300000 to 309999, with balances of i%900 plus 0.25, so the balance total is
    // no round number.
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("%1,会员%2,储值卡,%3,%4.25\n").arg(300000 + i).arg(i).arg(i % 50).arg(i % 900);
    QTemporaryDir dir;
    const QString file = Path(dir, "many.csv");
    // Changes card 306000's type to a name the import does not know, and writes the file as GBK so
    // that the reader must detect that encoding.
    WriteBytes(file, text::toGbk(text.replace(QStringLiteral("306000,会员6000,储值卡"), QStringLiteral("306000,会员6000,白金卡"))));
    sheet::ReadResult read = sheet::ReadFile(file);
    ASSERT_TRUE(read.table);
    EXPECT_EQ(read.table->encoding, "GBK");
    const QString members = Scalar("select count(*) from T_MemberInfo");

    importing::Report r = Import(*read.table, true);
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(r.accepted, 9999);
    ASSERT_EQ(r.problems.size(), 1);
    // Data row 6000 is file row 6002, because the header is row 1 and the first data row (index 0)
    // is row 2.
    EXPECT_EQ(r.problems[0].text(), "第6002行 [会员卡类型] 会员卡类型只能是1、2、3（折扣卡、储值卡、计次卡）：白金卡");
    EXPECT_EQ(Scalar("select count(*) from T_MemberInfo"), members);

    // Skipped by choice: the good rows go in, the bad one stays out.
    r = Import(*read.table, true, true);
    ASSERT_TRUE(r.applied) << r.outcome.message.toStdString();
    EXPECT_EQ(r.added, 9999);
    EXPECT_EQ(Scalar("select count(*) from T_MemberInfo where CodeID='306000'"), "0");
    // The pattern matches the six-character cards starting with 30, which are all 10,000 generated
    // cards. Their stored balances must sum to their opening ledger amounts, skipped row excluded.
    EXPECT_EQ(Scalar("select format(sum(CurMoney),'0.00') from T_MemberInfo where CodeID like '30____'"),
              Scalar("select format(sum(Amount),'0.00') from T_Ledger where Account=1 and Holder like '30____'"));
    EXPECT_EQ(Books(), QString());

    // Fixed: the file again adds that row only; the others are refused as present.
    (*read.table).rows[6001][2] = QStringLiteral("储值卡");
    // The dry run after the skipping import accepts only the fixed row; the 9,999 others are now
    // refused as existing cards.
    r = Import(*read.table, false);
    EXPECT_EQ(r.accepted, 1);
    EXPECT_EQ(r.badRows, 9999);
    EXPECT_EQ(r.problems[0].reason, "会员卡号已存在");
}

TEST_F(MemberImportTest, FailureHalfWayLeavesTheDatabaseAsItWas)
{
    const sheet::Table t = Csv(QStringLiteral("会员卡号,会员姓名,卡内余额\n5001,甲,1\n5002,乙,2\n5003,丙,3\n"));
    const QString members = Scalar("select count(*) from T_MemberInfo");
    // The fault hits the insert of 5003, the third row, after 5002 and 5003's predecessors were
    // inserted. The counts below show those inserts, their ledger entries and the log line were
    // all taken back.
    FailWrites("import_fault", "INSERT", "T_MemberInfo", "disk full", "new.CodeID='5003'");
    const importing::Report r = Import(t, true);
    // Removed at once, so that later inserts into T_MemberInfo in this test are not failed.
    StopFailing("import_fault", "T_MemberInfo");
    EXPECT_EQ(r.outcome.status, Outcome::Failed);
    EXPECT_FALSE(r.applied);
    EXPECT_EQ(Scalar("select count(*) from T_MemberInfo"), members);
    EXPECT_EQ(Scalar("select count(*) from T_Ledger where Holder like '500_'"), "0");
    EXPECT_EQ(Scalar("select count(*) from T_SysLog where OperInfo like '导入%'"), "0");
}

TEST_F(MemberImportTest, CancelAddsNothing)
{
    QString text = QStringLiteral("会员卡号,会员姓名\n");
    // 3,000 rows give the progress callback many calls across the checking and adding passes.
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("%1,甲\n").arg(700000 + i);
    const QString members = Scalar("select count(*) from T_MemberInfo");
    qint64 calls = 0;
    // The checking pass goes through; the adding pass is cancelled half-way.
    const importing::Report r = members::ImportMembers(db(), Csv(text), {true, false, QString()},
                                                       [&](qint64 done, qint64 total) {
                                                           ++calls;
                                                           // Returning false asks the import to stop. With a
                                                           // total of 3000, the first false comes at done 2250.
                                                           return done < total * 3 / 4;
                                                       });
    EXPECT_TRUE(r.cancelled);
    EXPECT_GT(calls, 6);
    EXPECT_EQ(r.outcome.message, "导入已取消，没有添加任何数据。");
    EXPECT_EQ(Scalar("select count(*) from T_MemberInfo"), members);
}

TEST_F(MemberImportTest, HeaderIsFoundBelowTitleLinesAndMissingColumnsAreNamed)
{
    // The two title lines sit above the header, which uses short column names. The unknown column
    // 自定义 is reported as ignored. The password cell has surrounding spaces, yet it must hash as
    // "8888".
    importing::Report r = Import(Csv(QStringLiteral("会员名单\n\n卡号,姓名,备注,自定义,密码\n8001,甲,老客户,x, 8888 \n")), true);
    ASSERT_TRUE(r.applied) << r.outcome.message.toStdString();
    EXPECT_EQ(r.ignoredColumns, QStringList{"自定义"});
    EXPECT_EQ(Scalar("select RemarkInfo from T_MemberInfo where CodeID='8001'"), "老客户");
    // A password from the file is kept as its hash, never as its text.
    EXPECT_TRUE(IsHashOf(Scalar("select PassWord from T_MemberInfo where CodeID='8001'"), "8888"));
    // Defaults of a paper list: stored-value card, the first ordinary level, no bonus, state normal.
    EXPECT_EQ(Row("select memberKind,CardLevel,CheapMode,CurState from T_MemberInfo where CodeID='8001'"),
              "2/01/0/1");

    // There is no card-number column, so no header row is found, and the message names the columns
    // that are required.
    r = Import(Csv(QStringLiteral("姓名,手机\n甲,138\n")), false);
    EXPECT_EQ(r.outcome.status, Outcome::Refused);
    EXPECT_EQ(r.outcome.message, "文件的前30行中没有找到列名行，至少要有这些列：会员卡号、会员姓名");
}

TEST_F(MemberImportTest, TheSampleFileImports)
{
    QTemporaryDir dir;
    for (const char *name : {"模板.xlsx", "模板.csv"}) {
        SCOPED_TRACE(name);
        // Removes the two template cards and their ledger rows, so that each format starts without
        // them.
        db().exec("delete from T_MemberInfo where CodeID in ('100001','100002')");
        db().exec("delete from T_Ledger where Holder in ('100001','100002')");
        // The template is written in xlsx and then in CSV, read back and imported, so both the
        // writer and the reader handle it.
        ASSERT_TRUE(sheet::WriteFile(Path(dir, name), members::MemberImportTemplate()));
        const sheet::ReadResult read = sheet::ReadFile(Path(dir, name));
        ASSERT_TRUE(read.table);
        const importing::Report r = Import(*read.table, true);
        ASSERT_TRUE(r.applied) << r.problems.value(0).text().toStdString() << r.outcome.message.toStdString();
        EXPECT_EQ(r.added, 2);
        EXPECT_EQ(Scalar("select CurMoney from T_MemberInfo where CodeID='100002'"), "8");
        EXPECT_EQ(Scalar("select CheapMode from T_MemberInfo where CodeID='100002'"), "03");
        EXPECT_EQ(Books(), QString());
    }
}

// ---- the goods import ----

class GoodsImportTest : public ImportFixture {
protected:
    importing::Report Import(const QString &csv, bool apply, bool skip = false)
    {
        return goods::ImportGoods(db(), Csv(csv), {apply, skip, QStringLiteral("商品.csv")});
    }
};

TEST_F(GoodsImportTest, GoodsWithOpeningStockBalanceTheBooks)
{
    // Adds kind 01 so that G1's kind name resolves to code 01; G2's empty kind becomes 00.
    db().exec("insert into D_GoodsKind(KindID,KindName) values('01','饮料')");
    const importing::Report r = Import(QStringLiteral("商品编号,商品名称,商品种类,单位,进货价格,出售价格,库存总数,打折率\n"
                                                      "G1,可乐,饮料,瓶,1.5,3,24.5,0.9\nG2,毛巾,,条,5,9.9,,\n"),
                                       true);
    ASSERT_TRUE(r.applied) << r.outcome.message.toStdString();
    EXPECT_EQ(Row("select GoodsName,GoodsKind,GoodsSimple,BuyPrice,SalePrice,GoodsCount,GoodsDisc from D_GoodsStore "
                  "where GoodsID='G1'"),
              "可乐/01/KL/1.5/3/24.5/0.9");
    EXPECT_EQ(Scalar("select GoodsKind from D_GoodsStore where GoodsID='G2'"), "00");
    // The opening stock is stored as a movement row with Kind=1 and as an opening ledger entry,
    // which keeps the book check empty.
    EXPECT_EQ(Scalar("select GoodsCount from T_GoodsBuySale where GoodsID='G1' and Kind=1"), "24.5");
    EXPECT_EQ(Scalar("select Operation from T_Ledger where Account=2 and Holder='G1'"), "期初");
    EXPECT_TRUE(books::CheckBooks(db()).isEmpty());
}

TEST_F(GoodsImportTest, BadRowsAreRefused)
{
    const QString header = QStringLiteral("商品编号,商品名称,商品种类,进货价格,库存数量,打折率\n");
    const struct {
        const char *row;
        const char *column;
        const char *reason;
    } cases[] = {
        {"G1,乙,,,,", "商品编号", "商品编号与第2行重复"},
        {"G2,,,,,", "商品名称", "商品名称不能为空"},
        {"G2,乙,零食,,,", "商品种类", "没有这个商品种类"},
        {"G2,乙,,1.005,,", "进货价格", "最多只能有2位小数"},
        {"G2,乙,,,-1,", "库存数量", "不能为负数"},
        {"G2,乙,,,1.0005,", "库存数量", "最多只能有3位小数"},
        {"G2,乙,,,,1.5", "打折率", "打折率只能在0到1之间"},
        {"123456789012345678901,乙,,,,", "商品编号", "文字太长，最多20个字"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        // G1 is file row 2 and every bad row is row 3. Nothing may reach either goods table, not
        // even G1.
        const importing::Report r =
            Import(header + QStringLiteral("G1,甲,,,,\n") + QString::fromUtf8(c.row) + QLatin1Char('\n'), true);
        EXPECT_FALSE(r.applied);
        ASSERT_EQ(r.problems.size(), 1);
        EXPECT_EQ(r.problems[0].row, 3);
        EXPECT_EQ(r.problems[0].column, QString::fromUtf8(c.column));
        EXPECT_EQ(r.problems[0].reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(Scalar("select count(*) from D_GoodsStore"), "0");
        EXPECT_EQ(Scalar("select count(*) from T_GoodsBuySale"), "0");
    }
}

// ---- kelvo-admin import ----

TEST_F(MemberImportTest, AdminToolChecksThenImports)
{
    // The tool is run on the database file, so this test is skipped on a server backend.
    if (m_backend == Backend::Server)
        GTEST_SKIP() << "the tool is run on the file";
    QTemporaryDir dir;
    const QString file = Path(dir, "members.csv");
    WriteBytes(file, QStringLiteral("会员卡号,会员姓名,卡内余额/次\n9001,甲,10\n9002,乙,-1\n").toUtf8());
    const QString database = appPath() + QStringLiteral("Data/JQ_CardMgr.dat");
    // Runs the tool named by KELVO_ADMIN, waits up to 120 s, and returns the exit code with stdout
    // and stderr joined.
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(qEnvironmentVariable("KELVO_ADMIN"), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    // Without --apply the tool only checks. Row 3 has a negative balance, so it exits with 1 and
    // prints the row, column and value.
    auto [code, out] = run({"import", "members", file, database});
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.contains("第3行 [卡内余额/次] 不能为负数：-1")) << out.toStdString();
    // --apply alone still refuses the whole file because of the bad row: exit code 1, and neither
    // 9001 nor 9002 is stored.
    std::tie(code, out) = run({"import", "members", file, database, "--apply"});
    EXPECT_EQ(code, 1) << out.toStdString();
    EXPECT_EQ(Scalar("select count(*) from T_MemberInfo where CodeID like '900_'"), "0");
    // With --skip-bad-rows, card 9001 goes in with balance 10. The tool's --books-only check then
    // exits with 0, so the books balance.
    std::tie(code, out) = run({"import", "members", file, database, "--apply", "--skip-bad-rows"});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("已导入 1 个会员。")) << out.toStdString();
    EXPECT_EQ(Scalar("select CurMoney from T_MemberInfo where CodeID='9001'"), "10");
    std::tie(code, out) = run({"check", database, "--books-only"});
    EXPECT_EQ(code, 0) << out.toStdString();
}

} // namespace
