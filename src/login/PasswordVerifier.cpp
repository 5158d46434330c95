#include "PasswordVerifier.h"

#include "Password.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

// What a running check shares with the verifier. The check holds it as long as
// it runs, so it may outlive the verifier; `owner` is cleared when the verifier
// goes, and the answer is then dropped.
struct PasswordVerifier::Shared {
    std::mutex mutex;
    std::condition_variable idle;
    PasswordVerifier *owner = nullptr;
    bool busy = false;
};

PasswordVerifier::PasswordVerifier(QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_check(&Password::matches)
{
    m_shared->owner = this;
}

PasswordVerifier::~PasswordVerifier()
{
    // An answer already posted is removed with this object's posted events.
    const std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

void PasswordVerifier::request(const QString &stored, const QString &typed)
{
    ++m_generation;
    m_pendingStored = stored;
    m_pendingTyped = typed;
    m_pending = true;
    if (!m_running)
        startNext();
}

void PasswordVerifier::startNext()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_running = true;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->busy = true;
    }
    // The global pool rather than one of our own: a pool of ours would have to
    // be waited for when the verifier goes.
    QThreadPool::globalInstance()->start([shared = m_shared, check = m_check, generation = m_generation,
                                          stored = m_pendingStored, typed = m_pendingTyped] {
        const bool ok = check(stored, typed);
        const std::lock_guard lock(shared->mutex);
        if (PasswordVerifier *owner = shared->owner) {
            QMetaObject::invokeMethod(
                owner, [owner, generation, typed, ok] { owner->finished(generation, typed, ok); },
                Qt::QueuedConnection);
        }
        shared->busy = false;
        shared->idle.notify_all();
    });
}

void PasswordVerifier::finished(quint64 generation, const QString &typed, bool matches)
{
    m_running = false;
    if (generation == m_generation)
        emit verified(typed, matches);
    startNext();
}

void PasswordVerifier::waitForDone()
{
    while (m_running || m_pending) {
        {
            std::unique_lock lock(m_shared->mutex);
            m_shared->idle.wait(lock, [this] { return !m_shared->busy; });
        }
        // The answer was posted before the check gave up `busy`.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}
