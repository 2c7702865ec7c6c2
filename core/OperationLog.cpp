#include "OperationLog.h"
#include "DM.h"

namespace oplog {

void Write(db::Database &db, const QString &text)
{
    db.exec(QStringLiteral("Insert into T_SysLog(OperDate,UserMan,OperInfo) values(now(),?,?)"), {CurUserCode, text});
}

} // namespace oplog
