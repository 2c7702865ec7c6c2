/*
 * Keeps the T_Ledger table in step with stored card balances and scores and with goods and gift
 * stocks, and checks the two against each other. The Record functions insert one ledger row per
 * change by selecting from the holder's own row, so each row's "after" values are the stored
 * values at that moment. RenameHolder, ForgetHolder and ForgetAccount move or drop a holder's
 * rows, CarryForward folds a period's rows into one row per holder, and OpenBooks gives each
 * holder without rows an opening row. CheckBooks runs three checks in order (stored values against
 * ledger sums, records lacking ledger rows, trigger-kept summaries against their records) and
 * gathers every mismatch into one list of Difference.
 */
#include "Books.h"

#include <QMap>
#include <QtMath>
#include <utility>

namespace books {

namespace {

// The twelve target columns of every ledger insert here; each select appended to it must yield its
// values in this order, ending with the operation date.
const QString kColumns = QStringLiteral(
    "Insert into T_Ledger(Account,Holder,Amount,AmountAfter,Score,ScoreAfter,Operation,CostID,RefID,Remark,UserMan,"
    "OperDate) ");

// An empty cost id or remark is stored as Null, which is what the checks' "CostID is null" tests
// rely on.
QVariant NullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

struct StockTable {
    QString table;
    QString key;
};

// The holder table and its key column for an account; the trailing empty pair is reached only for
// a value outside the enum.
StockTable TableOf(Account account)
{
    switch (account) {
    case Account::Card:
        return {QStringLiteral("T_MemberInfo"), QStringLiteral("CodeID")};
    case Account::Goods:
        return {QStringLiteral("D_GoodsStore"), QStringLiteral("GoodsID")};
    case Account::Gift:
        return {QStringLiteral("D_ExchangeGoods"), QStringLiteral("Code")};
    }
    return {};
}

// Rounds to whole cents before printing, e.g. 3.456 gives qRound64(345.6)=346, shown as "3.46".
QString Cents(double v)
{
    return QString::number(double(qRound64(v * 100)) / 100, 'f', 2);
}

QString Thousandths(double v)
{
    return QString::number(double(qRound64(v * 1000)) / 1000, 'f', 3);
}

// Compares at cent precision so floating noise in sums never shows as a difference: 0.1+0.2 and
// 0.3 both round to 30.
bool SameCents(double a, double b)
{
    return qRound64(a * 100) == qRound64(b * 100);
}

bool SameThousandths(double a, double b)
{
    return qRound64(a * 1000) == qRound64(b * 1000);
}

// The holder's opening row is later than the record: the record predates the ledger.
QString NoOpeningAfter(Account account, const QString &holder, const QString &date)
{
    // Holder and date are column expressions spliced into the SQL, not bound values; the condition
    // holds unless the holder has an opening row (Null CostID) dated after the record.
    return QStringLiteral("not exists (select ID from T_Ledger o where o.Account=%1 and o.Holder=%2 and "
                          "o.CostID is null and o.Operation='%3' and o.OperDate>%4)")
        .arg(int(account))
        .arg(holder, kOpening, date);
}

// Reads each holder's stored amount and score beside its ledger sums, ledger row count and last
// row (highest ID); columns 0 to 7 are key, stored amount, stored score, summed amount, summed
// score, row count, AmountAfter and ScoreAfter of that last row.
void CheckBalances(db::Database &db, Account account, QList<Difference> &out)
{
    const StockTable t = TableOf(account);
    const bool card = account == Account::Card;
    const QString amount = card ? QStringLiteral("CurMoney") : QStringLiteral("GoodsCount");
    // Goods and gifts carry no score, so the constant 0 stands in the score column and only cards
    // are checked for it.
    const QString score = card ? QStringLiteral("iif(isnull(h.memberScore),0,h.memberScore)") : QStringLiteral("0");
    // The left joins keep holders that have no ledger rows, so a stored value with no ledger
    // behind it is still compared.
    const db::Result r = db.query(
        QStringLiteral("select h.%1,iif(isnull(h.%2),0,h.%2),%3,s.Amount,s.Score,s.Rows,"
                       "z.AmountAfter,z.ScoreAfter from (%4 h left join (select Holder,sum(Amount) as Amount,"
                       "sum(Score) as Score,count(ID) as Rows,max(ID) as LastID from T_Ledger where Account=%5 "
                       "group by Holder) s on s.Holder=h.%1) left join T_Ledger z on z.ID=s.LastID")
            .arg(t.key, amount, score, t.table)
            .arg(int(account)));
    const QString noun = account == Account::Card    ? QStringLiteral("card")
                         : account == Account::Goods ? QStringLiteral("goods")
                                                     : QStringLiteral("gift");
    // Card money is compared and shown to cents, stock quantities to thousandths.
    const auto same = card ? SameCents : SameThousandths;
    const auto shown = card ? Cents : Thousandths;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString subject = noun + QLatin1Char(' ') + r.value(i, 0).asString();
        const double stored = r.value(i, 1).asFloat();
        const double storedScore = r.value(i, 2).asFloat();
        const bool hasRows = r.value(i, 5).asInt() > 0;
        const double sum = r.value(i, 3).asFloat();
        if (!same(sum, stored))
            out << Difference{subject, card ? QStringLiteral("balance") : QStringLiteral("stock"), shown(sum),
                              shown(stored)};
        if (card && !SameCents(r.value(i, 4).asFloat(), storedScore))
            out << Difference{subject, QStringLiteral("score"), Cents(r.value(i, 4).asFloat()), Cents(storedScore)};
        // The checks below need a last ledger row; a holder without rows is checked only against
        // its sums.
        if (!hasRows)
            continue;
        // The last row's value after must equal the stored value, which fails if the holder was
        // changed after its last ledger row was written.
        if (!same(r.value(i, 6).asFloat(), stored))
            out << Difference{subject, QStringLiteral("value after the last change"), shown(r.value(i, 6).asFloat()),
                              shown(stored)};
        if (card && !SameCents(r.value(i, 7).asFloat(), storedScore))
            out << Difference{subject, QStringLiteral("score after the last change"), Cents(r.value(i, 7).asFloat()),
                              Cents(storedScore)};
    }
}

void CheckRecords(db::Database &db, QList<Difference> &out)
{
    struct Records {
        QString sql;
        QString noun;
    };
    // Consumptions are matched to card rows by CostID, goods lines by CostID and goods holder,
    // recharges by RefID on a card row without cost id; each unmatched record is reported with its
    // id and holder and no figures.
    const Records records[] = {
        {QStringLiteral("select a.CostID,a.CardID from T_MemberCostInfo a where not exists (select ID from T_Ledger l "
                        "where l.CostID=a.CostID and l.Account=1) and ")
             + NoOpeningAfter(Account::Card, QStringLiteral("a.CardID"), QStringLiteral("a.CostDate")),
         QStringLiteral("consumption")},
        // Lines read in stored order; the goods is looked up for each (reading the lines
        // through the goods index costs a random read per line).
        // A goods whose ledger began after the sale (deleted and made again under the
        // same code) is not the goods the line sold.
        {QStringLiteral("select c.CostID,c.GoodsId from T_GoodsCostDetailInfo c where exists (select GoodsID from "
                        "D_GoodsStore g where g.GoodsID=c.GoodsId) and not exists (select ID from T_Ledger l where l.CostID=c.CostID and l.Account=2 and "
                        "l.Holder=c.GoodsId) and ")
             + NoOpeningAfter(Account::Goods, QStringLiteral("c.GoodsId"), QStringLiteral("c.CostDate"))
             + QStringLiteral(" and not exists (select o.ID from T_Ledger o where o.Account=2 and o.Holder=c.GoodsId and "
                              "o.CostID is null and (o.Operation='%1' or o.Operation='%2') and (o.OperDate>c.CostDate or "
                              "o.ID>(select min(s.ID) from T_Ledger s where s.CostID=c.CostID)))")
                   .arg(kOpening, kNewStock),
         QStringLiteral("goods line of consumption")},
        {QStringLiteral("select p.ID,p.CardID from T_CardPutMoney p where not exists (select ID from T_Ledger l where "
                        "l.Account=1 and l.Holder=p.CardID and l.CostID is null and l.RefID=p.ID) and ")
             + NoOpeningAfter(Account::Card, QStringLiteral("p.CardID"), QStringLiteral("p.PayDate")),
         QStringLiteral("recharge")},
    };
    for (const Records &rec : records) {
        const db::Result r = db.query(rec.sql);
        for (int i = 0; i < r.rowCount(); ++i)
            out << Difference{QStringLiteral("%1 %2 (%3)").arg(rec.noun, r.value(i, 0).asString(), r.value(i, 1).asString()),
                              QStringLiteral("no ledger rows"), {}, {}};
    }
}

// The report summaries (kept by triggers) against the records they sum: per day, card
// kind, payment path and no-card customer for the takings; per day and per month for the
// goods sales. Keys whose sums are all zero count as absent.
struct Sums {
    // lines is a record count; a, b and c are three sums whose meaning is set by the query: money,
    // cash and card part for takings, count, money and a fixed 0 for goods sales.
    double lines = 0, a = 0, b = 0, c = 0;
};

// The first keyColumns columns form the key: the first as text, the others rounded to whole
// numbers with Null as -1, joined by spaces, so X, 2.0, Null gives "X 2 -1". Rows whose sums are
// all zero are left out, so a key absent on one side and zero on the other agree.
QMap<QString, Sums> SumsByKey(db::Database &db, const QString &sql, int keyColumns)
{
    QMap<QString, Sums> out;
    const db::Result r = db.query(sql);
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList key;
        for (int k = 0; k < keyColumns; ++k)
            key << (k == 0 ? r.value(i, k).asString()
                           : QString::number(r.value(i, k).isNull() ? -1 : qRound64(r.value(i, k).asFloat())));
        const Sums s{r.value(i, keyColumns).asFloat(), r.value(i, keyColumns + 1).asFloat(),
                     r.value(i, keyColumns + 2).asFloat(), r.value(i, keyColumns + 3).asFloat()};
        if (qRound64(s.lines) != 0 || !SameCents(s.a, 0) || !SameCents(s.b, 0) || !SameCents(s.c, 0))
            out.insert(key.join(QLatin1Char(' ')), s);
    }
    return out;
}

