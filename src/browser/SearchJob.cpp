#include "SearchJob.h"

#include "SearchCursor.h"

#include <QMetaObject>

SearchJob::SearchJob(std::unique_ptr<SearchCursor> cursor, QObject *parent)
    : QObject(parent), m_cursor(std::move(cursor))
{}

SearchJob::~SearchJob()
{
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void SearchJob::start()
{
    m_worker = std::thread([this] { work(); });
}

void SearchJob::cancel()
{
    m_cancel = true;
}

std::vector<qint64> SearchJob::takeFound()
{
    const std::scoped_lock lock(m_mutex);
    return std::exchange(m_found, {});
}

QString SearchJob::error() const
{
    const std::scoped_lock lock(m_mutex);
    return m_error;
}

void SearchJob::work()
{
    std::vector<qint64> slice;
    QString error;
    while (!m_cancel && !m_cursor->atEnd()) {
        slice.clear();
        if (!m_cursor->next(&slice)) {
            error = m_cursor->error();
            break;
        }
        if (slice.empty())
            continue;
        bool wasEmpty = false;
        {
            const std::scoped_lock lock(m_mutex);
            wasEmpty = m_found.empty();
            m_found.insert(m_found.end(), slice.begin(), slice.end());
        }
        // One notice for what piles up while the window is busy.
        if (wasEmpty)
            QMetaObject::invokeMethod(this, &SearchJob::found, Qt::QueuedConnection);
    }
    // The statement goes with the worker, before anyone may close the file.
    m_cursor.reset();
    {
        const std::scoped_lock lock(m_mutex);
        m_error = error;
    }
    m_finished = true;
    QMetaObject::invokeMethod(this, &SearchJob::finished, Qt::QueuedConnection);
}
