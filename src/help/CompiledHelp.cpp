/*
 * Serves pages of the help file through chmlib, and parses only bytes that matched the expected
 * size and MD5 digest. open() checks the file and, the first time it succeeds, copies the verified
 * bytes into a sealed memory file that chmlib opens. read() then takes pages from that snapshot,
 * but only while the last open() succeeded. The destructor releases the chmlib handle and the
 * memory file.
 */
#include "CompiledHelp.h"

#include "HelpFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chm_lib.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// No file of the help file comes near this; anything larger is not read.
constexpr quint64 MaxPageSize = 64ull * 1024 * 1024;

// Partial writes are continued from where they stopped, and EINTR is retried. Any other error, or
// a write of zero bytes, gives false.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

CompiledHelp::~CompiledHelp()
{
    if (m_chm)
        chm_close(m_chm);
    if (m_memoryFile >= 0)
        ::close(m_memoryFile);
}

CompiledHelp::Status CompiledHelp::open(const QString &helpFilePath)
{
    // Each call clears verification first, so a failed check blocks read() even though an earlier
    // snapshot is still open.
    m_verified = false;
    const QByteArray carried = HelpFile::carriedBytes();
    const QFileInfo info(helpFilePath);
    if (!info.exists())
        return Status::Missing;
    if (!info.isFile())
        return Status::Unreadable;
    // A size that differs from the carried bytes rules the file out before any byte is read.
    if (info.size() != carried.size())
        return Status::Damaged;
    QFile file(helpFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return Status::Unreadable;
    // One byte more than expected is asked for, so a file that grew after the size check reads too
    // long and counts as damaged.
    const QByteArray bytes = file.read(carried.size() + 1);
    if (bytes.size() != carried.size())
        return Status::Damaged;
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    if (digest != HelpFile::expectedDigest())
        return Status::Damaged;
    // The snapshot is made only once, because any later match has the same bytes.
    if (!m_chm && !openSnapshot(bytes))
        return Status::Unreadable;
    m_verified = true;
    return Status::Ok;
}

bool CompiledHelp::openSnapshot(const QByteArray &bytes)
{
    const int fd = ::memfd_create("help", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    // The seals forbid later shrinking, growing or writing, and forbid new seals, so chmlib sees
    // exactly the hashed bytes.
    if (!writeAll(fd, bytes) ||
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return false;
    }
    // chmlib opens by name; this name is the sealed memory file itself.
    const QByteArray name = "/proc/self/fd/" + QByteArray::number(fd);
    m_chm = chm_open(name.constData());
    if (!m_chm) {
        ::close(fd);
        return false;
    }
    // The descriptor stays open until the destructor, which closes it after chm_close.
    m_memoryFile = fd;
    return true;
}

std::optional<QByteArray> CompiledHelp::read(const QString &page) const
{
    // Page names must start at the root, for example "/参考值.htm".
    if (!m_verified || !m_chm || !page.startsWith(u'/'))
        return std::nullopt;
    chmUnitInfo unit{};
    if (chm_resolve_object(m_chm, page.toUtf8().constData(), &unit) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    if (unit.length > MaxPageSize)
        return std::nullopt;
    QByteArray bytes(qsizetype(unit.length), Qt::Uninitialized);
    // An empty object is returned as an empty array without calling chmlib.
    if (unit.length == 0)
        return bytes;
    const LONGINT64 n =
        chm_retrieve_object(m_chm, &unit, reinterpret_cast<unsigned char *>(bytes.data()), 0, LONGINT64(unit.length));
    // A short read counts as failure, not as a partial page.
    if (n != LONGINT64(unit.length))
        return std::nullopt;
    return bytes;
}
