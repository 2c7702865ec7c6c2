#pragma once
// The three kinds of member card, as T_MemberInfo.memberKind stores them (1..3).

#include <QString>
#include <optional>

namespace cards {

enum CardKind { DiscountCard = 1, StoredValueCard = 2, CountCard = 3 };

// The kind of a stored MemberKind text; nothing for an unknown code.
inline std::optional<CardKind> KindOf(const QString &memberKind)
{
    const QString k = memberKind.trimmed();
    if (k == QLatin1String("1"))
        return DiscountCard;
    if (k == QLatin1String("2"))
        return StoredValueCard;
    if (k == QLatin1String("3"))
        return CountCard;
    return std::nullopt;
}

} // namespace cards
