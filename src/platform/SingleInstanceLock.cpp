#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstanceLock::defaultPath()
{
    const QString temp = qEnvironmentVariable("temp");
    const QString dir = temp.isEmpty() ? QDir::tempPath() : temp;
    return QDir(dir).filePath(u"lumsono.txt"_s);
}

bool SingleInstanceLock::acquire(const QString &path)
{
    if (m_fd >= 0)
        return true;
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW: the lock usually sits in a shared temporary folder, where a
    // planted symbolic link must not make us create or truncate another file.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The file is always empty; a copy that finds it otherwise just empties it.
    if (::ftruncate(fd, 0) != 0) {
        // Holding the lock is what matters; an unwritable length is harmless.
    }
    m_fd = fd;
    return true;
}
