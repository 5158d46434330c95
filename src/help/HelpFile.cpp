#include "HelpFile.h"

#include "AtomicFile.h"
#include "CarriedHelpDigest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

Ensured EnsureHelpFile(const QString &helpFilePath)
{
    const QFileInfo info(helpFilePath);
    // A file of another size cannot have the carried digest; it is not read.
    if (info.isFile() && info.size() == CarriedHelpSize && digestOf(helpFilePath) == expectedDigest())
        return Ensured::Untouched;
    return AtomicFile::write(helpFilePath, carriedBytes()) ? Ensured::Written : Ensured::WriteFailed;
}

bool writeIfMissing(const QString &runDirectory)
{
    const QString path = pathIn(runDirectory);
    if (QFileInfo::exists(path))
        return true;
    return AtomicFile::write(path, carriedBytes());
}

} // namespace HelpFile
