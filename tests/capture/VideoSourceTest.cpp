/*
 * Checks how source descriptions, which are GStreamer pipeline text, are vetted, and how
 * VideoSource runs them. SourceDescription::isAcceptable decides which text passes. The Scratch
 * fixture gives descriptions real files, a FIFO, links and loopback listeners to aim at.
 * runningADescriptionTouchesNothing starts even refused text through VideoSource and looks for
 * side effects in /proc, the listeners and the folder. The other tests call setOptions, setSource,
 * then start or beginStart, and watch the frames and the started, frameReady, restarted and
 * sourceLost signals. fastOptions shortens every timeout so that restarts and losses happen within
 * a test's time.
 */
#include "VideoSource.h"
#include "SourceDescription.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gst/gst.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Close enough after the colour-space round trips (and JPEG).
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    // Compares the three colour channels one by one, each within the tolerance, and ignores alpha;
    // with the default 12, qRgb(250,5,0) is near pure red but qRgb(240,0,0) is not.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Formats a pixel as (r,g,b) for failure messages.
QString colour(QRgb c)
{
    return u"(%1,%2,%3)"_s.arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Timeouts short enough for a test: a start fails after 5000 ms without a frame, 600 ms without
// frames counts as silence, two restarts are tried before the source is lost, and state is polled
// every 20 ms.
VideoSource::Options fastOptions()
{
    VideoSource::Options o;
    o.firstFrameTimeoutMs = 5000;
    o.silenceTimeoutMs = 600;
    o.maxRestarts = 2;
    o.pollIntervalMs = 20;
    return o;
}

// A temporary folder with a picture file, a FIFO, links to both and a folder,
// and loopback listeners: a TCP one that answers any request with the picture
// over HTTP, and a UDP one. Descriptions name them as %DIR%, %PORT% and %UDP%.
class Scratch {
public:
    // Each test that needs one builds its own, so the paths, the ports and the connection count
    // start fresh; all of it goes with the temporary folder and sockets.
    Scratch()
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(path(u"pattern.png"_s), "PNG");
        // The same picture again, under a name with non-ASCII characters and a space, for the
        // quoted-path row.
        picture.save(path(u"图 片.png"_s), "PNG");
        // Small on disk, but larger than the largest frame once decoded.
        QImage wide(SourceDescription::kMaxFrameSide + 1, 2, QImage::Format_RGB32);
        wide.fill(Qt::red);
        wide.save(path(u"wide.png"_s), "PNG");
        ::mkfifo(QFile::encodeName(path(u"fifo"_s)).constData(), 0600);
        // Symbolic links, one to the FIFO made just above and one to the picture, show whether
        // checks follow a link to what it names; mode 0600 keeps the FIFO to this user.
        QFile::link(path(u"fifo"_s), path(u"link-to-fifo"_s));
        QFile::link(path(u"pattern.png"_s), path(u"link-to-pattern"_s));
        QDir(dir.path()).mkdir(u"folder"_s);
        QFile file(path(u"pattern.png"_s));
        if (file.open(QIODevice::ReadOnly))
            m_png = file.readAll();

        // No port is given, so the kernel picks a free loopback one, and fill substitutes whatever
        // it got.
        tcp.listen(QHostAddress::LocalHost);
        QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [this] {
            while (QTcpSocket *socket = tcp.nextPendingConnection()) {
                // Every accepted connection counts, answered or not, so any attempt to reach the
                // listener is reported.
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // Nothing is answered until the data read holds the blank line that ends the
                    // HTTP headers.
                    if (!request.contains("\r\n\r\n"))
                        return;
                    // A video file is what a downloading source keeps on disk.
                    const bool video = request.contains(".flv");
                    // A request naming .flv gets a short video-file header padded with 64 KiB of
                    // zeros; any other request gets the picture.
                    const QByteArray body = video ? QByteArray("FLV\x01\x01\x00\x00\x00\x09\x00\x00\x00\x00", 13) +
                                                        QByteArray(64 * 1024, '\0')
                                                  : m_png;
                    socket->write(
                        "HTTP/1.0 200 OK\r\nContent-Type: " + QByteArray(video ? "video/x-flv" : "image/png") +
                        "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // One response per connection: HTTP/1.0 with the length stated, then the
                    // socket is closed.
                    socket->disconnectFromHost();
                });
            }
        });
        // Bound only so that %UDP% names a live loopback port; datagrams that arrive are read by
        // runningADescriptionTouchesNothing.
        udp.bind(QHostAddress::LocalHost);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Replaces the placeholders in a copy of the description; %PORT% and %UDP% become the ports
    // the kernel gave the listeners.
    QString fill(QString description) const
    {
        return description.replace(u"%DIR%"_s, dir.path())
            .replace(u"%PORT%"_s, QString::number(tcp.serverPort()))
            .replace(u"%UDP%"_s, QString::number(udp.localPort()));
    }

    // Lists every entry under the folder recursively, hidden and special files included, so that a
    // new FIFO or dot-file shows up when two listings are subtracted.
    QSet<QString> files() const
    {
        QSet<QString> out;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.insert(it.next());
        return out;
    }

    QTemporaryDir dir;
    QTcpServer tcp;
    QUdpSocket udp;
    // Counts connections accepted by the TCP listener.
    int connections = 0;

