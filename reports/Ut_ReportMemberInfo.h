/*
 * Declares the member report dialog as a TfrmDialog whose controls are public pointers, each null
 * until set, so other code can reach the widgets directly. One private string, m_monthlySql, is
 * its only hidden state. The click handlers are ordinary public methods, and MonthlyReport hands
 * back a shared PreparedReport.
 */
#pragma once
// Member report (TFrm_ReportMemberInfo): members registered in a period, a chart of the
// members per level, card kind or birth year, and this month's recharges and consumption
// per member.

#include "ReportFields.h"
#include "SpendReports.h"
#include "core/DialogUnit.h"

#include <memory>

// Only pointers to these types are stored, so forward declarations are enough here and the full
// definitions are needed only where the members are used.
class DBGridEh;
class MemberChart;
class QScrollArea;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace report {
class PreparedReport;
}

class TFrm_ReportMemberInfo : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_ReportMemberInfo(QWidget *parent = nullptr);

    QTabWidget *RzPageControl1 = nullptr;
    QComboBox *RzCmb_CardKind = nullptr, *RzCmb_CardLevel = nullptr;
    QDateEdit *RzDT_From = nullptr, *RzDT_End = nullptr;
    QLineEdit *RzEd_Query = nullptr;
    QPushButton *RzBit_Query = nullptr, *RzBit_ReportSet = nullptr;
    DBGridEh *DBGridEh1 = nullptr;
    QComboBox *RzCmb_NR = nullptr;
    QPushButton *RzBit_ChatQuery = nullptr;
    MemberChart *Chart1 = nullptr;
    QScrollArea *ChartScroll = nullptr;
    QComboBox *RzCmb_CostKind = nullptr, *RzCmb_CostLevel = nullptr;
    QLineEdit *RzCmb_CostCard = nullptr;
    QPushButton *RzBitBtn2 = nullptr, *RzBitBtn3 = nullptr;
    DBGridEh *DBGridEh2 = nullptr;

    MemberFilter ListFilter() const;
    MemberFilter MonthlyFilter() const;
    ReportDefinition Definition() const;
    void RzBit_QueryClick();
    void RzBit_ReportSetClick();
    void RzBit_ChatQueryClick();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    std::shared_ptr<report::PreparedReport> MonthlyReport();

private:
    QString m_monthlySql;
};
