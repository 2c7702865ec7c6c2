#pragma once
// The operation log viewer: lines of T_SysLog by period, operator, text and bracketed
// card number; deletion of the current line.

#include "LogSearch.h"
#include "core/DialogUnit.h"

class DBGridEh;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class TFrm_LogManage : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_LogManage(QWidget *parent = nullptr);

    QDateEdit *DT_From = nullptr;
    QDateEdit *DT_End = nullptr;
    QComboBox *RzCmb_User = nullptr;
    QLineEdit *RzEd_Query = nullptr;
    QLineEdit *RzEd_QueryID = nullptr;
    QPushButton *RzBit_CXRY = nullptr;
    QPushButton *RzBit_Query = nullptr;
    QPushButton *RzBit_Delete = nullptr;
    DBGridEh *DBGridEh1 = nullptr;

    // The search the controls describe.
    maintenance::LogFilter Filter() const;

public slots:
    void RzBit_QueryClick();
    void RzBit_CXRYClick();
    void RzBit_DeleteClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ShowRows(db::Result rows);
    void SizeColumns();
    bool m_shown = false;
};
