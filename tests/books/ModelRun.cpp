/*
 * Runs random sequences of card, sale, return, stock and gift operations through the real
 * operations and mirrors each one in an integer model kept in cents, thousandths of a piece and
 * whole points. Runner owns a generator seeded by the caller, so one seed gives one sequence of
 * choices. Go sets up goods, gifts and cards, then repeats Step. Each operation first checks that
 * the database stored or refused it as the model predicts, and only a stored one changes the
 * model. Compare then reads back every card, goods and gift. The books check runs every booksEvery
 * steps and at the end, and the first mismatch stops the run.
 */
#include "ModelRun.h"

#include "books/Books.h"
#include "goods/GoodsOperations.h"
#include "members/BalanceOperations.h"
#include "members/CardOperations.h"
#include "pos/Checkout.h"
#include "pos/CountUse.h"
#include "pos/Exchange.h"
#include "pos/Returns.h"
#include "pos/Reversal.h"

#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <limits>

namespace model {

namespace {

// ---- the model: whole cents, thousandths of a piece, whole points ----------------

// Halves to the even neighbour of n / d (n >= 0).
qint64 HalfEven(qint64 n, qint64 d)
{
    // The quotient is rounded up when the remainder is over half, or exactly half with an odd
    // quotient. HalfEven(250, 100) gives 2 and HalfEven(350, 100) gives 4. A negative n would make
    // % negative, which this rounding does not handle.
    qint64 q = n / d, r = n % d;
    if (2 * r > d || (2 * r == d && q % 2 != 0))
        ++q;
    return q;
}
// Halves away from zero of n / d (n >= 0).
qint64 HalfUp(qint64 n, qint64 d)
{
    // Adds half of d before dividing; HalfUp(15, 10) = 40 / 20 = 2.
    return (2 * n + d) / (2 * d);
}

// The same CostStand every request here sends.
constexpr int kCostStand = 10;
// Points of a paid amount in cents: the yuan rounded half to even, divided whole.
qint64 SalePoints(qint64 cents)
{
    // 2599 cents round to 26 yuan, and 26 / 10 = 2 points; the division by CostStand truncates.
    return HalfEven(cents, 100) / kCostStand;
}
// Points of a payment in cents: payment / CostStand, halves to even.
qint64 PaymentPoints(qint64 cents)
{
    // 1500 cents give 1.5, which rounds to 2 (odd quotient), while 2500 cents give 2.5, which
    // rounds to 2 (even quotient).
    return HalfEven(cents, 100 * kCostStand);
}

// The values are cast straight to cards::CardKind when a card is registered.
enum Kind { Discount = 1, Stored = 2, Count = 3 };

struct Card {
    QString code;
    int kind = Discount;
    QString style;
    // A count card's balance counts whole uses, and Compare reads it back without scaling.
    qint64 balance = 0;   // cents, or uses for a count card
    qint64 score = 0;
    qint64 his = 0;       // hundredths of the column: cents, or uses × 100
};

struct Goods {
    QString code;
    qint64 price = 0;     // cents
    qint64 stock = 0;     // thousandths
};

// One returnable goods line of a sale; the two Left fields shrink as returns take from them and
// grow back when a return is deleted.
struct Line {
    int goods = 0;        // index into the goods
    QString code;         // the code the sale stored
    qint64 price = 0;     // cents
    int rate = 10;        // tenths
    qint64 discPrice = 0; // cents
    qint64 countLeft = 0; // thousandths
    qint64 moneyLeft = 0; // cents
};

// Covers a sale, a count use or a return. Its signed effects are stored so that deleting it can
// subtract them again.
struct Consumption {
    QString costId;
    int card = 0;
    bool isReturn = false;
    int parent = -1;              // a return's sale
    qint64 balance = 0, score = 0, his = 0;   // what it did to the card
    QMap<int, qint64> stock;      // what it did to each goods
    // a sale's returnable rest
    QList<Line> lines;
    qint64 amountLeft = 0;
    qint64 pointsLeft = 0;
    int liveReturns = 0;
    // a return's lines, for giving them back to its sale when it is deleted
    QList<QPair<int, QPair<qint64, qint64>>> returned;   // line index, count, money
    qint64 pointsTaken = 0;
    bool deleted = false;
};

// The credit and score this recharge row gave, which a correction replaces with its own.
struct Recharge {
    int rowId = 0;
    int card = 0;
    qint64 credit = 0;   // cents or uses
    qint64 score = 0;
};

struct Gift {
    QString code;
    qint64 points = 0;
    qint64 stock = 0;
};

// Formats cents as yuan with two decimals: 1235 gives "12.35".
QString Cents(qint64 c)
{
    return QString::number(double(c) / 100, 'f', 2);
}

class Runner {
public:
    Runner(db::Database &db, quint32 seed) : m_db(db), m_rng(seed) {}

