/*
 * Declares DatedListReport, the base that owns the date row, the query and settings buttons and
 * the grid, and the two reports that supply its SQL and print definition through three pure
 * virtual methods.
 */
#pragma once
// Recharge report (TFrm_ReportCostInfo) and score exchange report (TFrm_ReportExGoods):
// a date range and one more filter, a grid with footers, printing through the report
// field settings.

#include "ReportFields.h"
#include "core/DialogUnit.h"

class DBGridEh;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

class DatedListReport : public TfrmDialog {
    Q_OBJECT
public:
    QDateEdit *RzDT_From = nullptr;
    QDateEdit *RzDT_End = nullptr;
    QPushButton *RzBit_Query = nullptr;
    QPushButton *RzBit_ReportSet = nullptr;
    DBGridEh *DBGridEh1 = nullptr;

    void RzBit_QueryClick();
    void RzBit_ReportSetClick();
    // Statement is the select with no where clause, since the constructors append ' where 1=0' to
    // it. Condition is appended unchanged, so it must bring its own clause.
    virtual QString Statement() const = 0;
    virtual QString Condition() const = 0;
    virtual ReportDefinition Definition() const = 0;

protected:
    DatedListReport(QWidget *parent, const QString &dateLabel);
    // The filter row that subclasses extend before adding RzBit_Query at its end.
    QHBoxLayout *m_filters = nullptr;
};

class TFrm_ReportCostInfo : public DatedListReport {
    Q_OBJECT
public:
    explicit TFrm_ReportCostInfo(QWidget *parent = nullptr);
    QComboBox *RzCmb_OperMan = nullptr;
    QString Statement() const override;
    QString Condition() const override;
    ReportDefinition Definition() const override;
};

class TFrm_ReportExGoods : public DatedListReport {
    Q_OBJECT
public:
    explicit TFrm_ReportExGoods(QWidget *parent = nullptr);
    QLineEdit *RzEd_Query = nullptr;
    QString Statement() const override;
    QString Condition() const override;
    ReportDefinition Definition() const override;
};
