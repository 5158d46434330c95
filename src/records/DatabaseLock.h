#pragma once

#include <QString>

// An flock on a lock file beside a database file. A second opener, in this or
// another process, is refused at once; the kernel drops the lock when the
// holder dies, so a crash never leaves a stale lock. The file itself stays.
class DatabaseLock {
public:
    DatabaseLock() = default;
    ~DatabaseLock();
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    static QString lockPathFor(const QString &databasePath);

    // False when another holder has the lock. A lock file that cannot be created
    // (read-only folder) is no refusal: SQLite's own exclusive lock still guards.
    bool acquire(const QString &databasePath);
    void release();
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
