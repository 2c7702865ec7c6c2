/*
 * Creates named combo boxes and fills a grid from a reminder query or from BirthdaysWithin,
 * catching db::DbError so that a failed statement ends in an empty list plus an error message
 * instead of an exception.
 */
#include "ReminderUi.h"

#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"

#include <QComboBox>
#include <QPushButton>

namespace reminders {

QComboBox *NamedCombo(QWidget *parent, const char *name, int minimumWidth)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(minimumWidth);
    return c;
}

void ShowList(DBGridEh *grid, const ListQuery &query)
{
    try {
        grid->SetResult(Db().query(query.sql, query.params));
    } catch (const db::DbError &e) {
        // An empty db::Result replaces what the grid held, so rows from an earlier load are not
        // left on screen after a failure.
        grid->SetResult(db::Result());
        Messages::Error(QStringLiteral("提醒列表读取失败：") + e.text());
    }
}

void ShowBirthdays(DBGridEh *grid, const QDate &today, int keepDays)
{
    try {
        grid->SetResult(BirthdaysWithin(Db(), today, keepDays));
    } catch (const db::DbError &e) {
        grid->SetResult(db::Result());
        Messages::Error(QStringLiteral("生日提醒读取失败：") + e.text());
    }
}

} // namespace reminders