private:
    QByteArray m_png;
};

// Sockets of this process bound to an address other than loopback: TCP ones
// listening, UDP ones bound at all. Read from /proc, matched by inode.
QStringList openToTheNetwork()
{
    // Inodes of this process's sockets, taken from the link targets in /proc/self/fd, which read
    // socket:[inode].
    QSet<QString> ours;
    QDirIterator fds(u"/proc/self/fd"_s, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (fds.hasNext()) {
        const QString target = QFileInfo(fds.next()).symLinkTarget();
        if (target.startsWith(u"socket:["_s) || target.contains(u"/socket:["_s))
            ours.insert(target.section(u'[', 1).section(u']', 0, 0));
    }
    QStringList out;
    for (const QString &table : {u"tcp"_s, u"tcp6"_s, u"udp"_s, u"udp6"_s}) {
        QFile file(u"/proc/net/"_s + table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Row 0 of each table is the column header, so reading starts at 1; in each row, field 1
        // is the local address:port in hex, field 3 the state and field 9 the inode.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> f = lines[i].simplified().split(' ');
            // Rows too short to hold an inode, and sockets of other processes, are skipped.
            if (f.size() < 10 || !ours.contains(QString::fromLatin1(f[9])))
                continue;
            // A TCP socket counts only while it listens and connected ones are ignored, whereas
            // any bound UDP socket counts.
            const bool tcpListening = table.startsWith(u"tcp"_s) && f[3] == "0A";
            if (table.startsWith(u"tcp"_s) && !tcpListening)
                continue;
            // Only the address before the colon matters; the port is dropped and the hex made
            // upper case for the comparisons below.
            const QByteArray address = f[1].left(f[1].indexOf(':')).toUpper();
            // Kernel order: 127.0.0.1 is 0100007F; ::1 is 00000000000000000000000001000000.
            const bool loopback = address.endsWith("7F") || address == "00000000000000000000000001000000" ||
                                  (address.startsWith("0000000000000000FFFF0000") && address.endsWith("7F"));
            // Each fault names the table and the local address:port, so a UDP socket bound to
            // every interface shows with an address of all zeros.
            if (!loopback)
                out << table + u" "_s + QString::fromLatin1(f[1]);
        }
    }
    return out;
}

} // namespace

class VideoSourceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void descriptions_data();
    void descriptions();
    void runningADescriptionTouchesNothing_data();
    void runningADescriptionTouchesNothing();
    void sources_data();
    void sources();
    void colourBarsAreNotSheared_data();
    void colourBarsAreNotSheared();
    void backgroundStart_data();
    void backgroundStart();
    void openThatCannotFinishInTimeFails();
    void sourceThatIsNotLiveIsPaced();
    void silentSourceIsRestartedThenLost();
    void stopAndStartAgain();
    void destroyedWhileFramesAreQueued();
    void saveFrameWritesTheDevicePicture();
    void pictureControls();
    void pictureFileSwappedForAFifoIsNeverOpened();
    void closingDoesNotWaitForAStuckWorker();
};

void VideoSourceTest::initTestCase()
{
    // A network source that slipped through must find the loopback listener,
    // never a proxy somewhere else.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    qputenv("no_proxy", "*");
    // With no_proxy set to * and GIO's proxy resolver replaced by its dummy, no host is reached
    // through a proxy.
    qputenv("GIO_USE_PROXY_RESOLVER", "dummy");
}