void CompareSums(const QMap<QString, Sums> &records, const QMap<QString, Sums> &summary, const QString &what,
                 QList<Difference> &out)
{
    // Each key of either side once; a key missing from one map reads as all-zero Sums from
    // value(), so a key on one side only is reported.
    QStringList keys = records.keys() + summary.keys();
    keys.removeDuplicates();
    for (const QString &key : std::as_const(keys)) {
        const Sums r = records.value(key), s = summary.value(key);
        if (qRound64(r.lines) != qRound64(s.lines) || !SameCents(r.a, s.a) || !SameCents(r.b, s.b) || !SameCents(r.c, s.c))
            out << Difference{QStringLiteral("summary ") + key, what,
                              QStringLiteral("%1 %2 %3 %4").arg(qRound64(r.lines)).arg(Cents(r.a), Cents(r.b), Cents(r.c)),
                              QStringLiteral("%1 %2 %3 %4").arg(qRound64(s.lines)).arg(Cents(s.a), Cents(s.b), Cents(s.c))};
    }
}

void CheckSummaries(db::Database &db, QList<Difference> &out)
{
    // Card kind, payment path, and 1 for the no-card customer code '0000' else 0; the record side
    // computes the card part as CostMoney less XJJN to match the summary's CardPart.
    const QString takingsKey = QStringLiteral("b.memberKind, a.IfMoney, iif(b.CodeID='0000',1,0)");
    CompareSums(SumsByKey(db,
                          QStringLiteral("select format(a.CostDate,'yyyy-MM-dd'), %1, count(*), sum(a.CostMoney), sum(a.XJJN), "
                                         "sum(a.CostMoney-a.XJJN) from T_MemberCostInfo a, T_MemberInfo b where "
                                         "a.CardID=b.CodeID and a.CostDate is not null group by "
                                         "format(a.CostDate,'yyyy-MM-dd'), %1")
                              .arg(takingsKey),
                          4),
                SumsByKey(db,
                          QStringLiteral("select format(SaleDay,'yyyy-MM-dd'), MemberKind, IfMoney, CashCustomer, sum(Lines), "
                                         "sum(CostMoney), sum(XJJN), sum(CardPart) from T_TakingsDay group by "
                                         "format(SaleDay,'yyyy-MM-dd'), MemberKind, IfMoney, CashCustomer"),
                          4),
                QStringLiteral("takings summary (lines, money, cash, card part)"), out);
    // Summary rows with Span 1 are checked per day and those with Span 2 per month, each against
    // the detail lines grouped the same way.
    for (const auto &[span, form] : {std::pair{1, "yyyy-MM-dd"}, std::pair{2, "yyyy-MM"}}) {
        const QString f = QString::fromLatin1(form);
        CompareSums(SumsByKey(db,
                              QStringLiteral("select format(CostDate,'%1'), count(*), sum(GoodsCount), sum(SumPrice), 0 "
                                             "from T_GoodsCostDetailInfo where CostDate is not null group by "
                                             "format(CostDate,'%1')")
                                  .arg(f),
                              1),
                    SumsByKey(db,
                              QStringLiteral("select format(SaleDay,'%1'), sum(Lines), sum(GoodsCount), sum(SumPrice), 0 "
                                             "from T_GoodsSales where Span=%2 group by format(SaleDay,'%1')")
                                  .arg(f)
                                  .arg(span),
                              1),
                    QStringLiteral("goods sales summary (lines, count, money)"), out);
    }
}

} // namespace

