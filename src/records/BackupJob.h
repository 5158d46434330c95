#pragma once

#include "RecordBackup.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/types.h>

struct sqlite3;

// One backup of the open record database on a worker thread. The snapshot is
// read on the owner's thread (the one that uses the connection); the copy,
// its check and the thinning out of older copies run on the worker. When the
// workstation changed rows while the copy was taken, the copy is taken again
// (up to three times) with a fresh snapshot. Deleting the job cancels a copy
// in hand and waits for the worker; a cancelled copy leaves nothing behind.
class BackupJob final : public QObject {
    Q_OBJECT
public:
    // `recordCount` gives the source's record count on the owner's thread
    // without reading the table; without it the snapshot counts the rows.
    BackupJob(sqlite3 *source, RecordBackup::Request request, std::function<qint64()> recordCount = {},
              QObject *parent = nullptr);
    ~BackupJob() override;

    // Tests slow the copy down or change it before its check.
    void setHooks(RecordBackup::Hooks hooks) { m_hooks = std::move(hooks); }

    // False (with result() saying why) when the snapshot could not be read.
    bool start();
    bool isRunning() const { return m_running; }
    void cancel() { m_cancel = true; }
    // The doctor waits for the copy (the window is closing): it no longer
    // yields to the window's thread, where the system lets a process take
    // its priority back.
    void hurry();
    // Blocks until the worker has ended and finished() has been emitted.
    void waitForFinished();

    const RecordBackup::Request &request() const { return m_request; }
    const RecordBackup::Result &result() const { return m_result; }
    // What the copy holds; valid once finished() reported Done.
    const RecordBackup::Snapshot &snapshot() const { return m_snapshot; }

signals:
    // Whole per cent of the work done.
    void progress(int percent);
    void finished();

private:
    bool launch();
    // On the owner's thread, once per launch.
    void onWorkerDone(int attempt);

    sqlite3 *m_source;
    RecordBackup::Request m_request;
    std::function<qint64()> m_recordCount;
    RecordBackup::Hooks m_hooks;
    RecordBackup::Snapshot m_snapshot;
    RecordBackup::Result m_result;
    // Written by the worker, read by the owner after the join.
    RecordBackup::Result m_workerResult;
    std::thread m_worker;
    std::atomic_bool m_cancel = false;
    std::atomic_int m_percent = -1;
    std::atomic_bool m_hurried = false;
    std::atomic<pid_t> m_workerTid = 0;
    int m_launch = 0;
    int m_reported = 0;
    int m_attempts = 0;
    bool m_running = false;
};
