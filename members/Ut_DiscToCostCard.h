#pragma once
// Conversion of a discount card into a stored-value or count card with a discount
// style and an opening payment. The conversion itself is members::ConvertDiscountCard.

#include "core/DialogUnit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrm_DiscToCostCard : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_DiscToCostCard(QWidget *parent = nullptr);

    // Card, filled by the member list.
    QLineEdit *RzEd_CardName = nullptr;
    QLineEdit *RzEd_CardID = nullptr;
    QLineEdit *RzEd_CardMoney = nullptr;
    QLineEdit *RzEd_CardSum = nullptr;
    QComboBox *RzComb_YH = nullptr;
    QLabel *RzLab_YH = nullptr;
    QLineEdit *RzEd_Money = nullptr;
    QLineEdit *RzEd_Pass = nullptr;
    QLineEdit *RzEd_PassOk = nullptr;
    QPushButton *RzBit_Save = nullptr;

    bool Saved = false;

public slots:
    void RzBit_SaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void StyleChanged();
    bool m_shown = false;
};
