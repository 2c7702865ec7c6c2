/*
 * Runs statements written in the Jet dialect through the database layer, which translates them and
 * executes them on SQLite, and checks what comes back. A table of cases pairs each statement with
 * the text of its first value. The fixture's `scalar` produces that value, and the fixed clock
 * makes `now()` give 2026-12-28 10:30:00 until `setNow` moves it. Other tests cover three things:
 * statements that must fail with their own text in the error, the shape of results and writes, and
 * birthday windows around year end and 29 February. The last test checks that a date range on a
 * formatted column reads an index, using `EXPLAIN QUERY PLAN`. Rows changed by one statement in a
 * test stay changed for the statements after it.
 */
#include "JetDbFixture.h"

#include <sqlcipher/sqlite3.h>

namespace {

// Pairs a statement with the expected text of its first value. A Null value is expected as
// "<null>", because that is how `scalar` renders it in these cases.
struct Case {
    const char *jet;
    // An expected text that starts with "error: " would match a statement that raises, because the
    // loop turns a `DbError` into that form.
    const char *expected;
};

// Each statement runs unchanged through the engine; its first value is compared.
const Case kDialect[] = {
    // format: dates, every pattern the statements use
    {"select format('2026-03-05 14:07:09','yyyy-MM-dd') from One", "2026-03-05"},
    {"select format('2026-03-05 14:07:09','yyyy-mm-dd') from One", "2026-03-05"},
    {"select format('2026-03-05 14:07:09','yyyy-MM-dd HH:MM:SS') from One", "2026-03-05 14:07:09"},
    {"select format('2026-03-05 14:07:09','yyyy') from One", "2026"},
    {"select format('2026-03-05 14:07:09','-mm-dd') from One", "-03-05"},
    {"select format('2026-03-05 14:07:09','m-d') from One", "3-5"},
    {"select format('2026-11-25 14:07:09','m-d') from One", "11-25"},
    {"select format('2009-02-14','yyyy年MM月dd') from One", "2009年02月14"},
    {"select format('2026-03-05 04:07:09','hh:mm') from One", "04:07"},
    {"select format('2026-03-05 04:07:09','h:m:s') from One", "4:7:9"},
    {"select format('2026-03-05 04:07:09','mm:ss') from One", "07:09"},
    {"select FORMAT(now(),'yyyy-mm-dd HH:mm:ss') from One", "2026-12-28 10:30:00"},
    {"select format(AddDate,'yyyy-MM-dd') from T_Member where CodeID='0001'", "2025-12-31"},
    {"select format(birthday,'yyyy') from T_Member where CodeID='0003'", "<null>"},
    {"select format('2026-02-29','yyyy-mm-dd') from One", "2026-03-01"},
    {"select format('abc','yyyy-mm-dd') from One", "abc"},
    // format: numbers
    {"select format(5,'0.00') from One", "5.00"},
    {"select format(2.675,'0.00') from One", "2.68"},
    {"select format(-2.5,'0') from One", "-3"},
    {"select format(1234567.891,'#,##0.00') from One", "1,234,567.89"},
    {"select format(-0.001,'0.00') from One", "0.00"},
    {"select format('12.5','0.00') from One", "12.50"},
    {"select format(0.456,'0.0%') from One", "45.6%"},
    {"select format(CurMoney,'0.00') from T_Member where CodeID='0002'", "<null>"},
    {"select IIf(rate=1,'不打',format(rate,'0.00')) from (select 0.9 as rate from One)", "0.90"},
    // now, datediff, dateadd, weekday, day
    {"select now() from One", "2026-12-28 10:30:00"},
    {"select datediff('d','2025-12-31 23:59:59','2026-01-01 00:00:01') from One", "1"},
    {"select datediff('d',now(),'2027-01-02') from One", "5"},
    {"select datediff('d','2027-01-02',now()) from One", "-5"},
    {"select datediff('d','2026-02-29','2026-03-02') from One", "1"},
    {"select datediff('m','2025-12-31','2026-01-01') from One", "1"},
    {"select datediff('yyyy','2025-12-31','2026-01-01') from One", "1"},
    {"select datediff('h','2026-01-01 10:59:00','2026-01-01 11:00:00') from One", "1"},
    {"select datediff('d',birthday,now()) from T_Member where CodeID='0003'", "<null>"},
    {"select dateadd('yyyy',1,'2024-02-29') from One", "2025-02-28 00:00:00"},
    {"select dateadd('d',5,now()) from One", "2027-01-02 10:30:00"},
    {"select dateadd('m',1,'2026-01-31') from One", "2026-02-28 00:00:00"},
    {"select format(dateadd('yyyy',1,now()),'yyyy') from One", "2027"},
    {"select weekday('2026-12-27') from One", "1"},
    {"select weekday('2026-12-26 23:00:00') from One", "7"},
    {"select weekday(now())-1 from One", "1"},
    {"select day(now()) from One", "28"},
    {"select month('2026-02-29') from One", "3"},
    // InStr
    {"select InStr('$1;$3;', 3) from One", "5"},
    {"select InStr('$1;$3;', 4) from One", "0"},
    {"select InStr('$1;$3;', (weekday(now())-1)) from One", "2"},
    {"select instr('abcABC','C') from One", "3"},
    {"select instr(birthday,'1') from T_Member where CodeID='0003'", "<null>"},
    {"select instr(3,'abcabc','b') from One", "5"},
    // LIKE: % * _ ? classes, [[] for '[', case, Chinese
    {"select count(*) from T_Log where OperInfo like '%[[]123]%'", "1"},
    {"select count(*) from T_Log where OperInfo like '%123%'", "3"},
    {"select iif('ABC' like 'a%','Y','N') from One", "Y"},
    {"select iif('abc' like 'A_C','Y','N') from One", "Y"},
    {"select iif('abc' like 'a?c','Y','N') from One", "Y"},
    {"select iif('abc' like 'a*','Y','N') from One", "Y"},
    {"select iif('abc' like 'a_','Y','N') from One", "N"},
    {"select iif('abd' like 'ab[c-e]','Y','N') from One", "Y"},
    {"select iif('abf' like 'ab[c-e]','Y','N') from One", "N"},
    {"select iif('abx' like 'ab[!c]','Y','N') from One", "Y"},
    {"select iif('abc' like 'ab[!c]','Y','N') from One", "N"},
    {"select iif('100%' like '100[%]','Y','N') from One", "Y"},
    {"select iif('a_b' like 'a[_]b','Y','N') from One", "Y"},
    {"select iif('张三丰' like '%三%','Y','N') from One", "Y"},
    {"select iif('张三丰' like '张_丰','Y','N') from One", "Y"},
    {"select iif('ÄRGER' like '%ärg%','Y','N') from One", "Y"},
    {"select iif('VIP王小明' like '%p王小%','Y','N') from One", "Y"},
    {"select iif('王小明' like '%小王%','Y','N') from One", "N"},
    {"select iif('ab' like '%abc%','Y','N') from One", "N"},
    {"select iif('abc' not like 'x%','Y','N') from One", "Y"},
    {"select count(*) from T_Member where (codeID like '%ALI%' or memberName like '%ALI%')", "1"},
    {"select iif(birthday like '%','Y','N') from T_Member where CodeID='0003'", "N"},
    // + on texts, numbers and Null; precedence; other operators
    {"select codeID+'--'+MemberName from T_Member where CodeID='0002'", "0002--Alice"},
    {"select format(now(),'yyyy')+format(birthday,'-mm-dd') from T_Member where CodeID='0001'", "2026-02-29"},
    {"select 1+2 from One", "3"},
    {"select memberScore+5 from T_Member where CodeID='0002'", "25"},
    {"select memberScore+5 from T_Member where CodeID='0001'", "<null>"},
    {"select 'a'+Null from One", "<null>"},
    {"select 1+2*3 from One", "7"},
    {"select (1+2)*3 from One", "9"},
    {"select 10-2-3 from One", "5"},
    {"select -2+5 from One", "3"},
    {"select 0--3 from One", "3"},
    {"select -2^2 from One", "-4"},
    {"select 2^3 from One", "8"},
    {"select 'ab'+3 from One", "ab3"},
    {"select '5'+3 from One", "8"},
    {"select '2026-01-31'+1 from One", "2026-02-01 00:00:00"},
    {"select 'a'+1+2 from One", "a12"},
    {"select 1+2+'a' from One", "3a"},
    {"select 7/2 from One", "3.5"},
    {"select 7\\2 from One", "3"},
    {"select 7 mod 3 from One", "1"},
    {"select 'a' & Null & 1 from One", "a1"},
    // iif, isnull, cdbl
    {"select iif(Null,'Y','N') from One", "N"},
    {"select iif(1=1,'Y','N') from One", "Y"},
    {"select IIF(isnull(CurMoney),0,curMoney) from T_Member where CodeID='0002'", "0"},
    {"select IIF(isnull(CurMoney),0,curMoney) from T_Member where CodeID='0001'", "100.5"},
    {"select iif(isnull(sum(CostMoney)),0,sum(CostMoney)) from T_Cost where CardID='none'", "0"},
    {"select CDBL(IIF(isnull(memberScore),0,memberScore)) from T_Member where CodeID='0001'", "0"},
    {"select CDBL(iif(memberKind=3,CurMoney,format(CurMoney,'0.00'))) from T_Member where CodeID='0001'", "100.5"},
    {"select cdbl(' 12.50 ') from One", "12.5"},
    {"select cdbl(Null) from One", "<null>"},
    // Yes/No
    {"select CardIfUpGrade from T_Member where CodeID='0001'", "True"},
    {"select CardIfUpGrade from T_Member where CodeID='0002'", "False"},
    {"select CardIfUpGrade from T_Member where CodeID='0003'", "True"},
    {"select count(*) from T_Member where CardIfUpGrade=True", "2"},
    {"select count(*) from T_Member where CardIfUpGrade<>Yes", "1"},
    {"select count(*) from T_Member where CardIfUpGrade=False", "1"},
    {"select True from One", "-1"},
    // text comparison ignores case: column vs literal, literal vs literal, expression
    {"select count(*) from T_Member where memberName='ALICE'", "1"},
    {"select iif('abc'='ABC','Y','N') from One", "Y"},
    {"select iif(format('x','0.00')='X','Y','N') from One", "Y"},
    {"select count(*) from T_Member where CodeID in ('0001','0002')", "2"},
    {"select iif('B' between 'a' and 'c','Y','N') from One", "Y"},
    {"select count(*) from T_Member where memberName<>'alice'", "2"},
    // names, quotes, literals
    {"select [passWord] from T_Member where [CodeID]='0003'", "pw3"},
    {"select 'it''s [x] + y' from One", "it's [x] + y"},
    {"select \"double \"\"quoted\"\"\" from One", "double \"quoted\""},
    {"select #2026-01-05# from One", "2026-01-05 00:00:00"},
    {"select #1/5/2026 10:20:30# from One", "2026-01-05 10:20:30"},
    {"select T_Member.memberName from T_Member where T_Member.CodeID='0003'", "bob"},
    // clauses
    {"select top 1 CodeID from T_Member order by CodeID desc", "0003"},
    {"select distinct top 2 CardID from T_Cost order by CardID", "0001"},
    {"select count(*) from T_Member where CodeID not in (select distinct CardID from T_Cost where CostMoney>=80)", "1"},
    {"select count(*) from T_Member a where a.CodeID in (select CardID from T_Cost a1 where a.CodeID=a1.CardID and CostMoney>=90)", "1"},
    {"select (select memberName from T_Member b where b.CodeID=a.CardID) from T_Cost a where CostID='c6'", "bob"},
    {"select count(*) from T_Cost a, T_Member b where a.CardID=b.CodeID and b.memberKind=2", "4"},
    {"select sum(CostMoney) from T_Cost group by CardID order by sum(CostMoney) desc", "160"},
    {"select count(*) from (select CardID from T_Cost group by CardID having count(*)>2)", "2"},
    {"select count(*) from T_Cost a inner join T_Member b on a.CardID=b.CodeID where b.CodeID='0003'", "2"},
    {"select count(*) from T_Member where exists (select * from T_Cost where CardID=T_Member.CodeID)", "3"},
    {"select format(Sum(CostMoney),'0.00') from T_Cost", "450.00"},
    // reminders due today (Monday 28 December 2026)
    {"select count(*) from T_Tip where ((TipOffMode=1 and TipOffdate=format(now(),'yyyy-mm-dd'))"
     " or (TipOffMode=2 and InStr(TipOffdate,(weekday(now())-1))) or (TipOffMode=3 and day(now())=TipOffdate)"
     " or (TipOffMode=4 and format(now(),'m-d')=TipOffdate))",
     "4"},
};

// Every case runs inside one test with `EXPECT_EQ`, so a wrong case is reported and the loop goes
// on to the remaining ones.
TEST_F(JetDb, DialectCases)
{
    for (const Case &c : kDialect) {
        // The literals hold Chinese and other non-ASCII text, so they are decoded as UTF-8 and not
        // Latin-1.
        const QString jet = QString::fromUtf8(c.jet);
        QString got;
        try {
            got = scalar(jet);
        } catch (const db::DbError &e) {
            // A failing statement becomes a mismatch showing its error text instead of ending the
            // test at the first error.
            got = QStringLiteral("error: ") + e.text();
        }
        // The message adds the translated SQL, so a wrong result can be traced to the translation
        // and not only to the engine.
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.jet << "\n  -> " << db.translate(jet).toStdString();
    }
}

// Each statement here must raise a `DbError` when run. The causes are a text that is not a number
// for `cdbl`, an unknown `format` pattern, an unknown `datediff` interval, an unclosed class in a
// LIKE pattern, and `mod` by zero.
TEST_F(JetDb, FunctionErrorsFailTheStatementWithTheirText)
{
    const char *bad[] = {
        "select cdbl('abc') from One",
        "select format(now(),'dddd') from One",
        "select datediff('x',now(),now()) from One",
        "select iif('a' like 'a[bc','Y','N') from One",
        "select 7 mod 0 from One",
    };
    for (const char *sql : bad) {
        try {
            db.query(QString::fromUtf8(sql));
            // Reached only when `query` returns normally, which this test counts as a failure.
            ADD_FAILURE() << "no error: " << sql;
        } catch (const db::DbError &e) {
            // The statement is compared after `simplified()`, which collapses runs of whitespace,
            // so the error may carry it in that normalised form.
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(sql).simplified())) << e.text().toStdString();
        }
    }
}

