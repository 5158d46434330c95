#include "VideoSource.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Close enough after the colour-space round trips (and JPEG).
bool near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString colour(QRgb c)
{
    return u"(%1,%2,%3)"_s.arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

VideoSource::Options fastOptions()
{
    VideoSource::Options o;
    o.firstFrameTimeoutMs = 5000;
    o.silenceTimeoutMs = 600;
    o.maxRestarts = 2;
    o.pollIntervalMs = 20;
    return o;
}

} // namespace

class VideoSourceTest : public QObject {
    Q_OBJECT
private slots:
    void sources_data();
    void sources();
    void colourBarsAreNotSheared_data();
    void colourBarsAreNotSheared();
    void backgroundStart_data();
    void backgroundStart();
    void sourceThatIsNotLiveIsPaced();
    void silentSourceIsRestartedThenLost();
    void stopAndStartAgain();
    void destroyedWhileFramesAreQueued();
    void saveFrameWritesTheDevicePicture();
    void pictureControls();
};

void VideoSourceTest::sources_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("endsLost");
    QTest::addColumn<int>("tolerance");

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
    QTest::newRow("does not parse") << u"videotestsrc ! ! "_s << false << QSize() << false << 24;
    QTest::newRow("a sink is refused") << u"videotestsrc ! fakesink"_s << false << QSize() << false << 12;
    QTest::newRow("device that is not there") << u"v4l2src device=/dev/video-none"_s << false << QSize() << false << 12;
    QTest::newRow("negotiation fails") << u"audiotestsrc"_s << false << QSize() << false << 12;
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
    QVERIFY2(source.start() == starts, qPrintable(source.lastError()));
    QCOMPARE(source.isRunning(), starts);
    if (!starts) {
        QVERIFY(!source.lastError().isEmpty());
        QVERIFY(source.latestFrame().isNull());
        return;
    }
    const QImage frame = source.latestFrame();
    QCOMPARE(frame.size(), size);
    for (QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, 7)})
        QVERIFY2(near(frame.pixel(p), qRgb(255, 0, 0), tolerance), qPrintable(colour(frame.pixel(p))));
    QCOMPARE(source.latestPreview().size(), QSize(444, 343));
    QVERIFY(near(source.latestPreview().pixel(200, 200), qRgb(255, 0, 0), tolerance));

    if (endsLost) {
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(!source.isRunning());
    } else {
        QSignalSpy frames(&source, &VideoSource::frameReady);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 5000);
        QCOMPARE(lost.count(), 0);
    }
}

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
    const int barWidth = width / 7;
    for (int bar = 0; bar < 7; ++bar) {
        const int x = bar * barWidth + barWidth / 2;
        const QRgb top = frame.pixel(x, 2);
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
    QTest::newRow("opens but stays dark")
        << u"videotestsrc is-live=true ! identity drop-probability=1"_s << false << u"视频设备没有送来画面"_s;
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
    QVERIFY(source.beginStart());
    QVERIFY(source.isStarting());
    QVERIFY(!source.isRunning());
    QCOMPARE(started.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 10000);
    QCOMPARE(started.at(0).at(0).toBool(), ok);
    QVERIFY(!source.isStarting());
    QCOMPARE(source.isRunning(), ok);
    QCOMPARE(source.lastError(), error);

    // Stopping a start under way drops it without an outcome.
    QVERIFY(source.beginStart());
    source.stop();
    QTest::qWait(100);
    QCOMPARE(started.count(), 1);
    QVERIFY(!source.isStarting());
}

void VideoSourceTest::sourceThatIsNotLiveIsPaced()
{
    // A test pattern without is-live=true produces frames as fast as the CPU
    // allows; the preview must still run at the pattern's own rate, not spin
    // a core copying a thousand frames a second.
    VideoSource source;
    source.setOptions(fastOptions());
    source.setSource({u"videotestsrc pattern=smpte ! video/x-raw,width=320,height=240,framerate=30/1"_s, {}, {}});
    QVERIFY(source.start());
    const quint64 before = source.framesReceived();
    QTest::qWait(1000);
    const quint64 frames = source.framesReceived() - before;
    QVERIFY2(frames >= 10 && frames <= 90, qPrintable(QString::number(frames)));
}

void VideoSourceTest::silentSourceIsRestartedThenLost()
{
    // One frame, then a pause much longer than the silence limit.
    VideoSource source;
    source.setOptions(fastOptions());
    source.setSource({u"videotestsrc is-live=true ! identity sleep-time=3000000"_s, {}, {}});
    QSignalSpy restarted(&source, &VideoSource::restarted);
    QSignalSpy lost(&source, &VideoSource::sourceLost);
    QElapsedTimer t;
    t.start();
    QVERIFY(source.start());
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 15000);
    QCOMPARE(restarted.count(), 2);
    QVERIFY(!source.isRunning());
}

void VideoSourceTest::stopAndStartAgain()
{
    VideoSource source;
    source.setOptions(fastOptions());
    source.setSource({u"videotestsrc is-live=true"_s, {}, {}});
    QVERIFY(source.start());
    QVERIFY(source.start()); // a repeated start reconnects
    source.stop();
    QVERIFY(!source.isRunning());
    QSignalSpy frames(&source, &VideoSource::frameReady);
    QTest::qWait(200);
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
        source->setSource({u"videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=200/1"_s, {}, {}});
        QSignalSpy frames(source.get(), &VideoSource::frameReady);
        QVERIFY(source->start());
        QTest::qWait(i * 3);
        if (i % 2)
            source->stop();
        source.reset();
        QCoreApplication::processEvents();
    }
}

void VideoSourceTest::saveFrameWritesTheDevicePicture()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"临时图片.bmp"_s);
    VideoSource source;
    QVERIFY(!source.saveFrame(path));
    QVERIFY(!QFile::exists(path));
    source.setSource({u"videotestsrc is-live=true ! video/x-raw,width=720,height=576"_s, {}, {}});
    QVERIFY(source.start());
    QVERIFY(source.saveFrame(path));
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
    for (const VideoSource::Control &c : source.controls()) {
        names << c.name;
        if (c.name == u"BRIGHTNESS")
            maximum = c.maximum;
    }
    QVERIFY2(names.contains(u"BRIGHTNESS"_s), qPrintable(names.join(u',')));
    const int before = qGray(source.latestFrame().pixel(10, 10));
    source.setControl(u"BRIGHTNESS"_s, maximum / 2);
    QTRY_VERIFY(qGray(source.latestFrame().pixel(10, 10)) > before + 40);
}

QTEST_GUILESS_MAIN(VideoSourceTest)
#include "VideoSourceTest.moc"