// Each row pairs a description, with Scratch placeholders, with whether isAcceptable must take it;
// the accepted rows sit at the upper edges of the limits that the refused rows just exceed.
void VideoSourceTest::descriptions_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("test pattern") << u"videotestsrc pattern=smpte is-live=true"_s << true;
    QTest::newRow("source with filters") << u"videotestsrc ! video/x-raw,width=320,height=240 ! jpegenc ! jpegdec"_s
                                         << true;
    QTest::newRow("caps written with spaces")
        << u"videotestsrc ! video/x-raw, format=YUY2, width=640, height=480, framerate=30/1 ! videoconvert"_s << true;
    QTest::newRow("picture file") << u"filesrc location=%DIR%/pattern.png ! pngdec ! imagefreeze is-live=true"_s
                                  << true;
    QTest::newRow("picture file through a link")
        << u"filesrc location=%DIR%/link-to-pattern ! pngdec ! imagefreeze"_s << true;
    QTest::newRow("quoted path with a space")
        << u"filesrc location=\"%DIR%/图 片.png\" ! pngdec ! imagefreeze"_s << true;
    QTest::newRow("capture device") << u"v4l2src device=/dev/video0 ! image/jpeg,width=1280,height=720 ! jpegdec"_s
                                    << true;
    // A source and fifteen queues, sixteen elements, is accepted; the seventeen-element row below
    // is not.
    QTest::newRow("sixteen elements") << u"videotestsrc"_s + u" ! queue"_s.repeated(15) << true;
    QTest::newRow("bounded queue") << u"videotestsrc ! queue max-size-buffers=2 max-size-bytes=1000000 "
                                      "max-size-time=1000000000 leaky=downstream"_s
                                   << true;
    // A side of 4096 is accepted and 4097 is refused below, so these rows pin the frame-side limit
    // at 4096.
    QTest::newRow("largest frame") << u"videotestsrc ! video/x-raw,width=4096,height=4096"_s << true;

    // From here on every row must be refused, each for one reason: a parse error, an unknown
    // element or property, an element or property not on the list, writing files, reaching the
    // network or listening, a path that is not a plain regular file, or a limit exceeded.
    QTest::newRow("does not parse") << u"videotestsrc ! ! !"_s << false;
    QTest::newRow("empty") << u"  "_s << false;
    QTest::newRow("unknown element") << u"nosuchsource"_s << false;
    QTest::newRow("unknown property") << u"videotestsrc no-such-property=1"_s << false;
    // name is a real property of videotestsrc, so this row is refused by the list, not for being
    // unknown.
    QTest::newRow("property not on the list") << u"videotestsrc name=src"_s << false;
    QTest::newRow("needs input") << u"videoconvert"_s << false;
    QTest::newRow("a sink alone") << u"fakesink"_s << false;
    QTest::newRow("writes a file") << u"videotestsrc ! filesink location=%DIR%/x"_s << false;
    QTest::newRow("file writer on a branch")
        << u"videotestsrc ! tee name=t ! queue ! videoconvert t. ! queue ! multifilesink location=%DIR%/y%d"_s << false;
    QTest::newRow("queue buffering in a file")
        << u"videotestsrc is-live=true ! queue2 temp-template=%DIR%/capture-XXXXXX"_s << false;
    QTest::newRow("encoder with a cache file")
        << u"videotestsrc ! theoraenc multipass-cache-file=%DIR%/cache ! theoradec"_s << false;
    // The downloadbuffer0:: prefix sets a property on a child that uridecodebin would create only
    // while running, so the check must refuse the prefix itself.
    QTest::newRow("child made later writes a file")
        << u"uridecodebin uri=http://127.0.0.1:%PORT%/x.flv download=true "
           "downloadbuffer0::temp-template=%DIR%/d-XXXXXX videotestsrc is-live=true"_s
        << false;
    // Child-property syntax is refused even where the element and the property would both be
    // allowed.
    QTest::newRow("child property on an allowed element")
        << u"videotestsrc ! queue queue0::max-size-buffers=1"_s << false;
    QTest::newRow("http source") << u"souphttpsrc location=http://127.0.0.1:%PORT%/x.png ! pngdec"_s << false;
    QTest::newRow("address in place of an element") << u"http://127.0.0.1:%PORT%/x.png ! pngdec"_s << false;
    QTest::newRow("rtsp source on the side") << u"rtspsrc location=rtsp://127.0.0.1:%PORT%/x videotestsrc"_s << false;
    QTest::newRow("tcp client") << u"tcpclientsrc host=127.0.0.1 port=%PORT% ! pngdec"_s << false;
    QTest::newRow("udp on every interface") << u"udpsrc address=0.0.0.0 port=0 ! pngdec"_s << false;
    QTest::newRow("tcp server") << u"tcpserversrc host=0.0.0.0 port=0 ! pngdec"_s << false;
    QTest::newRow("frames dumped to the terminal") << u"videotestsrc ! identity dump=true"_s << false;
    QTest::newRow("children made while playing")
        << u"filesrc location=%DIR%/pattern.png ! decodebin videotestsrc"_s << false;
    // A filesrc location must name an existing regular file by absolute path; a link to a regular
    // file passed above, but a link to a FIFO does not.
    QTest::newRow("a FIFO as the file") << u"filesrc location=%DIR%/fifo ! pngdec"_s << false;
    QTest::newRow("a link to a FIFO") << u"filesrc location=%DIR%/link-to-fifo ! pngdec"_s << false;
    QTest::newRow("a folder as the file") << u"filesrc location=%DIR%/folder ! pngdec"_s << false;
    QTest::newRow("a device as the file") << u"filesrc location=/dev/zero ! pngdec"_s << false;
    QTest::newRow("a file that is not there") << u"filesrc location=%DIR%/none.png ! pngdec"_s << false;
    QTest::newRow("a relative path") << u"filesrc location=pattern.png ! pngdec"_s << false;
    // A backslash escape is refused even though the unescaped name is an existing file.
    QTest::newRow("escapes in a path") << u"filesrc location=\"%DIR%/pattern\\.png\" ! pngdec"_s << false;
    QTest::newRow("a capture device outside /dev") << u"v4l2src device=%DIR%/fifo"_s << false;
    QTest::newRow("a bin") << u"( videotestsrc )"_s << false;
    QTest::newRow("caps of another kind") << u"videotestsrc ! application/x-rtp"_s << false;
    QTest::newRow("a long sleep") << u"videotestsrc ! identity sleep-time=60000000"_s << false;
    // Only spaces are added, 1024 characters in all, so length alone refuses it.
    QTest::newRow("too long") << u"videotestsrc"_s + QString(1000, u' ') + u"is-live=true"_s << false;
    QTest::newRow("seventeen elements") << u"videotestsrc"_s + u" ! queue"_s.repeated(16) << false;
    // What the pipeline may hold stays bounded.
    QTest::newRow("unbounded queue") << u"videotestsrc ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=0"_s
                                     << false;
    // Zero for any one limit means no limit, so a single zero is enough to refuse.
    QTest::newRow("queue without a buffer limit") << u"videotestsrc ! queue max-size-buffers=0"_s << false;
    QTest::newRow("queue limit of -1") << u"videotestsrc ! queue max-size-bytes=-1"_s << false;
    // A gigabyte is over the limit, while 1,000,000 bytes and 1,000,000,000 ns (one second) passed
    // above; a minute is 60,000,000,000 ns.
    QTest::newRow("queue of a gigabyte") << u"videotestsrc ! queue max-size-bytes=1000000000"_s << false;
    QTest::newRow("queue of a minute") << u"videotestsrc ! queue max-size-time=60000000000"_s << false;
    QTest::newRow("huge frames") << u"videotestsrc ! video/x-raw,width=16384,height=16384"_s << false;
    QTest::newRow("frame one wider than the largest") << u"videotestsrc ! video/x-raw,width=4097"_s << false;
    QTest::newRow("frame size not a number") << u"videotestsrc ! video/x-raw,height=int:600"_s << false;
    // wide.png decodes one column wider than the largest frame side, so the decoded picture's size
    // is checked, not only caps.
    QTest::newRow("picture larger than the largest frame")
        << u"filesrc location=%DIR%/wide.png ! pngdec ! imagefreeze"_s << false;
}

