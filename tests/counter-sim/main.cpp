// A busy counter: sales paid from the balance and in cash, returns, count-card uses,
// recharges and transfers on a few shared cards and goods, chosen at random. Every
// operation reported as stored is written to a journal, so that a test can hold the
// database against what the counters were told.
//
//   kelvo_counter_sim DATABASE setup
//   kelvo_counter_sim DATABASE run [SECONDS [JOURNAL [SEED]]]     (0 seconds: until killed)
//
// DATABASE is a file or a postgresql:// URL. scripts/checkout-kill-test.sh kills one at
// random moments; scripts/counter-load-test.sh runs four at once on the same database;
// scripts/server-fault-test.sh restarts the server under one.

#include "core/DM.h"
#include "goods/GoodsOperations.h"
#include "members/BalanceOperations.h"
#include "members/CardOperations.h"
#include "pos/Checkout.h"
#include "pos/CountUse.h"
#include "pos/Returns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {

const QStringList kStoredCards = {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")};
const QStringList kGoods = {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")};

// Builds an undiscounted cart line: discount factor 1, discounted price equal to price, and
// sumPrice = count × price, so count 1.5 at price 2 gives 3.
CartLine Line(const QString &goods, double count, double price)
{
    CartLine l;
    l.goodsId = goods;
    l.goodsPrice = price;
    l.goodsCount = count;
    l.goodsDisc = 1;
    l.goodsDiscPrice = price;
    l.sumPrice = count * price;
    return l;
}

// Fills a member record with the given opening payment, cost standard 10 and a name equal to the
// card number, and reports true only when SaveMember says it was stored.
bool Issue(db::Database &d, const QString &card, cards::CardKind kind, const QString &style, int payment)
{
    members::MemberRecord m;
    m.card = card;
    m.kind = kind;
    m.style = style;
    m.openingPayment = payment;
    m.costStand = 10;
    m.details = {{QStringLiteral("memberName"), card}, {QStringLiteral("CurState"), 1}};
    return members::SaveMember(d, m).stored();
}

bool Setup(db::Database &d)
{
    // Each step is written as `call && ok` so the call runs first and every card and good is still
    // created after an earlier failure; the result is false if any one failed.
    bool ok = true;
    for (const QString &card : kStoredCards)
        ok = Issue(d, card, cards::StoredValueCard, QStringLiteral("01"), 100000) && ok;
    ok = Issue(d, QStringLiteral("C1"), cards::CountCard, QStringLiteral("03"), 100000) && ok;
    ok = Issue(d, QStringLiteral("D1"), cards::DiscountCard, QStringLiteral("0"), 0) && ok;
    for (const QString &g : kGoods)
        ok = goods::CreateGoods(d, {g, g, QStringLiteral("00"), QStringLiteral("瓶"), QString(), QStringLiteral("2"),
                                    QStringLiteral("100000"), QString()})
                 .stored()
             && ok;
    return ok;
}

class Counter {
public:
    Counter(db::Database &d, quint32 seed, QTextStream *journal) : m_db(d), m_rng(seed), m_journal(journal) {}

    // One operation; false when the database failed it (not a refusal).
    bool Step()
    {
        m_failed = false;
        // Out of ten: values 0–3 and 9 give a balance sale on S1–S3 (five in ten), and D1 cash
        // sales, returns, count uses, recharges and transfers get one in ten each.
        switch (m_rng.bounded(10)) {
        case 0:
        case 1:
        case 2:
        case 3: Sale(Pick(kStoredCards), false); break;
        case 4: Sale(QStringLiteral("D1"), true); break;
        case 5: Return(); break;
        case 6: Use(); break;
        case 7: Recharge(); break;
        case 8: Transfer(); break;
        default: Sale(Pick(kStoredCards), false);
        }
        // m_failed is set only for a Failed status, so a refused operation counts as success here
        // and main does not pause for it.
        if (m_failed)
            Note(QStringLiteral("failed"));
        return !m_failed;
    }

private:
    // bounded(n) yields 0..n-1, and the returned reference points into the constant list, so it
    // stays valid.
    const QString &Pick(const QStringList &list) { return list.at(int(m_rng.bounded(int(list.size())))); }

    void Note(const QString &line)
    {
        if (m_journal) {
            *m_journal << line << '\n';
            // Flushing after every line keeps each reported operation in the file even if the
            // process is killed right after.
            m_journal->flush();
        }
    }

    void Sale(const QString &card, bool cash)
    {
        Checkout::Request q;
        q.card = card;
        q.costStand = 10;
        // One to three lines always start at G1, in order; counts run 0.5 to 3.0 at price 2, so a
        // draw of 2 gives count 1.5 and a line sum of 3, and amount is the total of the line sums.
        const int lines = 1 + int(m_rng.bounded(3));
        for (int i = 0; i < lines; ++i) {
            const CartLine l = Line(kGoods.at(i), 0.5 * (1 + m_rng.bounded(6)), 2);
            q.lines << l;
            q.amount += l.sumPrice;
        }
        const Checkout::Result r = Checkout::Run(m_db, q);
        m_failed = r.status == PosOutcome::Failed;
        // A refused or failed sale writes no journal line and leaves the last sale unchanged.
        if (!r.ok())
            return;
        Note(QStringLiteral("consumption %1 %2").arg(r.costId, card));
        // Only balance sales become return candidates, and only their first cart line is kept.
        if (!cash)
            m_lastSale = {card, r.costId, q.lines.first()};
    }

    void Return()
    {
        // There is nothing to return before the first balance sale or right after a return
        // attempt.
        if (m_lastSale.costId.isEmpty())
            return;
        CartLine l = m_lastSale.line;
        // Returns half a unit of the kept line; at price 2 that is a sum of 1.
        l.goodsCount = 0.5;
        l.sumPrice = 1;
        const Returns::Result r = Returns::Run(m_db, {m_lastSale.card, m_lastSale.costId, {l}, 1, QString(), 10, {}});
        m_failed = r.status == PosOutcome::Failed;
        if (r.ok())
            Note(QStringLiteral("consumption %1 %2").arg(r.costId, m_lastSale.card));
        // Cleared whatever the outcome, so each sale gets at most one return attempt.
        m_lastSale = {};
    }

    void Use()
    {
        const CountUse::Result r = CountUse::Run(m_db, {QStringLiteral("C1"), 1, QString(), {}});
        m_failed = r.status == PosOutcome::Failed;
        if (r.ok())
            Note(QStringLiteral("consumption %1 C1").arg(r.costId));
    }

    void Recharge()
    {
        const QString &card = Pick(kStoredCards);
        const Outcome o = members::Recharge(m_db, {card, 10.5, 10, {}}).outcome;
        m_failed = o.status == Outcome::Failed;
        if (o.stored())
            Note(QStringLiteral("recharge %1").arg(card));
    }

    void Transfer()
    {
        const QString &from = Pick(kStoredCards);
        const QString &to = Pick(kStoredCards);
        // When both picks land on the same card, nothing is tried, journaled or marked failed.
        if (from == to)
            return;
        const Outcome o = members::TransferBalance(m_db, {from, to, 1.25}).outcome;
        m_failed = o.status == Outcome::Failed;
        if (o.stored())
            Note(QStringLiteral("transfer %1 %2").arg(from, to));
    }

    struct LastSale {
        QString card, costId;
        CartLine line;
    };

    db::Database &m_db;
    QRandomGenerator m_rng;
    QTextStream *m_journal;
    LastSale m_lastSale;
    bool m_failed = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit code 2 means bad arguments, and 1 means the database could not be opened or set up.
    if (args.size() < 3 || (args[2] != QLatin1String("setup") && args[2] != QLatin1String("run"))) {
        std::fputs("usage: kelvo_counter_sim DATABASE setup | run [SECONDS [JOURNAL [SEED]]]\n", stderr);
        return 2;
    }
    db::Database d;
    try {
        if (db::Database::isServerUrl(args[1]))
            d.openServer(args[1]);
        else
            d.open(args[1], DatabasePassword());
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    CurUserCode = QStringLiteral("admin");
    if (args[2] == QLatin1String("setup"))
        return Setup(d) ? 0 : 1;

    // A missing or non-numeric SECONDS gives 0, so the loop runs until the process is killed.
    const qint64 seconds = args.value(3, QStringLiteral("0")).toLongLong();
    QFile journalFile(args.value(4));
    QTextStream journal(&journalFile);
    // Without a JOURNAL argument the file name is empty, the counter gets a null stream and Note
    // writes nothing; Append lets repeated runs add to one journal.
    const bool journaled = !journalFile.fileName().isEmpty();
    if (journaled && !journalFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(journalFile.fileName()));
        return 1;
    }
    // SEED defaults to 1, so runs with the same seed and the same outcomes choose the same
    // operations.
    Counter counter(d, args.value(5, QStringLiteral("1")).toUInt(), journaled ? &journal : nullptr);
    QElapsedTimer clock;
    clock.start();
    // Printed and flushed only after the database is open, before the first operation.
    std::puts("running");
    std::fflush(stdout);
    // While the database fails (a server away), try again at a person's pace.
    while (seconds == 0 || clock.elapsed() < seconds * 1000)
        if (!counter.Step())
            QThread::msleep(100);
    return 0;
}
