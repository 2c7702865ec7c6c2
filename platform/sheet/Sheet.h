#pragma once
// Spreadsheets as tables of texts: the first sheet of an .xlsx workbook (unzipped with
// libzip, its XML read with QXmlStreamReader) or a CSV file (UTF-8 or GBK, quoted fields
// with separators and line breaks inside). Knows nothing of what the columns mean. Also
// writes a small table as .xlsx or .csv (sample files).

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace sheet {

struct Table {
    QList<QStringList> rows;   // rows[i] is the file's row i + 1; cells trimmed of nothing
    QString encoding;          // of a CSV file: "UTF-8", "UTF-16" or "GBK"; empty for xlsx
};

// Called now and then while a file is read; returning false stops the reading.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct ReadResult {
    std::optional<Table> table;
    QString error;             // in Chinese, for the operator; empty when read or cancelled
    bool cancelled = false;
};

// An .xlsx file by its contents (a zip archive), anything else as CSV.
ReadResult ReadFile(const QString &path, const Progress &progress = {});
ReadResult ReadXlsx(const QString &path, const Progress &progress = {});

// The text of a CSV file's bytes: UTF-8 (with or without its mark), UTF-16 with its mark,
// otherwise GBK. `encoding` receives which.
QString DecodeText(const QByteArray &bytes, QString *encoding = nullptr);
// Rows of CSV text: comma-separated (tab-separated when the first line has tabs and no
// commas), fields in double quotes may hold separators, line breaks and "" for a quote.
QList<QStringList> ParseCsv(const QString &text);

// An Excel serial day number (days since 1899-12-30, a fraction for the time) as
// "yyyy-MM-dd" or, with a time, "yyyy-MM-dd HH:mm:ss".
QString SerialDateText(double serial);

// Writes rows to an .xlsx workbook (the first row bold) or, for any other suffix, a CSV
// file in UTF-8 with its mark, so that spreadsheet programs read it right.
bool WriteFile(const QString &path, const QList<QStringList> &rows, QString *error = nullptr);

} // namespace sheet
