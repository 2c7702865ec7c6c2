#pragma once
// Report definitions: the rows of T_PrintSet that say which columns a list report
// prints, in which order, how wide and how aligned, and the statement they make.

#include "platform/report/Report.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// What the field settings dialog needs to know of the report it edits.
struct ReportDefinition {
    QString ReportKey;
    QString FromText;
    QString AliasText;
    QString TailText;
    QString ReportTitle;
    QString SubTitle;
};

struct PrintFields {
    QString Widths;   // nWidth of the printed columns in SortNo order, joined by ","
    QString Places;   // nPlace likewise
    QString Sql;
};

// The select statement of a definition's printed columns; without any, the single
// column "无打印项目". Throws db::DbError when T_PrintSet cannot be read.
PrintFields PrintFieldSql(db::Database &db, const QString &reportKey, const QString &fromText,
                          const QString &aliasText);

// The statement followed by a condition or grouping, with a blank between them when
// neither side has one (a tail "where ..." must not run into the alias).
QString AppendSql(const QString &statement, const QString &tail);

// One row of a definition as the settings lists show it.
struct PrintColumn {
    qint64 id = 0;
    QString name;
    int width = 0;
    int place = 0;
};
// The definition's columns that are printed (selected) or not, in SortNo order.
QList<PrintColumn> PrintColumns(db::Database &db, const QString &reportKey, bool printed);
// Selects or deselects one column; false when there is no such row.
bool SetColumnPrinted(db::Database &db, qint64 id, bool printed);
// Stores the width (pixels, not negative) and placement (0 left, 1 right, 2 centred) of
// one column; false when there is no such row or a value is out of range.
bool SetColumnLayout(db::Database &db, qint64 id, int width, int place);

// Placement text of the lists and its value.
QString PlaceText(int place);
int PlaceValue(const QString &text);   // -1 when the text is not one of the three
// Alignment of a placement value as written in a Places list ("1" right, "2" centred,
// anything else left).
Qt::Alignment PlaceAlignment(const QString &place);

// A column of a built report: the result column, its heading, its width in screen
// pixels and its alignment.
struct ReportColumn {
    QString field;
    QString title;
    int widthPixels = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

// The result columns with the n-th width and placement of the lists (missing entries
// leave a column 64 pixels wide and left-aligned).
QList<ReportColumn> ColumnsFromLists(const QStringList &fields, const QString &widths, const QString &places);

// Fills the column report template: title and second title on the page header, one
// framed heading per column on the header's bottom edge, and one framed data cell per
// column beneath it; widths convert from pixels at the screen's resolution. Objects of
// the page header and data band that were there before are removed first.
void BuildColumnReport(report::ReportTemplate &tpl, const QString &title, const QString &subTitle,
                       const QList<ReportColumn> &columns, double screenDpi);

// The column report template ("frxReport1"), a resource of this library.
report::ReportTemplate ColumnReportTemplate();
// Any template of this library by its resource name, e.g. "frxRep_Spend".
report::ReportTemplate ReportResource(const QString &name);

class DBGridEh;
namespace report {
class SqlRowSource;
}
// A fixed report over the statement a grid shows prints its rows in the grid's present
// order (the column title the operator clicked last), not in the statement's.
void FollowGridOrder(report::SqlRowSource &rows, const DBGridEh &grid);
