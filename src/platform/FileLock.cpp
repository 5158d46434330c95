/*
 * Holds one descriptor with an exclusive, non-blocking flock. acquire opens or creates the file
 * without following a link or waiting, checks that it is a regular file and takes the lock.
 * Closing the descriptor, in release or in the destructor, drops the lock. A move hands the
 * descriptor over and leaves the source holding -1.
 */
#include "FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

FileLock::~FileLock()
{
    release();
}

// The exchange leaves the source at -1, so its destructor closes nothing.
FileLock::FileLock(FileLock &&other) noexcept : m_fd(std::exchange(other.m_fd, -1))
{}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileLock::Outcome FileLock::acquire(const QString &path, int createMode, ReadOnlyFile readOnly)
{
    release();
    const QByteArray native = QFile::encodeName(path);
    constexpr int Flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; createMode
    // applies only when the file is created.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | Flags, mode_t(createMode));
    // flock needs no write access, so a read-only descriptor locks as well.
    if (fd < 0 && readOnly == ReadOnlyFile::Lock)
        fd = ::open(native.constData(), O_RDONLY | Flags);
    if (fd < 0) {
        // The open's errno is what callers report.
        const int openError = errno;
        struct stat st {};
        // A FIFO, device or folder gives NotAFile; a symbolic link, or a path lstat cannot reach,
        // gives Unavailable.
        const bool other = ::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
        errno = openError;
        return other ? Outcome::NotAFile : Outcome::Unavailable;
    }
    struct stat st {};
    // fstat checks the descriptor that was actually opened, not whatever the name leads to now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Outcome::NotAFile;
    }
    int rc;
    do {
        // Retried when a signal interrupts the call; any other failure, such as another holder
        // having the lock, gives Busy.
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return Outcome::Busy;
    }
    m_fd = fd;
    return Outcome::Acquired;
}

void FileLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
