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
QString SalesSummarySql();
QString SalesCondition(const GoodsFilter &f);          // summary and detail
QString SalesSummaryGrouping();
QString SalesDetailSql();
