#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

// Checks typed passwords against the stored hash off the user-interface
// thread, so that checking on every keystroke never stalls typing. Only the
// newest request is answered; older ones still waiting are dropped.
class PasswordVerifier final : public QObject {
    Q_OBJECT
public:
    explicit PasswordVerifier(QObject *parent = nullptr);
    ~PasswordVerifier() override;

    // `typed` is already normalised.
    void request(const QString &stored, const QString &typed);
    // Waits for the work in hand (tests, shutdown).
    void waitForDone();

signals:
    void verified(const QString &typed, bool matches);

private:
    void startNext();
    void finished(quint64 generation, const QString &typed, bool matches);

    QThreadPool m_pool;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_pending = false;
    QString m_pendingStored;
    QString m_pendingTyped;
};