// Only translation is tried here, through `db::jet::translate`, and nothing is executed. Every
// statement must be refused and produce an error that carries a fixed prefix and the statement
// itself.
TEST_F(JetDb, UntranslatableStatementsRaiseWithTheirText)
{
    const char *bad[] = {
        "select foo(1) from One",
        "select top 10 percent * from T_Member",
        "select a from T where x = = 1",
        "select 'open from One",
        "select [open from One",
        "create table X (a text)",
        "select a from T right join U on T.a=U.a",
        "select a from One; delete from One",
        "update T_Member a, T_Cost b set a.CurMoney=1",
        "select #31/31/2026# from One",
        "select a xor b from One",
        "select iif(1,2) from One",
        "select CodeID from T_Member union select top 1 CardID from T_Cost",
    };
    for (const char *sql : bad) {
        try {
            // Returning a text at all means the translator accepted a form that this test expects
            // it to reject.
            const QString t = db::jet::translate(QString::fromUtf8(sql));
            ADD_FAILURE() << "translated: " << sql << " -> " << t.toStdString();
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(sql).simplified())) << e.text().toStdString();
            // The prefix lets callers tell a refused translation apart from an error raised while
            // running a statement.
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("无法转换的SQL语句"))) << e.text().toStdString();
        }
    }
}

