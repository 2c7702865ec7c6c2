#pragma once
// Pieces the reminder screens share: named controls, and the two lists opened so that a
// failing statement is told to the operator and leaves an empty, usable list.

#include "Reminders.h"

#include <QString>

class DBGridEh;
class QComboBox;
class QPushButton;
class QWidget;

namespace reminders {

QComboBox *NamedCombo(QWidget *parent, const char *name, int minimumWidth = 0);

// Shows the rows of the query; on a database error the list is emptied and the error shown.
void ShowList(DBGridEh *grid, const ListQuery &query);
// Shows the birthdays due within keepDays days of today, likewise.
void ShowBirthdays(DBGridEh *grid, const QDate &today, int keepDays);

} // namespace reminders
