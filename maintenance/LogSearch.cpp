#include "LogSearch.h"
#include "core/Routines.h"

namespace maintenance {

LogQuery BuildLogQuery(const LogFilter &f)
{
    // A range on the stored text (yyyy-MM-dd HH:mm:ss) so the date index serves; the
    // end day is included up to its last second.
    LogQuery q{QStringLiteral("select T_SysLog.rowid as LogRowID,OperDate,UserMan,OperInfo from T_SysLog "
                              "where OperDate>=? and OperDate<?"),
               {f.from.toString(Qt::ISODate), f.to.addDays(1).toString(Qt::ISODate)}};
    if (!f.operatorCode.isEmpty() && f.operatorCode != QLatin1String("9999")) {
        q.sql += QStringLiteral(" and UserMan=?");
        q.params << f.operatorCode;
    }
    if (!f.text.isEmpty()) {
        q.sql += QStringLiteral(" and OperInfo like ?");
        q.params << LikeContains(f.text);
    }
    if (!f.card.isEmpty()) {
        // Only where the number stands in brackets, as the log texts write card numbers.
        q.sql += QStringLiteral(" and OperInfo like ?");
        q.params << LikeContains(QLatin1Char('[') + f.card + QLatin1Char(']'));
    }
    q.sql += QStringLiteral(" order by OperDate Desc");
    return q;
}

bool DeleteLogLine(db::Database &db, qint64 rowId)
{
    return db.exec(QStringLiteral("delete from T_SysLog where rowid=?"), {rowId}) > 0;
}

} // namespace maintenance
