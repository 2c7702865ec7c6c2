/*
 * Registers each member dialog with the screen registry under its object name, pairing a factory
 * that builds the dialog with, for most of them, a setup step that fills it from the demo data.
 * Each setup step reads its sample rows through DemoMember or its own query and returns early when
 * nothing comes back, so a database without such members still opens every dialog as its
 * constructor left it. The setup steps only write widgets and public fields; the screen's own
 * slots do any further loading.
 */
#include "Register.h"
#include "CardRules.h"
#include "Ut_AutoPay.h"
#include "Ut_BackMemberCode.h"
#include "Ut_CardCost.h"
#include "Ut_CZManage.h"
#include "Ut_CardCostTZ.h"
#include "Ut_ChangeCard.h"
#include "Ut_DiscToCostCard.h"
#include "Ut_HYCardSet.h"
#include "Ut_HYManage.h"
#include "Ut_MemberAdd.h"
#include "Ut_PutOutPassWord.h"
#include "Ut_TakePhoto.h"
#include "core/CardKind.h"
#include "core/DM.h"
#include "core/Money.h"
#include "core/Routines.h"
#include "core/ScreenRegistry.h"

#include <QDateEdit>
#include <QLineEdit>

namespace {

// A member of the given kind from the demo data, for the dialogs' screenshots.
db::Result DemoMember(int kind, int count = 1)
{
    // A failing query is swallowed and yields an empty result, which every caller treats as "no
    // demo member". The count is formatted into the statement, so count 2 gives "select top 2
    // ...". Card 0000 is left out, and ordering by CodeID makes the pick the lowest codes of that
    // kind, the same on every run.
    try {
        return Db().query(QStringLiteral("select top %1 * from T_MemberInfo where memberKind=? and CodeID<>'0000' "
                                         "order by CodeID").arg(count),
                          {kind});
    } catch (const db::DbError &) {
        return {};
    }
}

// Each dialog type gets its own capture-free lambda that builds a T under the given parent and
// hands it back as the TfrmDialog base.
template <class T>
Screens::Factory factory()
{
    return [](QWidget *parent) -> TfrmDialog * { return new T(parent); };
}

} // namespace

