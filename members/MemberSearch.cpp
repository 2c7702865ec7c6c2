#include "MemberSearch.h"
#include "core/Routines.h"
#include "platform/db/Database.h"

#include <QStringList>

namespace members {

SearchCondition MemberSearch(const QString &text, int columns)
{
    SearchCondition c;
    if (text.isEmpty())
        return c;
    static const std::pair<SearchColumn, const char *> names[] = {
        {ByCard, "CodeID"}, {ByMobile, "Mobile"}, {ByName, "memberName"}, {ByIdCard, "IDCard"}, {BySpell, "Spell"}};
    const QString pattern = LikeContains(text);
    QStringList terms;
    for (const auto &[column, name] : names) {
        if (!(columns & column))
            continue;
        terms << QStringLiteral("select ID from T_MemberInfo where %1 like ?").arg(QLatin1String(name));
        c.params << pattern;
    }
    c.sql = QStringLiteral(" and a.ID in (") + terms.join(QStringLiteral(" union ")) + QLatin1Char(')');
    return c;
}

QString ExactCard(db::Database &d, const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return {};
    const db::Result r = d.query(QStringLiteral("select CodeID from T_MemberInfo where CodeID=?"), {code});
    return r.isEmpty() ? QString() : r.value(0, 0).asString();
}

} // namespace members
