#pragma once
// A long read (a report's statement, a period's totals) run on the database's worker
// connection while the window keeps answering: after a moment a dialog says what is being
// read and offers "取消", which stops the statement.

#include "platform/db/Database.h"

#include <QString>
#include <any>
#include <functional>
#include <optional>

class QWidget;

namespace ReadProgress {

// Runs `work` on the worker's connection and waits for it in an event loop. Returns its
// value; nothing when the operator pressed "取消". Throws db::DbError with the worker's
// error text when the work failed.
template <class T>
std::optional<T> Run(QWidget *parent, const QString &what, std::function<T(db::Database &)> work);

// The same for any value (the template's body).
std::optional<std::any> RunAny(QWidget *parent, const QString &what, std::function<std::any(db::Database &)> work);

// The dialog's "取消" presses itself as soon as the dialog appears (tests).
void SetCancelForTests(bool on);

template <class T>
std::optional<T> Run(QWidget *parent, const QString &what, std::function<T(db::Database &)> work)
{
    std::optional<std::any> v = RunAny(parent, what, [work = std::move(work)](db::Database &d) { return std::any(work(d)); });
    if (!v)
        return std::nullopt;
    return std::any_cast<T>(std::move(*v));
}

} // namespace ReadProgress
