/*
 * Replaces files on Linux so a failed write leaves the old content. write() first removes hidden
 * leftovers of earlier killed writes, then gives a PendingFile the old file's mode, writes every
 * byte to it and commits. PendingFile first tries an unnamed O_TMPFILE file in the target's
 * folder, reachable by path through /proc/self/fd. Where that is refused, it uses a mkstemp hidden
 * name. commit() syncs the new file, gives an unnamed file a random hidden name, renames that name
 * over the target and syncs the folder. The exclusive flock taken in open() is what makes
 * removeLeftovers skip a file that is still being written.
 */
#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AtomicFile {

namespace {

// For the target /a/b.txt this gives "/a/.b.txt.", to which six characters are appended;
// removeLeftovers looks for exactly that form.
QByteArray hiddenPattern(const QFileInfo &target)
{
    return QFile::encodeName(target.absolutePath()) + "/." + QFile::encodeName(target.fileName()) + ".";
}

// Six characters as mkstemp uses them.
QByteArray randomSuffix()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, 'X');
    for (char &c : suffix)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))];
    return suffix;
}

} // namespace

bool syncToDisk(const QString &path)
{
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; a read-only open also works on a
    // folder.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

int removeLeftovers(const QString &target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    // entryList's glob also matches names such as ".b.txt.old"; this exact pattern keeps only a
    // dot, the name, a dot and six letters or digits.
    const QRegularExpression ours(u"^\\."_s + QRegularExpression::escape(info.fileName()) + u"\\.[A-Za-z0-9]{6}$"_s);
    int removed = 0;
    const QStringList hidden = folder.entryList({u"."_s + info.fileName() + u".*"_s},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : hidden) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // Never waits: not on a FIFO, not on a lock someone holds.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // Order matters: the file must be regular, no one may hold its lock, and the name must
        // still lead to the opened inode. Only then is it unlinked, so a file swapped in under the
        // same name is kept.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.constData(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
            ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

PendingFile::PendingFile(const QString &target, int mode) : m_target(QFileInfo(target).absoluteFilePath()), m_mode(mode)
{}

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::open()
{
    // Drops any earlier file, so a second open() leaks no descriptor.
    discard();
    const QFileInfo info(m_target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, m_mode);
    if (m_fd >= 0) {
        m_anonymous = true;
        ::fchmod(m_fd, mode_t(m_mode));
        m_writePath = u"/proc/self/fd/"_s + QString::number(m_fd);
    } else {
        // No anonymous files here (a network share, an old file system): a
        // hidden name, locked so that a later cleanup knows it is in use.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return false;
        m_hiddenName = hiddenPattern(info) + "XXXXXX";
        m_fd = ::mkstemp(m_hiddenName.data());
        if (m_fd < 0)
            return false;
        ::fchmod(m_fd, mode_t(m_mode));
        m_writePath = QFile::decodeName(m_hiddenName);
    }
    ::flock(m_fd, LOCK_EX | LOCK_NB);
    return true;
}

bool PendingFile::commit()
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    // The content reaches the disk before any name points at it.
    if (::fsync(m_fd) != 0)
        return false;
    const QFileInfo info(m_target);
    const QByteArray target = QFile::encodeName(m_target);
    if (m_anonymous) {
        // A name for the moment before the rename: link() cannot replace a file.
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_fd);
        // Up to 100 random names are tried; EEXIST moves on to the next, and any other error ends
        // the commit.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = hiddenPattern(info) + randomSuffix();
            if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                m_hiddenName = name;
                break;
            }
            if (errno != EEXIST)
                return false;
        }
        // All 100 names were taken.
        if (m_hiddenName.isEmpty())
            return false;
    }
    // The rename replaces the target in one step; on failure the hidden name is unlinked and the
    // rename's errno is put back afterwards.
    if (::rename(m_hiddenName.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(m_hiddenName.constData());
        m_hiddenName.clear();
        errno = error;
        return false;
    }
    m_hiddenName.clear();
    ::close(m_fd);
    m_fd = -1;
    // Syncs the folder so that the rename itself lasts; commit stays true even if this sync fails.
    syncToDisk(info.absolutePath());
    return true;
}

void PendingFile::discard()
{
    // An uncommitted hidden file is unlinked by name. An unnamed file has no name to unlink, so
    // closing its descriptor is enough to free it.
    if (!m_hiddenName.isEmpty())
        ::unlink(m_hiddenName.constData());
    m_hiddenName.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_anonymous = false;
    m_writePath.clear();
}

bool write(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    // A folder or other non-file at the path is refused; a path that does not exist is accepted.
    if (info.exists() && !info.isFile())
        return false;
    removeLeftovers(path);
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat st {};
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // 07777 keeps the permission bits and the setuid, setgid and sticky bits without the file
    // type; a new target gets 0644.
    const int mode = ::stat(target.constData(), &st) == 0 ? int(st.st_mode & 07777) : 0644;
    PendingFile file(path, mode);
    if (!file.open())
        return false;
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    // Partial writes advance the pointer; EINTR retries. Any other failure, or zero bytes written,
    // returns false, and the PendingFile destructor discards the new file.
    while (left > 0) {
        const ssize_t n = ::write(file.fd(), p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return file.commit();
}

} // namespace AtomicFile
