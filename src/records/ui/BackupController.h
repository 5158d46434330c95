#pragma once

#include "PageContext.h"
#include "RecordBackup.h"

#include <QObject>
#include <QPointer>

class BackupJob;
class BackupProgressWindow;
class QTimer;

// When the record database is backed up and what the doctor sees of it. The
// first login of a day whose copy is not yet in the backup folder starts a
// backup; closing the window starts one when records changed since the last
// good copy, and waits for a copy in hand (a progress window appears after a
// second). The copy runs on a worker thread: the hint line says "正在备份…"
// and then when it was done; a failure is reported in a message box.
class BackupController final : public QObject {
    Q_OBJECT
public:
    explicit BackupController(const PageContext &context, QObject *parent = nullptr);

    // After a login: a backup when today's copy is missing.
    void onLoggedIn();
    // Asked by the window's close: false while a backup runs or has just been
    // started for shutdown; the window is closed again when it has finished.
    bool readyToClose();

    // Starts a backup now; null when none can start (no database, one runs).
    BackupJob *startBackup();
    // Tests and benchmarks slow copies down or spoil them before their check.
    void setHooks(RecordBackup::Hooks hooks) { m_hooks = std::move(hooks); }
    // The backup folder of the open database, as the settings name it.
    QString folder() const;
    BackupProgressWindow *progressWindow() const { return m_progress; }

signals:
    // A backup ended, whatever its outcome.
    void backupFinished();

private:
    void onFinished();
    void waitBeforeClosing();
    void showProgressWindow();
    void closeWhenDone();

    PageContext m_s;
    RecordBackup::Hooks m_hooks;
    QPointer<BackupJob> m_job;
    QTimer *m_progressDelay;
    // While a close waits: looks whether the copy has ended, in case its
    // report was missed, so that one close request always closes.
    QTimer *m_closeWatch;
    BackupProgressWindow *m_progress = nullptr;
    bool m_closing = false;
    bool m_shutdownBackupStarted = false;
};
