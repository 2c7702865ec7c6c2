// The takings and the goods sales summary, read from the daily summaries the triggers keep,
// against the reports' statements over every consumption and goods line, on a random shop
// written, corrected, converted, renumbered, cleared and deleted by ordinary statements.

#include "support/TestEnv.h"

#include "books/Books.h"
#include "core/Money.h"
#include "core/Routines.h"
#include "reports/GoodsReports.h"
#include "reports/ReportFields.h"
#include "reports/SpendReports.h"
#include "reports/Takings.h"
#include "schema/Schema.h"
#include "platform/db/RowCache.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

// ---- the reference: the statements over the consumptions themselves ----------------

QString form(const TakingsPeriod &p)
{
    // A summary compares whole dates, while a shift handover compares date and time text.
    return p.kind == TakingsKind::Summary ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:MM:SS");
}

// The bounds are inclusive string comparisons, so a reversed period such as 20..10 March matches
// nothing. For Days("2026-03-15","2026-03-15") both sides compare '2026-03-15', which takes the
// whole day.
QString dateCondition(const TakingsPeriod &p, const QString &column)
{
    return QStringLiteral("(format(%1,'%2')>='%3' and format(%1,'%2')<='%4')").arg(column, form(p), p.from, p.to);
}

// An empty result or a NULL first cell counts as 0.
double number(db::Database &db, const QString &sql)
{
    const db::Result r = db.query(sql);
    return r.isEmpty() || r.value(0, 0).isNull() ? 0 : r.value(0, 0).asFloat();
}

// The inner join on a.cardid=b.CodeID leaves out consumptions whose card has no member row, such
// as those of a deleted member. The IIF guard turns an empty sum into 0.
double consumption(db::Database &db, const TakingsPeriod &p, const QString &value, const QString &condition)
{
    return number(db, QStringLiteral("select IIF(isnull(sum(%1)),0,sum(%1)) from T_MemberCostInfo a ,T_MemberInfo b "
                                     " where a.cardid=b.CodeID %2 and ")
                          .arg(value, condition) +
                          dateCondition(p, QStringLiteral("a.costDate")));
}

// The takings are computed straight from the consumptions as the reference. Kind 1 is discount,
// kind 2 stored value and kind 3 count uses. IfMoney 2 splits a consumption into its cash part
// XJJN and the rest on the card.
Takings ReferenceTakings(db::Database &db, const TakingsPeriod &p)
{
    const bool summary = p.kind == TakingsKind::Summary;
    const QString money = QStringLiteral("a.CostMoney");
    Takings t;
    // Count-card uses are summed from CostMoney.
    t.countUses = consumption(db, p, money, QStringLiteral(" and b.memberkind=3"));
    // In a summary, card 0000 leaves the discount total and is counted as cash instead.
    t.discount = money::RoundCents(consumption(
        db, p, money, summary ? QStringLiteral(" and b.memberkind=1 and b.CodeID<>'0000'") : QStringLiteral(" and b.memberkind=1")));
    // Stored value takes whole IfMoney-0 consumptions plus the card part of split ones. For
    // example, 10.00 with XJJN 3.33 adds 6.67.
    t.storedValue = money::RoundCents(
        consumption(db, p, money, QStringLiteral(" and b.memberkind=2 and a.ifMoney=0")) +
        consumption(db, p, QStringLiteral("a.CostMoney-a.XJJN"), QStringLiteral(" and b.memberkind=2 and a.ifMoney=2")));
    t.cash = money::RoundCents(
        consumption(db, p, money, summary ? QStringLiteral(" and (a.IfMoney=1 or b.CodeID='0000')") : QStringLiteral(" and a.IfMoney=1")) +
        consumption(db, p, QStringLiteral("a.XJJN"), QStringLiteral(" and a.IfMoney=2")));
    // A shift counts only its operator's recharges, while a summary counts everyone's.
    const QString recharges = QStringLiteral("select IIF(isnull(sum(PayMoney)),0,sum(PayMoney)) from T_CardPutMoney a where ") +
                              dateCondition(p, QStringLiteral("a.PayDate")) +
                              (summary ? QString() : QStringLiteral(" and a.UserMan='%1'").arg(p.operatorCode));
    t.recharges = money::RoundCents(number(db, recharges));
    // Cash counts toward consumption only in a summary. Received is discount plus cash plus
    // recharges, without stored value.
    t.consumption = money::RoundCents(t.discount + t.storedValue + (summary ? t.cash : 0));
    t.received = money::RoundCents(t.discount + t.cash + t.recharges);
    return t;
}

