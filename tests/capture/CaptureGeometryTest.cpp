/*
 * Checks the capture geometry helpers without any window, so the test runs under a GUI-less main.
 * The helpers map a capture region, given in preview coordinates where the default region is left
 * 8, width 444, top 14, height 343, onto the device picture. They crop frames by that mapping,
 * place the four blue bars around the region, clamp bar drags, and letterbox pictures into 64 × 64
 * thumbnails on white. Each data function adds columns and rows that its test reads back with
 * QFETCH in the same order.
 */
#include "CaptureGeometry.h"
#include "GrabCrop.h"
#include "PictureFit.h"

#include <QTest>

using namespace CaptureGeometry;

class CaptureGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void cropRect_data();
    void cropRect();
    void cropKeepsTheRightPixels_data();
    void cropKeepsTheRightPixels();
    void barsStandOutsideTheRegion();
    void drag_data();
    void drag();
    void thumbnailIsLetterboxedOnWhite_data();
    void thumbnailIsLetterboxedOnWhite();
};

void CaptureGeometryTest::cropRect_data()
{
    QTest::addColumn<QSize>("device");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("expected");
    // The default region covers the whole picture on any device size. In frame mode the device is
    // the 444 × 343 preview itself, so the mapping is one to one.
    QTest::newRow("default region, card 640x480") << QSize(640, 480) << 8 << 444 << 14 << 343 << QRect(0, 0, 640, 480);
    QTest::newRow("default region, frame mode") << QSize(444, 343) << 8 << 444 << 14 << 343 << QRect(0, 0, 444, 343);
    // These values agree with an offset counted from 8: (108 − 8) × 640 / 444 = 144.1 gives x 144,
    // and 222 × 640 / 444 = 320 gives the width.
    QTest::newRow("left 108 width 222") << QSize(640, 480) << 108 << 222 << 14 << 343 << QRect(144, 0, 320, 480);
    // 1920 * 20 / 444 = 86.48..., 1080 * 100 / 343 = 314.86...: truncated, not rounded
    QTest::newRow("truncated toward zero") << QSize(1920, 1080) << 28 << 100 << 114 << 100 << QRect(86, 314, 432, 314);
}

void CaptureGeometryTest::cropRect()
{
    QFETCH(QSize, device);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(int, top);
    QFETCH(int, height);
    QFETCH(QRect, expected);
    const Region region{left, width, top, height};
    QCOMPARE(CaptureGeometry::cropRect(device, region), expected);
    // The region canvas is expected to take exactly the crop's size, so both helpers must round
    // the same way.
    QCOMPARE(regionCanvasSize(device, region), expected.size());
}

void CaptureGeometryTest::cropKeepsTheRightPixels_data()
{
    // A screen copy on a scaled display carries its device pixel ratio; the
    // cut is still counted in the picture's own pixels.
    QTest::addColumn<qreal>("devicePixelRatio");
    QTest::newRow("ratio 1") << qreal(1);
    QTest::newRow("ratio 2") << qreal(2);
    QTest::newRow("ratio 1.25") << qreal(1.25);
}

void CaptureGeometryTest::cropKeepsTheRightPixels()
{
    QFETCH(qreal, devicePixelRatio);
    // Every column and row of the frame carries its own coordinates.
    QImage frame(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(x % 256, x / 256, y % 256));
    QImage shown = frame;
    // Only the copy handed to the crop carries the ratio, while the device size stays the frame's
    // 640 × 480 pixels. A cut that counted in logical pixels would come out half size at ratio 2.
    shown.setDevicePixelRatio(devicePixelRatio);
    const QImage cut = cropToRegion(shown, frame.size(), Region{108, 222, 14, 343});
    QCOMPARE(cut.size(), QSize(320, 480));
    for (int x : {0, 1, 160, 319})
        for (int y : {0, 240, 479})
            QCOMPARE(cut.pixel(x, y), frame.pixel(144 + x, y));
}

void CaptureGeometryTest::barsStandOutsideTheRegion()
{
    // A default-constructed Region is expected to be the 8/444/14/343 default, the same start the
    // drag rows use.
    const Region region;
    QCOMPARE(barPosition(Bar::Top, region), 37);
    QCOMPARE(barPosition(Bar::Left, region), 13);
    QCOMPARE(barPosition(Bar::Bottom, region), 385);
    QCOMPARE(barPosition(Bar::Right, region), 462);
}

void CaptureGeometryTest::drag_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("move");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height");
    const int L = int(Bar::Left), R = int(Bar::Right), T = int(Bar::Top), B = int(Bar::Bottom);
    // Moving the left bar 20 px moves both the bar (13 → 33) and the region's left edge (8 → 28).
    // Width shrinks by the same 20 (444 → 424), so the right edge stays at 452.
    QTest::newRow("left 20 right") << L << 20 << 33 << 28 << 424 << 14 << 343;
    // However far the left bar goes, it stops at 225. That gives left 220 and width 232, and the
    // right edge is still 452.
    QTest::newRow("left far right stops at 225") << L << 400 << 225 << 220 << 232 << 14 << 343;
    QTest::newRow("left outward stops at 13") << L << -50 << 13 << 8 << 444 << 14 << 343;
    QTest::newRow("right far left stops at 240") << R << -400 << 240 << 8 << 222 << 14 << 343;
    QTest::newRow("right 30 left") << R << -30 << 432 << 8 << 414 << 14 << 343;
    // The top edge moves to 160 and the height becomes 197. 160 + 197 = 14 + 343, so the bottom
    // edge does not move.
    QTest::newRow("top far down stops at 183") << T << 500 << 183 << 8 << 444 << 160 << 197;
    QTest::newRow("bottom far up stops at 213") << B << -500 << 213 << 8 << 444 << 14 << 171;
    QTest::newRow("bottom outward stops at 385") << B << 40 << 385 << 8 << 444 << 14 << 343;
}

void CaptureGeometryTest::drag()
{
    QFETCH(int, bar);
    QFETCH(int, move);
    QFETCH(int, position);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(int, top);
    QFETCH(int, height);
    const Region start;
    // The drag starts from a press at 500 on the bar's own axis, and each followMouse gets the
    // unchanged start region, not the previous result.
    const Drag d = beginDrag(Bar(bar), 500, start);
    // Intermediate moves do not accumulate: each follows the press position.
    followMouse(d, 500 + move / 2, start);
    const DragResult result = followMouse(d, 500 + move, start);
    QCOMPARE(result.position, position);
    QCOMPARE(result.region, (Region{left, width, top, height}));
}

void CaptureGeometryTest::thumbnailIsLetterboxedOnWhite_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("content");
    // 640 × 480 scales to 64 × 48 and is centred with 8 white rows above. 100 × 200 scales to 32 ×
    // 64 with 16 white columns to its left. A square fills the whole thumbnail.
    QTest::newRow("wide") << QSize(640, 480) << QRect(0, 8, 64, 48);
    QTest::newRow("tall") << QSize(100, 200) << QRect(16, 0, 32, 64);
    QTest::newRow("square") << QSize(10, 10) << QRect(0, 0, 64, 64);
}

void CaptureGeometryTest::thumbnailIsLetterboxedOnWhite()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, content);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QImage thumb = PictureFit::thumbnail(image);
    QCOMPARE(thumb.size(), QSize(64, 64));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb expected = content.contains(x, y) ? qRgb(255, 0, 0) : qRgb(255, 255, 255);
            // A failure names the first wrong pixel and stops, instead of reporting each of the
            // 4096 pixels.
            if (thumb.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
}

QTEST_GUILESS_MAIN(CaptureGeometryTest)
#include "CaptureGeometryTest.moc"
