#pragma once
// The navigation frame of the main window: an explorer-style bar of collapsible groups
// with large buttons, and the timer of the daily automatic backup.

#include "platform/db/Maintenance.h"

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <atomic>
#include <memory>

class QThread;

class QTimer;
class QToolButton;
class QVBoxLayout;

// One collapsible group of the bar: a header and its buttons.
class NavGroup : public QFrame {
    Q_OBJECT
public:
    NavGroup(const QString &name, const QString &caption, QWidget *parent);
    QToolButton *AddButton(const QString &name, const QString &caption, const QString &hint, const QString &glyph);
    bool IsOpen() const;
    void SetOpen(bool open);
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // Buttons with the icon beside the caption, for a bar too short for icons above it.
    void SetCompact(bool compact);
    // Height of the group as shown (header, and the buttons when open) at either size.
    int ShownHeight(bool compact) const;
    QToolButton *Header() const { return m_header; }

signals:
    void headerClicked(NavGroup *group);
    void openChanged();

private:
    QString m_caption;
    QToolButton *m_header = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_buttons = nullptr;
    bool m_active = false;
};

class TFrm_Frame : public QFrame {
    Q_OBJECT
public:
    explicit TFrm_Frame(QWidget *parent = nullptr);
    ~TFrm_Frame() override;   // waits for a backup at work

    NavGroup *Group(const QString &name) const;
    QToolButton *Button(const QString &name) const;
    QList<QToolButton *> Buttons() const;
    // Makes the group active and opens it.
    void SetActiveGroup(const QString &name);
    // True while the bar shows its buttons small so that every open group fits.
    bool IsCompact() const { return m_compact; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public:

    // Makes the daily automatic backup when `now` is the configured hour.
    void CheckAutoBackup(const QDateTime &now);
    QTimer *BackupTimer() const { return Timer1; }
    bool BackupRunning() const;
    // Blocks until a running backup has finished and its outcome has been signalled.
    void WaitForBackup();

signals:
    // The automatic backup at work (0 to 100) and its outcome.
    void backupProgress(int percent);
    void backupFinished(bool ok);

public slots:
    void Timer1Timer();   // one tick of the backup timer, at Clock::now()

private:
    QWidget *mxOutlookBarPro1 = nullptr;
    QList<NavGroup *> m_groups;
    QWidget *m_viewport = nullptr;
    bool m_compact = false;
    void FitGroups();
    QTimer *Timer1 = nullptr;
    QDateTime m_lastCheck;
    std::unique_ptr<QThread> m_backup;
    std::atomic<bool> m_backupOk{false};
};

// Writes a consistent, compacted, password-keyed copy of the program's database to
// `target`, read on a connection of its own so the shared one keeps working; the copy
// appears under its name only when complete.
bool BackupDatabase(const QString &target, const db::Progress &progress = {});