// The error text must be empty exactly when the description is accepted, and non-empty otherwise.
void VideoSourceTest::descriptions()
{
    QFETCH(QString, description);
    QFETCH(bool, accepted);
    Scratch scratch;
    QString error;
    QCOMPARE(SourceDescription::isAcceptable(scratch.fill(description), &error), accepted);
    QCOMPARE(error.isEmpty(), accepted);
}

void VideoSourceTest::runningADescriptionTouchesNothing_data()
{
    // What is accepted, and what comes close: none may connect anywhere, listen
    // beyond loopback or leave a file behind.
    QTest::addColumn<QString>("description");
    QTest::newRow("test pattern") << u"videotestsrc is-live=true"_s;
    QTest::newRow("picture file") << u"filesrc location=%DIR%/pattern.png ! pngdec ! imagefreeze is-live=true"_s;
    QTest::newRow("queue and converters") << u"videotestsrc is-live=true ! queue max-size-buffers=2 ! videoconvert ! "
                                             "videoscale ! video/x-raw,width=320,height=240"_s;
    QTest::newRow("absent device") << u"v4l2src device=/dev/video-none"_s;
    QTest::newRow("picture over http")
        << u"souphttpsrc location=http://127.0.0.1:%PORT%/pattern.png ! pngdec ! imagefreeze is-live=true"_s;
    QTest::newRow("address in place of an element")
        << u"http://127.0.0.1:%PORT%/pattern.png ! pngdec ! imagefreeze is-live=true"_s;
    QTest::newRow("address as the file")
        << u"filesrc location=http://127.0.0.1:%PORT%/pattern.png ! pngdec ! imagefreeze is-live=true"_s;
    QTest::newRow("download buffer of a later child")
        << u"uridecodebin uri=http://127.0.0.1:%PORT%/x.flv download=true "
           "downloadbuffer0::temp-template=%DIR%/d-XXXXXX videotestsrc is-live=true"_s;
    QTest::newRow("tcp client") << u"tcpclientsrc host=127.0.0.1 port=%PORT% ! pngdec ! imagefreeze is-live=true"_s;
    QTest::newRow("rtsp on the side") << u"rtspsrc location=rtsp://127.0.0.1:%PORT%/x videotestsrc is-live=true"_s;
    QTest::newRow("sends over udp") << u"videotestsrc is-live=true ! jpegenc ! udpsink host=127.0.0.1 port=%UDP%"_s;
    QTest::newRow("udp on every interface") << u"udpsrc address=0.0.0.0 port=0 ! pngdec"_s;
    QTest::newRow("udp, address left out") << u"udpsrc port=0 ! pngdec"_s;
    QTest::newRow("tcp server") << u"tcpserversrc host=0.0.0.0 port=0 ! pngdec"_s;
    QTest::newRow("tcp server sink") << u"videotestsrc is-live=true ! jpegenc ! tcpserversink host=0.0.0.0 port=0"_s;
    QTest::newRow("file sink") << u"videotestsrc is-live=true ! filesink location=%DIR%/frames.raw"_s;
    QTest::newRow("file per frame") << u"videotestsrc is-live=true ! multifilesink location=%DIR%/frame-%05d.raw"_s;
    QTest::newRow("queue buffering in a file")
        << u"videotestsrc is-live=true ! queue2 temp-template=%DIR%/q-XXXXXX ring-buffer-max-size=1000000"_s;
    QTest::newRow("encoder cache file") << u"videotestsrc num-buffers=30 ! theoraenc multipass-mode=first-pass "
                                           "multipass-cache-file=%DIR%/cache ! theoradec"_s;
}

