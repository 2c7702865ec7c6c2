#pragma once
// Deleting a consumption at the desk: its goods go back into stock (out again for a
// return), its rows go, and the member's totals get exactly what the consumption
// changed undone, in one transaction. What it changed is read from what it recorded:
// its ledger rows (the card part, the points and the stock of that very sale, on the
// goods as they are named now) and its header (the cumulative consumption), never from
// the card's present kind. A consumption older than the ledger goes by the card's kind.

#include "PosData.h"

#include <QString>

namespace Reversal {

inline const QString kQuestion = QStringLiteral("你确定要删除当前消费吗？");
inline const QString kNotFound = QStringLiteral("没有找到此消费记录！");
inline const QString kFailed = QStringLiteral("删除消费失败！");
// Deleting a sale would give back its whole amount while its returns already gave part.
inline const QString kHasReturns = QStringLiteral("此消费已有退货记录，请先删除它的退货记录！");

// The score would fall below zero (its points were spent since): the clerk is asked
// first, "否" the default.
inline const QString kScoreBelowZero =
    QStringLiteral("此消费的积分已被使用，删除后会员积分将少于零（差%1分），你确定要继续删除吗？");

struct Result : PosOutcome {
    QString card;
    QString logText;
    double scoreShortfall = 0;   // refused: how far below zero the score would go
};

// Refused with scoreShortfall set when the score would go below zero and
// `scoreBelowZeroAccepted` is false.
Result Run(db::Database &d, const QString &costId, bool scoreBelowZeroAccepted = false);

} // namespace Reversal
