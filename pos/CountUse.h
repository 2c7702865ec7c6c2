#pragma once
// A count card consumes uses: one header row, the remaining and cumulative uses, the log
// line, in one transaction.

#include "PosData.h"

#include <QString>

namespace CountUse {

inline const QString kTooMany = QStringLiteral("输入的消费次数，不能大于剩余的次数！");
inline const QString kNoUses = QStringLiteral("消费次数不能为0次或者空！");
inline const QString kNotCountCard = QStringLiteral("此卡不是计次卡，不能计次消费！");
inline const QString kFailed = QStringLiteral("消费保存失败！");

struct Request {
    QString card;
    qint64 uses = 0;
    QString remark;
    QString opKey = {};   // the counter's key of this use (NewOperationKey)
};

struct Result : PosOutcome {
    QString costId;
    bool repeated = false;   // the key was stored already: nothing booked this time
};

// Refused when the uses are not positive or more than the card holds now.
Result Run(db::Database &d, const Request &request);

} // namespace CountUse
