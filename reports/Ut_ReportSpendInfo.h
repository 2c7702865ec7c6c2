#pragma once
// Consumption reports (TFrm_ReportSpendInfo): the consumptions of a period with their goods
// lines, the members who consumed in a period, and the members without recent consumption.

#include "ReportFields.h"
#include "SpendReports.h"
#include "core/DialogUnit.h"

#include <memory>

class DBGridEh;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace report {
class PreparedReport;
}

class TFrm_ReportSpendInfo : public TfrmDialog {
    Q_OBJECT
public:
    explicit TFrm_ReportSpendInfo(QWidget *parent = nullptr);

    QTabWidget *RzPageControl1 = nullptr;
    QComboBox *RzCmb_CardKind = nullptr, *RzCmb_CardLevel = nullptr;
    QDateEdit *RzDT_From = nullptr, *RzDT_End = nullptr;
    QLineEdit *RzEd_Query = nullptr;
    QPushButton *RzBit_Query = nullptr;
    DBGridEh *DBGridEh2 = nullptr, *DBGridEh3 = nullptr;
    QComboBox *RzCmb_ArrayCardKind = nullptr, *RzCmb_ArrayCardLevel = nullptr;
    QDateEdit *RzDT_ArrayFrom = nullptr, *RzDT_ArrayEnd = nullptr;
    QLineEdit *RzEd_ArrayQuery = nullptr;
    QPushButton *RzBit_ArrayQuery = nullptr;
    DBGridEh *DBGridEh1 = nullptr;
    QComboBox *RzCmb_Month = nullptr;
    QPushButton *RzBit_NotCost = nullptr;
    DBGridEh *DBGridEh4 = nullptr;
    QPushButton *RzBit_ReportSet = nullptr;

    MemberFilter SummaryFilter() const;
    MemberFilter RankingFilter() const;
    void RzBit_QueryClick();
    void RzBit_ArrayQueryClick();
    void RzBit_NotCostClick();
    void RzBit_ReportSetClick();
    // The definition the active list page prints under.
    ReportDefinition Definition() const;
    // The not-consumed members as the fixed report prints them.
    std::shared_ptr<report::PreparedReport> NotConsumedReport();

private:
    void LoadGoodsLines();
    QString m_notConsumedSql;
};