// Runs each description through VideoSource whether or not it is accepted. Faults are non-loopback
// listeners or bound UDP sockets while it runs, any connection to the TCP listener, any datagram
// at the UDP one, and any new entry in the folder.
void VideoSourceTest::runningADescriptionTouchesNothing()
{
    QFETCH(QString, description);
    Scratch scratch;
    const QSet<QString> before = scratch.files();
    QByteArray datagram;
    // Reads every datagram so that its arrival is recorded; the buffer is sized to each pending
    // one before reading.
    connect(&scratch.udp, &QUdpSocket::readyRead, this, [&] {
        while (scratch.udp.hasPendingDatagrams()) {
            datagram.resize(int(scratch.udp.pendingDatagramSize()));
            scratch.udp.readDatagram(datagram.data(), datagram.size());
        }
    });
    QStringList faults;
    {
        VideoSource source;
        VideoSource::Options options = fastOptions();
        // A first-frame deadline of 1000 ms outlasts the 500 ms wait below, so sockets are
        // inspected while the start is still under way or running.
        options.firstFrameTimeoutMs = 1000;
        source.setOptions(options);
        source.setSource({scratch.fill(description), {}, {}});
        source.beginStart();
        // Runs a moment either way; the listeners answer meanwhile.
        QTest::qWait(500);
        // Sockets are read while the pipeline lives; after stop they may already be closed.
        faults << openToTheNetwork();
        source.stop();
    }
    // The source is destroyed by now; a short wait lets late connections and datagrams reach the
    // listeners before they are counted.
    QTest::qWait(50);
    if (scratch.connections > 0)
        faults << u"%1 loopback connections"_s.arg(scratch.connections);
    if (!datagram.isEmpty())
        faults << u"datagrams sent"_s;
    // The set difference against the earlier listing blames only entries added during the run.
    const QSet<QString> added = scratch.files() - before;
    for (const QString &file : added)
        faults << u"wrote "_s + file;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u", "_s)));
}

void VideoSourceTest::sources_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("endsLost");
    QTest::addColumn<int>("tolerance");

    // A solid red pattern, so every probe of the frame must be close to pure red.
    const QString red = u"pattern=solid-color foreground-color=0xffff0000"_s;
    QTest::newRow("raw 640x480") << u"videotestsrc is-live=true %1 ! video/x-raw,width=640,height=480"_s.arg(red)
                                 << true << QSize(640, 480) << false << 12;
    QTest::newRow("raw 1920x1080") << u"videotestsrc is-live=true %1 ! video/x-raw,width=1920,height=1080"_s.arg(red)
                                   << true << QSize(1920, 1080) << false << 12;
    // I420 rows of 1366 / 2 chroma pixels are padded to a multiple of four.
    QTest::newRow("odd width, padded rows")
        << u"videotestsrc is-live=true %1 ! video/x-raw,format=I420,width=1366,height=768"_s.arg(red) << true
        << QSize(1366, 768) << false << 12;
    QTest::newRow("MJPEG") << u"videotestsrc is-live=true %1 ! video/x-raw,width=800,height=600 ! videoconvert ! "
                              "video/x-raw,format=I420,colorimetry=1:4:0:0 ! jpegenc ! jpegdec"_s.arg(red)
                           << true << QSize(800, 600) << false << 24;
    // These rows must not start: start returns false, lastError is set and there is no frame.
    QTest::newRow("does not parse") << u"videotestsrc ! ! "_s << false << QSize() << false << 24;
    QTest::newRow("a sink is refused") << u"videotestsrc ! fakesink"_s << false << QSize() << false << 12;
    QTest::newRow("device that is not there") << u"v4l2src device=/dev/video-none"_s << false << QSize() << false << 12;
    QTest::newRow("audio source") << u"audiotestsrc"_s << false << QSize() << false << 12;
    // Three buffers and then end of stream: it starts, but is then reported lost.
    QTest::newRow("source that ends") << u"videotestsrc num-buffers=3 %1 ! video/x-raw,width=320,height=240"_s.arg(red)
                                      << true << QSize(320, 240) << true << 12;
}

