/*
 * Test helpers that write and read files, produce GBK settings files with CRLF line ends, and look
 * up child objects by name, ending the test when one is absent. FileSizeLimit caps the file size
 * for the whole process for the time it lives, through RLIMIT_FSIZE.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <iconv.h>
#include <sys/resource.h>

namespace TestSupport {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so a path in a folder that does not yet exist can still be
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qUtf8Printable(path));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, not a failure.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Independent of the code under test: glibc's iconv straight.
QByteArray toGbk(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // Twice the UTF-8 length plus slack is more than enough, because a GBK character never takes
    // more bytes than its UTF-8 form.
    QByteArray out(utf8.size() * 2 + 8, '\0');
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    char *dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // The array is cut back to the bytes iconv actually wrote.
    out.resize(dst - out.data());
    return out;
}

void writeSettings(const QString &runDirectory, const QString &text)
{
    QString crlf = text;
    // Line ends are first folded to "\n", so text that already holds "\r\n" does not turn into
    // "\r\r\n": "a\r\nb\nc" becomes "a\r\nb\r\nc".
    crlf.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    writeFile(QDir(runDirectory).filePath(QStringLiteral("set.dll")), toGbk(crlf));
}

QObject *namedObject(const QObject *root, const QString &name)
{
    QObject *o = root->findChild<QObject *>(name);
    if (!o)
        qFatal("no control named %s", qUtf8Printable(name));
    return o;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_oldSoft = limit.rlim_cur;
    // SIGXFSZ is ignored, so a write past the limit fails with an error instead of ending the
    // process; the previous handler is kept for the destructor.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    // Only the soft limit is put back; the hard limit is re-read and left unchanged.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_oldSoft);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_oldHandler);
}

} // namespace TestSupport
