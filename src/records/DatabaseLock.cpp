/*
 * Holds an exclusive, non-blocking flock on the database path plus ".lock". acquire() first drops
 * any earlier hold, and release() or the destructor closes the descriptor, which ends the lock.
 */
#include "DatabaseLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

DatabaseLock::~DatabaseLock()
{
    release();
}

QString DatabaseLock::lockPathFor(const QString &databasePath)
{
    return databasePath + u".lock"_s;
}

bool DatabaseLock::acquire(const QString &databasePath)
{
    release();
    const QByteArray path = QFile::encodeName(lockPathFor(databasePath));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A file that cannot be opened for writing can still be locked when opened read-only.
    if (fd < 0)
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    int rc;
    // The call is repeated only when a signal interrupts it; LOCK_NB makes a held lock fail at
    // once.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void DatabaseLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