void VideoSourceTest::sources()
{
    QFETCH(QString, description);
    QFETCH(bool, starts);
    QFETCH(QSize, size);
    QFETCH(bool, endsLost);
    QFETCH(int, tolerance);

    VideoSource source;
    source.setOptions(fastOptions());
    source.setSource({description, {}, {}});
    QSignalSpy lost(&source, &VideoSource::sourceLost);
    // start blocks until the first frame or a failure, so on success a frame is already there to
    // read.
    QVERIFY2(source.start() == starts, qPrintable(source.lastError()));
    QCOMPARE(source.isRunning(), starts);
    if (!starts) {
        QVERIFY(!source.lastError().isEmpty());
        QVERIFY(source.latestFrame().isNull());
        return;
    }
    const QImage frame = source.latestFrame();
    QCOMPARE(frame.size(), size);
    // Probes two opposite corners and a point near the top centre, so an error of size or stride
    // in any region fails.
    for (QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, 7)})
        QVERIFY2(near(frame.pixel(p), qRgb(255, 0, 0), tolerance), qPrintable(colour(frame.pixel(p))));
    // The preview is 444 x 343 for every frame size in these rows, from 320 x 240 to 1920 x 1080.
    QCOMPARE(source.latestPreview().size(), QSize(444, 343));
    QVERIFY(near(source.latestPreview().pixel(200, 200), qRgb(255, 0, 0), tolerance));

    if (endsLost) {
        // End of stream must lead to exactly one sourceLost within ten seconds, after which the
        // source no longer runs.
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(!source.isRunning());
    } else {
        QSignalSpy frames(&source, &VideoSource::frameReady);
        // Raw 1920x1080 frames come slowly on a busy machine, but they come.
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 30000);
        QCOMPARE(lost.count(), 0);
    }
}

// Width 1366 leaves rows that are not a multiple of four bytes, for instance RGB at 1366 * 3 =
// 4098 bytes; 640 BGRx is a plain case.
void VideoSourceTest::colourBarsAreNotSheared_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("width");
    QTest::newRow("I420 1366") << u"I420"_s << 1366;
    QTest::newRow("RGB 1366") << u"RGB"_s << 1366;
    QTest::newRow("YUY2 1366") << u"YUY2"_s << 1366;
    QTest::newRow("BGRx 640") << u"BGRx"_s << 640;
}

void VideoSourceTest::colourBarsAreNotSheared()
{
    // A row stride taken wrongly shifts each row against the one above, so
    // the bars would lean; in the top part of the pattern every row is alike.
    QFETCH(QString, format);
    QFETCH(int, width);
    VideoSource source;
    source.setOptions(fastOptions());
    source.setSource(
        {u"videotestsrc pattern=smpte is-live=true ! video/x-raw,format=%1,width=%2,height=480"_s.arg(format).arg(
             width),
         {},
         {}});
    QVERIFY2(source.start(), qPrintable(source.lastError()));
    const QImage frame = source.latestFrame();
    // Seven bars across the width: at 1366 the bar width is 195, and the probes sit at 97, 292,
    // 487 and so on, the middle of each bar.
    const int barWidth = width / 7;
    for (int bar = 0; bar < 7; ++bar) {
        const int x = bar * barWidth + barWidth / 2;
        const QRgb top = frame.pixel(x, 2);
        // A tolerance of 2 leaves no room for a neighbouring bar's colour at row 250.
        QVERIFY2(near(frame.pixel(x, 250), top, 2), qPrintable(u"bar %1"_s.arg(bar)));
    }
    // First bar white, second yellow, third cyan.
    QVERIFY2(near(frame.pixel(barWidth / 2, 100), qRgb(255, 255, 255), 6),
             qPrintable(colour(frame.pixel(barWidth / 2, 100))));
    QVERIFY(near(frame.pixel(barWidth + barWidth / 2, 100), qRgb(255, 255, 0), 6));
    QVERIFY(near(frame.pixel(2 * barWidth + barWidth / 2, 100), qRgb(0, 255, 255), 6));
}

void VideoSourceTest::backgroundStart_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::newRow("frames come") << u"videotestsrc is-live=true"_s << true << QString();
    // Every buffer is dropped, so the start runs into the 800 ms first-frame deadline.
    QTest::newRow("opens but stays dark")
        << u"videotestsrc is-live=true ! identity drop-probability=1"_s << false << u"视频设备没有送来画面"_s;
    // num-buffers=0 reaches end of stream before any frame.
    QTest::newRow("ends before a frame") << u"videotestsrc num-buffers=0"_s << false << u"视频源没有送来画面就结束了"_s;
}

