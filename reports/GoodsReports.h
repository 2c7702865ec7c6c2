#pragma once
// The statements of the goods reports: stock, stock movements, sales summary and sales
// detail, each with the conditions of its page.

#include <QDate>
#include <QString>

// The filters of one goods report page.
struct GoodsFilter {
    QString kind;        // category value; "9999" for all
    QString search;      // goods code, name or pinyin initials, as typed
    QDate from, to;      // both included; unused by the stock list
};

// " and  (<p>GoodsName like ... or <p>GoodsSimple like ... or  <p>GoodsID like ...)" finding
// the trimmed text literally; empty for an empty text.
QString GoodsSearchCondition(const QString &prefix, const QString &text);
// " and format(<column>,'yyyy-MM-dd')>='<from>'  and format(<column>,'yyyy-MM-dd')<='<to>'"
QString DateRangeCondition(const QString &column, const QDate &from, const QDate &to);

QString StockSql();                                    // select list and table of the stock list
QString StockCondition(const GoodsFilter &f);
QString MovementSql();
QString MovementCondition(const GoodsFilter &f);
// The sales summary reads the goods sales per month, week and day (T_GoodsSales): whole
// months of the range from the month rows, whole weeks around them from the week rows, the
// days left from the day rows, summed per goods and price in a table "a" of the columns of
// the goods lines it stands for (GoodsID, GoodsPrice, GoodsCount, SumPrice and Lines, the
// number of lines).
QString SalesSummarySql();                             // select list up to "from "
QString SalesSummarySource(const GoodsFilter &f);      // "(...) a,D_GoodsStore b "
QString SalesSummaryCondition(const GoodsFilter &f);
QString SalesSummaryGrouping();
QString SalesCondition(const GoodsFilter &f);          // the detail
QString SalesDetailSql();
