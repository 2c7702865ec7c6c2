#pragma once
// Correction of a recharge that was entered wrongly: a new payment replaces the old
// one. The correction itself is members::CorrectRecharge.

#include "core/CardKind.h"
#include "core/DialogUnit.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFrm_CardCostTZ : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_CardCostTZ(QWidget *parent = nullptr);

    // Inputs, from the records screen.
    QString MemberKind;   // "2" or "3"
    QString StyleCode;    // the card's current style
    int RowID = 0;        // the recharge row
    QLineEdit *RzEd_cardID = nullptr;
    QLineEdit *RzEd_Name = nullptr;
    QLineEdit *RzEd_Money = nullptr;
    QLineEdit *RzEd_Style = nullptr;
    QLineEdit *RzEd_YCZJE = nullptr;   // payment of the row
    QLineEdit *RzEd_YYHJE = nullptr;   // bonus of the row

    bool Saved = false;

    QLabel *RzLab_1 = nullptr;
    QLabel *RzLab_3 = nullptr;
    QLabel *RzLab_CountInfo = nullptr;
    QLineEdit *RzEd_Costpay = nullptr;
    QLineEdit *RzEd_CostPayReal = nullptr;
    QPushButton *RzBit_Save = nullptr;

public slots:
    void RzBit_SaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RecomputeCredit();
    bool IsCountCard() const { return cards::KindOf(MemberKind) == cards::CountCard; }

    int m_costMoney = 0;
    int m_cheapMoney = 0;
    bool m_shown = false;
};