void VideoSourceTest::backgroundStart()
{
    // The outcome arrives through the event loop; the call itself never waits
    // for frames.
    QFETCH(QString, description);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    VideoSource source;
    VideoSource::Options options = fastOptions();
    options.firstFrameTimeoutMs = 800;
    source.setOptions(options);
    source.setSource({description, {}, {}});
    QSignalSpy started(&source, &VideoSource::started);
    // beginStart returns at once; the source is starting, not running, and no outcome has been
    // sent yet.
    QVERIFY(source.beginStart());
    QVERIFY(source.isStarting());
    QVERIFY(!source.isRunning());
    QCOMPARE(started.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    // started carries one bool, true only when a frame arrived; lastError is empty on success and
    // holds the matching message on each failure.
    QCOMPARE(started.at(0).at(0).toBool(), ok);
    QVERIFY(!source.isStarting());
    QCOMPARE(source.isRunning(), ok);
    QCOMPARE(source.lastError(), error);

    // Stopping a start under way drops it without an outcome.
    QVERIFY(source.beginStart());
    // stop during a start cancels it: 100 ms later started has still fired only once.
    source.stop();
    QTest::qWait(100);
    QCOMPARE(started.count(), 1);
    QVERIFY(!source.isStarting());
}

void VideoSourceTest::openThatCannotFinishInTimeFails()
{
    // The worker is held up stopping a pipeline whose streaming thread
    // sleeps five seconds: the next open waits behind it, the caller does not,
    // and the start gives up at its deadline.
    VideoSource source;
    VideoSource::Options options = fastOptions();
    // The 800 ms deadline is far below the five-second sleep that holds the worker.
    options.firstFrameTimeoutMs = 800;
    source.setOptions(options);
    source.setSource({u"videotestsrc is-live=true ! identity sleep-time=5000000"_s, {}, {}});
    QVERIFY(source.beginStart());
    QTest::qWait(300); // opened, and asleep on its first frame
    source.setSource({u"videotestsrc is-live=true"_s, {}, {}});
    QSignalSpy started(&source, &VideoSource::started);
    // The second start begins while the first pipeline still sleeps; beginStart must still return
    // at once and report starting.
    QVERIFY(source.beginStart());
    QVERIFY(source.isStarting());
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QCOMPARE(started.at(0).at(0).toBool(), false);
    QCOMPARE(source.lastError(), u"视频源打开超时"_s);
}

void VideoSourceTest::sourceThatIsNotLiveIsPaced()
{
    // A test pattern without is-live=true produces frames as fast as the CPU
    // allows; the preview must still run at the pattern's own rate, not spin
    // a core copying a thousand frames a second.
    VideoSource source;
    source.setOptions(fastOptions());
    // Without is-live, the 30/1 in the caps is the only pace the frames have.
    source.setSource({u"videotestsrc pattern=smpte ! video/x-raw,width=320,height=240,framerate=30/1"_s, {}, {}});
    QVERIFY(source.start());
    const quint64 before = source.framesReceived();
    QTest::qWait(1000);
    const quint64 frames = source.framesReceived() - before;
    // About 30 frames are expected in one second; 10 to 90 allows for a slow machine without
    // letting an unpaced stream pass.
    QVERIFY2(frames >= 10 && frames <= 90, qPrintable(QString::number(frames)));
}

void VideoSourceTest::silentSourceIsRestartedThenLost()
{
    // One frame, then a pause much longer than the silence limit.
    VideoSource source;
    source.setOptions(fastOptions());
    // sleep-time is in microseconds: three seconds per buffer, five times the 600 ms silence
    // limit.
    source.setSource({u"videotestsrc is-live=true ! identity sleep-time=3000000"_s, {}, {}});
    QSignalSpy restarted(&source, &VideoSource::restarted);
    QSignalSpy lost(&source, &VideoSource::sourceLost);
    QElapsedTimer t;
    t.start();
    QVERIFY(source.start());
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 15000);
    // maxRestarts is 2 in fastOptions, so exactly two restarts come before the loss.
    QCOMPARE(restarted.count(), 2);
    QVERIFY(!source.isRunning());
}

void VideoSourceTest::stopAndStartAgain()
{
    VideoSource source;
    source.setOptions(fastOptions());
    source.setSource({u"videotestsrc is-live=true"_s, {}, {}});
    QVERIFY(source.start());
    // A start while already running succeeds again rather than failing.
    QVERIFY(source.start()); // a repeated start reconnects
    source.stop();
    QVERIFY(!source.isRunning());
    QSignalSpy frames(&source, &VideoSource::frameReady);
    QTest::qWait(200);
    // No frameReady may arrive after stop, not even one queued before it.
    QCOMPARE(frames.count(), 0);
    QVERIFY(source.start());
    QTRY_VERIFY(frames.count() > 0);
}

void VideoSourceTest::destroyedWhileFramesAreQueued()
{
    // Announcements posted by GStreamer's thread may still wait in the event
    // queue when the source goes; they must die with it.
    for (int i = 0; i < 10; ++i) {
        auto source = std::make_unique<VideoSource>();
        // 200 frames a second keep events from the streaming thread queued.
        source->setSource({u"videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=200/1"_s, {}, {}});
        QSignalSpy frames(source.get(), &VideoSource::frameReady);
        QVERIFY(source->start());
        // The wait grows by 3 ms a round, from 0 to 27 ms, so destruction meets the stream at
        // different points; odd rounds stop first, even ones destroy a running source.
        QTest::qWait(i * 3);
        if (i % 2)
            source->stop();
        source.reset();
        // Delivers whatever was still posted for the destroyed source; the round passes if this
        // does not crash.
        QCoreApplication::processEvents();
    }
}

void VideoSourceTest::saveFrameWritesTheDevicePicture()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"临时图片.bmp"_s);
    VideoSource source;
    // With nothing started there is no frame, so saving fails and creates no file.
    QVERIFY(!source.saveFrame(path));
    QVERIFY(!QFile::exists(path));
    source.setSource({u"videotestsrc is-live=true ! video/x-raw,width=720,height=576"_s, {}, {}});
    QVERIFY(source.start());
    QVERIFY(source.saveFrame(path));
    // The saved file keeps the frame's 720 x 576, not the preview size.
    QCOMPARE(QImage(path).size(), QSize(720, 576));
}

