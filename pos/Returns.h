#pragma once
// Goods return: lines of one sale of the card come back as a consumption of its own with
// negative amounts that names the sale. At most what the sale bought less what earlier
// returns of it took back, at the prices the sale stored; the last piece of a line
// brings back exactly what is left of the line. A stored-value card gets the amount on
// its balance however the sale was paid; other cards get cash and lose the points.

#include "PosData.h"
#include "SaleCart.h"
#include "SaleRules.h"

#include <QList>
#include <QString>

namespace Returns {

inline const QString kNothingChosen = QStringLiteral("没有选择退货商品，请选择");
inline const QString kBadQuantity = QStringLiteral("退货数量必须大于0！");
inline const QString kTooMany = QStringLiteral("退货数量超出了购买数量，不能退货！");
inline const QString kTwice = QStringLiteral("已存在退货列表中，不能再选择！");
inline const QString kTooMuchMoney = QStringLiteral("退货金额超出了消费金额，不能退货！");
inline const QString kNoSale = QStringLiteral("没有找到此小票的消费记录！");
inline const QString kOtherCard = QStringLiteral("该小票不是当前会员卡的消费，不能退货！");
inline const QString kIsReturn = QStringLiteral("该小票是退货记录，不能退货！");
inline const QString kQuestion = QStringLiteral("你确定要退货处理吗？");
inline const QString kFailed = QStringLiteral("退货不成功！");
inline const QString kBadAmount = QStringLiteral("退货金额必须是不小于0的金额，最多两位小数！");

// The goods of a sale as the return screen lists them, one row per goods: goodsiD,
// GoodsName, GoodsPrice, GoodsDisc, GoodsCount (what may still be returned),
// GoodsDiscPrice, SumPrice, SumLeft (money of the line not yet returned). Goods since
// deleted from the catalogue, renamed, or whose code now names other goods, are not
// listed: the sale's ledger rows tell which goods it sold.
db::Result ReturnableLines(db::Database &d, const QString &saleCostId);
// What returning `count` of the goods of the sale gives back: the unit price after the
// rate times the count, and exactly what is left of the line for its last pieces; never
// more than is left of it. Throws db::DbError.
double LineAmount(db::Database &d, const QString &saleCostId, const QString &goodsId, double count);
// Why the consumption cannot be returned from for the card; empty when it can.
QString SaleRefusal(db::Database &d, const QString &saleCostId, const QString &card);
// Moment of the consumption as stored, empty when there is none.
QString SaleDate(db::Database &d, const QString &saleCostId);

struct Request {
    QString card;
    QString saleCostId;
    QList<CartLine> lines;   // goods, quantity and prices of each chosen line
    double amount = 0;       // return amount as the clerk confirmed it
    QString remark;
    int costStand = 0;
    QString opKey = {};           // the counter's key of this return (NewOperationKey)
};

struct Result : PosOutcome {
    QString costId;
    double amount = 0;
    SaleRules::Refund refund;
    int points = 0;          // taken back
    QString memo;            // the remark
    QString logText;
    bool repeated = false;   // the key was stored already: nothing booked this time
};

// What the return would do, without writing (for the confirmation).
Result Check(db::Database &d, const Request &request);
// Books the return; writes nothing when refused or when a statement fails.
Result Run(db::Database &d, const Request &request);
// The confirmation: the question and how the money goes back.
QString Confirmation(const Result &plan, bool storedValueCard);

} // namespace Returns