    // Steps stop at the first mismatch, and result.steps counts only the steps actually run. A
    // database error anywhere is turned into the mismatch text instead of escaping.
    RunResult Go(int steps, int booksEvery)
    {
        RunResult result;
        try {
            Setup();
            if (m_mismatch.isEmpty())
                Compare(QStringLiteral("set-up"));
            for (int i = 0; i < steps && m_mismatch.isEmpty(); ++i) {
                m_step = i + 1;
                Step();
                ++result.steps;
                if (m_mismatch.isEmpty())
                    Compare(m_what);
                if (m_mismatch.isEmpty() && (booksEvery > 0 && m_step % booksEvery == 0))
                    CheckBooks();
            }
            if (m_mismatch.isEmpty())
                CheckBooks();
        } catch (const db::DbError &e) {
            m_mismatch = QStringLiteral("step %1 (%2): database error %3").arg(m_step).arg(m_what, e.text());
        }
        result.refused = m_refused;
        result.mismatch = m_mismatch;
        return result;
    }

private:
    // bounded(n) returns a value in [0, n).
    int Pick(int n) { return int(m_rng.bounded(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    void Fail(const QString &why)
    {
        // Only the first failure is kept, so the report names the step where the model and the
        // database first parted.
        if (m_mismatch.isEmpty())
            m_mismatch = QStringLiteral("step %1 (%2): %3").arg(m_step).arg(m_what, why);
    }
    // The operation's outcome against the model's expectation.
    bool Expect(bool done, bool expected, const QString &message)
    {
        // Returns true only when the operation was stored as expected; a refusal that was expected
        // is counted in m_refused.
        if (done != expected) {
            Fail(expected ? QStringLiteral("refused although the model allows it: ") + message
                          : QStringLiteral("stored although the model refuses it"));
            return false;
        }
        if (!done)
            ++m_refused;
        return done;
    }

    // ---- set-up ----

    void Setup()
    {
        // Six goods, two gifts (L1 at 20 points, L2 at 35, with 50 pieces each), and eight cards.
        for (int i = 0; i < 6; ++i)
            AddGoods();
        for (const auto &[code, points, stock] : {std::tuple{"L1", 20, 50}, std::tuple{"L2", 35, 50}}) {
            const Outcome o = goods::SaveGift(m_db, {}, {code, QStringLiteral("礼品%1").arg(code), QString::number(stock),
                                                         QString::number(points)});
            if (!o.stored())
                Fail(QStringLiteral("gift not stored: ") + o.message);
            m_gifts.append({code, points, stock});
        }
        for (int i = 0; i < 8; ++i)
            Register();
    }

    void AddGoods()
    {
        // Seven prices in cents, one of which is a single cent, to test the rounding.
        static const qint64 prices[] = {250, 1235, 4513, 999, 120, 3333, 1};
        Goods g;
        // Codes run G001, G002 and so on. The stock is 20 to 49 whole pieces, held in thousandths.
        g.code = QStringLiteral("G%1").arg(m_goods.size() + 1, 3, 10, QLatin1Char('0'));
        g.price = prices[Pick(7)];
        g.stock = qint64(20 + Pick(30)) * 1000;
        const Outcome o = goods::CreateGoods(
            m_db, {g.code, QStringLiteral("商品%1").arg(g.code), QStringLiteral("01"), QStringLiteral("个"),
                   QStringLiteral("0"), Cents(g.price), QString::number(g.stock / 1000), QStringLiteral("0")});
        if (!o.stored())
            Fail(QStringLiteral("goods not stored: ") + o.message);
        m_goodsList.append(g);
        // m_goods holds indices into m_goodsList; sales and stock movements pick goods through it.
        m_goods.append(int(m_goodsList.size()) - 1);
    }

    // ---- comparing ----

    void Compare(const QString &what)
    {
        for (const Card &c : m_cards) {
            const db::Result r =
                m_db.query(QStringLiteral("select iif(isnull(CurMoney),0,CurMoney),iif(isnull(memberScore),0,memberScore),"
                                          "iif(isnull(HisSumMoney),0,HisSumMoney) from T_MemberInfo where CodeID=?"),
                           {c.code});
            if (r.isEmpty()) {
                Fail(QStringLiteral("card %1 missing").arg(c.code));
                return;
            }
            // Count cards hold whole uses and the others hold yuan, so only the yuan are scaled to
            // cents. HisSumMoney is scaled by 100 for every kind.
            const qint64 factor = c.kind == Count ? 1 : 100;
            const qint64 balance = qRound64(r.value(0, 0).asFloat() * factor);
            const qint64 score = qRound64(r.value(0, 1).asFloat());
            const qint64 his = qRound64(r.value(0, 2).asFloat() * 100);
            if (balance != c.balance || score != c.score || his != c.his) {
                Fail(QStringLiteral("after %1, card %2 (kind %3) holds balance %4 score %5 cumulative %6; the model says "
                                    "%7 %8 %9")
                         .arg(what, c.code)
                         .arg(c.kind)
                         .arg(balance)
                         .arg(score)
                         .arg(his)
                         .arg(c.balance)
                         .arg(c.score)
                         .arg(c.his));
                return;
            }
        }
        for (const Goods &g : m_goodsList) {
            const db::Result r = m_db.query(QStringLiteral("select GoodsCount from D_GoodsStore where GoodsID=?"), {g.code});
            // Missing goods read as −999999, which no model stock reaches, so they show up as a
            // mismatch.
            const qint64 stock = r.isEmpty() ? -999999 : qRound64(r.value(0, 0).asFloat() * 1000);
            if (stock != g.stock) {
                Fail(QStringLiteral("after %1, goods %2 holds %3 thousandths; the model says %4").arg(what, g.code).arg(stock).arg(g.stock));
                return;
            }
        }
        for (const Gift &g : m_gifts) {
            const db::Result r = m_db.query(QStringLiteral("select GoodsCount from D_ExchangeGoods where Code=?"), {g.code});
            if (r.isEmpty() || qRound64(r.value(0, 0).asFloat()) != g.stock) {
                Fail(QStringLiteral("after %1, gift %2 stock differs from %3").arg(what, g.code).arg(g.stock));
                return;
            }
        }
    }

    void CheckBooks()
    {
        // Only the first difference goes into the report.
        const QList<books::Difference> d = books::CheckBooks(m_db);
        if (!d.isEmpty())
            Fail(QStringLiteral("the books differ: ") + d.first().text());
    }

    // ---- the operations ----

    void Step()
    {
        // Out of 20 draws, sales take 5, recharges, returns and deletions take 2 each, and every
        // other operation takes 1.
        switch (Pick(20)) {
        case 0: Register(); break;
        case 1: case 2: RechargeCard(); break;
        case 3: Correct(); break;
        case 4: Transfer(); break;
        case 5: Convert(); break;
        case 6: case 7: case 8: case 9: Sale(); break;
        case 10: Use(); break;
        case 11: case 12: Return(); break;
        case 13: ExchangeGift(); break;
        case 14: case 15: Delete(); break;
        case 16: StockMovement(); break;
        case 17: Rename(); break;
        case 18: Nonsense(); break;
        default: Sale(); break;
        }
    }

    int PickCard(int kind = 0)
    {
        QList<int> fit;
        for (int i = 0; i < m_cards.size(); ++i)
            if (kind == 0 || m_cards[i].kind == kind)
                fit << i;
        // Kind 0 accepts any card; −1 means that no card fits.
        return fit.isEmpty() ? -1 : fit[Pick(int(fit.size()))];
    }

    // A code as a clerk might type it: sometimes in the other case.
    QString Typed(const QString &code) { return Chance(20) ? code.toLower() : code; }

    // The card's number comes from the count of cards so far. The kind is drawn from 1–3, and
    // every registration is expected to be stored.
    void Register()
    {
        m_what = QStringLiteral("registration");
        Card c;
        c.code = QStringLiteral("M%1").arg(m_cards.size() + 1, 3, 10, QLatin1Char('0'));
        c.kind = 1 + Pick(3);
        int pay = 0;
        if (c.kind == Stored) {
            c.style = QStringLiteral("02");   // 100 paid puts 120 on the card
            // Pay is a multiple of 10 below 300 yuan, and the balance in cents is pay × 120. For
            // example, 100 paid gives 12000 cents.
            pay = 10 * Pick(30);
            c.balance = qint64(pay) * 120;   // cents
        } else if (c.kind == Count) {
            c.style = QStringLiteral("03");   // 100 paid gives 10 uses
            pay = 100 * Pick(3);
            // Pay is 0, 100 or 200, giving 0, 10 or 20 uses.
            c.balance = pay / 10;
        } else {
            c.style = QStringLiteral("0");
        }
        c.score = PaymentPoints(qint64(pay) * 100);
        members::MemberRecord m;
        m.card = c.code;
        m.kind = cards::CardKind(c.kind);
        m.style = c.style;
        m.openingPayment = pay;
        m.costStand = kCostStand;
        m.details = {{QStringLiteral("memberName"), QStringLiteral("会员%1").arg(c.code)},
                     {QStringLiteral("CardLevel"), QStringLiteral("01")},
                     {QStringLiteral("CurState"), 1},
                     {QStringLiteral("CardIfUpGrade"), 0},
                     {QStringLiteral("sex"), QStringLiteral("男")}};
        const Outcome o = members::SaveMember(m_db, m);
        if (!Expect(o.stored(), true, o.message))
            return;
        m_cards.append(c);
        if (c.kind != Discount) {
            // The highest T_CardPutMoney ID is taken as the opening row that this registration
            // just wrote.
            const int row = int(m_db.query(QStringLiteral("select max(ID) from T_CardPutMoney")).value(0, 0).asInt());
            m_recharges.append({row, int(m_cards.size()) - 1, c.balance, 0});   // the opening row keeps no score
        }
    }

    void RechargeCard()
    {
        m_what = QStringLiteral("recharge");
        const int i = PickCard();
        if (i < 0)
            return;
        Card &c = m_cards[i];
        // Whole yuan, sometimes with cents, or a multiple of 100 for a count card.
        qint64 pay = c.kind == Count && Chance(80) ? qint64(100 * (1 + Pick(2))) * 100
                                                   : qint64(1 + Pick(300)) * 100 + (Chance(30) ? Pick(100) : 0);
        if (Chance(5))
            pay = 0;
        const members::RechargeResult r =
            members::Recharge(m_db, {Typed(c.code), double(pay) / 100, kCostStand, NewOperationKey()});
        // The credit comes from the whole yuan only, while the points count the cents as well.
        const qint64 whole = pay / 100;
        // A count card accepts only payments that round to a whole hundred yuan; 19999 cents
        // rounds to 200 and is accepted.
        const bool allowed = pay > 0 && c.kind != Discount && (c.kind != Count || (HalfEven(pay, 100) % 100 == 0));
        if (!Expect(r.outcome.stored(), allowed, r.outcome.message))
            return;
        // For a stored card, 5730 cents gives whole = 57, credit 6840 / 100 = 68.4, which rounds
        // to 68 yuan or 6800 cents. PaymentPoints(5730) gives 6.
        const qint64 credit = c.kind == Count ? HalfEven(10 * whole, 100) : HalfEven(120 * whole, 100) * 100;
        const qint64 score = PaymentPoints(pay);
        c.balance += credit;
        c.score += score;
        const int row = int(m_db.query(QStringLiteral("select max(ID) from T_CardPutMoney")).value(0, 0).asInt());
        m_recharges.append({row, i, credit, score});
    }

    void Correct()
    {
        m_what = QStringLiteral("correction");
        if (m_recharges.isEmpty())
            return;
        Recharge &rc = m_recharges[Pick(int(m_recharges.size()))];
        Card &c = m_cards[rc.card];
        // The new payment is in whole yuan. It may be 0, which must be refused.
        const int pay = c.kind == Count ? 100 * Pick(3) : 10 * Pick(40);
        const members::CorrectionResult r =
            members::CorrectRecharge(m_db, {rc.rowId, QString::number(pay), kCostStand});
        // 50 yuan on a stored card gives HalfEven(6000, 100) = 60 yuan, or 6000 cents.
        const qint64 credit = c.kind == Count ? pay / 10 : qint64(HalfEven(120 * qint64(pay), 100)) * 100;
        const qint64 score = PaymentPoints(qint64(pay) * 100);
        // A correction is refused when removing the old credit and adding the new one would leave
        // the balance below zero.
        const bool allowed = pay > 0 && c.balance - rc.credit + credit >= 0;
        if (!Expect(r.outcome.stored(), allowed, r.outcome.message))
            return;
        c.balance += credit - rc.credit;
        c.score += score - rc.score;
        rc.credit = credit;
        rc.score = score;
    }

    void Transfer()
    {
        m_what = QStringLiteral("transfer");
        // The target may be the same card as the source. Half of those times it is sent in lower
        // case, and it must still be refused.
        const int s = PickCard(Stored), t = PickCard(Stored);
        if (s < 0)
            return;
        Card &source = m_cards[s];
        const bool whole = Chance(30);
        // 30% of the time no amount is sent, which means the whole balance. The other transfers
        // are up to 199.99 yuan, in cents.
        const qint64 amount = whole ? source.balance : qint64(Pick(20000));
        const QString target = t == s && Chance(50) ? source.code.toLower() : m_cards[t].code;
        const members::TransferResult r = members::TransferBalance(
            m_db, {source.code, target, whole ? std::nullopt : std::optional<double>(double(amount) / 100)});
        // A whole-balance transfer from an empty card has amount 0 and is therefore refused.
        const bool allowed = t != s && amount > 0 && amount <= source.balance;
        if (!Expect(r.outcome.stored(), allowed, r.outcome.message))
            return;
        source.balance -= amount;
        m_cards[t].balance += amount;
    }

    void Convert()
    {
        m_what = QStringLiteral("conversion");
        const int i = PickCard(Discount);
        if (i < 0)
            return;
        Card &c = m_cards[i];
        const bool count = Chance(40);
        // A stored conversion pays a multiple of 10 up to 290 yuan, and a count conversion pays 0,
        // 100 or 200. Even a payment of 0 is expected to be stored.
        const int pay = count ? 100 * Pick(3) : 10 * Pick(30);
        const members::ConversionResult r = members::ConvertDiscountCard(
            m_db, {c.code, count ? QStringLiteral("03") : QStringLiteral("02"), QString::number(pay), std::nullopt, kCostStand});
        if (!Expect(r.outcome.stored(), true, r.outcome.message))
            return;
        c.kind = count ? Count : Stored;
        c.style = count ? QStringLiteral("03") : QStringLiteral("02");
        // The balance is set rather than added to, because a discount card holds none.
        c.balance = count ? pay / 10 : qint64(pay) * 120;
        c.score += PaymentPoints(qint64(pay) * 100);
        const int row = int(m_db.query(QStringLiteral("select max(ID) from T_CardPutMoney")).value(0, 0).asInt());
        m_recharges.append({row, i, c.balance, 0});
    }

    void Sale()
    {
        m_what = QStringLiteral("sale");
        const int i = PickCard();
        // Count cards are never used for sales.
        if (i < 0 || m_cards[i].kind == Count)
            return;
        Card &c = m_cards[i];
        Checkout::Request q;
        q.card = Typed(c.code);
        q.costStand = kCostStand;
        // Half of the sales let the stock go negative, which turns off the stock checks below.
        q.stockMayGoNegative = Chance(50);
        q.opKey = NewOperationKey();
        Consumption s;
        s.card = i;
        QMap<int, qint64> wanted;
        qint64 amount = 0;
        const int n = 1 + Pick(3);
        for (int k = 0; k < n; ++k) {
            const int g = m_goods[Pick(int(m_goods.size()))];
            const Goods &goods = m_goodsList[g];
            const qint64 count = Chance(20) ? 500 : qint64(1 + Pick(3)) * 1000;
            const int rate = Chance(30) ? 9 : 10;
            // With price 1235 and rate 9, discPrice = HalfUp(11115, 10) = 1112. With a count of
            // 500, the money is HalfUp(5557500, 10000) = 556 cents.
            Line l{g, goods.code, goods.price, rate, HalfUp(goods.price * rate, 10), count,
                   HalfUp(goods.price * rate * count, 10 * 1000)};
            CartLine cl;
            cl.goodsId = Typed(goods.code);
            cl.goodsName = goods.code;
            cl.goodsPrice = double(goods.price) / 100;
            cl.goodsCount = double(count) / 1000;
            cl.goodsDisc = rate / 10.0;
            cl.goodsDiscPrice = double(l.discPrice) / 100;
            cl.sumPrice = double(l.moneyLeft) / 100;
            q.lines << cl;
            amount += l.moneyLeft;
            wanted[g] += count;
            // Lines of one goods are one returnable line of the sale.
            bool merged = false;
            // Goods appear at most once in s.lines, so at most one line matches.
            for (Line &m : s.lines)
                if (m.goods == g) {
                    // A return prices the goods of the sale at its dearest line.
                    m.discPrice = std::max(m.discPrice, l.discPrice);
                    m.countLeft += count;
                    m.moneyLeft += l.moneyLeft;
                    merged = true;
                }
            if (!merged)
                s.lines << l;
        }
        q.amount = double(amount) / 100;
        bool allowed = true;
        // Counts are summed per goods before being compared with the stock, so two lines of the
        // same goods can be refused together even when each fits on its own.
        if (!q.stockMayGoNegative)
            for (auto it = wanted.begin(); it != wanted.end(); ++it)
                if (m_goodsList[it.key()].stock < 0 || it.value() > m_goodsList[it.key()].stock)
                    allowed = false;
        // The way it is paid.
        qint64 cardPart = 0, cash = amount;
        if (c.kind == Stored) {
            // Path 0 pays everything from the balance, path 1 pays everything in cash, and path 2
            // spends the whole balance and pays the rest in cash. Cards of other kinds keep the
            // request's default payment flags and pay the whole amount as cash.
            const int path = Pick(3);
            q.cashTicked = path != 0;
            q.balancePlusCash = path == 2;
            if (path == 0) {
                cardPart = amount;
                cash = 0;
                allowed = allowed && amount <= c.balance;
            } else if (path == 2) {
                allowed = allowed && c.balance >= 0 && amount >= c.balance;
                cardPart = c.balance;
                cash = amount - c.balance;
            }
        }
        const Checkout::Result r = Checkout::Run(m_db, q);
        if (!Expect(r.ok(), allowed, r.message))
            return;
        const bool cardPaid = c.kind == Stored && !q.cashTicked;
        // A sale paid from the balance earns nothing. Balance plus cash earns points on the cash
        // part only, and the cumulative sum follows the same split.
        const qint64 points = cardPaid ? 0 : SalePoints(c.kind == Stored && q.balancePlusCash ? cash : amount);
        s.costId = r.costId;
        s.balance = -cardPart;
        s.score = points;
        s.his = c.kind == Stored && q.balancePlusCash ? cash : amount;
        s.amountLeft = amount;
        s.pointsLeft = points;
        for (auto it = wanted.begin(); it != wanted.end(); ++it) {
            s.stock[it.key()] = -it.value();
            m_goodsList[it.key()].stock -= it.value();
        }
        Apply(c, s.balance, s.score, s.his);
        m_sales.append(s);
    }

    // Adds the signed effects of a consumption; Delete subtracts the same stored values.
    static void Apply(Card &c, qint64 balance, qint64 score, qint64 his)
    {
        c.balance += balance;
        c.score += score;
        c.his += his;
    }

    void Use()
    {
        m_what = QStringLiteral("count use");
        const int i = PickCard(Count);
        if (i < 0)
            return;
        Card &c = m_cards[i];
        // 5% of the uses ask for 0, which must be refused.
        const qint64 uses = Chance(5) ? 0 : 1 + Pick(4);
        const CountUse::Result r = CountUse::Run(m_db, {Typed(c.code), uses, QString(), NewOperationKey()});
        if (!Expect(r.ok(), uses > 0 && uses <= c.balance, r.message))
            return;
        Consumption s;
        s.costId = r.costId;
        s.card = i;
        s.balance = -uses;
        // Uses are stored in hundredths, to match the cumulative column.
        s.his = uses * 100;
        Apply(c, s.balance, 0, s.his);
        m_sales.append(s);
    }

    void Return()
    {
        m_what = QStringLiteral("return");
        QList<int> open;
        // A sale is listed once for each open line, so sales with more open lines are picked more
        // often. Lines of goods renamed since the sale are skipped, because their stored code no
        // longer matches.
        for (int k = 0; k < m_sales.size(); ++k) {
            const Consumption &s = m_sales[k];
            if (s.deleted || s.isReturn || s.lines.isEmpty())
                continue;
            for (const Line &l : s.lines)
                if (l.countLeft > 0 && m_goodsList[l.goods].code == l.code)
                    open << k;
        }
        if (open.isEmpty())
            return;
        const int k = open[Pick(int(open.size()))];
        Consumption &sale = m_sales[k];
        QList<int> lines;
        for (int j = 0; j < sale.lines.size(); ++j)
            if (sale.lines[j].countLeft > 0 && m_goodsList[sale.lines[j].goods].code == sale.lines[j].code)
                lines << j;
        const int j = lines[Pick(int(lines.size()))];
        Line &l = sale.lines[j];
        // A return takes either all that is left or 0.5, 1 or 1.5 pieces capped at what is left.
        const qint64 count = Chance(50) ? l.countLeft : std::min<qint64>(l.countLeft, 500 * (1 + Pick(3)));
        // Returning the whole rest gives back the line's remaining money. Otherwise the price is
        // the dearest line price times the count, capped at the money left: 1112 × 500 / 1000 =
        // 556 cents.
        const qint64 money = count >= l.countLeft ? l.moneyLeft
                                                  : std::min(HalfUp(l.discPrice * count, 1000), l.moneyLeft);
        Card &c = m_cards[sale.card];
        Returns::Request q;
        q.card = c.code;
        q.saleCostId = sale.costId;
        CartLine cl;
        cl.goodsId = l.code;
        cl.goodsCount = double(count) / 1000;
        cl.sumPrice = double(money) / 100;
        q.lines << cl;
        q.amount = double(money) / 100;
        q.costStand = kCostStand;
        q.opKey = NewOperationKey();
        const Returns::Result r = Returns::Run(m_db, q);
        if (!Expect(r.ok(), money <= sale.amountLeft, r.message))
            return;
        Consumption ret;
        ret.costId = r.costId;
        ret.card = sale.card;
        ret.isReturn = true;
        ret.parent = k;
        // A stored card gets the money back on its balance. Any other card loses the points of the
        // money, capped at the points the sale still holds.
        if (c.kind == Stored) {
            ret.balance = money;
        } else {
            ret.score = -std::min(SalePoints(money), sale.pointsLeft);
            ret.pointsTaken = -ret.score;
        }
        ret.his = -money;
        ret.stock[l.goods] = count;
        ret.returned.append({j, {count, money}});
        m_goodsList[l.goods].stock += count;
        l.countLeft -= count;
        l.moneyLeft -= money;
        sale.amountLeft -= money;
        sale.pointsLeft -= ret.pointsTaken;
        ++sale.liveReturns;
        Apply(c, ret.balance, ret.score, ret.his);
        m_sales.append(ret);
    }

    void ExchangeGift()
    {
        m_what = QStringLiteral("exchange");
        const int i = PickCard();
        if (i < 0)
            return;
        Card &c = m_cards[i];
        Gift &g = m_gifts[Pick(int(m_gifts.size()))];
        const qint64 pieces = 1 + Pick(2);
        // The cart's points per piece may be stale: the gift list decides.
        const Exchange::Result r = Exchange::Run(
            m_db, {Typed(c.code), {{g.code, double(pieces), double(pieces), 1}}, NewOperationKey()});
        if (!Expect(r.ok(), c.score >= pieces * g.points, r.message))
            return;
        c.score -= pieces * g.points;
        g.stock -= pieces;
    }

    void Delete()
    {
        m_what = QStringLiteral("deletion");
        QList<int> live;
        for (int k = 0; k < m_sales.size(); ++k)
            if (!m_sales[k].deleted)
                live << k;
        if (live.isEmpty())
            return;
        const int k = live[Pick(int(live.size()))];
        Consumption &s = m_sales[k];
        Card &c = m_cards[s.card];
        Reversal::Result r = Reversal::Run(m_db, s.costId);
        // A sale that still has live returns must be refused.
        if (s.liveReturns > 0) {
            Expect(r.ok(), false, r.message);
            return;
        }
        // Deleting a consumption whose points the card no longer has must first be refused, with
        // the shortfall reported. It is then run again with the third argument set, and that first
        // refusal counts toward the refusals.
        const bool belowZero = s.score > 0 && c.score - s.score < 0;
        if (belowZero) {
            if (r.ok() || r.scoreShortfall != s.score - c.score) {
                Fail(QStringLiteral("a deletion that takes the score below zero was not asked about"));
                return;
            }
            ++m_refused;
            r = Reversal::Run(m_db, s.costId, true);
        }
        if (!Expect(r.ok(), true, r.message))
            return;
        c.balance -= s.balance;
        c.score -= s.score;
        c.his -= s.his;
        for (auto it = s.stock.begin(); it != s.stock.end(); ++it)
            m_goodsList[it.key()].stock -= it.value();
        s.deleted = true;
        // Deleting a return gives its count and money back to the sale's line, and its taken
        // points back to the sale.
        if (s.isReturn) {
            Consumption &sale = m_sales[s.parent];
            for (const auto &[j, back] : s.returned) {
                sale.lines[j].countLeft += back.first;
                sale.lines[j].moneyLeft += back.second;
                sale.amountLeft += back.second;
            }
            sale.pointsLeft += s.pointsTaken;
            --sale.liveReturns;
        }
    }

    void StockMovement()
    {
        m_what = QStringLiteral("stock movement");
        Goods &g = m_goodsList[m_goods[Pick(int(m_goods.size()))]];
        const bool in = Chance(60);
        // q is 0 to 4999 thousandths, plus one piece half of the time, so 0 can occur and must be
        // refused.
        const qint64 q = qint64(Pick(5000)) + (Chance(50) ? 0 : 1000);
        const QString text = QString::number(double(q) / 1000, 'f', 3);
        const Outcome o = goods::BookStockMovement(m_db, {g.code, g.code, in ? StockIn : StockReturn, text, {}});
        // Stock in is allowed for any positive quantity. Stock out needs positive stock that
        // covers the quantity.
        const bool allowed = q > 0 && (in || (g.stock > 0 && q <= g.stock));
        if (!Expect(o.stored(), allowed, o.message))
            return;
        g.stock += in ? q : -q;
    }

    void Rename()
    {
        m_what = QStringLiteral("goods rename");
        Goods &g = m_goodsList[m_goods[Pick(int(m_goods.size()))]];
        // New codes run R001, R002 and so on. The stock field is sent empty, so the count stays as
        // it is, and the old sales keep their old code.
        const QString code = QStringLiteral("R%1").arg(++m_renames, 3, 10, QLatin1Char('0'));
        const Outcome o = goods::ModifyGoods(m_db, g.code, {code, QStringLiteral("商品%1").arg(code), QStringLiteral("01"),
                                                            QStringLiteral("个"), QStringLiteral("0"), Cents(g.price),
                                                            QString(), QStringLiteral("0")});
        if (!Expect(o.stored(), true, o.message))
            return;
        g.code = code;
    }

    // Requests a screen would never send: each is refused and changes nothing.
    void Nonsense()
    {
        // Nothing changes in the model, so the next Compare confirms that the refused request
        // touched nothing.
        m_what = QStringLiteral("refused request");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const int i = PickCard(Stored);
        switch (Pick(4)) {
        case 0:
            if (i >= 0) {
                const members::TransferResult r =
                    members::TransferBalance(m_db, {m_cards[i].code, m_cards[i].code.toLower(), 1.0});
                Expect(r.outcome.stored(), false, r.outcome.message);
            }
            break;
        case 1:
            if (i >= 0 && PickCard(Stored) >= 0) {
                // The target card is drawn again here and may be the source; the NaN amount alone
                // must be refused.
                const members::TransferResult r = members::TransferBalance(m_db, {m_cards[i].code, m_cards[PickCard(Stored)].code, nan});
                Expect(r.outcome.stored(), false, r.outcome.message);
            }
            break;
        case 2: {
            const Goods &g = m_goodsList[m_goods[0]];
            const Outcome o = goods::BookStockMovement(m_db, {g.code, g.code, StockIn,
                                                              Chance(50) ? QStringLiteral("nan") : QStringLiteral("1e-5"), {}});
            Expect(o.stored(), false, o.message);
            break;
        }
        default:
            if (i >= 0) {
                Checkout::Request q;
                q.card = m_cards[i].code;
                const Goods &g = m_goodsList[m_goods[0]];
                CartLine cl;
                cl.goodsId = g.code;
                cl.goodsPrice = double(g.price) / 100;
                cl.goodsCount = nan;
                cl.goodsDisc = 1;
                q.lines << cl;
                q.amount = 1;
                q.cashTicked = true;
                const Checkout::Result r = Checkout::Run(m_db, q);
                Expect(r.ok(), false, r.message);
            }
        }
    }

    db::Database &m_db;
    QRandomGenerator m_rng;
    QList<Card> m_cards;
    QList<Goods> m_goodsList;
    // Indices of the goods that operations pick from; old sales keep their own goods index in
    // their lines.
    QList<int> m_goods;
    QList<Gift> m_gifts;
    // Holds sales, count uses and returns together. Deleted entries stay in the list, marked as
    // deleted.
    QList<Consumption> m_sales;
    QList<Recharge> m_recharges;
    int m_renames = 0;
    int m_step = 0;
    int m_refused = 0;
    QString m_what;
    QString m_mismatch;
};

} // namespace

RunResult Run(db::Database &db, quint32 seed, int steps, int booksEvery)
{
    // A fresh Runner for each call, so no state carries over from one run to the next.
    return Runner(db, seed).Go(steps, booksEvery);
}

} // namespace model
