#pragma once
// One page of the goods reports: category, search text, optional date range, the
// query button and the grid with its footer; prints through the report field settings.

#include "GoodsReports.h"
#include "ReportFields.h"
#include "core/DBGridEh.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

struct GoodsPageSpec {
    QString kindName, searchName, fromName, toName, queryName, gridName;
    QString kindLabel, searchLabel, dateLabel;   // dateLabel empty: no date range
    int monthsBack = 1;
    bool upperCaseSearch = false;
    QString select;                                         // statement before the condition
    // The tables after select's "from ", when they depend on the filters (else fromText
    // ends select).
    std::function<QString(const GoodsFilter &)> source;
    std::function<QString(const GoodsFilter &)> condition;
    QString grouping;                                       // after the condition
    QList<GridColumn> columns;
    QString reportKey, fromText, reportTitle;
    // The second title from the category text and the dates.
    std::function<QString(const QString &kindText, const QDate &from, const QDate &to)> subTitle;
};

class GoodsReportPage : public QWidget {
    Q_OBJECT
public:
    GoodsReportPage(GoodsPageSpec spec, QWidget *parent = nullptr);

    QComboBox *Kind = nullptr;
    QLineEdit *Search = nullptr;
    QDateEdit *From = nullptr;   // null on the stock page
    QDateEdit *To = nullptr;
    QPushButton *Query = nullptr;
    DBGridEh *Grid = nullptr;

    GoodsFilter Filter() const;
    // Opens the list with the filters; empty=true gives the columns and no rows.
    void Open(bool empty);
    ReportDefinition Definition() const;
    bool HasRows() const { return Grid->RowCount() > 0; }

private:
    GoodsPageSpec m_spec;
};
