#pragma once
// Shared set-up of the reminder tests: an administrator logged in, a fixed "now", and
// members and reminders put straight into the database.

#include "support/TestEnv.h"

#include "core/Clock.h"
#include "core/DBGridEh.h"

#include <QStringList>

class RemindersTest : public KelvoTest {
protected:
    void SetUp() override
    {
        KelvoTest::SetUp();
        LoginAs(QStringLiteral("admin"));
        SetToday("2026-12-12");   // a Saturday
        SysSet.KeepDay = 7;
        SysSet.IfUse_Birthday = QStringLiteral("1");
        SysSet.IfUse_RemindWin = QStringLiteral("1");
    }

    static void SetToday(const char *date)
    {
        const QDateTime now(QDate::fromString(QString::fromLatin1(date), QStringLiteral("yyyy-MM-dd")), QTime(10, 0));
        Clock::setNow([now] { return now; });
    }

    void AddMember(const QString &card, const QString &name, const QString &birthday = QString())
    {
        db().exec(QStringLiteral("insert into T_MemberInfo(CodeID,memberName,Spell,memberKind,CurState,Mobile,birthday) "
                                 "values(?,?,'',2,1,'13900000000',?)"),
                  {card, name, birthday.isEmpty() ? QVariant() : QVariant(birthday + QStringLiteral(" 00:00:00"))});
    }

    // Added at the given moment, so that the lists' order (newest first) is known.
    qint64 AddReminder(const QString &card, int mode, const QString &date, const QString &content, int state = 1,
                       const QString &added = QStringLiteral("2026-12-01 10:00:00"))
    {
        db().exec(QStringLiteral("insert into T_TipOffSet(AddDate,CardID,TipOFFMode,TipOffDate,TipOffDate_Intro,"
                                 "TipOffContent,TipOffState) values(?,?,?,?,?,?,?)"),
                  {added, card, mode, date, date, content, state});
        return db().lastInsertId();
    }

    // A column of every row of a grid, in the order shown.
    static QStringList Column(DBGridEh *grid, const QString &field)
    {
        QStringList values;
        for (int row = 0; row < grid->RowCount(); ++row)
            values << grid->Value(row, field).asString().trimmed();
        return values;
    }

    static int RowOf(DBGridEh *grid, const QString &field, const QString &value)
    {
        return int(Column(grid, field).indexOf(value));
    }

    QString Stored(const char *column, qint64 id)
    {
        const db::Result r = db().query(QStringLiteral("select %1 from T_TipOffSet where ID=?").arg(QLatin1String(column)),
                                        {id});
        return r.isEmpty() ? QStringLiteral("<none>") : r.value(0, 0).asString();
    }
};
