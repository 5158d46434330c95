/*
 * Checks that GStreamer caps text is parsed into VideoMode values and that a default mode is
 * chosen among them. Modes are compared through key(), a "FORMAT WxH num/den" string in which
 * image/jpeg appears as MJPG. parseCapsModes expands format lists and rate lists in the order
 * given and takes the top of a rate range. It drops size ranges and any media other than raw video
 * and JPEG. chooseDefaultMode picks from that output, while fromKey and capsString turn a key back
 * into a mode and a mode into caps.
 */
#include "VideoMode.h"

#include <QTest>

using namespace Qt::StringLiterals;

class VideoModesTest : public QObject {
    Q_OBJECT
private slots:
    void parseCaps_data();
    void parseCaps();
    void defaultMode_data();
    void defaultMode();
    void modeKeyRoundTrip();
};

void VideoModesTest::parseCaps_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QStringList>("modes");
    QTest::newRow("capture card, fixed raw")
        << u"video/x-raw, format=(string)YUY2, width=(int)720, height=(int)576, framerate=(fraction)25/1"_s
        << QStringList{u"YUY2 720x576 25/1"_s};
    // Each rate in a list becomes a mode of its own, in list order: two JPEG rates and two raw
    // entries give four modes.
    QTest::newRow("USB card, MJPEG and raw, rate lists")
        << u"image/jpeg, width=(int)1280, height=(int)720, framerate=(fraction){ 30/1, 15/1 }; "
           "video/x-raw, format=(string)YUY2, width=(int)1280, height=(int)720, framerate=(fraction)10/1; "
           "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)30/1"_s
        << QStringList{u"MJPG 1280x720 30/1"_s, u"MJPG 1280x720 15/1"_s, u"YUY2 1280x720 10/1"_s,
                       u"YUY2 640x480 30/1"_s};
    QTest::newRow("format list, NTSC rate, rate range gives its top")
        << u"video/x-raw, format=(string){ NV12, YUY2 }, width=(int)640, height=(int)480, "
           u"framerate=(fraction)30000/1001; "
           "video/x-raw, format=(string)GRAY8, width=(int)320, height=(int)240, framerate=(fraction)[ 1/1, 60/1 ]"_s
        << QStringList{u"NV12 640x480 30000/1001"_s, u"YUY2 640x480 30000/1001"_s, u"GRAY8 320x240 60/1"_s};
    // A JPEG entry with no framerate still counts, with the rate 0/1.
    QTest::newRow("size ranges and other media are left out")
        << u"video/x-raw, format=(string)YUY2, width=(int)[ 1, 1920 ], height=(int)[ 1, 1080 ]; "
           "video/x-h264, width=(int)1920, height=(int)1080; "
           "image/jpeg, width=(int)800, height=(int)600"_s
        << QStringList{u"MJPG 800x600 0/1"_s};
    // Text that is not caps, or no text at all, yields no modes rather than an error.
    QTest::newRow("not caps") << u"this is ( not caps"_s << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
}

void VideoModesTest::parseCaps()
{
    QFETCH(QString, caps);
    QFETCH(QStringList, modes);
    QStringList keys;
    for (const VideoMode &m : parseCapsModes(caps))
        keys << m.key();
    QCOMPARE(keys, modes);
}

void VideoModesTest::defaultMode_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QString>("expected");
    // Size decides before rate: 1920x1080 at 5/1 beats 640x480 at 30/1.
    QTest::newRow("largest size wins") << u"video/x-raw, format=YUY2, width=640, height=480, framerate=30/1; "
                                          "video/x-raw, format=YUY2, width=1920, height=1080, framerate=5/1"_s
                                       << u"YUY2 1920x1080 5/1"_s;
    // At equal size, MJPG is taken over YUY2.
    QTest::newRow("MJPEG where offered at that size")
        << u"video/x-raw, format=YUY2, width=1280, height=720, framerate=30/1; "
           "image/jpeg, width=1280, height=720, framerate=30/1"_s
        << u"MJPG 1280x720 30/1"_s;
    QTest::newRow("raw when MJPEG is only smaller")
        << u"video/x-raw, format=YUY2, width=720, height=576, framerate=25/1; "
           "image/jpeg, width=640, height=480, framerate=30/1"_s
        << u"YUY2 720x576 25/1"_s;
    QTest::newRow("no modes") << QString() << QString();
}

void VideoModesTest::defaultMode()
{
    QFETCH(QString, caps);
    QFETCH(QString, expected);
    const VideoMode mode = chooseDefaultMode(parseCapsModes(caps));
    // The absence of a mode shows as width 0, which is compared as an empty key.
    QCOMPARE(mode.width > 0 ? mode.key() : QString(), expected);
}

void VideoModesTest::modeKeyRoundTrip()
{
    const VideoMode mode{u"MJPG"_s, 1280, 720, 30000, 1001};
    // The rate 30000/1001 survives the round trip unreduced.
    QCOMPARE(VideoMode::fromKey(mode.key()), mode);
    QCOMPARE(VideoMode::fromKey(u"garbage"_s).width, 0);
    // A zero dimension makes the key invalid, and that also shows as width 0.
    QCOMPARE(VideoMode::fromKey(u"YUY2 0x480 30/1"_s).width, 0);
    // capsString yields caps that parse back to a list holding the same mode.
    QVERIFY(parseCapsModes(mode.capsString()).contains(mode));
}

QTEST_GUILESS_MAIN(VideoModesTest)
#include "VideoModesTest.moc"
