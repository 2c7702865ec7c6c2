#pragma once
// Deleting a consumption at the desk: its goods go back into stock (out again for a
// return), its rows go, and the member's totals get exactly what the consumption
// changed undone, in one transaction.

#include "PosData.h"

#include <QString>

namespace Reversal {

inline const QString kQuestion = QStringLiteral("你确定要删除当前消费吗？");
inline const QString kNotFound = QStringLiteral("没有找到此消费记录！");
inline const QString kFailed = QStringLiteral("删除消费失败！");
// Deleting a sale would give back its whole amount while its returns already gave part.
inline const QString kHasReturns = QStringLiteral("此消费已有退货记录，请先删除它的退货记录！");

struct Result : PosOutcome {
    QString card;
    QString logText;
};

Result Run(db::Database &d, const QString &costId);

} // namespace Reversal
