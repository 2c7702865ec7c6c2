/*
 * Registers the three reminder screens by name with Screens, each built by a factory that
 * constructs the dialog on the given parent. The TFrm_TipOffAdd entry also gets a demo hook that
 * fills the editor from the first weekly reminder in the data. Finally it installs the due check,
 * built on reminders::AnythingDue.
 */
#include "Register.h"
#include "Reminders.h"
#include "Ut_TipOffAdd.h"
#include "Ut_TipOffDay.h"
#include "Ut_TipOffSet.h"
#include "core/Clock.h"
#include "core/DM.h"
#include "core/ScreenRegistry.h"

namespace {

template <class T>
Screens::Factory factory()
{
    // The factory is a capture-less lambda, so one template instance serves each screen type.
    return [](QWidget *parent) -> TfrmDialog * { return new T(parent); };
}

// The editor on a weekly reminder of the demo data, as when it is changed.
void ShowDemoReminder(TfrmDialog *dialog)
{
    // A query error or no weekly reminder (TipOFFMode 2) leaves the editor as constructed.
    db::Result r;
    try {
        r = Db().query(QStringLiteral("select top 1 a.*,b.memberName from T_TipOffSet a,T_MemberInfo b "
                                      "where a.CardID=b.CodeID and a.TipOFFMode=2 order by a.ID"));
    } catch (const db::DbError &) {
        return;
    }
    if (r.isEmpty())
        return;
    // Every text field is trimmed; the ID is read as an int.
    auto text = [&](const char *c) { return r.value(0, QString::fromLatin1(c)).asString().trimmed(); };
    // The cast holds only because this hook is registered for TFrm_TipOffAdd alone.
    static_cast<TFrm_TipOffAdd *>(dialog)->SetReminder(r.value(0, QStringLiteral("ID")).asInt(), text("CardID"),
                                                        text("memberName"), text("TipOFFMode"), text("TipOffDate"),
                                                        text("TipOffContent"), text("TipOffState"),
                                                        text("TipOffResult"));
}

} // namespace

void RegisterReminderScreens()
{
    Screens::Register(QStringLiteral("TFrm_TipOffSet"), factory<TFrm_TipOffSet>());
    Screens::Register(QStringLiteral("TFrm_TipOffAdd"), factory<TFrm_TipOffAdd>(), ShowDemoReminder);
    Screens::Register(QStringLiteral("TFrm_TipOffDay"), factory<TFrm_TipOffDay>());
    // The check takes today's date from Clock and SysSet.KeepDay, at the time it runs.
    Screens::SetRemindersDue([] { return reminders::AnythingDue(Db(), Clock::now().date(), SysSet.KeepDay); });
}
