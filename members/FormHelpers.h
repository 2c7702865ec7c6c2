#pragma once
// Small pieces the member screens build their controls from.

#include <QSize>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QWidget;

namespace members {

// A read-only edit with the control's name (display fields the caller fills).
QLineEdit *ReadOnlyEdit(QWidget *parent, const char *name);

// A search edit whose input turns to upper case; `reread` runs once per change of the
// (upper-case) text.
void UpperCaseSearch(QLineEdit *edit, std::function<void()> reread);

} // namespace members
