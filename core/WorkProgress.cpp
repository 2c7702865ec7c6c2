/*
 * Runs one maintenance job on a thread of its own while a window-modal progress dialog shows its
 * percentage. The constructor sets up the dialog, and Run starts the thread, then spins a local
 * event loop until the thread finishes. Progress reports cross back to the GUI thread as queued
 * calls.
 */
#include "WorkProgress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>

WorkProgress::WorkProgress(QWidget *parent, const QString &what)
    : m_dialog(std::make_unique<QProgressDialog>(what, QString(), 0, 100, parent))
{
    m_dialog->setObjectName(QStringLiteral("WorkProgress"));
    m_dialog->setWindowTitle(QStringLiteral("请稍候"));
    // The work cannot be interrupted half-way; a closed dialog would only hide it.
    m_dialog->setWindowFlags(m_dialog->windowFlags() & ~Qt::WindowCloseButtonHint);
    m_dialog->setWindowModality(Qt::WindowModal);
    // With auto close and reset off, reaching 100 neither hides nor rewinds the dialog; it stays
    // until the object is destroyed.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(400);
    m_dialog->setMinimumWidth(360);
    m_dialog->setValue(0);
}

WorkProgress::~WorkProgress() = default;

db::MaintenanceResult WorkProgress::Run(const std::function<db::MaintenanceResult(const db::Progress &)> &work)
{
    QProgressDialog *dialog = m_dialog.get();
    db::MaintenanceResult result;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        result = work([dialog](int percent) {
            // Queued, so setValue runs on the GUI thread. The bar never moves back: a report of 35
            // after 40 leaves it at 40.
            QMetaObject::invokeMethod(
                dialog, [dialog, percent] {
                    if (percent > dialog->value())
                        dialog->setValue(percent);
                },
                Qt::QueuedConnection);
        });
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Painting and timers go on; input waits, so nothing starts beside the work.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Waiting after finished makes sure the thread has fully stopped before result is read and the
    // QThread is destroyed.
    thread->wait();
    return result;
}
