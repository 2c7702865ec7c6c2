#pragma once
// Goods return: lines of one sale of the card come back as a consumption of its own with
// negative amounts that names the sale. At most what the sale bought less what earlier
// returns of it took back; the money goes back the way the sale was paid.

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

// The goods of a sale as the return screen lists them, one row per goods: goodsiD,
// GoodsName, GoodsPrice, GoodsDisc, GoodsCount (what may still be returned),
// GoodsDiscPrice, SumPrice. Goods since deleted from the catalogue are not listed.
db::Result ReturnableLines(db::Database &d, const QString &saleCostId);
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
};

struct Result : PosOutcome {
    QString costId;
    double amount = 0;
    SaleRules::Refund refund;
    int points = 0;          // taken back
    int ifMoney = 0;         // how the money goes back, coded as the sale's IfMoney
    QString memo;            // remark with the refund note
    QString logText;
};

// What the return would do, without writing (for the confirmation).
Result Check(db::Database &d, const Request &request);
// Books the return; writes nothing when refused or when a statement fails.
Result Run(db::Database &d, const Request &request);
// The confirmation: the question and how the money goes back.
QString Confirmation(const Result &plan, bool storedValueCard);

} // namespace Returns