// The reference sales statement reads goods lines joined to the store and looks up the category
// name. The caller appends the condition and grouping after the trailing spaces.
const QString kReferenceSales = QStringLiteral(
    "select a.GoodsID,a.GoodsPrice,(select KindName from D_GoodsKind c where b.goodsKind=c.KindID) as GoodsKind,b.GoodsName,"
    "b.GoodsUnit, sum(a.GoodsCount) as GoodsCount,sum(a.SumPrice) as SumPrice from T_GoodsCostDetailInfo a,D_GoodsStore b  ");

// Rows as sorted lines of text, numbers to the cent, so that two statements compare.
std::string Lines(const db::Result &r)
{
    QStringList lines;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c) {
            const db::Field v = r.value(i, c);
            bool numeric = false;
            // Any cell that parses as a number prints rounded to cents, so 3 and 3.0 both give
            // "3.00". Other text is uppercased, so 'g1' and 'G1' compare equal.
            const double x = v.asString().toDouble(&numeric);
            cells << (numeric ? QString::number(money::RoundCents(x), 'f', 2) : v.asString().toUpper());
        }
        lines << cells.join(QLatin1Char('|'));
    }
    // Sorting makes the comparison independent of row order.
    lines.sort();
    return lines.join(QLatin1Char('\n')).toStdString();
}

std::string TakingsText(const Takings &t)
{
    // The seven figures print in a fixed order, so one string comparison shows which figure
    // differs.
    QStringList s;
    for (double v : {t.countUses, t.discount, t.storedValue, t.cash, t.recharges, t.consumption, t.received})
        s << QString::number(money::RoundCents(v), 'f', 2);
    return s.join(QLatin1Char(' ')).toStdString();
}

// ---- the random shop -------------------------------------------------------------

class SummaryTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs("admin");
        // A fixed seed makes the random shop the same on every run.
        MakeShop(20261213);
    }

    QString Moment(const QDate &first, int days)
    {
        // The moment is a random second of a random day in [first, first + days).
        const int seconds = int(m_random.bounded(86400));
        return QDateTime(first.addDays(int(m_random.bounded(days))), QTime(0, 0).addSecs(seconds))
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // bounded(-2000, 20000) gives cents from -2000 to 19999, so amounts run from -20.00 to 199.99,
    // negatives included.
    double Money() { return int(m_random.bounded(-2000, 20000)) / 100.0; }
    QString Pick(const QStringList &from) { return from.at(int(m_random.bounded(int(from.size())))); }

    void MakeShop(quint32 seed)
    {
        // The whole shop is written in one transaction and committed at the end.
        db::Transaction tx(db());
        m_random.seed(seed);
        const QStringList operators{QStringLiteral("admin"), QStringLiteral("001"), QStringLiteral("002")};
        // Members of every kind, the no-card customer, and card numbers no member holds yet.
        for (int i = 0; i < 12; ++i)
            m_cards << QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
        // Kinds cycle 1, 2, 3: R00 is kind 1, R01 kind 2 and R02 kind 3, and so on.
        for (int i = 0; i < m_cards.size(); ++i)
            db().exec(QStringLiteral("insert into T_MemberInfo (CodeID, memberName, memberKind, CardLevel, CurState) "
                                     "values (?, ?, ?, '00', 1)"),
                      {m_cards[i], QStringLiteral("会员%1").arg(i), 1 + i % 3});
        // r03 differs from the member R03 only in case.
        m_cards << QStringLiteral("0000") << QStringLiteral("N01") << QStringLiteral("r03");
        db().execScript(QStringLiteral(
            "INSERT INTO D_GoodsKind (KindID, KindName) VALUES ('K1','饮料'), ('K2','零食');"
            "INSERT INTO D_GoodsStore (GoodsID, GoodsKind, GoodsName, GoodsSimple, GoodsUnit, SalePrice, BuyPrice, GoodsCount)"
            " VALUES ('G1','K1','可乐','KL','瓶',3,2,0), ('G2','K1','雪碧','XB','瓶',3,2,0), ('G3','K2','薯片','SP','袋',5,3,0),"
            " ('G4','K2','饼干','BG','盒',8,5,0);"));
        // 'g1' differs from G1 only in case, and G9 is not in the store.
        const QStringList goods{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3"), QStringLiteral("G4"),
                                QStringLiteral("g1"), QStringLiteral("G9")};
        const QDate first(2026, 1, 20);   // about three months, across month ends
        // The loop writes 400 consumptions, C0000 to C0399.
        for (int i = 0; i < 400; ++i) {
            const QString cost = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
            const QString card = Pick(m_cards);
            const QString when = Moment(first, 90);
            // IfMoney takes the values 0, 1 or 2. Only IfMoney 2 gets a cash part, a third of the
            // money rounded to cents; the others store NULL.
            const int ifMoney = int(m_random.bounded(3));
            const double money = Money();
            const QVariant cash = ifMoney == 2 ? QVariant(money::RoundCents(money / 3)) : QVariant();
            db().exec(QStringLiteral("insert into T_MemberCostInfo (CostID, CardID, CostMoney, XJJN, IfMoney, CostDate, UserMan) "
                                     "values (?,?,?,?,?,?,?)"),
                      {cost, card, money, cash, ifMoney, when, Pick(operators)});
            // Each consumption gets zero to two goods lines. Their counts run from -1 to 3, so
            // zero and negative lines occur.
            for (int n = int(m_random.bounded(3)); n > 0; --n) {
                const double price = Pick({QStringLiteral("3"), QStringLiteral("3.5"), QStringLiteral("5")}).toDouble();
                const int count = int(m_random.bounded(-1, 4));
                db().exec(QStringLiteral("insert into T_GoodsCostDetailInfo (CostID, CardID, GoodsId, GoodsPrice, GoodsDisc, "
                                         "GoodsCount, GoodsDiscPrice, SumPrice, CostDate, UserMan) values (?,?,?,?,1,?,?,?,?,?)"),
                          {cost, card, Pick(goods), price, count, price, price * count, when, Pick(operators)});
            }
            // Every fifth consumption also brings a recharge on a random card by a random
            // operator.
            if (i % 5 == 0)
                db().exec(QStringLiteral("insert into T_CardPutMoney (CardID, PayMoney, PutMoney, CheapMoney, PayDate, UserMan) "
                                         "values (?,?,?,0,?,?)"),
                          {Pick(m_cards), Money(), Money(), Moment(first, 90), Pick(operators)});
        }
        // Corrections after the fact: deletions, moved and changed consumptions and lines.
        db().exec(QStringLiteral("delete from T_MemberCostInfo where CostID like '%3'"));
        db().exec(QStringLiteral("delete from T_GoodsCostDetailInfo where CostID like '%7'"));
        db().exec(QStringLiteral("update T_MemberCostInfo set CostMoney=CostMoney+1.25, IfMoney=2, XJJN=0.5 where CostID like '%1'"));
        // Moment is evaluated once, so every consumption ending in 9 moves to the same moment.
        db().exec(QStringLiteral("update T_MemberCostInfo set CostDate=? where CostID like '%9'"), {Moment(first, 90)});
        db().exec(QStringLiteral("update T_MemberCostInfo set CardID='R05' where CostID like '%8'"));
        // The right-hand sides read the row as it was before the update. SumPrice therefore grows
        // by the old price, while GoodsPrice rises by 1.
        db().exec(QStringLiteral("update T_GoodsCostDetailInfo set GoodsCount=GoodsCount+1, SumPrice=SumPrice+GoodsPrice, "
                                 "GoodsPrice=GoodsPrice+1 where CostID like '%2'"));
        db().exec(QStringLiteral("update T_GoodsCostDetailInfo set CostDate=? where CostID like '%4'"), {Moment(first, 90)});
        // Card conversion, a new card number (member and consumptions), a member gone, a
        // member made for consumptions booked on a number nobody held.
        db().exec(QStringLiteral("update T_MemberInfo set memberKind=2 where CodeID='R00'"));
        db().exec(QStringLiteral("update T_MemberInfo set memberKind=3 where CodeID='R04'"));
        db().exec(QStringLiteral("update T_MemberInfo set CodeID='R99' where CodeID='R01'"));
        db().exec(QStringLiteral("update T_MemberCostInfo set CardID='R99' where CardID='R01'"));
        // R02's consumptions remain without a member, and the reference's inner join drops them.
        db().exec(QStringLiteral("delete from T_MemberInfo where CodeID='R02'"));
        db().exec(QStringLiteral("insert into T_MemberInfo (CodeID, memberName, memberKind, CardLevel, CurState) "
                                 "values ('N01', '新会员', 2, '00', 1)"));
        // Clearing of a period, as the data clearing does it.
        db().exec(QStringLiteral("delete from T_GoodsCostDetailInfo where costDate>=? and costDate<?"),
                  {QStringLiteral("2026-02-10"), QStringLiteral("2026-02-15")});
        db().exec(QStringLiteral("delete from T_MemberCostInfo where costDate>=? and costDate<?"),
                  {QStringLiteral("2026-02-10"), QStringLiteral("2026-02-15")});
        tx.commit();
    }

    // The generator is seeded in MakeShop and drives every random choice of the shop.
    QRandomGenerator m_random;
    // Card numbers come from R00–R11 plus 0000, N01 and r03. They are picked for consumptions and
    // recharges.
    QStringList m_cards;
};

