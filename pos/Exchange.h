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

struct Request {
    QString card;
    QList<ExchangeLine> lines;
};

struct Result : PosOutcome {
    double spent = 0;       // points taken
    double scoreLeft = 0;   // memberScore afterwards
};

// Refused when a line has no pieces or the points stored now do not cover the list.
Result Run(db::Database &d, const Request &request);

} // namespace Exchange
