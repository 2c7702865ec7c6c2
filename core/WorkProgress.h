#pragma once
// A progress dialog for long work (compaction, backup, restore): it says what is being
// done, appears when the work lasts more than a moment, and stays painted while the work
// runs on a thread of its own.

#include "platform/db/Maintenance.h"

#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

class WorkProgress {
public:
    WorkProgress(QWidget *parent, const QString &what);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // Runs the work on a thread of its own while the dialog stays painted, and returns its
    // result. The work must touch no widget and not the shared connection.
    db::MaintenanceResult Run(const std::function<db::MaintenanceResult(const db::Progress &)> &work);
    QProgressDialog *Dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};
