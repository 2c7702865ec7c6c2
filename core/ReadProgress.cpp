/*
 * Runs a database read on the reader worker while a local event loop keeps the window answering,
 * then returns the worker's value, returns nothing on cancel, or throws the worker's error. The
 * two worker callbacks and the dialog's cancel each store their outcome in locals and quit the
 * loop. A delayed timer shows the progress dialog, and a tick timer feeds it the job's progress.
 */
#include "ReadProgress.h"

#include "DM.h"
#include "platform/db/ReadWorker.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace ReadProgress {

namespace {
bool g_cancelForTests = false;
}

void SetCancelForTests(bool on)
{
    g_cancelForTests = on;
}

std::optional<std::any> RunAny(QWidget *parent, const QString &what, std::function<std::any(db::Database &)> work)
{
    QEventLoop loop;
    std::optional<std::any> value;
    QString error;
    bool finished = false;
    QObject context;
    const db::ReadTicket job = Db().reader().postAny(
        &context, std::move(work),
        [&](std::any v) {
            value = std::move(v);
            finished = true;
            loop.quit();
        },
        [&](const QString &text) {
            error = text;
            finished = true;
            loop.quit();
        });

    QProgressDialog dialog(what, QStringLiteral("取消"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("ReadProgress"));
    dialog.setWindowTitle(QStringLiteral("请稍候"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumWidth(360);
    // A quick read shows no dialog at all.
    dialog.setMinimumDuration(1000000);
    // The huge minimum duration keeps the dialog from showing itself; only the appear timer shows
    // it, after 400 ms, or at once for tests.
    dialog.reset();
    bool cancelled = false;
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        Db().reader().cancel(job);
        loop.quit();
    });
    QTimer appear;
    appear.setSingleShot(true);
    QObject::connect(&appear, &QTimer::timeout, &dialog, [&] {
        dialog.show();
        if (g_cancelForTests)
            QTimer::singleShot(0, &dialog, [&dialog] {
                if (auto *button = dialog.findChild<QPushButton *>())
                    button->click();
            });
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        // The work may tell its share done; until then the bar just moves.
        if (job->progress() > 0) {
            // Progress counts up to 1000. While it stays at zero the maximum stays 0, which Qt
            // draws as a busy bar.
            dialog.setMaximum(1000);
            dialog.setValue(job->progress());
        }
    });
    // The worker may already have answered before this point; then neither timer starts and the
    // loop is skipped.
    if (!finished) {
        appear.start(g_cancelForTests ? 0 : 400);
        tick.start(100);
        loop.exec();
    }
    // A cancel wins over a value or an error that arrived in the same pass.
    if (cancelled)
        return std::nullopt;
    if (!error.isEmpty())
        throw db::DbError(error);
    return value;
}

} // namespace ReadProgress
