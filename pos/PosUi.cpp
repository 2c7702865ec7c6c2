/*
 * Builders and input behaviour shared by the point-of-sale dialogs. These are named buttons, edits
 * and labels, the card-information grid and the amount row. Event filters handle Enter and format
 * money when the focus leaves an edit. A helper fills a grid from a read that may fail, another
 * reports a PosOutcome to the clerk, and another reads a positive quantity. Each event filter is
 * parented to the widget it watches, so it is deleted with that widget.
 */
#include "PosUi.h"
#include "core/Money.h"
#include "SaleRules.h"

#include "PosData.h"

#include "core/DBGridEh.h"
#include "core/DM.h"
#include "core/Messages.h"
#include "platform/db/Database.h"
#include "core/DialogUnit.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace PosUi {

QPushButton *Button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    return NamedButton(parent, name, text, hint, QSize(0, 26));
}

QLineEdit *Edit(QWidget *parent, const char *name, bool readOnly, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    // A maxLength of 0 or less keeps QLineEdit's default limit.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLabel *Label(QWidget *parent, const QString &text, const char *name)
{
    auto *l = new QLabel(text, parent);
    // A null name leaves the label's objectName unset.
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

QGroupBox *CardBox(QWidget *parent, const QList<CardField> &fields, int perRow, QList<QLineEdit *> &edits)
{
    auto *box = new QGroupBox(QStringLiteral("会员卡信息"), parent);
    auto *grid = new QGridLayout(box);
    // Clearing first keeps edits[i] matched to fields[i] when the list is reused.
    edits.clear();
    for (int i = 0; i < fields.size(); ++i) {
        const CardField &f = fields[i];
        auto *edit = Edit(box, f.name, true);
        // Each field takes two columns, label then edit. With perRow 3, field 4 lands on row 1,
        // with its label in column 2 and its edit in column 3.
        grid->addWidget(Label(box, f.label, f.labelName), i / perRow, (i % perRow) * 2, Qt::AlignRight);
        grid->addWidget(edit, i / perRow, (i % perRow) * 2 + 1);
        edits << edit;
    }
    return box;
}

QHBoxLayout *AmountRow(TfrmDialog *dialog, QWidget *parent, const QString &amountLabel, const QString &remarkLabel,
                       QLineEdit *&amount, QLineEdit *&remark)
{
    auto *row = new QHBoxLayout;
    row->addWidget(Label(parent, amountLabel));
    amount = Edit(parent, "RzEd_PayMoney", true);
    amount->setText(QStringLiteral("0.00"));
    amount->setAlignment(Qt::AlignRight);
    amount->setMaximumWidth(110);
    dialog->AttachNumeric(amount, 3, 2);
    row->addWidget(amount);
    row->addWidget(Label(parent, QStringLiteral("元")));
    row->addSpacing(20);
    row->addWidget(Label(parent, remarkLabel));
    remark = Edit(parent, "RzEd_PayRemark");
    row->addWidget(remark, 1);
    return row;
}

void AmountEditable(QLineEdit *amount)
{
    // Only the exact text "1" allows editing. Any other value, empty included, makes the edit
    // read-only and disabled.
    const bool modi = SysSet.IfUse_ModiMoney == QLatin1String("1");
    amount->setReadOnly(!modi);
    amount->setEnabled(modi);
}

void UpperCaseInput(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        // The early return avoids a setText when nothing changed. It also keeps the lambda's own
        // setText from looping, since textEdited is not emitted for programmatic changes anyway.
        if (upper == text)
            return;
        // setText moves the caret to the end, so the position is saved first and put back
        // afterwards.
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
}

namespace {
class EnterFilter : public QObject {
public:
    EnterFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        m_action();
        // Returning true consumes the key, so neither the widget nor the dialog sees this Enter.
        return true;
    }

private:
    std::function<void()> m_action;
};

class MoneyLeaveFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            if (auto *e = qobject_cast<QLineEdit *>(watched))
                e->setText(money::FormatMoney(money::TextValue(e->text())));
        // Returning false lets the focus-out reach the edit as usual.
        return false;
    }
};
} // namespace

void MoneyOnLeave(QLineEdit *edit)
{
    edit->installEventFilter(new MoneyLeaveFilter(edit));
}

void OnEnter(QWidget *widget, std::function<void()> action)
{
    widget->installEventFilter(new EnterFilter(widget, std::move(action)));
}

void ShowRows(DBGridEh *grid, const std::function<db::Result()> &read, bool toLast)
{
    db::Result r;
    try {
        // A database error leaves r empty, so the grid is cleared instead of keeping stale rows.
        r = read();
    } catch (const db::DbError &) {
    }
    grid->SetResult(r);
    // An empty grid has no last row to select.
    if (toLast && grid->RowCount() > 0)
        grid->SetCurrentRow(grid->RowCount() - 1);
}

void ShowOutcome(const PosOutcome &outcome)
{
    // Done shows nothing. Unknown always shows kMaybeStored, whatever message the outcome carries.
    if (outcome.status == PosOutcome::Failed)
        Messages::Error(outcome.message);
    else if (outcome.status == PosOutcome::Refused)
        Messages::Info(outcome.message);
    else if (outcome.status == PosOutcome::Unknown)
        Messages::Warn(kMaybeStored);
}

std::optional<double> PositiveQuantity(QLineEdit *edit, const QString &refusal, bool emptyIsOne)
{
    // With emptyIsOne the text goes through QuantityOrOne, so an empty edit gives 1. Otherwise
    // empty text is parsed as is.
    const double q = emptyIsOne ? SaleRules::QuantityOrOne(edit->text()) : money::TextValue(edit->text());
    if (SaleRules::PositiveQuantity(q))
        return q;
    Messages::Info(refusal);
    // The focus and selection return to the edit so the clerk can type over the rejected value.
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

} // namespace PosUi
