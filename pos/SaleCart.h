#pragma once
// The carts of the counter: T_SaleGoodsTemp holds the lines of the sale or return in
// progress, T_ScoreExGoodsTemp the gifts of the exchange in progress. These classes are
// the only code that reads or writes those tables. A cart belongs to its open screen:
// the screen empties it when it opens and when it closes, so lines left by a crash are
// never booked into the next sale.

#include "platform/db/Database.h"

#include <QList>
#include <QString>

struct CartLine {
    qint64 id = 0;
    QString goodsId;
    QString goodsName;
    double goodsPrice = 0;       // sale price when the line was added
    double goodsCount = 0;       // quantity, three decimals
    double goodsDisc = 0;        // rate applied
    double goodsDiscPrice = 0;   // unit price after the rate, to the cent
    double sumPrice = 0;         // line amount, to the cent
};

class SaleCart {
public:
    explicit SaleCart(db::Database &d) : m_db(d) {}

    void Empty();
    // The lines in the order they were added, as the grid shows them.
    db::Result Rows() const;
    QList<CartLine> Lines() const;
    bool Contains(const QString &goodsId) const;
    // Adds a line for the card; quantity and amounts are stored as given (rounded by
    // the caller's rules). Throws db::DbError.
    void Add(const QString &card, const CartLine &line);
    void Remove(qint64 id);
    // Puts the lines back when the cart lost them (a server connection opened again after
    // a cut keeps no cart): what the clerk entered stays. Throws db::DbError.
    void Restore(const QString &card, const QList<CartLine> &lines);
    // New quantity of a line; its amount is recomputed from the rounded unit price,
    // so it may differ by a cent from the line as added.
    void SetQuantity(qint64 id, double quantity);
    // Sum of the line amounts, to the cent.
    double Total() const;

private:
    db::Database &m_db;
};

struct ExchangeLine {
    QString goodsId;
    double exCount = 0;   // pieces
    double score = 0;     // points for all pieces
    double oneScore = 0;  // points for one piece
};

class ExchangeCart {
public:
    explicit ExchangeCart(db::Database &d) : m_db(d) {}

    void Empty();
    // The lines with the gift names, as the grid shows them.
    db::Result Rows() const;
    QList<ExchangeLine> Lines() const;
    // One more piece of the gift (a new line at one piece when it is not listed).
    void AddPiece(const QString &goodsId, double oneScore);
    void SetPieces(const QString &goodsId, double pieces, double oneScore);
    void Remove(const QString &goodsId);
    // As SaleCart::Restore.
    void Restore(const QList<ExchangeLine> &lines);
    // Points of all lines.
    double Total() const;

private:
    db::Database &m_db;
};

// Empties the sale and the exchange carts (at start-up). Throws db::DbError.
void EmptyCarts(db::Database &d);
