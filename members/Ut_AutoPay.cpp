/*
 * A balance-transfer dialog: the caller fills the source card fields, and the target is picked
 * through the member lookup. RzBit_SelectClick opens TFrm_BackMemberCode in transfer mode and
 * passes the choice to ShowTarget, which reads the target's balance and total from T_MemberInfo.
 * RzBit_OkClick checks the input with cards::TransferRefusal and asks for confirmation. It then
 * calls members::TransferBalance, which works from the stored balances; only a successful outcome
 * sets Saved and closes the dialog.
 */
#include "Ut_AutoPay.h"
#include "CardRules.h"
#include "BalanceOperations.h"
#include "FormHelpers.h"
#include "Ut_BackMemberCode.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Money.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

using members::ReadOnlyEdit;

TFrm_AutoPay::TFrm_AutoPay(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_AutoPay"));
    SetTitle(QStringLiteral("主要完成卡间转帐的功能"));
    setWindowTitle(QStringLiteral("卡间转帐"));

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(12, 10, 12, 6);
    auto *cards = new QHBoxLayout;
    auto *from = new QGroupBox(QStringLiteral("转出会员卡信息"), Body());
    auto *fromLay = new QFormLayout(from);
    RzEd_CardName = ReadOnlyEdit(from, "RzEd_CardName");
    RzEd_CardID = ReadOnlyEdit(from, "RzEd_CardID");
    RzEd_CardMoney = ReadOnlyEdit(from, "RzEd_CardMoney");
    RzEd_CardSum = ReadOnlyEdit(from, "RzEd_CardSum");
    fromLay->addRow(QStringLiteral("姓名："), RzEd_CardName);
    fromLay->addRow(QStringLiteral("卡号："), RzEd_CardID);
    fromLay->addRow(QStringLiteral("当前余额："), RzEd_CardMoney);
    fromLay->addRow(QStringLiteral("累计消费："), RzEd_CardSum);
    cards->addWidget(from);

    auto *to = new QGroupBox(QStringLiteral("转入会员卡信息"), Body());
    auto *toLay = new QFormLayout(to);
    RzEd_NewName = ReadOnlyEdit(to, "RzEd_NewName");
    RzEd_NewCard = ReadOnlyEdit(to, "RzEd_NewCard");
    RzEd_NewCur = ReadOnlyEdit(to, "RzEd_NewCur");
    RzEd_NewSum = ReadOnlyEdit(to, "RzEd_NewSum");
    RzBit_Select = NamedButton(to, "RzBit_Select", QStringLiteral("…"), QStringLiteral("选择转入的会员卡"), QSize(28, 24));
    auto *cardRow = new QHBoxLayout;
    cardRow->addWidget(RzEd_NewCard);
    cardRow->addWidget(RzBit_Select);
    toLay->addRow(QStringLiteral("姓名："), RzEd_NewName);
    toLay->addRow(QStringLiteral("卡号："), cardRow);
    toLay->addRow(QStringLiteral("当前余额："), RzEd_NewCur);
    toLay->addRow(QStringLiteral("累计消费："), RzEd_NewSum);
    cards->addWidget(to);
    lay->addLayout(cards);

    auto *amount = new QHBoxLayout;
    RzRad_All = new QRadioButton(QStringLiteral("全部金额"), Body());
    RzRad_All->setObjectName(QStringLiteral("RzRad_All"));
    RzRad_All->setChecked(true);
    RzRad_Part = new QRadioButton(QStringLiteral("部分金额"), Body());
    RzRad_Part->setObjectName(QStringLiteral("RzRad_Part"));
    // The amount field starts at 0.00 and disabled, because the dialog opens on the whole-balance
    // choice. It is usable only while the part choice is selected.
    RzEd_SwitchMoney = NewLineEdit(Body(), QStringLiteral("RzEd_SwitchMoney"));
    RzEd_SwitchMoney->setText(QStringLiteral("0.00"));
    RzEd_SwitchMoney->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RzEd_SwitchMoney->setEnabled(false);
    AttachNumeric(RzEd_SwitchMoney, 3, 2);
    FillWhenLeftEmpty(RzEd_SwitchMoney, QStringLiteral("0"));
    amount->addWidget(RzRad_All);
    amount->addWidget(RzRad_Part);
    amount->addSpacing(20);
    amount->addWidget(new QLabel(QStringLiteral("转入金额："), Body()));
    amount->addWidget(RzEd_SwitchMoney);
    lay->addLayout(amount);
    lay->addStretch();

    RzBit_Ok = AddBottomButton(QStringLiteral("RzBit_Ok"), QStringLiteral("确定"), QStringLiteral("确定转帐"));
    // Only the part button is connected. The two radio buttons share a parent and are exclusive,
    // so choosing the whole balance unchecks the part button, and this handler disables the field
    // again.
    connect(RzRad_Part, &QRadioButton::toggled, this, [this](bool part) {
        RzEd_SwitchMoney->setEnabled(part);
        if (part)
            RzEd_SwitchMoney->setFocus();
    });
    connect(RzBit_Select, &QPushButton::clicked, this, &TFrm_AutoPay::RzBit_SelectClick);
    connect(RzBit_Ok, &QPushButton::clicked, this, &TFrm_AutoPay::RzBit_OkClick);
    resize(560, 330);
}

