#pragma once
// The system parameters as an operation: the row of T_SysSet and the IfInputPW key of
// config.ini, checked and stored without a window.

#include "Outcome.h"

#include <QString>

namespace parameters {

struct Input {
    bool rowEdited = true;   // false: only the config.ini key is written
    bool birthday = false, balance = false, remindWin = false, costScore = false, autoMoveUp = false,
         lessZero = false, modiMoney = false, showChange = false, printPicket = false, printOperator = false;
    int keepDay = 0;
    QString costStand, getScore, lessMoney;   // as typed (empty counts as 0)
    QString unitName, footNote1, footNote2, footNote3, printName;
    bool inputPassword = false;               // config.ini [ParaSet] IfInputPW
};

struct Result {
    enum Field { None, CostStand, GetScore, LessMoney };
    Outcome outcome;
    Field field = None;   // the edit a refusal is about
};

// The checks before anything is written: whole numbers of points and yuan that are not
// negative, a threshold in yuan and cents that is not negative.
Result Check(const Input &input);
// Checks and stores: T_SysSet in one statement (when the row was edited), then the key of
// `configFile`. A refusal or a failure writes nothing further.
Result Save(db::Database &db, const Input &input, const QString &configFile);

// The automatic backup keys of config.ini ([ParaSet] IfAutoBack, IfAutoback_Clock; the
// hour only when it is on); false when the file could not be written.
bool SaveAutoBackup(bool on, const QString &hour, const QString &configFile);

} // namespace parameters
