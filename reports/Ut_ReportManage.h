#pragma once
// The report menu: one button per report screen.

#include "core/DialogUnit.h"

class QPushButton;

class TFrm_ReportManage : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_ReportManage(QWidget *parent = nullptr);

    QPushButton *RzBmpButton1 = nullptr;
    QPushButton *RzBmpButton2 = nullptr;
    QPushButton *RzBmpButton3 = nullptr;
    QPushButton *RzBMP_ZHTJ = nullptr;
    QPushButton *RzBmpButton4 = nullptr;
    QPushButton *RzBmpButton5 = nullptr;
    QPushButton *RzBmpButton6 = nullptr;

    // Creates the report screen and shows it modally.
    void OpenReport(const QString &className);
};
