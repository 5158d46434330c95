#include "PasswordVerifier.h"

#include "Password.h"

#include <QCoreApplication>

PasswordVerifier::PasswordVerifier(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

PasswordVerifier::~PasswordVerifier()
{
    // No worker may outlive the object it reports to.
    m_pool.waitForDone();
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
    const quint64 generation = m_generation;
    const QString stored = m_pendingStored;
    const QString typed = m_pendingTyped;
    m_pool.start([this, generation, stored, typed] {
        const bool ok = Password::matches(stored, typed);
        QMetaObject::invokeMethod(
            this, [this, generation, typed, ok] { finished(generation, typed, ok); }, Qt::QueuedConnection);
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
        m_pool.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}
