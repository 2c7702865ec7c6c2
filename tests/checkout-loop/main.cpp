// A busy counter in an endless loop on one database file: sales paid from the balance
// and in cash, returns, count-card uses and recharges. scripts/checkout-kill-test.sh
// kills it at random moments and checks the file and its books after each kill.

#include "core/DM.h"
#include "goods/GoodsOperations.h"
#include "members/CardOperations.h"
#include "pos/Checkout.h"
#include "pos/CountUse.h"
#include "pos/Returns.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// Builds a cart line for goods G1 with no discount, since the rate is 1 and the discount price
// equals the price, and with sumPrice = count × price. For example, Line(1.5, 2) gives 3 and
// Line(2, 2) gives 4, the same figures the calls below pass as their third field.
CartLine Line(double count, double price)
{
    CartLine l;
    l.goodsId = QStringLiteral("G1");
    l.goodsPrice = price;
    l.goodsCount = count;
    l.goodsDisc = 1;
    l.goodsDiscPrice = price;
    l.sumPrice = count * price;
    return l;
}

// Saves a member whose name is its own card code, with CurState 1 and cost standard 10. The kind,
// style and opening payment come from the caller.
void Issue(db::Database &d, const QString &card, cards::CardKind kind, const QString &style, int payment)
{
    members::MemberRecord m;
    m.card = card;
    m.kind = kind;
    m.style = style;
    m.openingPayment = payment;
    m.costStand = 10;
    m.details = {{QStringLiteral("memberName"), card}, {QStringLiteral("CurState"), 1}};
    members::SaveMember(d, m);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: kelvo_checkout_loop DATABASE\n", stderr);
        return 2;
    }
    db::Database d;
    try {
        d.open(QString::fromLocal8Bit(argv[1]), DatabasePassword());
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    CurUserCode = QStringLiteral("admin");
    // Setup runs only while card S1 is absent, so the loop can restart on a file it has already
    // filled and goes on with the same members and goods. "ready" is flushed at once so the text
    // leaves the buffer even if the process is killed right after.
    if (d.query(QStringLiteral("select CodeID from T_MemberInfo where CodeID='S1'")).isEmpty()) {
        Issue(d, QStringLiteral("S1"), cards::StoredValueCard, QStringLiteral("01"), 100000);
        Issue(d, QStringLiteral("C1"), cards::CountCard, QStringLiteral("03"), 10000);
        Issue(d, QStringLiteral("D1"), cards::DiscountCard, QStringLiteral("0"), 0);
        goods::CreateGoods(d, {QStringLiteral("G1"), QStringLiteral("绿茶"), QStringLiteral("00"), QStringLiteral("瓶"),
                               QString(), QStringLiteral("2"), QStringLiteral("100000"), QString()});
        std::puts("ready");
        std::fflush(stdout);
    }
    // Each pass sells 1.5 of G1 from S1. On every third pass whose sale succeeded, it returns 0.5
    // of that same sale by its costId. C1 uses one count every fifth pass, S1 is recharged 10.5
    // every seventh, D1 buys 2 every eleventh, and C1 gets 100 every fiftieth. Pass 0 runs all of
    // them.
    for (qint64 i = 0;; ++i) {
        const Checkout::Result sale =
            Checkout::Run(d, {QStringLiteral("S1"), {Line(1.5, 2)}, 3, false, false, QString(), 10});
        if (sale.ok() && i % 3 == 0)
            Returns::Run(d, {QStringLiteral("S1"), sale.costId, {Line(0.5, 2)}, 1, QString(), 10});
        if (i % 5 == 0)
            CountUse::Run(d, {QStringLiteral("C1"), 1, QString()});
        if (i % 7 == 0)
            members::Recharge(d, {QStringLiteral("S1"), 10.5, 10});
        if (i % 11 == 0)
            Checkout::Run(d, {QStringLiteral("D1"), {Line(2, 2)}, 4, false, false, QString(), 10});
        if (i % 50 == 0)
            members::Recharge(d, {QStringLiteral("C1"), 100, 10});
    }
}
