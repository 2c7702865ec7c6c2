/*
 * Keeps the counter carts in two database tables, with every method running one statement or
 * combining the others. Lines turns the rows of Rows into structs. Restore refills a cart only
 * when it is empty, and Total sums the stored line amounts.
 */
#include "SaleCart.h"

#include "core/Money.h"

void SaleCart::Empty()
{
    // Empties the whole table, whatever card the lines were added for.
    m_db.exec(QStringLiteral("Delete from T_SaleGoodsTemp"));
}

db::Result SaleCart::Rows() const
{
    return m_db.query(QStringLiteral("select * from T_SaleGoodsTemp order by ID"));
}

QList<CartLine> SaleCart::Lines() const
{
    const db::Result r = Rows();
    QList<CartLine> lines;
    for (int i = 0; i < r.rowCount(); ++i) {
        // Reads the named column of row i.
        auto v = [&](const char *c) { return r.value(i, QString::fromLatin1(c)); };
        lines.append({v("ID").asInt(), v("GoodsID").asString(), v("GoodsName").asString(), v("GoodsPrice").asFloat(),
                      v("GoodsCount").asFloat(), v("GoodsDisc").asFloat(), v("GoodsDiscPrice").asFloat(),
                      v("SumPrice").asFloat()});
    }
    return lines;
}

bool SaleCart::Contains(const QString &goodsId) const
{
    return !m_db.query(QStringLiteral("select GoodsID from T_SaleGoodsTemp where GoodsID=?"), {goodsId}).isEmpty();
}

void SaleCart::Add(const QString &card, const CartLine &line)
{
    // The ID column is not given here. The quantity is stored at three decimals and the unit and
    // line amounts to the cent, while price and rate are stored as passed.
    m_db.exec(QStringLiteral("Insert into T_SaleGoodsTemp(GoodsID,CardID,GoodsName,GoodsPrice,GoodsCount,GoodsDisc,"
                             "GoodsDiscPrice,SumPrice) values(?,?,?,?,?,?,?,?)"),
              {line.goodsId, card, line.goodsName, line.goodsPrice, money::RoundQuantity(line.goodsCount),
               line.goodsDisc, money::RoundCents(line.goodsDiscPrice), money::RoundCents(line.sumPrice)});
}

void SaleCart::Remove(qint64 id)
{
    m_db.exec(QStringLiteral("Delete from T_SaleGoodsTemp where ID=?"), {id});
}

void SaleCart::Restore(const QString &card, const QList<CartLine> &lines)
{
    // A cart that still has any line is left alone, so lines are never doubled.
    if (!Lines().isEmpty())
        return;
    for (const CartLine &l : lines)
        Add(card, l);
}

void SaleCart::SetQuantity(qint64 id, double quantity)
{
    const db::Result r = m_db.query(QStringLiteral("select GoodsDiscPrice from T_SaleGoodsTemp where ID=?"), {id});
    // An unknown ID changes nothing.
    if (r.isEmpty())
        return;
    const double q = money::RoundQuantity(quantity);
    // Example: a unit price stored as 3.33 at quantity 3 gives 9.99, while ComputeLine from the
    // unrounded 3.333 gives 10.00.
    m_db.exec(QStringLiteral("Update  T_SaleGoodsTemp set GoodsCount=?,SumPrice=? where ID=?"),
              {q, money::RoundCents(r.value(0, 0).asFloat() * q), id});
}

double SaleCart::Total() const
{
    return money::RoundCents(
        m_db.query(QStringLiteral("select Sum(SumPrice) from T_SaleGoodsTemp")).value(0, 0).asFloat());
}

void ExchangeCart::Empty()
{
    m_db.exec(QStringLiteral("Delete from T_ScoreExGoodsTemp"));
}

db::Result ExchangeCart::Rows() const
{
    return m_db.query(QStringLiteral("select GoodsID,(select GoodsName from D_ExchangeGoods b where a.GoodsID=b.Code) as "
                                     "GoodsName, ExCount,Score,OneScore from T_ScoreExGoodsTemp a "));
}

QList<ExchangeLine> ExchangeCart::Lines() const
{
    const db::Result r = Rows();
    QList<ExchangeLine> lines;
    for (int i = 0; i < r.rowCount(); ++i)
        lines.append({r.value(i, QStringLiteral("GoodsID")).asString(), r.value(i, QStringLiteral("ExCount")).asFloat(),
                      r.value(i, QStringLiteral("Score")).asFloat(), r.value(i, QStringLiteral("OneScore")).asFloat()});
    return lines;
}

void ExchangeCart::AddPiece(const QString &goodsId, double oneScore)
{
    // exec returns the number of rows changed, and 0 means the gift has no line yet. The new line
    // then starts at one piece with Score equal to oneScore.
    if (m_db.exec(QStringLiteral("update  T_ScoreExGoodsTemp set ExCount=ExCount+1,Score=Score+? where GoodsID=?"),
                  {oneScore, goodsId})
        == 0)
        m_db.exec(QStringLiteral("Insert into T_ScoreExGoodsTemp(GoodsID,ExCount,Score,OneScore) values(?,1,?,?)"),
                  {goodsId, oneScore, oneScore});
}

void ExchangeCart::SetPieces(const QString &goodsId, double pieces, double oneScore)
{
    // Score is recomputed as pieces × oneScore without rounding. A gift without a line changes
    // nothing.
    m_db.exec(QStringLiteral("Update  T_ScoreExGoodsTemp  set ExCount=?,Score=? where GoodsID=?"),
              {pieces, pieces * oneScore, goodsId});
}

void ExchangeCart::Remove(const QString &goodsId)
{
    m_db.exec(QStringLiteral("Delete from  T_ScoreExGoodsTemp  where GoodsID=?"), {goodsId});
}

void ExchangeCart::Restore(const QList<ExchangeLine> &lines)
{
    if (!Lines().isEmpty())
        return;
    for (const ExchangeLine &l : lines) {
        // The cart is empty here, so AddPiece creates the line and SetPieces then sets its real
        // count and points.
        AddPiece(l.goodsId, l.oneScore);
        SetPieces(l.goodsId, l.exCount, l.oneScore);
    }
}

double ExchangeCart::Total() const
{
    // An empty cart totals 0 instead of a null sum.
    return m_db.query(QStringLiteral("select IIf(isnull(sum(Score)),0,sum(Score)) from T_ScoreExGoodsTemp"))
        .value(0, 0)
        .asFloat();
}

void EmptyCarts(db::Database &d)
{
    SaleCart(d).Empty();
    ExchangeCart(d).Empty();
}