void VideoSourceTest::pictureControls()
{
    VideoSource source;
    source.setOptions(fastOptions());
    source.setSource({u"videotestsrc is-live=true"_s, {}, {}});
    QVERIFY(source.start());
    QVERIFY(source.controls().isEmpty()); // the test pattern offers none

    // videobalance offers brightness and the like as a device would.
    source.setSource(
        {u"videotestsrc is-live=true pattern=solid-color foreground-color=0xff606060 ! videobalance"_s, {}, {}});
    QVERIFY(source.start());
    QStringList names;
    int maximum = 0;
    // Collects the control names and the brightness maximum, whatever range videobalance reports.
    for (const VideoSource::Control &c : source.controls()) {
        names << c.name;
        if (c.name == u"BRIGHTNESS")
            maximum = c.maximum;
    }
    QVERIFY2(names.contains(u"BRIGHTNESS"_s), qPrintable(names.join(u',')));
    const int before = qGray(source.latestFrame().pixel(10, 10));
    // Half the maximum is set; the grey level of the solid pattern must rise by more than 40 once
    // later frames carry the change.
    source.setControl(u"BRIGHTNESS"_s, maximum / 2);
    QTRY_VERIFY(qGray(source.latestFrame().pixel(10, 10)) > before + 40);
}

void VideoSourceTest::pictureFileSwappedForAFifoIsNeverOpened()
{
    // The name is checked and opened once; a FIFO put in its place after the
    // check is never opened, so the pipeline neither waits on it nor reads it.
    Scratch scratch;
    const QString path = scratch.path(u"swapped.png"_s);
    QVERIFY(QFile::copy(scratch.path(u"pattern.png"_s), path));
    // Inode of the file as it was checked, compared below with what the pipeline holds open.
    struct stat original {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &original), 0);
    QString error;
    // build checks the path and opens it at once; after that, changes to the name have no effect
    // on the pipeline.
    GstElement *bin =
        SourceDescription::build(u"filesrc location=%1 ! pngdec ! imagefreeze is-live=true"_s.arg(path), &error);
    QVERIFY2(bin, qPrintable(error));
    const QString fifo = scratch.path(u"new-fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The FIFO replaces the checked file under the same name after build has returned.
    QCOMPARE(::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(path).constData()), 0);

    // The source reads the file that was checked.
    GstElement *source = nullptr;
    // The bin's first source element is taken with a reference of its own, which is dropped after
    // its fd is read.
    GstIterator *it = gst_bin_iterate_sources(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK)
        source = GST_ELEMENT(gst_object_ref(g_value_get_object(&item)));
    g_value_unset(&item);
    gst_iterator_free(it);
    QVERIFY(source);
    // filesrc comes back as fdsrc, so the pipeline reads a descriptor that is already open instead
    // of opening the name itself.
    QCOMPARE(QString::fromUtf8(gst_plugin_feature_get_name(gst_element_get_factory(source))), u"fdsrc"_s);
    int fd = -1;
    g_object_get(source, "fd", &fd, nullptr);
    gst_object_unref(source);
    struct stat opened {};
    QCOMPARE(::fstat(fd, &opened), 0);
    // The same inode as before the swap: the descriptor points at the checked file, not at the
    // FIFO that now has its name.
    QCOMPARE(opened.st_ino, original.st_ino);
    gst_object_unref(bin);

    // Through the video source as well: frames come, and stopping ends.
    QFile::remove(path);
    // Puts the picture back in place of the FIFO before a real source starts on the same name.
    QVERIFY(QFile::copy(scratch.path(u"pattern.png"_s), path));
    VideoSource video;
    video.setOptions(fastOptions());
    video.setSource({u"filesrc location=%1 ! pngdec ! imagefreeze is-live=true"_s.arg(path), {}, {}});
    QVERIFY2(video.start(), qPrintable(video.lastError()));
    QVERIFY(near(video.latestFrame().pixel(5, 5), qRgb(255, 0, 0)));
    video.stop();
}

void VideoSourceTest::closingDoesNotWaitForAStuckWorker()
{
    // Each frame holds the streaming thread for five seconds, and so the
    // worker that stops the pipeline: the source goes without waiting for it.
    const int before = VideoSource::strandedWorkerCount();
    {
        // Destroyed 500 ms in, while the worker is still held by the first frame's five-second
        // sleep.
        VideoSource source;
        source.setOptions(fastOptions());
        source.setSource({u"videotestsrc is-live=true ! identity sleep-time=5000000"_s, {}, {}});
        QVERIFY(source.beginStart());
        QTest::qWait(500);
    }
    // Destruction returns without that worker, and the stranded count records it by exactly one.
    QCOMPARE(VideoSource::strandedWorkerCount(), before + 1);
}

QTEST_GUILESS_MAIN(VideoSourceTest)
#include "VideoSourceTest.moc"
