#pragma once
// The reminder lists and the writes of the reminder screens: plain functions on the
// database, with the texts of a person bound as parameters.

#include "ReminderRules.h"
#include "platform/db/Database.h"

#include <QVariantList>

namespace reminders {

// A statement with its bound values; the lists remember theirs to reload after a change.
struct ListQuery {
    QString sql;
    QVariantList params;
};

// Every reminder of an existing member, newest first, filtered by contact state ("0" all),
// mode ("9999" all) and a text found literally in the card number or the member's name.
ListQuery FilteredReminders(const QString &stateValue, const QString &modeValue, const QString &searchText);
// The reminders due on the day, newest first; the contact state plays no part.
ListQuery RemindersDueOn(const QDate &day);

// Members born in firstYear..lastYear whose stored month and day fall in the birthday
// window (a few more than are due): the candidates BirthdaysWithin decides on.
ListQuery BirthdayCandidates(const QDate &today, int keepDays, int firstYear, int lastYear);
// Members whose birthday comes within keepDays days of today, the nearest first, with
// "birthday" as yyyy-MM-dd and "birthCount", the days until it. Throws db::DbError.
db::Result BirthdaysWithin(db::Database &db, const QDate &today, int keepDays);

// Whether any reminder or birthday is due today: the main window's check after the login.
// A failing statement counts as nothing due.
bool AnythingDue(db::Database &db, const QDate &today, int keepDays);

// A reminder to add (id 0) or to change.
struct ReminderRequest {
    qint64 id = 0;
    QString cardId;
    Recurrence recurrence;
    QString content;        // stored trimmed
    int state = 1;          // 1 not yet contacted, 2 contacted; a new reminder is always 1
    QString result{};       // stored trimmed; changes only
};

struct SaveResult {
    enum Status { Saved, NoCard, NoContent, NoWeekday, Failed };
    Status status = Failed;
    QString message;        // what the operator is told when not saved
    qint64 id = 0;
};
// Checks and stores the reminder in one transaction. A card that has no member, a
// reminder that no longer exists or a database error leave everything as it was.
SaveResult SaveReminder(db::Database &db, const ReminderRequest &request);

// Deletes one reminder; false with the error text when the database refuses.
bool DeleteReminder(db::Database &db, qint64 id, QString *error = nullptr);

// Stores whether today's reminders open after the login (T_SysSet.IfUse_RemindWin).
bool SetRemindAtStartup(db::Database &db, bool on, QString *error = nullptr);

} // namespace reminders
