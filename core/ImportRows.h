#pragma once
// What the member and goods imports share: finding the title row of a sheet, the columns
// by their Chinese titles, reading and checking one row's cells (every refusal with its
// row, column and reason), and the report a preview or an import hands back.

#include "core/Outcome.h"
#include "platform/sheet/Sheet.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace importing {

// One refused cell (or row, when column is empty).
struct Problem {
    int row = 0;          // the row number the spreadsheet program shows
    QString column;       // the column's title in the file
    QString reason;       // in Chinese
    QString value;        // the cell as read
    QString text() const; // "第12行 [会员卡号] 会员卡号已存在：1001"
};

// A column the import knows: its key and the titles that name it (the grids' and the
// Excel exports' own titles first).
struct Column {
    QString key;
    QStringList titles;
    bool required = false;
};

// Where the columns are: the title row is the first of the first 30 rows that holds the
// title of every required column (an exported report has its heading lines above it).
struct Header {
    int row = -1;                       // index into Table::rows
    QHash<QString, int> cell;           // key -> cell index
    QHash<QString, QString> title;      // key -> title as written
    QStringList ignored;                // titles no column knows
};
// Nothing, with `error` set, when no row holds the required titles or a title repeats.
std::optional<Header> FindHeader(const sheet::Table &table, const QList<Column> &columns, QString *error);

struct Request {
    bool apply = false;          // false: a dry run that only reports
    bool skipBadRows = false;    // add the good rows even when some are refused
    QString source;              // the file's name, for the ledger and the log
};

// Called every few hundred rows; false cancels (nothing is added).
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct Report {
    Outcome outcome;             // a dry run that could read the sheet is Stored
    bool applied = false;        // rows were added and committed
    bool cancelled = false;
    qint64 rows = 0;             // data rows (blank rows not counted)
    qint64 accepted = 0;         // rows that can be (or were) added
    qint64 added = 0;
    qint64 badRows = 0;          // rows with at least one problem
    QList<Problem> problems;
    QStringList ignoredColumns;
    QStringList previewTitles;   // what will be added: the first rows, as texts
    QList<QStringList> preview;
    QString summary() const;     // "共 12 行：可以导入 10 行，有错误 2 行"
};
constexpr int kPreviewRows = 200;

// The cells of one data row, checked column by column. Each refusal is added to the
// report's problems with the row number and the column's title.
class RowCheck {
public:
    RowCheck(const Header &header, const QStringList &cells, int fileRow, QList<Problem> &problems);

    bool has(const QString &key) const { return m_header.cell.contains(key); }
    QString text(const QString &key) const;            // trimmed; "" when absent
    void refuse(const QString &key, const QString &reason);
    bool ok() const { return m_ok; }

    // A text of at most maxLength characters.
    QString limited(const QString &key, int maxLength);
    // A non-negative number with at most `decimals` decimals; `empty` when the cell is
    // empty or absent; nothing (refused) otherwise.
    std::optional<double> amount(const QString &key, int decimals, double empty = 0);
    // A date ("2024-03-01", "2024/3/1", "20240301", "2024年3月1日", a time may follow);
    // an invalid QVariant for an empty cell; nothing (refused) when it is not a date.
    std::optional<QVariant> date(const QString &key);

private:
    const Header &m_header;
    const QStringList &m_cells;
    int m_row;
    QList<Problem> &m_problems;
    bool m_ok = true;
};

// The key column of an import (card number, goods code): present, short enough, and neither
// stored already nor given by an earlier row of the file.
class KeyCheck {
public:
    // `stored`: the keys the database holds; `label` names the column in the reasons.
    KeyCheck(const QStringList &stored, const QString &label);
    // The row's key, refused with its reason when it cannot be added.
    QString check(RowCheck &row, const QString &key, int maxLength) const;
    // The key of a checked row, so later rows with it are refused.
    void remember(const QString &key, int fileRow);

private:
    QHash<QString, int> m_seen;   // folded key -> file row (0: stored)
    QString m_label;
};

// Reasons shared by both imports.
QString TooLong(int maxLength);
// Card numbers and codes compare as the database compares them: ASCII letters without case.
QString Fold(const QString &code);
// A date text as a date and time; invalid when it is not one.
QDateTime ParseDate(const QString &text);
// Whether a row has no text at all.
bool IsBlank(const QStringList &cells);

// The outcome of an import that found problems and was not told to skip them.
Outcome RefusedForProblems(qint64 badRows);
Outcome Cancelled();

} // namespace importing