TakingsPeriod Days(const char *from, const char *to)
{
    // A summary period uses whole dates and no operator.
    TakingsPeriod p;
    p.kind = TakingsKind::Summary;
    p.from = QString::fromLatin1(from);
    p.to = QString::fromLatin1(to);
    return p;
}

TakingsPeriod Shift(const char *from, const char *to, const char *op = "admin")
{
    // A shift period uses date-time text and the operator whose recharges count, "admin" unless
    // given.
    TakingsPeriod p;
    p.kind = TakingsKind::ShiftHandOver;
    p.from = QString::fromLatin1(from);
    p.to = QString::fromLatin1(to);
    p.operatorCode = QString::fromLatin1(op);
    return p;
}

TEST_F(SummaryTest, TakingsFromTheSummariesEqualTheStatementsOverEveryConsumption)
{
    const TakingsPeriod periods[] = {
        Days("2026-01-20", "2026-04-30"),   // everything
        Days("2026-02-01", "2026-02-28"),   // a month, with the cleared days
        Days("2026-01-31", "2026-02-01"),   // across a month end
        Days("2026-03-15", "2026-03-15"),   // one day
        Days("2026-03-20", "2026-03-10"),   // reversed: nothing
        Shift("2026-03-15 08:00:00", "2026-03-15 20:00:00"),                 // a shift of one day
        Shift("2026-03-15 18:30:00", "2026-03-16 02:15:00", "001"),          // over midnight
        Shift("2026-01-25 13:45:10", "2026-04-02 09:05:59", "002"),          // weeks, cut days at both ends
        Shift("2026-02-01 00:00:00", "2026-02-28 23:59:59"),                 // whole days, to the second
        Shift("2026-03-16 00:00:00", "2026-03-15 00:00:00"),                 // reversed
    };
    // ComputeTakings must match the reference figure by figure, to the cent, for every period, the
    // reversed ones included.
    for (const TakingsPeriod &p : periods)
        EXPECT_EQ(TakingsText(ComputeTakings(db(), p)), TakingsText(ReferenceTakings(db(), p)))
            << p.from.toStdString() << " .. " << p.to.toStdString();
    // The shop holds money on every path, so equal totals are not zeros.
    EXPECT_NE(TakingsText(ReferenceTakings(db(), periods[0])), "0.00 0.00 0.00 0.00 0.00 0.00 0.00");
}

