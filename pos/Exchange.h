#pragma once
// Score exchange: the member's points buy the gifts of the exchange list; one row per
// gift, the gifts out of gift stock and the points off the member, in one transaction.

#include "PosData.h"
#include "SaleCart.h"

#include <QList>
#include <QString>

namespace Exchange {

inline const QString kNotEnough = QStringLiteral("您的会员积分不够，无法兑换！");
inline const QString kBadPieces = QStringLiteral("兑换数量必须大于0！");
inline const QString kEmpty = QStringLiteral("没有选择兑换商品，请选择！");
inline const QString kFailed = QStringLiteral("积分兑换失败！");
inline const QString kWholePieces = QStringLiteral("兑换数量必须是整数！");
inline const QString kNoGift = QStringLiteral("兑换商品[%1]已经不存在！");
inline const QString kNoCard = QStringLiteral("没有找到此会员卡，不能兑换！");

struct Request {
    QString card;
    QList<ExchangeLine> lines;   // gift and pieces; the points are read from the gift list
    QString opKey = {};               // the counter's key of this exchange (NewOperationKey)
};

struct Result : PosOutcome {
    double spent = 0;       // points taken
    double scoreLeft = 0;   // memberScore afterwards
    bool repeated = false;  // the key was stored already: nothing booked this time
};

// Refused when a line has no whole pieces, its gift is gone, or the points stored now
// do not cover the list at the gifts' points as stored now.
Result Run(db::Database &d, const Request &request);

} // namespace Exchange
