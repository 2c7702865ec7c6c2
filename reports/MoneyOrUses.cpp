/*
 * Formats columns whose values are money for most cards and uses for count cards (memberKind 3).
 * The delegate reads both the value and the row's kind through the grid's ShownValue and replaces
 * the cell text. The footer helper picks the column's format from the kind filter.
 */
#include "MoneyOrUses.h"

#include "core/DBGridEh.h"

#include "platform/db/ResultModel.h"

#include <QTableView>
#include <cmath>

QString MoneyOrUsesText(const db::Field &value, const db::Field &memberKind)
{
    // A null value shows empty. Kind 3 rounds to three decimals and shows the Field's plain text,
    // e.g. 2.0004 becomes 2. Other kinds show two decimals, e.g. 12.5 as 12.50.
    if (value.isNull())
        return {};
    if (memberKind.asInt() == 3)
        return db::Field(std::round(value.asFloat() * 1000) / 1000, false).asString();
    return db::formatField(db::Field(value.asFloat(), false), QStringLiteral("0.00"));
}

MoneyOrUsesDelegate::MoneyOrUsesDelegate(DBGridEh *grid, QString valueField, QString kindField)
    : QStyledItemDelegate(grid), m_grid(grid), m_value(std::move(valueField)), m_kind(std::move(kindField))
{
}

QString MoneyOrUsesDelegate::text(const QModelIndex &index) const
{
    return MoneyOrUsesText(m_grid->ShownValue(index, m_value), m_grid->ShownValue(index, m_kind));
}

void MoneyOrUsesDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The base class fills font, colour and alignment from the model first; only the text is
    // replaced afterwards.
    option->text = text(index);
}

MoneyOrUsesDelegate *ShowMoneyOrUses(DBGridEh *grid, int column, const QString &valueField, const QString &kindField)
{
    auto *d = new MoneyOrUsesDelegate(grid, valueField, kindField);
    grid->View()->setItemDelegateForColumn(column, d);
    return d;
}

void SetMoneyOrUsesFooter(DBGridEh *grid, const QString &valueField, const QString &kindFilter)
{
    // Only a kind filter of exactly "3", after trimming, gives whole-number footers; any other
    // filter gives two decimals.
    grid->SetColumnFormat(valueField, kindFilter.trimmed() == QLatin1String("3") ? QStringLiteral("0") : QStringLiteral("0.00"));
}