// A record without ledger rows has no expected value and prints as subject and what alone;
// otherwise e.g. "card 1001: balance is 12.00 by the ledger, 10.00 stored".
QString Difference::text() const
{
    if (expected.isEmpty())
        return subject + QStringLiteral(": ") + what;
    return QStringLiteral("%1: %2 is %3 by the ledger, %4 stored").arg(subject, what, expected, found);
}

// The values after are CurMoney and memberScore read from the member row, so this must follow the
// card's update; a code matching no row inserts nothing. Bound values go in order: amount, score,
// operation, cost id, ref id, remark, user, card.
void RecordCard(db::Database &db, const QString &card, double amount, double score, const Entry &e)
{
    db.exec(kColumns
                + QStringLiteral("select 1,CodeID,?,iif(isnull(CurMoney),0,CurMoney),?,"
                                 "iif(isnull(memberScore),0,memberScore),?,?,?,?,?,now() from T_MemberInfo where CodeID=?"),
            {amount, score, e.operation, NullIfEmpty(e.costId), e.refId, NullIfEmpty(e.remark), e.user, card});
}

// Same for a stock table chosen by TableOf; the score columns are fixed at 0 and the value after
// is the row's GoodsCount.
void RecordStock(db::Database &db, Account account, const QString &holder, double quantity, const Entry &e)
{
    const StockTable t = TableOf(account);
    db.exec(kColumns
                + QStringLiteral("select %1,%2,?,iif(isnull(GoodsCount),0,GoodsCount),0,0,?,?,?,?,?,now() from %3 "
                                 "where %2=?")
                      .arg(int(account))
                      .arg(t.key, t.table),
            {quantity, e.operation, NullIfEmpty(e.costId), e.refId, NullIfEmpty(e.remark), e.user, holder});
}

