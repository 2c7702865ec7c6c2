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
    // The key holds all five texts, one a line: a member whose key holds the fragment has
    // it in one of them. Only when the search looks in fewer (or the fragment spans lines)
    // do the columns themselves decide among those members.
    c.sql = QStringLiteral(" and a.ID in (select ID from T_MemberSearch where SearchKey like ?)");
    c.params << pattern;
    constexpr int kAll = ByCard | ByMobile | ByName | ByIdCard | BySpell;
    if ((columns & kAll) == kAll && !text.contains(QLatin1Char('\n')))
        return c;
    QStringList terms;
    for (const auto &[column, name] : names) {
        if (!(columns & column))
            continue;
        terms << QStringLiteral("a.%1 like ?").arg(QLatin1String(name));
        c.params << pattern;
    }
    c.sql += terms.isEmpty() ? QStringLiteral(" and 1=0") : QStringLiteral(" and (") + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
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
