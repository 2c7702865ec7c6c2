#pragma once
// Columns that hold money for most cards and a number of uses for count cards (memberKind
// 3): money shows with two decimals, uses as the whole number they are.

#include "platform/db/Database.h"

#include <QStyledItemDelegate>

class DBGridEh;

// The text of one such value, given the member kind of its row.
QString MoneyOrUsesText(const db::Field &value, const db::Field &memberKind);

// Draws a grid column this way; the kind comes from `kindField` of the same row (a
// column of the statement that need not be shown).
class MoneyOrUsesDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    MoneyOrUsesDelegate(DBGridEh *grid, QString valueField, QString kindField);
    // The text the cell at a view index shows.
    QString text(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    DBGridEh *m_grid;
    QString m_value, m_kind;
};

// Installs the delegate on the grid's column `column` (its place among the grid's columns).
MoneyOrUsesDelegate *ShowMoneyOrUses(DBGridEh *grid, int column, const QString &valueField,
                                     const QString &kindField = QStringLiteral("memberKind"));
// The footer of such a column sums uses when the kind filter keeps count cards only,
// money otherwise.
void SetMoneyOrUsesFooter(DBGridEh *grid, const QString &valueField, const QString &kindFilter);
