#pragma once
// The shift hand-over (TFrm_TourStatistic) and the comprehensive summary (TFrm_CollectSum):
// the consumption and recharge lists of a period, the totals of takings, and three
// fixed reports (consumption list, recharge list, totals).

#include "Takings.h"
#include "core/DialogUnit.h"

class DBGridEh;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;

namespace report {
struct ReportTemplate;
class PreparedReport;
}

class TakingsReport : public TfrmDialog {
    Q_OBJECT
public:
    QPushButton *RzBit_Query = nullptr;
    QPushButton *RzBit_Print = nullptr;
    QTabWidget *RzPageControl1 = nullptr;
    DBGridEh *DBGridEh2 = nullptr;   // consumptions
    DBGridEh *DBGridEh1 = nullptr;   // recharges
    QLineEdit *RzEd_TourTime = nullptr, *RzEd_UserMan = nullptr, *RzEd_TJJCK = nullptr, *RzEd_TJZKK = nullptr,
              *RzEd_TJCZK = nullptr, *RzEd_TJSum = nullptr, *RzEd_TJXJXF = nullptr, *RzEd_TJCJJE = nullptr,
              *RzEd_Sum = nullptr;

    void RzBit_QueryClick();
    void RzBit_PrintClick();
    // The report of the active page, filled and prepared.
    std::shared_ptr<report::PreparedReport> BuildReport();
    const TakingsPeriod &Period() const { return m_period; }

protected:
    struct Texts {
        QString costTitle, spendTitle, spendMoney, sumTitle, datePrefix;
        int costBlanks, spendBlanks, sumBlanks;
    };
    TakingsReport(QWidget *parent, TakingsKind kind, const QStringList &labels, const QStringList &notes, Texts texts);
    // The period chosen on the top panel and the text of RzEd_TourTime.
    virtual TakingsPeriod ChosenPeriod(QString *tourTime) const = 0;
    void OpenLists();

    QHBoxLayout *m_top = nullptr;
    TakingsPeriod m_period;

private:
    void fillCommon(report::ReportTemplate &tpl, const QString &title, int blanks) const;
    Texts m_texts;
};

class TFrm_TourStatistic : public TakingsReport {
    Q_OBJECT
public:
    explicit TFrm_TourStatistic(QWidget *parent = nullptr);
    QDateEdit *DT_FromDate = nullptr, *DT_EndDate = nullptr;
    QTimeEdit *DT_FromTime = nullptr, *DT_EndTime = nullptr;
    QPushButton *RzBit_ReLogin = nullptr;
    void RzBit_ReLoginClick();

protected:
    TakingsPeriod ChosenPeriod(QString *tourTime) const override;
};

class TFrm_CollectSum : public TakingsReport {
    Q_OBJECT
public:
    explicit TFrm_CollectSum(QWidget *parent = nullptr);
    QRadioButton *RZ_1 = nullptr, *RZ_2 = nullptr, *RZ_3 = nullptr;
    QDateEdit *DT_FromDate = nullptr, *DT_EndDate = nullptr;

protected:
    TakingsPeriod ChosenPeriod(QString *tourTime) const override;
};