// Every row of that account and holder gets the new holder, so sums and last row follow the
// renamed holder.
void RenameHolder(db::Database &db, Account account, const QString &from, const QString &to)
{
    db.exec(QStringLiteral("update T_Ledger set Holder=? where Account=? and Holder=?"), {to, int(account), from});
}

void ForgetHolder(db::Database &db, Account account, const QString &holder)
{
    db.exec(QStringLiteral("delete from T_Ledger where Account=? and Holder=?"), {int(account), holder});
}

void ForgetAccount(db::Database &db, Account account)
{
    db.exec(QStringLiteral("delete from T_Ledger where Account=?"), {int(account)});
}

// One row per card with a non-zero score, taking it to zero (Score -memberScore, ScoreAfter 0); it
// reads the scores, so it must run before they are cleared.
void RecordScoresZeroed(db::Database &db, const QString &user)
{
    db.exec(kColumns
                + QStringLiteral("select 1,CodeID,0,iif(isnull(CurMoney),0,CurMoney),-memberScore,0,?,Null,Null,Null,?,"
                                 "now() from T_MemberInfo where memberScore<>0"),
            {kZeroed, user});
}

// One row per goods with non-zero stock taking it to zero; gifts are not touched here.
void RecordStocksZeroed(db::Database &db, const QString &user)
{
    db.exec(kColumns
                + QStringLiteral("select 2,GoodsID,-GoodsCount,0,0,0,?,Null,Null,Null,?,now() from D_GoodsStore "
                                 "where GoodsCount<>0"),
            {kZeroed, user});
}

