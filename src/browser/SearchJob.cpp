/*
 * Runs a SearchCursor on its own thread and hands each non-empty slice to the owning thread
 * through m_found and a queued found signal. After each hand-over the worker waits on m_taken
 * until takeFound empties m_found or cancel is set. The mutex guards m_found and the error fields.
 * cancel and the destructor wake a waiting worker so it can end, and finished is posted once,
 * after the cursor is released.
 */
#include "SearchJob.h"

#include "SearchCursor.h"

#include <QMetaObject>

SearchJob::SearchJob(std::unique_ptr<SearchCursor> cursor, QObject *parent)
    : QObject(parent), m_cursor(std::move(cursor))
{}

SearchJob::~SearchJob()
{
    // Cancelling first wakes a worker waiting for takeFound, so the join below does not wait
    // forever.
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void SearchJob::start()
{
    // The worker uses this; the destructor joins it before the members go away.
    m_worker = std::thread([this] { work(); });
}

void SearchJob::cancel()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_cancel = true;
    }
    m_taken.notify_all();
}

std::vector<qint64> SearchJob::takeFound()
{
    std::vector<qint64> found;
    {
        const std::scoped_lock lock(m_mutex);
        found = std::exchange(m_found, {});
    }
    // Wakes the worker so it reads the next slice.
    m_taken.notify_all();
    return found;
}

QString SearchJob::error() const
{
    const std::scoped_lock lock(m_mutex);
    return m_error;
}

int SearchJob::errorCode() const
{
    const std::scoped_lock lock(m_mutex);
    return m_errorCode;
}

void SearchJob::work()
{
    std::vector<qint64> slice;
    QString error;
    int errorCode = 0;
    // Cancellation is seen between slices, so a running next() call is always finished first.
    while (!m_cancel && !m_cursor->atEnd()) {
        slice.clear();
        if (!m_cursor->next(&slice)) {
            error = m_cursor->error();
            errorCode = m_cursor->errorCode();
            break;
        }
        // An empty slice is not handed over, which spares the window a found signal with nothing
        // to take.
        if (slice.empty())
            continue;
        {
            const std::scoped_lock lock(m_mutex);
            // m_found is empty here: the wait below only lets the loop go on once it was taken,
            // and a cancel ends the loop.
            m_found = std::move(slice);
        }
        QMetaObject::invokeMethod(this, &SearchJob::found, Qt::QueuedConnection);
        std::unique_lock lock(m_mutex);
        // The predicate is checked again on every wake-up, so a spurious one does not start the
        // next slice early.
        m_taken.wait(lock, [this] { return m_found.empty() || m_cancel.load(); });
    }
    // The statement goes with the worker, before anyone may close the file.
    m_cursor.reset();
    {
        const std::scoped_lock lock(m_mutex);
        m_error = error;
        m_errorCode = errorCode;
    }
    // Set only after the error fields are stored, so once isFinished is true, error() and
    // errorCode() no longer change.
    m_finished = true;
    QMetaObject::invokeMethod(this, &SearchJob::finished, Qt::QueuedConnection);
}