void RegisterMemberScreens()
{
    // These three dialogs are registered without a setup step and open exactly as their
    // constructors build them.
    Screens::Register(QStringLiteral("TFrm_HYCardSet"), factory<TFrm_HYCardSet>());
    Screens::Register(QStringLiteral("TFrm_HYManage"), factory<TFrm_HYManage>());
    Screens::Register(QStringLiteral("TFrm_BackMemberCode"), factory<TFrm_BackMemberCode>());
    Screens::Register(QStringLiteral("TFrm_TakePhoto"), factory<TFrm_TakePhoto>(), [](TfrmDialog *d) {
        static_cast<TFrm_TakePhoto *>(d)->PhotoCode = QStringLiteral("1001");
    });
    // EditMode is set to 2 and EditCodeID to the first stored-value card. With no such member both
    // fields keep the values the dialog was constructed with.
    Screens::Register(QStringLiteral("TFrm_MemberAdd"), factory<TFrm_MemberAdd>(), [](TfrmDialog *d) {
        const db::Result m = DemoMember(cards::StoredValueCard);
        if (m.isEmpty())
            return;
        auto *editor = static_cast<TFrm_MemberAdd *>(d);
        editor->EditMode = 2;
        editor->EditCodeID = m.value(0, QStringLiteral("CodeID")).asString();
    });
    // The expected password and the typed text are set to the same value, so the prompt shows as
    // if filled in correctly.
    Screens::Register(QStringLiteral("TFrm_PutOutPassWord"), factory<TFrm_PutOutPassWord>(), [](TfrmDialog *d) {
        auto *prompt = static_cast<TFrm_PutOutPassWord *>(d);
        prompt->CardPassword = QStringLiteral("8888");
        prompt->RzEd_PassWord->setText(QStringLiteral("8888"));
    });
    // MemberKind is set before the emptiness check, so the dialog is marked as a stored-value card
    // even when the demo data has none. The level name is looked up by the card's CardLevel ID in
    // D_MemberLevel.
    Screens::Register(QStringLiteral("Tfrm_ChangeCard"), factory<Tfrm_ChangeCard>(), [](TfrmDialog *d) {
        auto *dlg = static_cast<Tfrm_ChangeCard *>(d);
        const db::Result m = DemoMember(cards::StoredValueCard);
        dlg->MemberKind = QString::number(cards::StoredValueCard);
        if (m.isEmpty())
            return;
        auto text = [&](const char *c) { return m.value(0, QString::fromLatin1(c)).asString().trimmed(); };
        dlg->RzEd_CardID->setText(text("CodeID"));
        dlg->RzEd_CardName->setText(text("memberName"));
        dlg->RzEd_CardKind->setText(QStringLiteral("储值卡"));
        dlg->RzEd_CardLevel->setText(QueryLines(ConnectionString,
                                                QStringLiteral("select UserName from D_MemberLevel where ID=?"),
                                                {text("CardLevel")}));
        dlg->RzEd_CardMoney->setText(money::FormatMoney(m.value(0, QStringLiteral("CurMoney")).asFloat()));
        dlg->RzEd_CardSum->setText(money::FormatMoney(m.value(0, QStringLiteral("HisSumMoney")).asFloat()));
    });
    // The style description comes from D_CardCheapStyle by the card's CheapMode, the same lookup
    // TFrm_CZManage does before opening the adjust dialog.
    Screens::Register(QStringLiteral("TFrm_CardCost"), factory<TFrm_CardCost>(), [](TfrmDialog *d) {
        // A count card: its remaining uses show as a whole number.
        auto *dlg = static_cast<TFrm_CardCost *>(d);
        const db::Result m = DemoMember(cards::CountCard);
        dlg->MemberKind = QString::number(cards::CountCard);
        if (m.isEmpty())
            return;
        auto text = [&](const char *c) { return m.value(0, QString::fromLatin1(c)).asString().trimmed(); };
        dlg->StyleCode = text("CheapMode");
        dlg->RzEd_cardID->setText(text("CodeID"));
        dlg->RzEd_Name->setText(text("memberName"));
        dlg->RzEd_Money->setText(cards::MoneyOrUsesText(m.value(0, QStringLiteral("CurMoney")).asFloat(), cards::CountCard));
        dlg->RzEd_Style->setText(QueryLines(ConnectionString,
                                            QStringLiteral("select ReMark from D_CardCheapStyle where CheapID=?"),
                                            {dlg->StyleCode}));
        // A fixed sample amount for the cost field, not taken from the data.
        dlg->RzEd_Costpay->setText(QStringLiteral("200"));
    });
    // Two stored-value members are needed. Row 0 fills the source fields, and row 1 goes through
    // ShowTarget, which reads the target's balance and total itself. With fewer than two rows
    // nothing is filled at all.
    Screens::Register(QStringLiteral("TFrm_AutoPay"), factory<TFrm_AutoPay>(), [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_AutoPay *>(d);
        const db::Result m = DemoMember(cards::StoredValueCard, 2);
        if (m.rowCount() < 2)
            return;
        auto text = [&](int row, const char *c) { return m.value(row, QString::fromLatin1(c)).asString().trimmed(); };
        dlg->RzEd_CardID->setText(text(0, "CodeID"));
        dlg->RzEd_CardName->setText(text(0, "memberName"));
        dlg->RzEd_CardMoney->setText(money::FormatMoney(m.value(0, QStringLiteral("CurMoney")).asFloat()));
        dlg->RzEd_CardSum->setText(money::FormatMoney(m.value(0, QStringLiteral("HisSumMoney")).asFloat()));
        dlg->ShowTarget(text(1, "CodeID"), text(1, "memberName"));
    });
    // Only the card fields come from the data; the amount of 100 is a fixed sample.
    Screens::Register(QStringLiteral("TFrm_DiscToCostCard"), factory<TFrm_DiscToCostCard>(), [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_DiscToCostCard *>(d);
        const db::Result m = DemoMember(cards::DiscountCard);
        if (m.isEmpty())
            return;
        dlg->RzEd_CardID->setText(m.value(0, QStringLiteral("CodeID")).asString().trimmed());
        dlg->RzEd_CardName->setText(m.value(0, QStringLiteral("memberName")).asString().trimmed());
        dlg->RzEd_CardMoney->setText(money::FormatMoney(m.value(0, QStringLiteral("CurMoney")).asFloat()));
        dlg->RzEd_CardSum->setText(money::FormatMoney(m.value(0, QStringLiteral("HisSumMoney")).asFloat()));
        dlg->RzEd_Money->setText(QStringLiteral("100"));
    });
    // FormShow runs here before the dialog is shown, so the operator list and the default dates
    // exist. The range is then widened to a year before the end date and the query run. Because
    // FormShow is guarded by m_shown, the later showEvent does not reset the widened dates.
    Screens::Register(QStringLiteral("TFrm_CZManage"), factory<TFrm_CZManage>(), [](TfrmDialog *d) {
        auto *s = static_cast<TFrm_CZManage *>(d);
        s->FormShow();
        s->RzDT_From->setDate(s->RzDT_End->date().addYears(-1));
        s->RzBit_QueryClick();
    });
    // The most recent recharge of a stored-value card, joined to its member so the dialog gets the
    // record's amounts and the card's kind, style and balance in one row. Any query error leaves r
    // empty.
    Screens::Register(QStringLiteral("TFrm_CardCostTZ"), factory<TFrm_CardCostTZ>(), [](TfrmDialog *d) {
        auto *dlg = static_cast<TFrm_CardCostTZ *>(d);
        db::Result r;
        try {
            r = Db().query(QStringLiteral("select top 1 a.ID,a.CardID,a.PayMoney,a.CheapMoney,b.memberName,b.memberKind,"
                                          "b.CheapMode,b.CurMoney from T_CardPutMoney a,T_MemberInfo b "
                                          "where a.CardID=b.CodeID and b.memberKind=? order by a.PayDate desc"),
                           {int(cards::StoredValueCard)});
        } catch (const db::DbError &) {
        }
        if (r.isEmpty())
            return;
        auto text = [&](const char *c) { return r.value(0, QString::fromLatin1(c)).asString().trimmed(); };
        dlg->MemberKind = text("memberKind");
        dlg->StyleCode = text("CheapMode");
        // RowID names the T_CardPutMoney record the adjust dialog works on.
        dlg->RowID = int(r.value(0, QStringLiteral("ID")).asInt());
        dlg->RzEd_cardID->setText(text("CardID"));
        dlg->RzEd_Name->setText(text("memberName"));
        dlg->RzEd_Money->setText(money::FormatMoney(r.value(0, QStringLiteral("CurMoney")).asFloat()));
        dlg->RzEd_Style->setText(QueryLines(ConnectionString,
                                            QStringLiteral("select ReMark from D_CardCheapStyle where CheapID=?"),
                                            {dlg->StyleCode}));
        dlg->RzEd_YCZJE->setText(money::FormatMoney(r.value(0, QStringLiteral("PayMoney")).asFloat()));
        dlg->RzEd_YYHJE->setText(money::FormatMoney(r.value(0, QStringLiteral("CheapMoney")).asFloat()));
        // The cost field starts at the record's paid amount through PlainNumber, while the
        // read-only amount fields use FormatMoney.
        dlg->RzEd_Costpay->setText(money::PlainNumber(r.value(0, QStringLiteral("PayMoney")).asFloat()));
    });
}
