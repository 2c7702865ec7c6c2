#pragma once
// Checkout of a goods sale on its four payment paths: stock out, one goods line per cart
// line, the consumption header, the member's balance, score and totals, the level rule
// and the log line, all in one transaction.

#include "PosData.h"
#include "SaleCart.h"
#include "SaleRules.h"

#include <QList>
#include <QString>

namespace Checkout {

inline const QString kEmptyCart = QStringLiteral("你没有选择任何商品或者服务！不能结帐!");
inline const QString kBalanceTooLow = QStringLiteral("卡内余额不足，请你充值或者选择现金付款！");
inline const QString kBalanceCovers = QStringLiteral("你不用付现金，卡内金额可以直接支付！");
inline const QString kBadQuantity = QStringLiteral("商品数量必须大于0！");
inline const QString kBadAmount = QStringLiteral("应付金额不能小于0！");
inline const QString kNoCard = QStringLiteral("没有找到此会员卡，不能结帐！");
inline const QString kFailed = QStringLiteral("消费保存失败！");
inline const QString kNoGoods = QStringLiteral("商品[%1]已经不存在，不能结帐！");
inline const QString kPriceChanged = QStringLiteral("商品[%1]的价格已经改变，请删除后重新选择！");
inline const QString kBadRate = QStringLiteral("商品[%1]的折扣不正确，请删除后重新选择！");

struct Request {
    QString card;
    QList<CartLine> lines;
    double amount = 0;             // amount due as the clerk confirmed it
    bool cashTicked = false;       // "现金结帐"
    bool balancePlusCash = false;  // "储值卡金额+现金结帐" rather than "只用现金结帐"
    QString remark;
    int costStand = 0;             // yuan per score point
    bool stockMayGoNegative = true;   // the IfUse_LessZero setting is not "0"
    QString opKey = {};                 // the counter's key of this checkout (NewOperationKey)
};

struct Result : PosOutcome {
    SaleRules::PayPath path = SaleRules::PayPath::PlainSale;
    QString costId;
    double amount = 0;     // to the cent
    double cardPart = 0;   // taken from the balance
    double cashPart = 0;   // paid in cash (balance plus cash)
    int points = 0;
    QString logText;
    bool repeated = false;   // the key was stored already: nothing booked this time
};

// What the checkout would do with the card as it is stored now, without writing: the
// path, the parts and the points, or why it is refused.
Result Check(db::Database &d, const Request &request);
// Books the sale; writes nothing when refused or when a statement fails. Each line's
// goods, price and stock are read inside the transaction; the lines are stored at the
// stored price. A key found stored reports that consumption as done and books nothing.
Result Run(db::Database &d, const Request &request);

} // namespace Checkout