// Checks column lists, names and types, and then a series of writes, on the same database in
// order. The writes depend on the row counts reached by the earlier steps.
TEST_F(JetDb, StatementsKeepTheirShape)
{
    // where 1=0: no rows, all columns with their types
    const db::Result empty = db.query(QStringLiteral("select * from T_Member where 1=0"));
    // A condition that is never true still gives all 10 columns of T_Member.
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.columnCount(), 10);
    // The Yes/No type is known even with no rows to look at, so it must come from the table's
    // definition.
    EXPECT_TRUE(empty.isYesNoColumn(empty.columnIndex(QStringLiteral("CardIfUpGrade"))));

    // TOP 1 with a Chinese alias over an empty table list
    const db::Result none = db.query(QStringLiteral("select top 1 '' as 无打印项目  from  T_Member a "));
    // A constant selected with TOP 1 over a table that has rows gives exactly one row.
    EXPECT_EQ(none.rowCount(), 1);
    EXPECT_EQ(none.columns(), QStringList{QStringLiteral("无打印项目")});

    // unnamed expressions are named as Jet names them
    const db::Result named = db.query(QStringLiteral("select CodeID, count(*), 1+1 from T_Member group by CodeID"));
    // Unnamed expressions get Expr1000 and Expr1001 in column order. The named column CodeID does
    // not use up a number.
    EXPECT_EQ(named.columns(), (QStringList{"CodeID", "Expr1000", "Expr1001"}));

    // group by an expression
    const db::Result years = db.query(QStringLiteral(
        "select  format(birthday,'yyyy') as birth ,Count(*) as Count_ from T_Member  group by format(birthday,'yyyy')"));
    // Grouping by the formatted year gives 3 groups, one of them for member 0003, whose birthday
    // is Null.
    EXPECT_EQ(years.rowCount(), 3);
    // The Null group comes first, so row 0 is the one with a Null birth year.
    EXPECT_TRUE(years.value(0, QStringLiteral("birth")).isNull());

    // writes: values, Yes/No literals, now(), unary minus on a negative number
    EXPECT_EQ(db.exec(QStringLiteral("Insert into T_Member(CodeID,memberName,CardIfUpGrade,AddDate,CurMoney) "
                                     "values('0004','d''Artagnan',True,now(),--2.5)")),
              1);
    // True is stored so that arithmetic sees -1, Jet's value for Yes, and not 1.
    EXPECT_EQ(scalar(QStringLiteral("select CardIfUpGrade+0 from T_Member where CodeID='0004'")), QStringLiteral("-1"));
    // `now()` in an insert stores the fixture's fixed clock as a full date and time text.
    EXPECT_EQ(scalar(QStringLiteral("select AddDate from T_Member where CodeID='0004'")), QStringLiteral("2026-12-28 10:30:00"));
    // The name is found in upper case, so text comparison ignores case. The `--2.5` given at
    // insert time is stored as 2.5.
    EXPECT_EQ(scalar(QStringLiteral("select CurMoney from T_Member where memberName='D''ARTAGNAN'")), QStringLiteral("2.5"));
    // The placeholder becomes -1, so the statement reads `CurMoney--1` and tests a double minus
    // inside an update. memberScore goes from 20 to 23.
    EXPECT_EQ(db.exec(QStringLiteral("update T_Member set memberScore=memberScore+3, CurMoney=CurMoney-<1> where CodeID='0002'")
                          .replace(QStringLiteral("<1>"), QStringLiteral("-1"))),
              1);
    // CurMoney of 0002 was Null, and Null minus a number stays Null, so the update leaves it Null.
    EXPECT_EQ(scalar(QStringLiteral("select iif(isnull(CurMoney),'null',CurMoney) from T_Member where CodeID='0002'")),
              QStringLiteral("null"));
    EXPECT_EQ(scalar(QStringLiteral("select memberScore from T_Member where CodeID='0002'")), QStringLiteral("23"));
    // The `?` is bound from the list. Member 0003 has 2 cost rows, as the join case in the table
    // also shows.
    EXPECT_EQ(db.exec(QStringLiteral("Delete From T_Cost where CardID=?"), {QStringLiteral("0003")}), 2);
    // Jet's `delete *` form must translate. T_Log holds 4 rows at this point.
    EXPECT_EQ(db.exec(QStringLiteral("delete * from T_Log")), 4);
}

