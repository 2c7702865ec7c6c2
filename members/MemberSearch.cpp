#include "MemberSearch.h"
#include "core/Routines.h"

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

} // namespace members