TEST_F(SummaryTest, ConsumptionListFootersFromTheSummaryEqualTheListsOwn)
{
    // The periods include 1–28 Feb, which spans the cleared days, and a reversed range.
    const std::pair<QDate, QDate> periods[] = {{QDate(2026, 1, 20), QDate(2026, 4, 30)},
                                               {QDate(2026, 2, 1), QDate(2026, 2, 28)},
                                               {QDate(2026, 3, 15), QDate(2026, 3, 15)},
                                               {QDate(2026, 3, 20), QDate(2026, 3, 10)}};
    int counted = 0;
    for (const auto &[from, to] : periods) {
        for (const char *kind : {"9999", "1", "2", "3"}) {
            const MemberFilter f{QString::fromLatin1(kind), QStringLiteral("9999"), from, to, QString()};
            // The list's own cache sums CostMoney1 over its rows, and that is the footer the
            // summary must reproduce.
            db::RowCache list(db(), ConsumptionSql() + ConsumptionCondition(f));
            list.readTotals({QStringLiteral("CostMoney1")});
            // The dates go in as bound ISO parameters. Column 0 is the consumption count and
            // column 1 the money.
            const db::Result summary = db().query(ConsumptionTotalsSql(f), {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
            EXPECT_EQ(summary.value(0, 0).asInt(), list.rowCount()) << kind << " " << from.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(money::RoundCents(summary.value(0, 1).asFloat()), money::RoundCents(list.sum(QStringLiteral("CostMoney1"))))
                << kind << " " << from.toString(Qt::ISODate).toStdString();
            counted += list.rowCount();
        }
    }
    // At least one row must be counted, so matching zeros alone cannot pass.
    EXPECT_GT(counted, 0);
    // A level or a search the summary cannot answer.
    EXPECT_TRUE(ConsumptionTotalsSql({QStringLiteral("9999"), QStringLiteral("01"), {}, {}, {}}).isEmpty());
    EXPECT_TRUE(ConsumptionTotalsSql({QStringLiteral("9999"), QStringLiteral("9999"), {}, {}, QStringLiteral("R0")}).isEmpty());
}

TEST_F(SummaryTest, RankingByProbesHoldsTheMembersAndTheFooterOfTheStatementWithTheSetOfCards)
{
    const std::pair<QDate, QDate> periods[] = {{QDate(2026, 1, 20), QDate(2026, 4, 30)},
                                               {QDate(2026, 2, 10), QDate(2026, 2, 16)},
                                               {QDate(2026, 3, 15), QDate(2026, 3, 15)}};
    // Each member prints as CodeID/CostCount, ordered by CodeID, so the two statements compare
    // member by member.
    const auto cards = [this](const QString &sql) {
        QStringList c;
        const db::Result r = db().query(sql + QStringLiteral(" order by a.CodeID"));
        for (int i = 0; i < r.rowCount(); ++i)
            c << r.value(i, 0).asString() + QLatin1Char('/') + r.value(i, QStringLiteral("CostCount")).asString();
        return c;
    };
    int found = 0;
    for (const auto &[from, to] : periods) {
        for (const char *kind : {"9999", "2"}) {
            const MemberFilter f{QString::fromLatin1(kind), QStringLiteral("9999"), from, to, QString()};
            // The reference keeps members with any consumption in the range, through an IN
            // subquery, and kind 2 alone when asked.
            const QString reference = RankingSql() + QStringLiteral(" where a.codeid in (select a1.cardID from T_memberCostInfo a1 "
                                                                    "where 1=1 ") +
                                      DateRangeCondition(QStringLiteral("a1.costdate"), from, to) + QStringLiteral(")") +
                                      (QLatin1String(kind) == QLatin1String("2") ? QStringLiteral(" and a.memberKind=2") : QString());
            const QStringList expected = cards(reference);
            // RankingCondition must select the same members with the same counts as the reference.
            EXPECT_EQ(cards(RankingSql() + RankingCondition(f)), expected) << kind << " " << from.toString(Qt::ISODate).toStdString();
            db::RowCache list(db(), reference);
            list.readTotals({QStringLiteral("HisSumMoney1")});
            // The footer statement must give the reference's member count and the sum of
            // HisSumMoney1.
            const db::Result footer = db().query(RankingTotalsSql(f));
            EXPECT_EQ(footer.value(0, 0).asInt(), list.rowCount()) << kind << " " << from.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(money::RoundCents(footer.value(0, 1).asFloat()), money::RoundCents(list.sum(QStringLiteral("HisSumMoney1"))))
                << kind << " " << from.toString(Qt::ISODate).toStdString();
            found += int(expected.size());
        }
    }
    EXPECT_GT(found, 0);
}

TEST_F(SummaryTest, GoodsSalesSummaryFromTheSummariesEqualsTheStatementOverEveryLine)
{
    // The cases mix whole months, weeks and loose days, a single category (K2), a name search, the
    // first of a month alone, and a reversed range.
    const struct {
        QDate from, to;
        const char *kind, *search;
    } cases[] = {
        {{2026, 1, 20}, {2026, 4, 30}, "9999", ""},    // whole months and days around them
        {{2026, 2, 1}, {2026, 2, 28}, "9999", ""},     // one whole month
        {{2026, 2, 1}, {2026, 3, 31}, "K2", ""},       // two months, one category
        {{2026, 1, 25}, {2026, 2, 20}, "9999", "可"},  // days and weeks, a search
        {{2026, 2, 2}, {2026, 3, 22}, "9999", ""},     // Monday to Sunday: weeks only, across a month end
        {{2026, 3, 1}, {2026, 3, 1}, "9999", ""},      // the first of a month alone
        {{2026, 3, 31}, {2026, 3, 1}, "9999", ""},     // reversed
    };
    for (const auto &c : cases) {
        GoodsFilter f;
        f.from = c.from;
        f.to = c.to;
        f.kind = QString::fromLatin1(c.kind);
        f.search = QString::fromUtf8(c.search);
        const QString where = QStringLiteral("%1..%2 %3").arg(c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate), f.kind);
        // The reference groups every goods line. The summary side reads the source
        // SalesSummarySource chooses for the same filter.
        const std::string reference = Lines(db().query(kReferenceSales + SalesCondition(f) + SalesSummaryGrouping()));
        EXPECT_EQ(Lines(db().query(SalesSummarySql() + SalesSummarySource(f) + SalesSummaryCondition(f) + SalesSummaryGrouping())),
                  reference)
            << where.toStdString();
        // The printed report, built from the page's definition, sums the same rows.
        const PrintFields print = PrintFieldSql(db(), QStringLiteral("T_SpendGoods"), SalesSummarySource(f), QStringLiteral(" "));
        const PrintFields printReference =
            PrintFieldSql(db(), QStringLiteral("T_SpendGoods"), QStringLiteral("T_GoodsCostDetailInfo a,D_GoodsStore b "),
                          QStringLiteral(" "));
        EXPECT_EQ(Lines(db().query(AppendSql(print.Sql, SalesSummaryCondition(f) + SalesSummaryGrouping()))),
                  Lines(db().query(AppendSql(printReference.Sql, SalesCondition(f) + SalesSummaryGrouping()))))
            << where.toStdString();
        // Every forward all-category range must find sales, so the equal results are not both
        // empty.
        if (c.kind == std::string("9999") && c.from < c.to) {
            EXPECT_FALSE(reference.empty()) << where.toStdString();
        }
    }
}

// What the books check says of the summaries, as "subject: what".
QStringList SummaryDifferences(db::Database &db)
{
    // Only differences whose subject starts with "summary " are kept, each joined with its
    // description.
    QStringList found;
    for (const books::Difference &d : books::CheckBooks(db))
        if (d.subject.startsWith(QLatin1String("summary ")))
            found << d.subject + QStringLiteral(": ") + d.what;
    return found;
}

TEST_F(SummaryTest, TheUpgradeFillsTheSummariesFromTheRecords)
{
    // The shift cuts days at both ends, so it reads partial days as well as whole ones.
    const TakingsPeriod p = Shift("2026-01-25 13:45:10", "2026-04-02 09:05:59");
    const std::string before = TakingsText(ComputeTakings(db(), p));
    // A database of the version before the summaries, with the records of the shop.
    db().execScript(QStringLiteral("DELETE FROM T_TakingsDay; DELETE FROM T_GoodsSales;"));
    db().execScript(db().dialect() == db::Dialect::Postgres ? QStringLiteral("UPDATE kelvo_meta SET user_version = 6")
                                                            : QStringLiteral("PRAGMA user_version = 6"));
    // The takings must change once the summaries are gone, which shows that ComputeTakings reads
    // them.
    ASSERT_NE(TakingsText(ComputeTakings(db(), p)), before);
    // The upgrade must refill the summaries from the records, so the takings return and the books
    // check finds no summary difference.
    schema::Upgrade(db());
    EXPECT_EQ(db().schemaVersion(), schema::kCurrentVersion);
    EXPECT_EQ(TakingsText(ComputeTakings(db(), p)), before);
    EXPECT_EQ(SummaryDifferences(db()).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(SummaryTest, TheBooksCheckFindsASummaryThatDiffersFromItsRecords)
{
    // The freshly made shop must pass the books check before anything is changed.
    EXPECT_EQ(SummaryDifferences(db()).join(QLatin1Char('\n')).toStdString(), "");
    // This picks the earliest daily takings row that has lines. Its date, member kind, IfMoney and
    // CashCustomer make up the subject the check is expected to report.
    const db::Result day = db().query(QStringLiteral(
        "select top 1 format(SaleDay,'yyyy-MM-dd'), MemberKind, IfMoney, CashCustomer from T_TakingsDay where Lines>0 "
        "order by SaleDay"));
    ASSERT_EQ(day.rowCount(), 1);
    const QString key = QStringLiteral("%1 %2 %3 %4").arg(day.value(0, 0).asString()).arg(day.value(0, 1).asInt())
                            .arg(day.value(0, 2).asInt()).arg(day.value(0, 3).asInt());
    // One cent more on that row is enough to be reported.
    db().exec(QStringLiteral("update T_TakingsDay set CostMoney=CostMoney+0.01 where format(SaleDay,'yyyy-MM-dd')=? and "
                             "MemberKind=? and IfMoney=? and CashCustomer=?"),
              {day.value(0, 0).raw(), day.value(0, 1).raw(), day.value(0, 2).raw(), day.value(0, 3).raw()});
    // The Span=2 row dated 1 March is expected to be reported under the month 2026-03.
    db().exec(QStringLiteral("update T_GoodsSales set Lines=Lines+1 where Span=2 and format(SaleDay,'yyyy-MM-dd')='2026-03-01'"));
    EXPECT_EQ(SummaryDifferences(db()).join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("summary %1: takings summary (lines, money, cash, card part)\n"
                             "summary 2026-03: goods sales summary (lines, count, money)")
                  .arg(key)
                  .toStdString());
}

} // namespace
