#pragma once
// The one member search: a typed text matched as a fragment against chosen columns of
// T_MemberInfo. The member list, the lookup dialogs and the consumption desk use it.

#include <QString>
#include <QVariantList>

namespace db {
class Database;
}

namespace members {

enum SearchColumn {
    ByCard = 1,
    ByMobile = 2,
    ByName = 4,
    ByIdCard = 8,
    BySpell = 16,
};

struct SearchCondition {
    QString sql;           // " and a.ID in (...)", empty for an empty text
    QVariantList params;
};

// The condition for a statement whose T_MemberInfo is aliased `a`: the members whose
// search key (T_MemberSearch, kept by the schema's triggers) holds the fragment, checked
// against the chosen columns when they are not all five. Finds what a fragment test of
// each chosen column finds.
SearchCondition MemberSearch(const QString &text, int columns);

// The stored code of the card whose number is exactly the text (letter case aside, as the
// database compares codes); empty when no card has it. A typed card number loads its
// card even when the same digits occur in another member's mobile or identity number.
QString ExactCard(db::Database &d, const QString &text);

} // namespace members
