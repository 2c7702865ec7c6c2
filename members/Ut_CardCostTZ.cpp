/*
 * Replaces the payment of one recharge row, RowID, with a newly typed amount. On first show it
 * reads CostMoney and CheapMoney for StyleCode and relabels the panel for count cards. It then
 * previews the credit as the payment text changes, just as the recharge dialog does. Save only
 * asks for confirmation; validation and the change itself are left to members::CorrectRecharge,
 * and a refusal sends the focus back to the payment edit.
 */
#include "Ut_CardCostTZ.h"
#include "BalanceOperations.h"
#include "CardRules.h"
#include "FormHelpers.h"
#include "core/DM.h"
#include "core/Messages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using members::ReadOnlyEdit;

namespace {
QLabel *namedLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
} // namespace

TFrm_CardCostTZ::TFrm_CardCostTZ(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_CardCostTZ"));
    SetTitle(QStringLiteral("会员卡充值调整(主要处理充值出错的情况)"));
    setWindowTitle(QStringLiteral("充值调整"));

    auto *lay = new QVBoxLayout(Body());
    lay->setContentsMargins(12, 10, 12, 6);
    auto *box = new QGroupBox(QStringLiteral("会员卡信息"), Body());
    auto *info = new QFormLayout(box);
    RzEd_Name = ReadOnlyEdit(box, "RzEd_Name");
    RzEd_cardID = ReadOnlyEdit(box, "RzEd_cardID");
    RzEd_Style = ReadOnlyEdit(box, "RzEd_Style");
    RzEd_Money = ReadOnlyEdit(box, "RzEd_Money");
    RzLab_1 = namedLabel(QStringLiteral("卡内余额："), box, "RzLab_1");
    info->addRow(QStringLiteral("会员姓名："), RzEd_Name);
    info->addRow(QStringLiteral("会员卡号："), RzEd_cardID);
    info->addRow(QStringLiteral("优惠方式："), RzEd_Style);
    info->addRow(RzLab_1, RzEd_Money);
    lay->addWidget(box);

    auto *pay = new QFormLayout;
    RzEd_YCZJE = ReadOnlyEdit(Body(), "RzEd_YCZJE");
    RzEd_YYHJE = ReadOnlyEdit(Body(), "RzEd_YYHJE");
    RzEd_Costpay = NewLineEdit(Body(), QStringLiteral("RzEd_Costpay"), 7);
    RzEd_Costpay->setText(QStringLiteral("0"));
    RzEd_Costpay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AttachNumeric(RzEd_Costpay, 3, 2);
    RzEd_CostPayReal = ReadOnlyEdit(Body(), "RzEd_CostPayReal");
    RzEd_CostPayReal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RzLab_3 = namedLabel(QStringLiteral("实际充值："), Body(), "RzLab_3");
    RzLab_CountInfo = namedLabel(QString(), Body(), "RzLab_CountInfo");
    RzLab_CountInfo->setStyleSheet(QStringLiteral("color: red;"));
    RzLab_CountInfo->hide();
    pay->addRow(QStringLiteral("原充值金额："), RzEd_YCZJE);
    pay->addRow(QStringLiteral("原优惠金额："), RzEd_YYHJE);
    // The "充值金额" label is created here and not kept in a member.
    pay->addRow(namedLabel(QStringLiteral("充值金额："), Body(), "RzLab_2"), RzEd_Costpay);
    pay->addRow(RzLab_3, RzEd_CostPayReal);
    pay->addRow(RzLab_CountInfo);
    lay->addLayout(pay);
    lay->addStretch();

    RzBit_Save = AddBottomButton(QStringLiteral("RzBit_Save"), QStringLiteral("修改"), QStringLiteral("保存充值金额"));
    connect(RzEd_Costpay, &QLineEdit::textChanged, this, &TFrm_CardCostTZ::RecomputeCredit);
    connect(RzBit_Save, &QPushButton::clicked, this, &TFrm_CardCostTZ::RzBit_SaveClick);
    setFixedSize(380, 420);
}

void TFrm_CardCostTZ::showEvent(QShowEvent *event)
{
    if (!m_shown) {
        m_shown = true;
        // A missing style row or a database error leaves both values at 0, so the preview stays
        // empty.
        try {
            const db::Result r = Db().query(
                QStringLiteral("select CostMoney,CheapMoney from D_CardCheapStyle where CheapID=?"), {StyleCode});
            if (!r.isEmpty()) {
                m_costMoney = int(r.value(0, 0).asInt());
                m_cheapMoney = int(r.value(0, 1).asInt());
            }
        } catch (const db::DbError &) {
        }
        const bool count = IsCountCard();
        RzLab_1->setText(count ? QStringLiteral("剩余次数：") : QStringLiteral("卡内余额："));
        RzLab_3->setText(count ? QStringLiteral("充入次数：") : QStringLiteral("实际充值："));
        // The multiple text is set for both kinds but is shown only for count cards.
        RzLab_CountInfo->setText(QStringLiteral("充值金额必须是") + QString::number(m_costMoney) + QStringLiteral("的倍数"));
        RzLab_CountInfo->setVisible(count);
        // The initial "0" was set before the connection, so the preview is filled here once.
        RecomputeCredit();
    }
    TfrmDialog::showEvent(event);
    RzEd_Costpay->setFocus();
}

void TFrm_CardCostTZ::RecomputeCredit()
{
    if (!cards::StyleUsable(m_costMoney)) {
        RzEd_CostPayReal->clear();
        return;
    }
    // Only the leading whole number of the payment text feeds the preview.
    const double credit =
        cards::RechargeCredit(m_costMoney, m_cheapMoney, cards::LeadingWholeNumber(RzEd_Costpay->text()));
    RzEd_CostPayReal->setText(cards::MoneyOrUsesText(credit, IsCountCard() ? cards::CountCard : cards::StoredValueCard));
}

void TFrm_CardCostTZ::RzBit_SaveClick()
{
    if (!Messages::Ask(QStringLiteral("你确定要修改当前会员的充值情况吗？")))
        return;
    // The raw, untrimmed text goes to the correction, which does its own checks.
    const members::CorrectionResult r = members::CorrectRecharge(Db(), {RowID, RzEd_Costpay->text(), SysSet.CostStand});
    // Focus is moved before the message is shown, so the cursor is back in the payment edit once
    // the message closes.
    if (r.outcome.status == Outcome::Refused)
        RzEd_Costpay->setFocus();
    if (!ShowOutcome(r.outcome, QStringLiteral("充值调整失败，数据没有改动：")))
        return;
    // Set only after a reported success; on failure the dialog stays open.
    Saved = true;
    accept();
}
