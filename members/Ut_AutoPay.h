#pragma once
// Balance transfer: the whole balance or a part of it from one stored-value card to
// another. The transfer itself is members::TransferBalance.

#include "core/DialogUnit.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class TFrm_AutoPay : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_AutoPay(QWidget *parent = nullptr);

    // Source card, filled by the member list.
    QLineEdit *RzEd_CardName = nullptr;
    QLineEdit *RzEd_CardID = nullptr;
    QLineEdit *RzEd_CardMoney = nullptr;
    QLineEdit *RzEd_CardSum = nullptr;
    // Target card, chosen with the lookup.
    QLineEdit *RzEd_NewName = nullptr;
    QLineEdit *RzEd_NewCard = nullptr;
    QLineEdit *RzEd_NewCur = nullptr;
    QLineEdit *RzEd_NewSum = nullptr;
    QPushButton *RzBit_Select = nullptr;
    QRadioButton *RzRad_All = nullptr;
    QRadioButton *RzRad_Part = nullptr;
    QLineEdit *RzEd_SwitchMoney = nullptr;
    QPushButton *RzBit_Ok = nullptr;

    bool Saved = false;

    // Shows a card as the target (what the lookup's choice does).
    void ShowTarget(const QString &card, const QString &name);

public slots:
    void RzBit_SelectClick();
    void RzBit_OkClick();
};
