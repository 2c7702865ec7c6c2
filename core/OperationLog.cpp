#include "OperationLog.h"
#include "DM.h"

namespace oplog {

void Write(db::Database &db, const QString &text)
{
    // Bound, so a quote in the text cannot lose the line.
    db.exec(QStringLiteral("Insert into T_SysLog(OperDate,UserMan,OperInfo) values(now(),?,?)"), {CurUserCode, text});
}

books::Entry Entry(const QString &operation, const QString &costId, const QVariant &refId, const QString &remark)
{
    return {operation, costId, refId, remark, CurUserCode};
}

} // namespace oplog
