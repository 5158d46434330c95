/*
 * Finds this user's private lock folder and takes the single-instance lock inside it. acquire
 * checks the folder step by step before FileLock sees the lock file: it must be created or reused,
 * not a link, owned by the effective user, and carry no group or other bits. It then maps
 * FileLock's four outcomes onto this class's three, keeping a reason in m_error only for
 * Unavailable.
 */
#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Reads errno as it stands, so it is called only right after the failing call.
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString SingleInstanceLock::defaultFolder()
{
    // The lowercase "temp" variable is tried before XDG_RUNTIME_DIR.
    QString base = qEnvironmentVariable("temp");
    if (base.isEmpty())
        base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath(u"chengying-"_s + QString::number(::geteuid()));
}

SingleInstanceLock::Outcome SingleInstanceLock::acquire(const QString &folder)
{
    if (m_lock.isHeld())
        return Outcome::Acquired;
    const QByteArray dir = QFile::encodeName(folder);
    // EEXIST is accepted so a folder from an earlier run is reused; the checks below then vet it.
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        m_error = u"cannot create %1: %2"_s.arg(folder, errnoText());
        return Outcome::Unavailable;
    }
    // lstat: a link planted in place of the folder is refused, not followed.
    struct stat st {};
    if (::lstat(dir.constData(), &st) != 0) {
        m_error = u"cannot examine %1: %2"_s.arg(folder, errnoText());
        return Outcome::Unavailable;
    }
    if (!S_ISDIR(st.st_mode)) {
        m_error = u"%1 is not a folder"_s.arg(folder);
        return Outcome::Unavailable;
    }
    if (st.st_uid != ::geteuid()) {
        m_error = u"%1 belongs to another user"_s.arg(folder);
        return Outcome::Unavailable;
    }
    // Any group or other bit refuses the folder, e.g. 0750 or 0701, and its mode is left as found.
    if ((st.st_mode & 077) != 0) {
        m_error = u"%1 is open to other users"_s.arg(folder);
        return Outcome::Unavailable;
    }
    const QString path = QDir(folder).filePath(u"lumsono.txt"_s);
    switch (m_lock.acquire(path, 0600, FileLock::ReadOnlyFile::Refuse)) {
    case FileLock::Outcome::Acquired:
        m_error.clear();
        return Outcome::Acquired;
    case FileLock::Outcome::Busy:
        m_error.clear();
        return Outcome::AlreadyRunning;
    case FileLock::Outcome::Unavailable:
    case FileLock::Outcome::NotAFile:
        break;
    }
    m_error = u"cannot open %1"_s.arg(path);
    return Outcome::Unavailable;
}
