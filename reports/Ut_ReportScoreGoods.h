#pragma once
// Goods reports: stock and stock movements (TFrm_ReportScoreGoods), goods sold summed
// per goods and price and the single goods lines sold (TFrm_ReportSpendGoods).

#include "core/DialogUnit.h"

class GoodsReportPage;
class QPushButton;
class QTabWidget;

// Two report pages under tabs and the "报表设置" button that prints the active one.
class GoodsReportScreen : public TfrmDialog {
    Q_OBJECT
public:
    QTabWidget *RzPageControl1 = nullptr;
    QPushButton *RzBit_ReportSet = nullptr;
    GoodsReportPage *ActivePage() const;
    void RzBit_ReportSetClick();

protected:
    explicit GoodsReportScreen(QWidget *parent);
    void AddPage(GoodsReportPage *page, const QString &caption, const QString &name);
};

class TFrm_ReportScoreGoods : public GoodsReportScreen {
    Q_OBJECT
public:
    explicit TFrm_ReportScoreGoods(QWidget *parent = nullptr);
    GoodsReportPage *Stock = nullptr;
    GoodsReportPage *Movements = nullptr;
};

class TFrm_ReportSpendGoods : public GoodsReportScreen {
    Q_OBJECT
public:
    explicit TFrm_ReportSpendGoods(QWidget *parent = nullptr);
    GoodsReportPage *Summary = nullptr;
    GoodsReportPage *Detail = nullptr;
};
