#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

// DCMTK's own peers on the loopback interface, started by the test on a free
// port and stopped with the object: the worklist server wlmscpfs on a folder
// of worklist files and the storage receiver storescp.
namespace DicomPeers {

inline int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

inline bool listening(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    const bool up = socket.waitForConnected(200);
    socket.abort();
    return up;
}

// A worklist file from DCMTK dump text, encoded as the file declares
// (`encoding` is a Qt codec name: "UTF-8" or "GB18030").
inline bool writeWorklistFile(const QString &folder, const QString &name, const QString &dump,
                              const char *encoding = "UTF-8")
{
    QStringEncoder encoder(encoding);
    if (!encoder.isValid())
        return false;
    const QByteArray bytes = encoder.encode(dump);
    QFile file(folder + QStringLiteral("/") + name + QStringLiteral(".dump"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    QProcess dump2dcm;
    dump2dcm.start(QStringLiteral("dump2dcm"), {QStringLiteral("-q"), file.fileName(), folder + QStringLiteral("/") + name + QStringLiteral(".wl")});
    if (!dump2dcm.waitForFinished(10000) || dump2dcm.exitCode() != 0)
        return false;
    QFile::remove(file.fileName());
    return true;
}

class Peer {
public:
    Peer() = default;
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    ~Peer() { stop(); }

    // wlmscpfs serving `folder`, whose subfolders are called AE titles.
    bool startWorklist(const QString &folder, int port = 0)
    {
        return start(QStringLiteral("wlmscpfs"),
                     {QStringLiteral("-q"), QStringLiteral("--single-process"), QStringLiteral("--keep-char-set"), QStringLiteral("--disable-file-reject"),
                      QStringLiteral("-dfp"), folder},
                     port);
    }
    // storescp writing what it receives into `folder`, AE title ARCHIVE.
    bool startStore(const QString &folder, int port = 0)
    {
        return start(QStringLiteral("storescp"), {QStringLiteral("-q"), QStringLiteral("-aet"), QStringLiteral("ARCHIVE"), QStringLiteral("-od"), folder}, port);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    int port() const { return m_port; }

private:
    bool start(const QString &program, QStringList arguments, int port)
    {
        // A port taken between the probe and the start is tried again with another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = port > 0 ? port : freePort();
            m_process.start(program, arguments + QStringList{QString::number(m_port)});
            if (!m_process.waitForStarted(5000))
                return false;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 5000 && m_process.state() == QProcess::Running) {
                if (listening(m_port))
                    return true;
                QTest::qWait(50);
            }
            stop();
            if (port > 0)
                QTest::qWait(500);
        }
        return false;
    }

    QProcess m_process;
    int m_port = 0;
};

// Accepts connections into its backlog and never answers a byte.
class SilentPeer {
public:
    SilentPeer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_fd, 8) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentPeer() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace DicomPeers
