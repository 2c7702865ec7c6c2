#pragma once
// Everything that writes the goods tables, as plain operations: the database and a
// request in, an Outcome out, one transaction inside.

#include "GoodsRules.h"
#include "core/Outcome.h"

namespace goods {

struct StockMovement {
    QString goodsId;
    QString goodsName;    // for the log line
    StockKind kind = StockIn;
    QString quantity;     // as typed: a positive number with at most three decimals
    QString remark;
};
// Books a stock in or stock return against the stock as it stands now and logs it.
Outcome BookStockMovement(db::Database &db, const StockMovement &movement);

struct GoodsRecord {
    QString goodsId;      // trimmed
    QString name;         // trimmed
    QString kindId;
    QString unit;
    QString buyPrice;     // texts of the number edits; empty counts as 0
    QString salePrice;
    QString quantity;     // opening stock of new goods
    QString lowestDiscount;
};
// Creates goods with their opening stock as a stock-in movement.
Outcome CreateGoods(db::Database &db, const GoodsRecord &goods);
// Changes goods; the stock is left exactly as it is stored (it moves only by
// movements and sales).
Outcome ModifyGoods(db::Database &db, const QString &oldGoodsId, const GoodsRecord &goods);
Outcome DeleteGoods(db::Database &db, const QString &goodsId);

// Categories: `storedKindId` empty adds one. Goods follow a category whose code changes.
Outcome SaveCategory(db::Database &db, const QString &storedKindId, const QString &kindId, const QString &name);
Outcome DeleteCategory(db::Database &db, const QString &kindId);

struct Gift {
    QString code;
    QString name;
    QString count;   // whole pieces
    QString score;   // points for one piece
};
// Gifts: `storedCode` empty adds one.
Outcome SaveGift(db::Database &db, const QString &storedCode, const Gift &gift);
Outcome DeleteGift(db::Database &db, const QString &code);

} // namespace goods