// The birthday window of the reminders: this year's and next year's anniversaries
// built as text; a 29 February birthday in a common year must not break the query.
QString birthdayWindow(int k)
{
    // The window `k` is in days, with both ends included. Each anniversary is built as text: a
    // year, then `-mm-dd` from the birthday. On 2026-12-28, a 01-02 birthday gives 2026-01-02,
    // which is in the past, and 2027-01-02, which is 5 days ahead. So the second branch takes it
    // when `k` is at least 5.
    const QString K = QString::number(k);
    return QStringLiteral("select codeid from T_Member where (datediff('d',now(),format(now(),'yyyy')+format(birthday,'-mm-dd'))<=")
           + K + QStringLiteral(" and datediff('d',now(),format(now(),'yyyy')+format(birthday,'-mm-dd'))>=0)")
           + QStringLiteral(" or (datediff('d',now(),format(dateadd('yyyy',1,now()),'yyyy')+format(birthday,'-mm-dd'))<=") + K
           + QStringLiteral(" and datediff('d',now(),format(dateadd('yyyy',1,now()),'yyyy')+format(birthday,'-mm-dd'))>=0)")
           + QStringLiteral(" order by codeid");
}

// The birthday of 0002 is 01-02 and that of 0001 is 02-29. The second produces texts such as
// "2027-02-29", which the date functions read as 1 March.
TEST_F(JetDb, BirthdayWindowAcrossYearEndAndLeapDay)
{
    // 28 December: 2 January is 5 days ahead, in next year
    EXPECT_EQ(column(birthdayWindow(7)), QStringList{QStringLiteral("0002")});
    // With a window of 4 days, 2 January (5 days ahead) falls outside and nothing is found.
    EXPECT_EQ(column(birthdayWindow(4)), QStringList{});
    // 27 February 2027 (a common year): the 29 February birthday falls on 1 March
    setNow(QDateTime(QDate(2027, 2, 27), QTime(9, 0)));
    // On 2027-02-27, "2027-02-29" is taken as 2027-03-01, 2 days ahead. So it is inside a 2-day
    // window and outside a 1-day window.
    EXPECT_EQ(column(birthdayWindow(2)), QStringList{QStringLiteral("0001")});
    EXPECT_EQ(column(birthdayWindow(1)), QStringList{});
    // in a leap year the birthday is on its own day
    setNow(QDateTime(QDate(2028, 2, 29), QTime(9, 0)));
    // 2028 is a leap year, so "2028-02-29" is a real date, 0 days away, and a window of 0 still
    // includes it.
    EXPECT_EQ(column(birthdayWindow(0)), QStringList{QStringLiteral("0001")});
}

