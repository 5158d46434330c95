#include "HelpFile.h"

#include "AtomicFile.h"
#include "CarriedHelpDigest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace HelpFile {

QString pathIn(const QString &runDirectory)
{
    return QDir(runDirectory).filePath(QString::fromUtf16(FileName));
}

QByteArray carriedBytes()
{
    // Stored uncompressed, so the bytes are read in place.
    const QResource resource(u":/help/help.chm"_s);
    if (resource.compressionAlgorithm() != QResource::NoCompression)
        return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
}

QString expectedDigest()
{
    return QString::fromLatin1(CarriedHelpDigest);
}

QString digestOf(const QString &path)
{
    // Only a regular file is read, opened without waiting: a FIFO or a device
    // in its place would hold the reader for ever or never end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat st {};
    QFile file;
    QString digest;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && file.open(fd, QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Md5);
        if (hash.addData(&file))
            digest = QString::fromLatin1(hash.result().toHex());
        file.close();
    }
    ::close(fd);
    return digest;
}

namespace {

// Frees the help file's name in the run directory of anything but a regular
// file: a link, a FIFO or a device node is removed, a folder moved aside
// under a name of its own (its files are kept). False when that fails.
bool clearName(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISREG(st.st_mode))
        return true;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(native.constData()) == 0;
    if (::rmdir(native.constData()) == 0)
        return true;
    for (int n = 1; n < 100; ++n) {
        const QByteArray aside = native + ".moved-" + QByteArray::number(n);
        if (::renameat2(AT_FDCWD, native.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

Ensured EnsureHelpFile(const QString &helpFilePath)
{
    struct stat st {};
    const bool regular = ::lstat(QFile::encodeName(helpFilePath).constData(), &st) == 0 && S_ISREG(st.st_mode);
    // A file of another size cannot have the carried digest; it is not read.
    if (regular && st.st_size == CarriedHelpSize && digestOf(helpFilePath) == expectedDigest())
        return Ensured::Untouched;
    if (!clearName(helpFilePath))
        return Ensured::WriteFailed;
    return AtomicFile::write(helpFilePath, carriedBytes()) ? Ensured::Written : Ensured::WriteFailed;
}

bool writeIfMissing(const QString &runDirectory)
{
    const QString path = pathIn(runDirectory);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return true;
    return AtomicFile::write(path, carriedBytes());
}

} // namespace HelpFile
