/*
 * Provides the helpers for the picture folder and picture files. They read a file under a size
 * cap, put a refused read into words, create the folder with its note, name grabs by their time
 * and derive list texts. readFile and problemText both use maxFileBytes, so the megabyte figure in
 * the message matches the cap that refused the file.
 */
#include "PictureFiles.h"

#include "Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace PictureFiles {

qint64 maxFileBytes()
{
    // A picture's file is no larger than the picture it holds, give or take
    // its header; without a limit, Qt's default of Qt 6.4 stands in.
    const int megabytes = QImageReader::allocationLimit();
    // Example: an allocation limit of 256 gives 256 × 1024 × 1024 = 268435456 bytes. A limit of 0
    // or less uses 128.
    return qint64(megabytes > 0 ? megabytes : 128) * 1024 * 1024;
}

ReadFile readFile(const QString &path)
{
    ReadFile result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // A failed open returns the default result: Unreadable, with no bytes.
    if (fd < 0)
        return result;
    struct stat st {};
    const qint64 limit = maxFileBytes();
    if (::fstat(fd, &st) != 0) {
        result.problem = ReadFile::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        result.problem = ReadFile::NotAFile;
    } else if (st.st_size > limit) {
        result.problem = ReadFile::TooLarge;
    } else {
        // The size is read again as the bytes come: a file that grows, or
        // one that says it is empty (as /proc's do), stops at the limit.
        // One byte more than the size tells the end without growing the buffer.
        QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype got = 0;
        result.problem = ReadFile::None;
        for (;;) {
            // When the buffer is full, the buffer grows to at least 64 KiB, otherwise it doubles,
            // and it is capped at limit + 1. Filling limit + 1 bytes therefore proves the file is
            // too large. Example: a file that reports size 0 starts with 1 byte, which then grows
            // to 65536.
            if (got == bytes.size()) {
                if (got > limit) {
                    result.problem = ReadFile::TooLarge;
                    break;
                }
                bytes.resize(std::min<qsizetype>(limit + 1, std::max<qsizetype>(2 * got, 64 * 1024)));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            // A read interrupted by a signal is retried, not reported.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.problem = ReadFile::Unreadable;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        // Bytes are kept only on success. The truncate removes the spare byte along with any
        // unused capacity.
        if (result.problem == ReadFile::None) {
            bytes.truncate(got);
            result.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

QString problemText(const QString &path, ReadFile::Problem problem)
{
    // Messages name only the file, not its folder.
    const QString name = QFileInfo(path).fileName();
    switch (problem) {
    case ReadFile::None:
        return {};
    case ReadFile::NotAFile:
        return u"“%1”不是图片文件，未能读取。"_s.arg(name);
    case ReadFile::TooLarge:
        return u"“%1”超过%2MB，图片过大，未能读取。"_s.arg(name).arg(maxFileBytes() / (1024 * 1024));
    case ReadFile::Unreadable:
        return u"“%1”无法读取。"_s.arg(name);
    }
    return {};
}

QString imageFolder(const QString &desktopFolder)
{
    return QDir(desktopFolder).filePath(u"超声检查图片"_s);
}

QByteArray noteBytes()
{
    const QString indent(10, u' ');
    // Lines end in CRLF, and the text is encoded as GBK rather than UTF-8.
    const QString text = u"说明：\r\n\r\n"_s + indent +
                         u"软件每次截图都会保存到当前文件夹中，并显示到图片列表框中。"
                         u"文件夹中的图片发完报告完毕均可删除，有价值的图片也可保留。\r\n"_s +
                         indent + u"\r\n"_s + indent + u"本文件夹中图片可以直接拖放到诊断图片框。"_s;
    return Gbk::encode(text);
}

bool ensureImageFolder(const QString &folder)
{
    QDir dir(folder);
    if (dir.exists())
        return true;
    // mkpath also creates missing parent folders. A note that fails to open is skipped, and the
    // result is still true.
    if (!QDir().mkpath(folder))
        return false;
    QFile note(dir.filePath(u"说明.txt"_s));
    if (note.open(QIODevice::WriteOnly | QIODevice::Truncate))
        note.write(noteBytes());
    return true;
}

QString pictureFilePath(const QString &folder, const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // The name uses seconds as its finest unit, so two grabs within one second get the same path.
    const QString name = u"%1-%2-%3 %4-%5-%6.bmp"_s.arg(d.year())
                             .arg(d.month())
                             .arg(d.day())
                             .arg(t.hour())
                             .arg(t.minute())
                             .arg(t.second());
    return QDir(folder).filePath(name);
}

QString listItemText(const QString &path)
{
    // Example: for "/x/2010-3-7 9-5-2.bmp" the result is " 9-5-2", which keeps the leading space.
    // With no space, the text is the whole path without its extension. With the last dot before
    // the last space, the text runs from the space to the end.
    const qsizetype space = path.lastIndexOf(u' ');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (space < 0)
        return path.left(dot < 0 ? path.size() : dot);
    if (dot <= space)
        return path.mid(space);
    return path.mid(space, dot - space);
}

} // namespace PictureFiles
