/*
 * Registers the core screens by name with the screen registry, each as a factory that builds its
 * form for the given parent.
 */
#include "Register.h"
#include "ScreenRegistry.h"
#include "Ut_ManageUser.h"
#include "Ut_ModiPassWord.h"
#include "Ut_SysParaSet.h"
#include "DM.h"
#include "Ut_LedgerView.h"

void RegisterCoreScreens()
{
    Screens::Register(QStringLiteral("TFrm_ManageUser"), [](QWidget *parent) { return new TFrm_ManageUser(parent); });
    Screens::Register(QStringLiteral("TFrm_ModiPassWord"), [](QWidget *parent) { return new TFrm_ModiPassWord(parent); });
    Screens::Register(QStringLiteral("TFrm_SysParaSet"), [](QWidget *parent) { return new TFrm_SysParaSet(parent); });
    // Opened from the member and goods lists for one holder; by name it shows the card
    // changed last.
    Screens::Register(QStringLiteral("TFrm_LedgerView"), [](QWidget *parent) {
        // Takes the holder of the newest card ledger row (Account=1, highest ID) with its member
        // name and kind. With no such row the view gets empty texts and false for the last flag,
        // which is true only for kind 3.
        const db::Result r = frm_DM->Db().query(
            QStringLiteral("select top 1 a.Holder,b.memberName,b.memberKind from T_Ledger a,T_MemberInfo b "
                           "where a.Account=1 and b.CodeID=a.Holder order by a.ID desc"));
        return new TFrm_LedgerView(books::Account::Card, r.isEmpty() ? QString() : r.value(0, 0).asString(),
                                   r.isEmpty() ? QString() : r.value(0, 1).asString(),
                                   !r.isEmpty() && r.value(0, 2).asInt() == 3, parent);
    });
}
