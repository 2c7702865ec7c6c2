#pragma once
// Backup, restore and clearing of the database, and the settings of the daily
// automatic backup; each page is shown only to an operator holding its right.

#include "DataClearing.h"
#include "core/DialogUnit.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

class TFrm_BackUpRecover : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_BackUpRecover(QWidget *parent = nullptr);

    QTabWidget *RzPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;   // 数据备份, right 19
    QWidget *TabSheet2 = nullptr;   // 数据恢复, right 20
    QWidget *TabSheet3 = nullptr;   // 清除数据库, right 21

    QCheckBox *RzChk_AutoBack = nullptr;
    QSpinBox *RzAuto_Clock = nullptr;
    QLineEdit *RzEd_BackUpPath = nullptr;
    QPushButton *RzBit_OpenPath = nullptr;
    QPushButton *RzBit_BackUP = nullptr;

    QLineEdit *RzEd_Recover = nullptr;
    QPushButton *RzBit_OpenFile = nullptr;
    QPushButton *RzBit_Recover = nullptr;

    QCheckBox *RzChk_ClearCostInfo = nullptr;
    QDateEdit *RzDT_From = nullptr;
    QDateEdit *RzDT_End = nullptr;
    QCheckBox *RzChk_ClearExGoods = nullptr;
    QDateEdit *RzDT_From2 = nullptr;
    QDateEdit *RzDT_End2 = nullptr;
    QCheckBox *RzChk_ClearScore = nullptr;
    QCheckBox *RzChk_ClearGoods = nullptr;
    QCheckBox *RzChk_ClearGoodsInfo = nullptr;
    QCheckBox *RzChk_ClearLog = nullptr;
    QDateEdit *RzDT_From3 = nullptr;
    QDateEdit *RzDT_End3 = nullptr;
    QPushButton *RzBit_Clear = nullptr;

    // Whether the page is offered to the current operator.
    bool PageShown(QWidget *page) const;
    // The clearing the ticked options describe.
    maintenance::ClearRequest ClearRequest() const;

public slots:
    void RzBit_BackUPClick();
    void RzBit_OpenPathClick();
    void RzBit_OpenFileClick();
    void RzBit_RecoverClick();
    void RzBit_ClearClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    bool m_shown = false;
};
