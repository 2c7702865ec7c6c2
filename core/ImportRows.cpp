/*
 * Implements the checks both imports share. FindHeader scans the top of a sheet for the title row
 * and maps each column key to a cell index. For each data row, a RowCheck reads trimmed cells by
 * key and appends every refusal as a Problem to the caller's list. KeyCheck refuses keys that are
 * stored already or given by an earlier row, comparing them through Fold. RowCheck keeps
 * references to the header, cells and problem list, so all three must outlive it.
 */
#include "ImportRows.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace importing {

namespace {
// The same count appears in FindHeader's error text, so the message always names the number of
// rows actually scanned.
constexpr int kHeaderScanRows = 30;
}

QString Problem::text() const
{
    QString t = QStringLiteral("第%1行").arg(row);
    if (!column.isEmpty())
        t += QStringLiteral(" [%1]").arg(column);
    t += QLatin1Char(' ') + reason;
    if (!value.isEmpty())
        t += QStringLiteral("：") + value;
    return t;
}

QString Report::summary() const
{
    return QStringLiteral("共 %1 行：可以导入 %2 行，有错误 %3 行").arg(rows).arg(accepted).arg(badRows);
}

// Only ASCII A–Z are lowered, by adding 32 to the code unit: "AbC1" becomes "abc1", while
// full-width or accented letters stay as they are.
QString Fold(const QString &code)
{
    QString out = code;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

// A cell holding only whitespace counts as empty, and an empty list is blank too.
bool IsBlank(const QStringList &cells)
{
    for (const QString &c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

// Stored keys are trimmed, folded and tagged with row 0, which check reads as "already in the
// database"; repeated stored keys collapse into one entry.
KeyCheck::KeyCheck(const QStringList &stored, const QString &label) : m_label(label)
{
    for (const QString &k : stored)
        m_seen.insert(Fold(k.trimmed()), 0);
}

// Only the first failing test is reported: empty, then too long, then already seen. The value is
// returned even when refused. check never records the key; the caller must call remember for later
// rows to be compared with it.
QString KeyCheck::check(RowCheck &row, const QString &key, int maxLength) const
{
    const QString value = row.text(key);
    if (value.isEmpty())
        row.refuse(key, m_label + QStringLiteral("不能为空"));
    else if (value.size() > maxLength)
        row.refuse(key, TooLong(maxLength));
    else if (const auto it = m_seen.constFind(Fold(value)); it != m_seen.constEnd())
        row.refuse(key, *it == 0 ? m_label + QStringLiteral("已存在") : m_label + QStringLiteral("与第%1行重复").arg(*it));
    return value;
}

void KeyCheck::remember(const QString &key, int fileRow)
{
    // The first row that gives a key keeps it, so every later duplicate is reported against that
    // first row. Empty keys are never recorded.
    if (!key.isEmpty() && !m_seen.contains(Fold(key)))
        m_seen.insert(Fold(key), fileRow);
}

QString TooLong(int maxLength)
{
    return QStringLiteral("文字太长，最多%1个字").arg(maxLength);
}

std::optional<Header> FindHeader(const sheet::Table &table, const QList<Column> &columns, QString *error)
{
    QHash<QString, const Column *> byTitle;
    for (const Column &c : columns)
        for (const QString &t : c.titles)
            byTitle.insert(t, &c);
    // Only the first kHeaderScanRows rows are tried, and fewer when the sheet is shorter.
    const int scan = qMin(int(table.rows.size()), kHeaderScanRows);
    for (int r = 0; r < scan; ++r) {
        Header h;
        h.row = r;
        const QStringList &cells = table.rows[r];
        for (int i = 0; i < cells.size(); ++i) {
            const QString t = cells[i].trimmed();
            if (t.isEmpty())
                continue;
            const Column *c = byTitle.value(t);
            if (!c) {
                h.ignored << t;
                continue;
            }
            // A column named twice in one row ends the whole search at once, even if a later row
            // would have matched.
            if (h.cell.contains(c->key)) {
                if (error)
                    *error = QStringLiteral("第%1行的列名重复：%2 与 %3").arg(r + 1).arg(h.title.value(c->key), t);
                return std::nullopt;
            }
            h.cell.insert(c->key, i);
            h.title.insert(c->key, t);
        }
        // A row missing any required title is dropped, together with its ignored titles, and the
        // next row is tried.
        bool whole = true;
        for (const Column &c : columns)
            if (c.required && !h.cell.contains(c.key))
                whole = false;
        if (whole)
            return h;
    }
    // The error names each required column by its first title only.
    QStringList required;
    for (const Column &c : columns)
        if (c.required)
            required << c.titles.first();
    if (error)
        *error = QStringLiteral("文件的前%1行中没有找到列名行，至少要有这些列：%2")
                     .arg(kHeaderScanRows)
                     .arg(required.join(QStringLiteral("、")));
    return std::nullopt;
}

// The year is four digits. It is followed either by month and day split by "-", "/", "." or 年/月
// (optional 日), or by exactly four digits MMDD. An optional time follows after a space or "T".
// "2024年3月1日" gives 2024-03-01 00:00, and "20240301 8:05" gives 08:05:00.
QDateTime ParseDate(const QString &input)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})(?:[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?|(\\d{2})(\\d{2}))(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = pattern.match(input.trimmed());
    if (!m.hasMatch())
        return {};
    const int year = m.captured(1).toInt();
    // Groups 2 and 3 hold the separated form and groups 4 and 5 the compact one; only one pair is
    // ever filled.
    const int month = (m.captured(2).isEmpty() ? m.captured(4) : m.captured(2)).toInt();
    const int day = (m.captured(3).isEmpty() ? m.captured(5) : m.captured(3)).toInt();
    const QDate d(year, month, day);
    if (!d.isValid() || year < 1900 || year > 2999)
        return {};
    // Without a time the result is midnight; a missing seconds group reads as 0.
    QTime t(0, 0);
    if (!m.captured(6).isEmpty()) {
        t = QTime(m.captured(6).toInt(), m.captured(7).toInt(), m.captured(8).toInt());
        if (!t.isValid())
            return {};
    }
    return QDateTime(d, t);
}

RowCheck::RowCheck(const Header &header, const QStringList &cells, int fileRow, QList<Problem> &problems)
    : m_header(header), m_cells(cells), m_row(fileRow), m_problems(problems)
{
}

// Returns an empty string both for a key the header lacks (index -1) and for a row shorter than
// the header.
QString RowCheck::text(const QString &key) const
{
    const int i = m_header.cell.value(key, -1);
    return i >= 0 && i < m_cells.size() ? m_cells[i].trimmed() : QString();
}

void RowCheck::refuse(const QString &key, const QString &reason)
{
    m_ok = false;
    // The Problem keeps the column's title as written in the file and the trimmed cell text.
    m_problems.append({m_row, m_header.title.value(key), reason, text(key)});
}

// Returns an empty string on refusal, so callers must check ok() rather than the value.
QString RowCheck::limited(const QString &key, int maxLength)
{
    const QString t = text(key);
    if (t.size() > maxLength) {
        refuse(key, TooLong(maxLength));
        return {};
    }
    return t;
}

std::optional<double> RowCheck::amount(const QString &key, int decimals, double empty)
{
    const QString t = text(key);
    if (t.isEmpty())
        return empty;
    // Only plain digits with an optional sign and point pass: "1e5", "1,000" and ".5" are refused
    // as not numbers.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = number.match(t);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!m.hasMatch() || !ok || !std::isfinite(v)) {
        refuse(key, QStringLiteral("不是数字"));
        return std::nullopt;
    }
    if (v < 0) {
        refuse(key, QStringLiteral("不能为负数"));
        return std::nullopt;
    }
    // Trailing zeros are no decimals: "12.50" has two, "3.000" none.
    QString fraction = m.captured(2);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // With decimals 2, "12.50" trims to "5" and passes, while "1.234" is refused; with decimals 0,
    // "3.000" passes.
    if (fraction.size() > decimals) {
        refuse(key, decimals == 0 ? QStringLiteral("必须是整数") : QStringLiteral("最多只能有%1位小数").arg(decimals));
        return std::nullopt;
    }
    // Checked after the decimals, so a value of 1e10 or more is refused even when otherwise well
    // formed.
    if (v >= 1e10) {
        refuse(key, QStringLiteral("数值太大"));
        return std::nullopt;
    }
    return v;
}

std::optional<QVariant> RowCheck::date(const QString &key)
{
    const QString t = text(key);
    // An empty cell gives an invalid QVariant, which is distinct from nullopt: it is accepted, not
    // refused.
    if (t.isEmpty())
        return QVariant();
    const QDateTime d = ParseDate(t);
    if (!d.isValid()) {
        refuse(key, QStringLiteral("日期无效"));
        return std::nullopt;
    }
    return QVariant(d);
}

Outcome RefusedForProblems(qint64 badRows)
{
    return Outcome::Refusal(QStringLiteral("文件中有 %1 行错误，没有导入任何数据。请改正这些行，或选择跳过错误行后再导入。")
                                .arg(badRows));
}

Outcome Cancelled()
{
    return Outcome::Refusal(QStringLiteral("导入已取消，没有添加任何数据。"));
}

} // namespace importing
