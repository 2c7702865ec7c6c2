/*
 * Takes a number of uses off a count card. The card fields are filled by whoever opens the dialog;
 * the operator types a count and a remark. The OK handler checks the count against Balance, then
 * passes card, count, remark and the operation key to CountUse::Run. On success it hands the cost
 * id to Booked, closes the dialog, and prints a receipt when IfUse_PrintPicket is "1". The hidden
 * print button builds the same receipt, but from LastCostID rather than from the result of the
 * last run.
 */
#include "Ut_CostCardCount.h"
#include "CountUse.h"
#include "PosUi.h"
#include "Receipts.h"

#include "core/Clock.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "core/Routines.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFrm_CostCardCount::TFrm_CostCardCount(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_CostCardCount"));
    SetTitle(QStringLiteral("计次卡消费"));
    setWindowTitle(QString());
    setFixedSize(460, 330);

    auto *root = new QVBoxLayout(Body());
    QList<QLineEdit *> e;
    // CardBox fills e with the created edits, and the indices below assume they come back in the
    // order the rows are listed.
    QGroupBox *card = PosUi::CardBox(Body(),
                                     {{QStringLiteral("卡号："), "RzEd_CardID"},
                                      {QStringLiteral("姓名："), "RzEd_CardName"},
                                      {QStringLiteral("剩余次数："), "RzEd_CardMoney", "RzLab_Money"},
                                      {QStringLiteral("累计消费："), "RzEd_CardSum", "RzLabel6"}},
                                     2, e);
    RzEd_CardID = e[0];
    RzEd_CardName = e[1];
    RzEd_CardMoney = e[2];
    RzEd_CardSum = e[3];
    // Each label is found by the object name given as the third element of its row, so that name
    // must match the one listed above.
    RzLab_Money = card->findChild<QLabel *>(QStringLiteral("RzLab_Money"));
    RzLabel6 = card->findChild<QLabel *>(QStringLiteral("RzLabel6"));
    root->addWidget(card);

    auto *cost = new QGroupBox(QStringLiteral("消费信息"), Body());
    auto *g = new QGridLayout(cost);
    RzEd_Count = PosUi::Edit(cost, "RzEd_Count", false, 7);
    RzEd_Count->setText(QStringLiteral("1"));
    RzEd_Count->setAlignment(Qt::AlignRight);
    AttachNumeric(RzEd_Count, 2, 0);
    RzEd_ReMark = PosUi::Edit(cost, "RzEd_ReMark", false, 100);
    g->addWidget(PosUi::Label(cost, QStringLiteral("消费次数：")), 0, 0);
    g->addWidget(RzEd_Count, 0, 1);
    g->addWidget(PosUi::Label(cost, QStringLiteral("备注：")), 1, 0);
    g->addWidget(RzEd_ReMark, 1, 1);
    root->addWidget(cost);

    auto *bottom = qobject_cast<QHBoxLayout *>(Panel2->layout());
    RzBit_Ok = PosUi::Button(Panel2, "RzBit_Ok", QStringLiteral("确定"), QStringLiteral("保存消费信息"));
    RzBit_PrintPort = PosUi::Button(Panel2, "RzBit_PrintPort", QStringLiteral("直接打印"));
    RzBit_PrintPort->hide();
    // Positions 1 and 2 in the existing bottom bar put the print button just before OK. Panel2
    // must already carry a QHBoxLayout for the cast to give a usable pointer.
    bottom->insertWidget(1, RzBit_PrintPort);
    bottom->insertWidget(2, RzBit_Ok);

    // Enter in the count only moves focus to OK, so a single Enter never books by itself.
    PosUi::OnEnter(RzEd_Count, [this] { RzBit_Ok->setFocus(); });
    connect(RzBit_Ok, &QPushButton::clicked, this, &TFrm_CostCardCount::RzBit_OkClick);
    connect(RzBit_PrintPort, &QPushButton::clicked, this, &TFrm_CostCardCount::RzBit_PrintPortClick);
}

void TFrm_CostCardCount::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    // Selecting the whole default "1" lets the first digit typed replace it.
    RzEd_Count->setFocus();
    RzEd_Count->selectAll();
}

void TFrm_CostCardCount::RzBit_OkClick()
{
    const QString typed = RzEd_Count->text().trimmed();
    // Empty text counts as 0. toLongLong also gives 0 for text that is not a whole number, so
    // "2.5" becomes 0. With Balance 3, typing 5 gives 5 > 3 and shows the notice. A count of 0
    // passes this check and is left to CountUse::Run.
    const qint64 n = (typed.isEmpty() ? QStringLiteral("0") : typed).toLongLong();
    if (double(n) > Balance) {
        Messages::Info(CountUse::kTooMany);
        RzEd_Count->setFocus();
        return;
    }
    // Every press sends the same m_opKey, so pressing again after an unclear outcome carries the
    // key of the first attempt.
    const CountUse::Result r = CountUse::Run(Db(), {CardCode, n, RzEd_ReMark->text(), m_opKey});
    if (!r.ok()) {
        // Its failure, too, is told as a notice.
        if (r.status == PosOutcome::Failed)
            Messages::Info(r.message);
        else
            PosUi::ShowOutcome(r);
        // Only a refusal returns focus to the count for correction; other failures leave focus
        // where it was.
        if (r.status == PosOutcome::Refused)
            RzEd_Count->setFocus();
        return;
    }
    // Booked receives the new cost id before the dialog closes. The receipt is printed afterwards,
    // reading texts still held by the closed dialog's edits.
    Booked(r.costId);
    close();
    if (SysSet.IfUse_PrintPicket == QLatin1String("1"))
        RzBit_PrintPortClick();
}

void TFrm_CostCardCount::RzBit_PrintPortClick()
{
    // Everything except the cost id and card code comes from what the screen shows right now.
    const Receipts::Count c{LastCostID, CardCode, RzEd_CardName->text(), RzEd_Count->text(), RzEd_ReMark->text()};
    receipt::Print(Receipts::CountReceipt(receipt::Frame::FromSettings(), c, Clock::now()));
}
