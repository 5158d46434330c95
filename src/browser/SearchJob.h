#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SearchCursor;

// Reads a search of the index on a worker thread, slice by slice, and hands
// the row ids found to the caller's thread as they come: the window stays
// responsive however long a search takes, shows the first rows at once, and
// can stop it. The worker reads the next slice only once the caller took
// what it found, so the list grows slice by slice and nothing piles up while
// the window is busy. The record file's connection serializes the worker's
// reads with the window's own, so filing and browsing go on meanwhile.
class SearchJob final : public QObject {
    Q_OBJECT
public:
    explicit SearchJob(std::unique_ptr<SearchCursor> cursor, QObject *parent = nullptr);
    // Stops a running search and waits for its worker (one slice at most).
    ~SearchJob() override;

    void start();
    void cancel();

    // The row ids found since the last call, ascending.
    std::vector<qint64> takeFound();
    bool isFinished() const { return m_finished.load(); }
    // Once finished: empty when the search read every slice (or was cancelled).
    QString error() const;
    // SQLite's result code of the failed read; 0 when none failed.
    int errorCode() const;

signals:
    // From the worker, queued to the job's thread.
    void found();
    void finished();

private:
    void work();

    std::unique_ptr<SearchCursor> m_cursor;
    mutable std::mutex m_mutex;
    std::condition_variable m_taken;
    std::vector<qint64> m_found;
    QString m_error;
    int m_errorCode = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::thread m_worker;
};
