/*
 * The stock-in and return dialog. The opener fills the read-only code, name, stock and buy price
 * edits; the user picks stock-in or return and types a quantity and a remark. Saving checks the
 * quantity against the stock shown, then books it through BookStockMovement, which checks again
 * against the stored stock. Saved is set only when the booking succeeds.
 */
#include "Ut_GoodsBuySale.h"
#include "GoodsOperations.h"
#include "GoodsRules.h"

#include "core/DM.h"
#include "core/Messages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFrm_GoodsBuySale::TFrm_GoodsBuySale(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_GoodsBuySale"));
    SetTitle(QStringLiteral("商品的进退货管理"));
    setWindowTitle(QStringLiteral("商品进退管理"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Panel2->hide();

    QWidget *body = Body();
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 12);

    auto *goods = new QFormLayout;
    RzEdit1 = NewLineEdit(body, QStringLiteral("RzEdit1"), 20);
    RzEdit2 = NewLineEdit(body, QStringLiteral("RzEdit2"), 40);
    RzEdit3 = NewLineEdit(body, QStringLiteral("RzEdit3"), 20);
    RzEdit4 = NewLineEdit(body, QStringLiteral("RzEdit4"), 20);
    // Read-only because they only show the row the opener picked; the code and name are taken from
    // them for the movement.
    for (QLineEdit *e : {RzEdit1, RzEdit2, RzEdit3, RzEdit4})
        e->setReadOnly(true);
    goods->addRow(QStringLiteral("商品编号："), RzEdit1);
    goods->addRow(QStringLiteral("商品名称："), RzEdit2);
    goods->addRow(QStringLiteral("库存数量："), RzEdit3);
    goods->addRow(QStringLiteral("进货价格："), RzEdit4);
    layout->addLayout(goods);

    auto *kind = new QGroupBox(QStringLiteral("进退货类型"), body);
    kind->setObjectName(QStringLiteral("RzGroupBox1"));
    auto *kindLayout = new QHBoxLayout(kind);
    RzRad_Buy = new QRadioButton(QStringLiteral("进货"), kind);
    RzRad_Buy->setObjectName(QStringLiteral("RzRad_Buy"));
    RzRad_Buy->setChecked(true);
    RzRad_Sale = new QRadioButton(QStringLiteral("退货"), kind);
    RzRad_Sale->setObjectName(QStringLiteral("RzRad_Sale"));
    kindLayout->addWidget(RzRad_Buy);
    kindLayout->addWidget(RzRad_Sale);
    layout->addWidget(kind);

    auto *input = new QFormLayout;
    RzEd_Count = NewLineEdit(body, QStringLiteral("RzEd_Count"), 7);
    // Starts at "0", which a save refuses as a zero movement, so a quantity must be typed.
    RzEd_Count->setText(QStringLiteral("0"));
    AttachNumeric(RzEd_Count, 3, 3);
    FillWhenLeftEmpty(RzEd_Count, QStringLiteral("0"));
    RzEd_Remark = NewLineEdit(body, QStringLiteral("RzEd_Remark"), 100);
    input->addRow(QStringLiteral("数量："), RzEd_Count);
    input->addRow(QStringLiteral("备注："), RzEd_Remark);
    layout->addLayout(input);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnAdd1 = new QPushButton(QStringLiteral("保存"), body);
    btnAdd1->setObjectName(QStringLiteral("btnAdd1"));
    btnAdd1->setToolTip(QStringLiteral("保存进退货数量"));
    RzBit_Cancel = new QPushButton(QStringLiteral("取消"), body);
    RzBit_Cancel->setObjectName(QStringLiteral("RzBit_Cancel"));
    RzBit_Cancel->setToolTip(QStringLiteral("取消"));
    buttons->addWidget(btnAdd1);
    buttons->addWidget(RzBit_Cancel);
    layout->addLayout(buttons);

    connect(btnAdd1, &QPushButton::clicked, this, &TFrm_GoodsBuySale::btnAdd1Click);
    // Cancel rejects with Saved still false, so the opener does not reload.
    connect(RzBit_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 380);
}

void TFrm_GoodsBuySale::showEvent(QShowEvent *event)
{
    // Reset on each show, so only a save made in this showing counts.
    Saved = false;
    TfrmDialog::showEvent(event);
    // Focus lands on the quantity, the value that has to be typed.
    RzEd_Count->setFocus();
}

void TFrm_GoodsBuySale::btnAdd1Click()
{
    const StockKind kind = RzRad_Buy->isChecked() ? StockIn : StockReturn;
    const QString q = RzEd_Count->text().trimmed();
    // Checked against the stock text shown when the dialog opened. That text can be stale, and
    // BookStockMovement repeats the check on the stored value.
    const QString refusal = StockMovementRefusal(kind, RzEdit3->text(), q);
    if (!refusal.isEmpty()) {
        Messages::Warn(refusal);
        return;
    }
    // The quantity goes over as trimmed text; BookStockMovement parses and rounds it.
    const goods::StockMovement movement{RzEdit1->text(), RzEdit2->text(), kind, q, RzEd_Remark->text()};
    // On a refusal or failure the dialog stays open with its inputs.
    if (!ShowOutcome(goods::BookStockMovement(Db(), movement), QStringLiteral("进退货保存失败！\n")))
        return;
    Saved = true;
    accept();
}
