/*
 * Converts a discount card into a stored-value or count card. The user picks a style from
 * D_CardCheapStyle other than CheapID '0', enters an opening payment and an optional password. The
 * style combo is filled on first show, and the style's remark is shown under it on every change.
 * Save checks the count-style multiple and the password confirmation locally. It then passes the
 * card number, style, raw payment text, password (absent when blank) and SysSet.CostStand to
 * members::ConvertDiscountCard; a reported success sets Saved and closes the dialog.
 */
#include "Ut_DiscToCostCard.h"
#include "BalanceOperations.h"
#include "CardRules.h"
#include "FormHelpers.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using members::ReadOnlyEdit;

TFrm_DiscToCostCard::TFrm_DiscToCostCard(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_DiscToCostCard"));
    SetTitle(QStringLiteral("把折扣卡转换成储值卡或者计次卡"));
    setWindowTitle(QStringLiteral("折扣卡转换"));

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(12, 10, 12, 6);
    auto *info = new QGroupBox(QStringLiteral("会员卡信息"), Body());
    auto *infoLay = new QFormLayout(info);
    RzEd_CardName = ReadOnlyEdit(info, "RzEd_CardName");
    RzEd_CardID = ReadOnlyEdit(info, "RzEd_CardID");
    RzEd_CardMoney = ReadOnlyEdit(info, "RzEd_CardMoney");
    RzEd_CardSum = ReadOnlyEdit(info, "RzEd_CardSum");
    infoLay->addRow(QStringLiteral("姓名："), RzEd_CardName);
    infoLay->addRow(QStringLiteral("卡号："), RzEd_CardID);
    infoLay->addRow(QStringLiteral("当前余额："), RzEd_CardMoney);
    infoLay->addRow(QStringLiteral("累计消费："), RzEd_CardSum);
    lay->addWidget(info);

    auto *style = new QGroupBox(QStringLiteral("选择储值卡类型"), Body());
    auto *styleLay = new QFormLayout(style);
    RzComb_YH = new QComboBox(style);
    RzComb_YH->setObjectName(QStringLiteral("RzComb_YH"));
    RzLab_YH = new QLabel(style);
    RzLab_YH->setObjectName(QStringLiteral("RzLab_YH"));
    RzLab_YH->setStyleSheet(QStringLiteral("color: blue;"));
    RzEd_Money = NewLineEdit(style, QStringLiteral("RzEd_Money"), 7);
    RzEd_Money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AttachNumeric(RzEd_Money, 3, 2);
    RzEd_Pass = NewLineEdit(style, QStringLiteral("RzEd_Pass"), 20);
    RzEd_Pass->setEchoMode(QLineEdit::Password);
    RzEd_PassOk = NewLineEdit(style, QStringLiteral("RzEd_PassOk"), 20);
    RzEd_PassOk->setEchoMode(QLineEdit::Password);
    styleLay->addRow(QStringLiteral("优惠方式："), RzComb_YH);
    styleLay->addRow(QString(), RzLab_YH);
    styleLay->addRow(QStringLiteral("充值金额："), RzEd_Money);
    styleLay->addRow(QStringLiteral("卡的密码："), RzEd_Pass);
    styleLay->addRow(QStringLiteral("确认密码："), RzEd_PassOk);
    lay->addWidget(style);
    lay->addStretch();

    RzBit_Save = AddBottomButton(QStringLiteral("RzBit_Save"), QStringLiteral("确定"), QStringLiteral("确定转换"));
    // Each selection change shows the chosen style's remark in RzLab_YH.
    connect(RzComb_YH, &QComboBox::currentIndexChanged, this, &TFrm_DiscToCostCard::StyleChanged);
    connect(RzBit_Save, &QPushButton::clicked, this, &TFrm_DiscToCostCard::RzBit_SaveClick);
    resize(400, 440);
}

void TFrm_DiscToCostCard::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        // Blocking the combo's signals keeps StyleChanged from running for each item as it is
        // filled; it runs once after the fill.
        const QSignalBlocker block(RzComb_YH);
        FillCombo(ConnectionString, QStringLiteral("select CheapID,CheapName from D_CardCheapStyle where CheapID<>'0'"),
                  RzComb_YH);
        // With no style rows the combo has no current item.
        RzComb_YH->setCurrentIndex(RzComb_YH->count() > 0 ? 0 : -1);
    }
    // Runs on every show, so the remark matches the current selection.
    StyleChanged();
    TfrmDialog::showEvent(event);
}

void TFrm_DiscToCostCard::StyleChanged()
{
    RzLab_YH->setText(QueryLines(ConnectionString, QStringLiteral("select ReMark from D_CardCheapStyle where CheapID=?"),
                                 {ComboValue(RzComb_YH)}));
}

void TFrm_DiscToCostCard::RzBit_SaveClick()
{
    // The count style's multiple is told before the passwords are compared.
    db::Result style;
    // On a database error the result stays empty, the count check is skipped and the conversion
    // decides.
    try {
        style = Db().query(QStringLiteral("select CheapKind,CostMoney from D_CardCheapStyle where CheapID=?"),
                           {ComboValue(RzComb_YH)});
    } catch (const db::DbError &) {
    }
    // CheapKind "02", after trimming, is handled as a count style; its CostMoney and the raw
    // payment text go to the multiple check.
    if (!style.isEmpty() && style.value(0, 0).asString().trimmed() == QLatin1String("02")) {
        const QString why = cards::CountPaymentRefusal(int(style.value(0, 1).asInt()), RzEd_Money->text());
        if (!why.isEmpty()) {
            Messages::Show(why, QStringLiteral("Kelvo会员管理"), Messages::Icon::None);
            return;
        }
    }
    // The password is trimmed; a blank one is passed as absent below.
    const QString password = RzEd_Pass->text().trimmed();
    if (const QString why = cards::PasswordConfirmRefusal(password, RzEd_PassOk->text()); !why.isEmpty()) {
        RzEd_Pass->setFocus();
        Messages::Warn(why);
        return;
    }
    const members::ConversionResult r = members::ConvertDiscountCard(
        Db(), {RzEd_CardID->text().trimmed(), ComboValue(RzComb_YH), RzEd_Money->text(),
               password.isEmpty() ? std::nullopt : std::optional<QString>(password), SysSet.CostStand});
    // Any refusal from the conversion puts the focus on the payment edit before the message.
    if (r.outcome.status == Outcome::Refused)
        RzEd_Money->setFocus();
    if (!ShowOutcome(r.outcome, QStringLiteral("转换失败，会员卡没有改动：")))
        return;
    // Set only after a reported success; on failure the card is left as it was and the dialog
    // stays open.
    Saved = true;
    accept();
}
