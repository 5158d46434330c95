#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Checks typed passwords against the stored hash off the user-interface
// thread, so that checking on every keystroke never stalls typing. Only the
// newest request is answered; older ones still waiting are dropped.
//
// Destroying the verifier does not wait for a check in hand: the check ends on
// its own thread and its answer is dropped, so closing the window never waits
// on argon2.
class PasswordVerifier final : public QObject {
    Q_OBJECT
public:
    using Check = std::function<bool(const QString &stored, const QString &typed)>;

    explicit PasswordVerifier(QObject *parent = nullptr);
    ~PasswordVerifier() override;

    // `typed` is already normalised.
    void request(const QString &stored, const QString &typed);
    // Waits for the work in hand and delivers its answer (tests).
    void waitForDone();
    // Replaces Password::matches, so that tests can hold a check while it runs.
    // The check may outlive the verifier.
    void setCheck(Check check) { m_check = std::move(check); }

signals:
    void verified(const QString &typed, bool matches);

private:
    struct Shared;

    void startNext();
    void finished(quint64 generation, const QString &typed, bool matches);

    std::shared_ptr<Shared> m_shared;
    Check m_check;
    quint64 m_generation = 0;
    bool m_running = false;
    bool m_pending = false;
    QString m_pendingStored;
    QString m_pendingTyped;
};
