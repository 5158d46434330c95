/*
 * Runs a private Xvfb server for the object's lifetime. start() picks the first display number
 * from 91 to 139 that has neither a socket nor a lock file, launches Xvfb there without TCP, and
 * returns true once its socket appears. display() is meaningful only after that, and the
 * destructor stops the process.
 */
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

// An Xvfb of the test's own on a free display number; the display goes away
// with the object.
class XvfbServer
{
public:
    bool start()
    {
        // Either file means another server already holds this number.
        for (int n = 91; n < 140; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            m_process.start(QStringLiteral("Xvfb"), {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                                                      QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                      QStringLiteral("tcp")});
            if (!m_process.waitForStarted(5000))
                return false;
            QElapsedTimer t;
            t.start();
            // The server counts as ready once its socket file exists; an early exit, or 10 s
            // without the socket, kills this try and moves on to the next number.
            while (t.elapsed() < 10000 && m_process.state() == QProcess::Running) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                    return true;
                QThread::msleep(50);
            }
            m_process.kill();
            m_process.waitForFinished();
        }
        return false;
    }

    ~XvfbServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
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
