#pragma once
// The card settings as operations: member levels (D_MemberLevel) and discount styles
// (D_CardCheapStyle), checked and stored without a window. The screen hands over the
// texts as typed and shows what comes back.

#include "core/Outcome.h"

#include <QString>

namespace db {
class Database;
}

namespace cardsettings {

// The edit a refusal puts the focus on.
enum class Field { None, LevelId, LevelName, LevelRate, LevelScoreUp, LevelScoreDown, StyleId, StyleName, StyleKind,
                   StyleCost, StyleCredit };

struct Result {
    Outcome outcome;
    Field field = Field::None;   // for a refusal
    bool stored() const { return outcome.stored(); }
};

// The largest number the 8-digit score and amount edits hold.
constexpr double kMaxEightDigits = 99999999;

struct LevelInput {
    QString originalId;   // the code of the row being edited; empty for a new level
    QString id, name, rate, scoreUp, scoreDown;   // as typed
};
// The checks a level passes before anything is read: codes and names given, a rate, a
// band of whole numbers of at most 8 digits whose lower bound is not above the upper one.
Result CheckLevel(const LevelInput &level);
// A rate as stored: between 0 (pays nothing) and 1 (no discount), two decimals.
double StoredRate(double typed);
// Checks the level, its code against the other levels and stores it (SysSet 0) in one
// transaction. A built-in level is never changed.
Result SaveLevel(db::Database &db, const LevelInput &level);
// Deletes a level that is not built in; members holding it keep its code.
Result DeleteLevel(db::Database &db, const QString &id);

struct StyleInput {
    QString originalId;     // the code of the row being edited; empty for a new style
    QString id, name, kind;
    QString cheapMoney;     // what the payment buys: yuan per 100 ("01") or uses ("02")
    QString costMoney;      // price of the uses of a "02" style; "01" always costs 100
};
Result CheckStyle(const StyleInput &style);
// Checks the style, its code against the other styles and stores it with its description
// (sysSet 0) in one transaction. A built-in style is never changed.
Result SaveStyle(db::Database &db, const StyleInput &style);
// Whether a member holds the style. Throws db::DbError.
bool StyleInUse(db::Database &db, const QString &id);
// Deletes a style no member holds (checked again in the deleting transaction).
Result DeleteStyle(db::Database &db, const QString &id);

} // namespace cardsettings
