#include "SingleInstanceLock.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString SingleInstanceLock::defaultPath()
{
    const QString temp = qEnvironmentVariable("temp");
    const QString dir = temp.isEmpty() ? QDir::tempPath() : temp;
    return QDir(dir).filePath(u"lumsono.txt"_s);
}

bool SingleInstanceLock::acquire(const QString &path)
{
    if (m_lock.isHeld())
        return true;
    if (m_lock.acquire(path, 0666, FileLock::ReadOnlyFile::Refuse) != FileLock::Outcome::Acquired)
        return false;
    // The file is always empty; a copy that finds it otherwise just empties it.
    // Holding the lock is what matters; an unwritable length is harmless.
    m_lock.truncate();
    return true;
}
