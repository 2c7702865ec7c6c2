/*
 * Builds the reminder list statements from one shared select with bound parameters, finds due
 * birthdays in two steps, and writes reminders and settings inside transactions. BirthdaysWithin
 * reads the oldest and newest stored birthdays, has BirthdayCandidates turn the ranges from
 * BirthdayWindow into one date range per year of birth, then keeps only the rows IsBirthdayDue
 * accepts and orders them by DaysUntilBirthday. AnythingDue reuses RemindersDueOn and
 * BirthdaysWithin. The writes catch db::DbError and report failure through their return value.
 */
#include "Reminders.h"

#include "core/Routines.h"

#include <algorithm>
#include <vector>

namespace reminders {

namespace {

// Reminders of deleted members are left out rather than shown without a name.
const char *kReminderSelect =
    "select a.ID, a.CardID,a.TipOFFMode,(select TipStyle  from D_TipOffStyle c where c.ID=a.TipOFFMode) as TipStyle ,"
    "a.TipOffDate,a.TipOffContent,a.TipOffState,IIf(a.TipOffState=1,'未联系','已联系') as TipOffState1,"
    "a.TipOffResult,a.TipOffDate_Intro, memberName,Mobile,Tel  from T_TipOffSet a,T_MemberInfo b "
    "where a.CardID=b.CodeID ";

// Both list builders append this after every filter, since the order clause has to end the
// statement.
const char *kNewestFirst = " order by a.AddDate desc";

const QString kSaveFailed = QStringLiteral("设置提醒保存失败！");

// "a or b or c ..." grouped as a balanced tree: SQLite's parser overflows on a long
// chain of nested terms.
QString AnyOf(const QStringList &terms)
{
    if (terms.size() == 1)
        return terms.first();
    // Halving keeps the nesting depth near log2 of the count: four terms give ((a) or (b)) or ((c)
    // or (d)). At least one term is needed; when it has none, BirthdayCandidates writes 1=0
    // instead of calling this.
    const qsizetype half = terms.size() / 2;
    return QStringLiteral("(") + AnyOf(terms.mid(0, half)) + QStringLiteral(") or (") + AnyOf(terms.mid(half))
           + QStringLiteral(")");
}

} // namespace

ListQuery FilteredReminders(const QString &stateValue, const QString &modeValue, const QString &searchText)
{
    ListQuery q{QString::fromUtf8(kReminderSelect), {}};
    // State "0" and mode "9999" mean no filter; any other text is bound as a number through toInt,
    // which gives 0 for non-numeric text.
    if (!stateValue.isEmpty() && stateValue != QLatin1String("0")) {
        q.sql += QStringLiteral(" and a.TipOffState=?");
        q.params << stateValue.toInt();
    }
    if (!modeValue.isEmpty() && modeValue != QLatin1String("9999")) {
        q.sql += QStringLiteral(" and a.TipOFFMode=?");
        q.params << modeValue.toInt();
    }
    if (!searchText.isEmpty()) {
        q.sql += QStringLiteral(" and (a.cardID like ? or b.memberName like ?)");
        // One pattern is bound to both placeholders, so a row matches when either the card number
        // or the member name contains the text.
        const QString pattern = LikeContains(searchText);
        q.params << pattern << pattern;
    }
    q.sql += QLatin1String(kNewestFirst);
    return q;
}

ListQuery RemindersDueOn(const QDate &day)
{
    const DueTexts due = DueTextsOn(day);
    // The four values follow the placeholders in order. For 2026-12-12, a Saturday, they are
    // 2026-12-12, a contains pattern of $6;, 12 and 12-12, so a weekly reminder stored as $1;$6;
    // matches through like while the other modes must match exactly.
    return {QString::fromUtf8(kReminderSelect)
                + QStringLiteral(" and ((a.TipOFFMode=1 and a.TipOffDate=?) or (a.TipOFFMode=2 and a.TipOffDate like ?)"
                                 " or (a.TipOFFMode=3 and a.TipOffDate=?) or (a.TipOFFMode=4 and a.TipOffDate=?))")
                + QLatin1String(kNewestFirst),
            {due.once, LikeContains(due.weekday), due.monthDay, due.yearDay}};
}

ListQuery BirthdayCandidates(const QDate &today, int keepDays, int firstYear, int lastYear)
{
    // One date range per year of birth, so that the stored birthday's own index finds them.
    ListQuery q{QStringLiteral("select codeid,memberName,format(birthday,'yyyy-mm-dd') as birthday,mobile,tel,Addr,"
                               "IDCard from T_MemberInfo where "),
                {}};
    // 29 February of a year without it is no date (a server refuses it): the range starts
    // on 1 March and ends on 28 February instead, which holds the same birthdays.
    const auto day = [](int year, const QString &monthDay, bool end) {
        const QDate d(year, monthDay.left(2).toInt(), monthDay.mid(3, 2).toInt());
        // From 02-29 in 2023 becomes 2023-03-01 and to 02-29 becomes 2023-02-28; in 2024 both stay
        // 2024-02-29.
        const QDate valid = d.isValid() ? d : end ? QDate(year, 2, 28) : QDate(year, 3, 1);
        return valid.toString(QStringLiteral("yyyy-MM-dd"));
    };
    QStringList terms;
    for (const MonthDayRange &r : BirthdayWindow(today, keepDays)) {
        for (int year = firstYear; year <= lastYear; ++year) {
            terms << QStringLiteral("birthday between ? and ?");
            // The end gets 23:59:59 so that a birthday stored with a time of day on the last date
            // still falls inside. Two ranges over births from 1950 to 2000 give 102 terms and 204
            // parameters.
            q.params << day(year, r.from, false) << day(year, r.to, true) + QStringLiteral(" 23:59:59");
        }
    }
    q.sql += terms.isEmpty() ? QStringLiteral("1=0") : AnyOf(terms);
    return q;
}

db::Result BirthdaysWithin(db::Database &db, const QDate &today, int keepDays)
{
    const db::Result span = db.query(QStringLiteral(
        "select (select min(birthday) from T_MemberInfo where birthday>='1'),(select max(birthday) from T_MemberInfo)"));
    const int firstYear = span.value(0, 0).asString().left(4).toInt();
    const int lastYear = span.value(0, 1).asString().left(4).toInt();
    // When no minimum is found firstYear is 0 and lastYear + 1 is passed instead, so the year loop
    // is empty and the statement selects nothing through 1=0.
    const ListQuery q = BirthdayCandidates(today, keepDays, firstYear > 0 ? firstYear : lastYear + 1, lastYear);
    db::Result candidates = db.query(q.sql, q.params);

    struct Due {
        int row;
        int days;
    };
    std::vector<Due> due;
    const int birthdayColumn = candidates.columnIndex(QStringLiteral("birthday"));
    for (int row = 0; row < candidates.rowCount(); ++row) {
        const QString text = candidates.value(row, birthdayColumn).asString();   // yyyy-mm-dd
        // The candidate statement formats birthday as yyyy-mm-dd, so the fixed offsets 0, 5 and 8
        // read year, month and day.
        const QDate birthday(QStringView(text).left(4).toInt(), QStringView(text).mid(5, 2).toInt(),
                             QStringView(text).mid(8, 2).toInt());
        if (IsBirthdayDue(birthday, today, keepDays))
            due.push_back({row, DaysUntilBirthday(birthday, today)});
    }
    // stable_sort keeps the database's order among members with the same number of days left.
    std::stable_sort(due.begin(), due.end(), [](const Due &a, const Due &b) { return a.days < b.days; });

    // The rows move over to the list, nearest birthday first, with their days appended.
    db::Result listed;
    // Columns and their yes/no flags each gain one entry, so both stay as long as every row, which
    // gains its day count as its last value.
    listed.m_columns = candidates.m_columns;
    listed.m_columns << QStringLiteral("birthCount");
    listed.m_yesNo = candidates.m_yesNo;
    listed.m_yesNo << false;
    listed.m_rows.reserve(qsizetype(due.size()));
    for (const Due &d : due) {
        listed.m_rows << std::move(candidates.m_rows[d.row]);
        listed.m_rows.last() << d.days;
    }
    return listed;
}

bool AnythingDue(db::Database &db, const QDate &today, int keepDays)
{
    try {
        const ListQuery tips = RemindersDueOn(today);
        // The birthday query runs only when no reminder is due, since || stops at the first true
        // operand.
        return !db.query(tips.sql, tips.params).isEmpty() || !BirthdaysWithin(db, today, keepDays).isEmpty();
    } catch (const db::DbError &) {
        return false;
    }
}

SaveResult SaveReminder(db::Database &db, const ReminderRequest &request)
{
    auto refuse = [](SaveResult::Status status, const char *message) {
        return SaveResult{status, QString::fromUtf8(message), 0};
    };
    // The checks run in this order and the first one failing sets the status: card, content,
    // weekdays of a weekly reminder, then mode range and empty date. Mode 0, from an unknown combo
    // value, ends in Failed.
    if (request.cardId.trimmed().isEmpty())
        return refuse(SaveResult::NoCard, "请选择会员卡!");
    if (request.content.isEmpty())
        return refuse(SaveResult::NoContent, "请填入提醒的内容!");
    const Recurrence &rec = request.recurrence;
    if (rec.mode == Weekly && WeekdaysOf(rec.date).isEmpty())
        return refuse(SaveResult::NoWeekday, "请选择提醒的日期!");
    // Any month and day may be chosen for a yearly reminder: one on a day no year has
    // (2-30, 4-31) is simply never due, 2-29 only in leap years (IsDueOn).
    if (rec.mode < Once || rec.mode > Yearly || rec.date.isEmpty())
        return refuse(SaveResult::Failed, "设置提醒保存失败！");

    try {
        // The member check and the write share this transaction; each early return inside it
        // leaves before commit is reached.
        db::Transaction tx(db);
        // A reminder of a card without a member would never be listed.
        if (db.query(QStringLiteral("select CodeID from T_MemberInfo where CodeID=?"), {request.cardId}).isEmpty())
            return {SaveResult::Failed, kSaveFailed, 0};
        qint64 id = request.id;
        if (id == 0) {
            db.exec(QStringLiteral("Insert into T_TipOffSet(AddDate,CardID,TipOFFMode,TipOffDate,TipOffDate_Intro,"
                                   "TipOffContent,TipOffState) values(Now(),?,?,?,?,?,1)"),
                    {request.cardId, rec.mode, rec.date, rec.intro, request.content.trimmed()});
            // A new reminder always starts with state 1 and the current time as AddDate; its ID
            // comes from lastInsertId and is handed back in SaveResult.
            id = db.lastInsertId();
        } else if (db.exec(QStringLiteral("Update T_TipOffSet set CardID=?,TipOFFMode=?,TipOffDate=?,TipOffDate_Intro=?,"
                                          "TipOffContent=?,TipOffState=?,TipOffResult=? where ID=?"),
                           {request.cardId, rec.mode, rec.date, rec.intro, request.content.trimmed(), request.state,
                            request.result.trimmed(), id})
                   == 0) {
            // For the update exec reports the count of changed rows; 0 means no reminder with this
            // ID is left.
            return {SaveResult::Failed, kSaveFailed, 0};   // deleted meanwhile
        }
        tx.commit();
        return {SaveResult::Saved, QString(), id};
    } catch (const db::DbError &) {
        return {SaveResult::Failed, kSaveFailed, 0};
    }
}

bool DeleteReminder(db::Database &db, qint64 id, QString *error)
{
    try {
        db::Transaction tx(db);
        // The changed row count is not checked, so deleting an ID that no longer exists still
        // returns true.
        db.exec(QStringLiteral("Delete from T_TipOffSet where ID=?"), {id});
        tx.commit();
        return true;
    } catch (const db::DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

bool SetRemindAtStartup(db::Database &db, bool on, QString *error)
{
    try {
        db::Transaction tx(db);
        // Without a where clause every row of T_SysSet gets the value, 1 for on and 0 for off.
        db.exec(QStringLiteral("Update T_SysSet set IfUse_RemindWin=?"), {on ? 1 : 0});
        tx.commit();
        return true;
    } catch (const db::DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
}

} // namespace reminders