// Picks the period's rows: in consumption mode every row with a cost id, in exchange mode every
// row marked kExchange. Per account and holder the highest ID takes the group's sums and becomes a
// carried-forward row without cost or ref id; the count of such rows is returned.
int CarryForward(db::Database &db, Cleared what, const QString &from, const QString &to)
{
    const QString rows = what == Cleared::Consumptions
                             ? QStringLiteral("CostID is not null and OperDate>=? and OperDate<?")
                             : QStringLiteral("Operation='%1' and OperDate>=? and OperDate<?").arg(kExchange);
    const QVariantList range{from, to};
    // The last row of each holder in the period takes the period's sums; its value after
    // is already the period's last.
    const db::Result groups = db.query(
        QStringLiteral("select max(ID),sum(Amount),sum(Score) from T_Ledger where %1 group by Account,Holder").arg(rows),
        range);
    // The remark is the first ten characters of each bound.
    const QString remark = QStringLiteral("%1 至 %2").arg(from.left(10), to.left(10));
    for (int i = 0; i < groups.rowCount(); ++i)
        db.exec(QStringLiteral("update T_Ledger set Amount=?,Score=?,Operation=?,CostID=Null,RefID=Null,Remark=? "
                               "where ID=?"),
                {groups.value(i, 1).asFloat(), groups.value(i, 2).asFloat(), kCarriedForward, remark,
                 groups.value(i, 0).asInt()});
    // Runs after the updates: the kept rows now have Null CostID and operation kCarriedForward, so
    // they no longer match and only the folded rows go.
    db.exec(QStringLiteral("delete from T_Ledger where %1").arg(rows), range);
    return groups.rowCount();
}

// Each opening row has amount equal to its value after, so the ledger sum starts equal to the
// stored value; holders that already have rows are skipped, so running it again adds nothing.
void OpenBooks(db::Database &db)
{
    for (const Account account : {Account::Card, Account::Goods, Account::Gift}) {
        const StockTable t = TableOf(account);
        const bool card = account == Account::Card;
        const QString amount = card ? QStringLiteral("iif(isnull(CurMoney),0,CurMoney)")
                                    : QStringLiteral("iif(isnull(GoodsCount),0,GoodsCount)");
        const QString score = card ? QStringLiteral("iif(isnull(memberScore),0,memberScore)") : QStringLiteral("0");
        db.exec(kColumns
                    + QStringLiteral("select %1,h.%2,%3,%3,%4,%4,?,Null,Null,Null,'',now() from %5 h where not exists "
                                     "(select ID from T_Ledger l where l.Account=%1 and l.Holder=h.%2)")
                          .arg(int(account))
                          .arg(t.key, amount, score, t.table),
                {kOpening});
    }
}

// The list comes in the order of the checks: balances for card, goods and gift, then records
// without rows, then summaries.
QList<Difference> CheckBooks(db::Database &db)
{
    QList<Difference> out;
    for (const Account account : {Account::Card, Account::Goods, Account::Gift})
        CheckBalances(db, account, out);
    CheckRecords(db, out);
    CheckSummaries(db, out);
    return out;
}

} // namespace books
