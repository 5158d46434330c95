/*
 * Launches a private Xvfb process, learns its display from the server itself, and offers a main()
 * macro that points Qt's xcb platform at that display before any QApplication exists. display()
 * stays empty until start() has succeeded. The destructor first asks the process to stop and then
 * kills it if it lingers. In the macro, the QApplication and the test object live in an inner
 * scope, so they are destroyed and their X connection closed before the XvfbServer goes away at
 * the end of main.
 */
#pragma once

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QString>

// An Xvfb of the test's own; the server picks a free display number itself
// (-displayfd), so tests running side by side never share one. The display
// goes away with the object.
class XvfbServer {
public:
    bool start()
    {
        // With -displayfd 1, the server writes the display number it chose, ending in a newline,
        // to its standard output, which is read below.
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
        if (!m_process.waitForStarted(5000))
            return false;
        // Waits in ten-second steps until a whole line is there; a timeout before one arrives
        // fails the start.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        const QString number = QString::fromLatin1(m_process.readLine()).trimmed();
        if (number.isEmpty())
            return false;
        // A line of "99" gives the display ":99".
        m_display = QStringLiteral(":") + number;
        return true;
    }

    ~XvfbServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            // The process gets three seconds after the terminate request before it is killed.
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

// main() of a test that needs a real X server (key grabs, the keyboard's lock
// state): the test class runs on an Xvfb of its own through the xcb platform.
#define CHENGYING_XVFB_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char *argv[])                                                                                \
    {                                                                                                               \
        XvfbServer xvfb;                                                                                            \
        if (!xvfb.start()) {                                                                                        \
            qWarning("Xvfb could not be started");                                                                  \
            return 1;                                                                                               \
        }                                                                                                           \
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());                                                           \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                                          \
        int result = 0;                                                                                             \
        {                                                                                                           \
            QApplication app(argc, argv);                                                                           \
            TestClass test;                                                                                         \
            result = QTest::qExec(&test, argc, argv);                                                               \
        }                                                                                                           \
        return result;                                                                                              \
    }