// The card and name are shown before the query, so they appear even when the query fails or finds
// no row. The two balance fields are written only when a row comes back, and they otherwise keep
// their earlier text. Nulls in the stored totals read as 0.
void TFrm_AutoPay::ShowTarget(const QString &card, const QString &name)
{
    RzEd_NewCard->setText(card);
    RzEd_NewName->setText(name);
    try {
        const db::Result r = Db().query(QStringLiteral("select iif(isnull(HisSumMoney),0,hisSumMoney) as hisSumMoney,"
                                                       "IIF(isnull(CurMoney),0,curMoney) as curMoney  "
                                                       "from T_MemberInfo where CodeID=?"),
                                        {card});
        if (!r.isEmpty()) {
            // Columns are read by position in the select order: 0 is hisSumMoney and 1 is
            // curMoney, so the balance comes from column 1.
            RzEd_NewCur->setText(money::FormatMoney(r.value(0, 1).asFloat()));
            RzEd_NewSum->setText(money::FormatMoney(r.value(0, 0).asFloat()));
        }
    } catch (const db::DbError &) {
    }
}

// In transfer mode the lookup first lists only stored-value cards in use. The target is shown only
// when the lookup reports Selected. The dialog is destroyed when the pointer leaves scope.
void TFrm_AutoPay::RzBit_SelectClick()
{
    auto dlg = std::make_unique<TFrm_BackMemberCode>(this);
    dlg->TransferMode = true;
    Messages::Exec(dlg.get());
    if (dlg->Selected)
        ShowTarget(dlg->SelCodeID, dlg->SelName);
}

// The amount is parsed even for a whole-balance transfer and handed to TransferRefusal with the
// choice and the source balance as shown; a non-empty result is the reason to refuse. Focus moves
// to the amount field only when a target is set and differs from the source.
void TFrm_AutoPay::RzBit_OkClick()
{
    const QString source = RzEd_CardID->text().trimmed();
    const QString target = RzEd_NewCard->text().trimmed();
    const bool all = RzRad_All->isChecked();
    const QString amountText = RzEd_SwitchMoney->text().trimmed();
    const double amount = money::TextValue(amountText);
    if (const QString why =
            cards::TransferRefusal(source, target, all, amount, money::TextValue(RzEd_CardMoney->text()));
        !why.isEmpty()) {
        if (!target.isEmpty() && source != target)
            RzEd_SwitchMoney->setFocus();
        Messages::Info(why);
        return;
    }
    // A part transfer quotes the amount exactly as typed, not as parsed.
    const QString question =
        all ? QStringLiteral("你确定要把卡号：[") + source + QStringLiteral("] 的<所有金额>都转入 卡号： [") + target
                  + QStringLiteral("] 吗?")
            : QStringLiteral("你确定要把卡号：[") + source + QStringLiteral("] 的") + amountText
                  + QStringLiteral("元转入 卡号： [") + target + QStringLiteral("] 吗?");
    if (!Messages::Ask(question))
        return;
    // The balances are taken as they stand now, not as the dialog showed them.
    const members::TransferResult r =
        members::TransferBalance(Db(), {source, target, all ? std::nullopt : std::optional<double>(amount)});
    // std::nullopt asks for the whole balance. A refusal from the transfer itself sends focus to
    // the amount field only when a part amount was given.
    if (r.outcome.status == Outcome::Refused && !all)
        RzEd_SwitchMoney->setFocus();
    // When ShowOutcome returns false the dialog stays open with its fields unchanged, so the user
    // can correct and retry.
    if (!ShowOutcome(r.outcome, QStringLiteral("转帐失败，两张卡的余额都没有改动：")))
        return;
    // Saved tells the caller that a transfer was made, so it can reload its balances.
    Saved = true;
    accept();
}
