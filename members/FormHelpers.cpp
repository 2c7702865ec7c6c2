/*
 * Builds two small control pieces for the member screens: a read-only edit carrying the given
 * object name, and a search edit that forces its text to upper case before asking its owner to
 * re-read.
 */
#include "FormHelpers.h"
#include "core/DialogUnit.h"

#include <QLineEdit>
#include <QPushButton>

namespace members {

QLineEdit *ReadOnlyEdit(QWidget *parent, const char *name)
{
    QLineEdit *e = NewLineEdit(parent, QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

void UpperCaseSearch(QLineEdit *edit, std::function<void()> reread)
{
    // The edit is the connection's context, so the lambda and its `reread` go away with the edit;
    // typing "ab" re-reads once, on "AB".
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, reread = std::move(reread)](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // Setting the upper-case text comes back here once more and re-reads then.
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
            return;
        }
        reread();
    });
}

} // namespace members