// Prefixes the translated statement with `EXPLAIN QUERY PLAN` and prepares it on the raw SQLite
// handle. It joins the detail column (index 3) of every plan row, one per line. A prepare failure
// is returned as text rather than thrown, so the assertion that uses it prints the reason.
QString queryPlan(db::Database &db, const QString &jet)
{
    const QByteArray sql = ("EXPLAIN QUERY PLAN " + db.translate(jet)).toUtf8();
    sqlite3_stmt *st = nullptr;
    // On failure `st` is left without a statement, so the function returns before stepping or
    // finalizing.
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("prepare failed: ") + QString::fromUtf8(sqlite3_errmsg(db.handle()));
    QString plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
    // The statement must be finalized, or the handle keeps it open after the helper returns.
    sqlite3_finalize(st);
    return plan;
}

// A range on `format(CostDate, 'yyyy-MM-dd')` against date texts is expected to become a range on
// CostDate itself, so the index serves it. It must still return the rows that formatting every row
// would return.
TEST_F(JetDb, DateRangeOnFormattedColumnUsesTheIndexWithTheSameRows)
{
    struct Range {
        // `from` and `to` replace the placeholders. The equality case leaves `to` empty because it
        // has no second date.
        const char *condition;   // <a>, <b> stand for the two dates
        const char *from, *to;
    };
    // The variants cover upper- and lower-case patterns, the literal on the left, BETWEEN, strict
    // bounds, equality, and a pattern that includes the time.
    const Range ranges[] = {
        {"format(CostDate,'yyyy-MM-dd')>='<a>' and format(CostDate,'yyyy-MM-dd')<='<b>'", "2026-01-05", "2026-01-05"},
        {"format(CostDate,'yyyy-MM-dd')>='<a>' and format(CostDate,'yyyy-MM-dd')<='<b>'", "2026-01-05", "2026-01-31"},
        {"format(CostDate,'YYYY-MM-DD')>='<a>' and format(CostDate,'yyyy-mm-dd')<='<b>'", "2025-12-31", "2026-01-10"},
        {"'<a>'<=format(CostDate,'yyyy-MM-dd') and '<b>'>=format(CostDate,'yyyy-MM-dd')", "2026-01-06", "2026-02-01"},
        {"format(CostDate,'yyyy-MM-dd') between '<a>' and '<b>'", "2026-01-04", "2026-01-05"},
        {"format(CostDate,'yyyy-MM-dd')>'<a>' and format(CostDate,'yyyy-MM-dd')<'<b>'", "2026-01-04", "2026-01-10"},
        {"format(CostDate,'yyyy-MM-dd')='<a>'", "2026-01-05", ""},
        {"format(CostDate,'yyyy-MM-dd HH:MM:SS')>='<a>' and format(CostDate,'yyyy-MM-dd HH:MM:SS')<='<b>'",
         "2026-01-05 00:00:00", "2026-01-06 00:00:00"},
    };
    for (const Range &r : ranges) {
        QString cond = QString::fromUtf8(r.condition);
        // `replace` changes `cond` in place, so both placeholders are filled before the statement
        // is assembled.
        const QString jet = QStringLiteral("select CostID from T_Cost where ") + cond.replace(QStringLiteral("<a>"), r.from).replace(QStringLiteral("<b>"), r.to)
                            + QStringLiteral(" order by CostID");
        // The same condition on an expression is evaluated row by row through format().
        QString slow = jet;
        // Wrapping the column in `iif(True, CostDate, Null)` keeps the same value but hides the
        // bare column, so this statement is not rewritten and serves as the reference.
        slow.replace(QStringLiteral("format(CostDate,"), QStringLiteral("format(iif(True,CostDate,Null),"));
        // Without this check a missed replacement would compare the statement with itself and pass
        // for nothing.
        ASSERT_NE(slow, jet);
        // The reference plan must show a full SCAN, which proves it really was evaluated row by
        // row.
        EXPECT_TRUE(queryPlan(db, slow).contains(QStringLiteral("SCAN"))) << queryPlan(db, slow).toStdString();
        EXPECT_EQ(column(jet), column(slow)) << r.condition;
        // A range that matches nothing would make the row comparison above pass trivially.
        EXPECT_FALSE(column(jet).isEmpty()) << r.condition;
        EXPECT_TRUE(queryPlan(db, jet).contains(QStringLiteral("INDEX IX_Cost_CostDate"))) << r.condition << "\n"
                                                                                            << queryPlan(db, jet).toStdString();
    }
    // With an alias and a join, as the reports write it
    const QString report = QStringLiteral(
        "select a.CostID from T_Cost a ,T_Member b where a.cardid=b.CodeID and (format(a.costDate,'yyyy-MM-dd')>='2026-01-05'"
        " and format(a.costDate,'yyyy-MM-dd')<='2026-01-06') order by a.CostDate desc");
    // Rows c2 to c4 fall on 5 and 6 January, and they are listed newest first by the closing
    // order.
    EXPECT_EQ(column(report), (QStringList{"c4", "c3", "c2"}));
    EXPECT_TRUE(queryPlan(db, report).contains(QStringLiteral("INDEX IX_Cost_CostDate")));
    // An invalid day is compared as the original statement does, not rewritten.
    const QString invalid = QStringLiteral("select count(*) from T_Cost where format(CostDate,'yyyy-MM-dd')<='2026-01-32'");
    // "2026-01-32" is not a valid day, so no comparison on CostDate may be produced. The condition
    // stays a text comparison.
    EXPECT_FALSE(db.translate(invalid).contains(QStringLiteral("CostDate <")));
    // As text, every formatted date sorts before "2026-01-32", so the count is all 7 rows.
    EXPECT_EQ(scalar(invalid), QStringLiteral("7"));
}

} // namespace
