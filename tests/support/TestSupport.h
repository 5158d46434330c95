#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// Shared helpers of the tests: temporary run directories, settings files and
// named controls.
namespace TestSupport {

// Writes bytes to a file, creating folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// GBK bytes of a text, converted with iconv directly (not through the code under test).
QByteArray toGbk(const QString &text);

// A "set.dll" with GBK text, with "\r\n" line ends, as settings files in use hold them.
void writeSettings(const QString &runDirectory, const QString &text);

// The control of that name and kind, or a test failure naming what was missing.
QObject *namedObject(const QObject *root, const QString &name);

// While it lives, no file of the process grows past `bytes`: a write beyond
// fails as on a full disk (SIGXFSZ is ignored meanwhile, as the workstation
// ignores it).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    quint64 m_oldSoft = 0;
    void (*m_oldHandler)(int) = nullptr;
};

template <typename T> T *named(const QObject *root, const QString &name)
{
    QObject *o = namedObject(root, name);
    T *typed = qobject_cast<T *>(o);
    if (!typed)
        qFatal("control %s is a %s", qUtf8Printable(name), o ? o->metaObject()->className() : "nothing");
    return typed;
}

} // namespace TestSupport
