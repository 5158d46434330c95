/*
 * Checks ReportPicture, which lays one or two dropped picture files onto a fixed preview canvas
 * and tracks them as an earlier and a later picture. Each test writes real image files through
 * pictureFile and passes their bytes to PlacePicture with a side flag. It then reads back
 * PictureLayout, EarlierPicture, LaterPicture and sample pixels of preview(). RemovePictureAt,
 * SetSinglePicture and ClearPictures must leave either one centred picture or an empty report.
 * Hostile bytes built by claimedPng must be refused, with the report left as it was.
 */
#include "ReportPicture.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The device-resolution canvases of a 480-line device: the board's 472 x 184
// aspect, and one half of it less the two-pixel seam.
const QSize PreviewSize(1231, 480);
const QSize HalfSize(612, 480);

// Builds one PNG chunk: a four-byte big-endian length of the data alone (not the type), then the
// type and the data, then four zero bytes where the CRC goes.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    QByteArray body = QByteArray(type) + data;
    out += body;
    QByteArray crc(4, '\0'); // a wrong CRC is tolerated by the reader; the size is what matters here
    out += crc;
    return out;
}

// A PNG whose header claims the given size, with a tiny IDAT of zeros that
// would inflate far beyond what the header alone suggests.
QByteArray claimedPng(quint32 width, quint32 height, quint8 colourType)
{
    // The 13 header bytes hold width, height, bit depth 8 and the colour type; the compression,
    // filter and interlace bytes stay zero.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = char(colourType);
    // One MiB of zeros compresses at level 9 to a small stream, so the file stays tiny while its
    // header promises a huge image.
    QByteArray zeros(1 << 20, '\0');
    const QByteArray idat = qCompress(zeros, 9).mid(4); // qCompress prefixes the length
    // The chunks follow the 8-byte PNG signature in the order a reader expects: header, data, end.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

} // namespace

class ReportPictureTest : public QObject {
    Q_OBJECT

private:
    // One folder for the whole test object, so files written by one test function stay until the
    // object goes.
    QTemporaryDir m_dir;

    // A real picture file of one colour, read back as a dropped file would be.
    QByteArray pictureFile(const QString &name, QSize size, QColor colour)
    {
        // save picks the file format from the extension, so the .jpg, .bmp and .png names below
        // give three different encodings.
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        // A failed save or read yields an empty array, which then reaches PlacePicture like the
        // empty-file case.
        if (!image.save(path))
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    static QColor at(const ReportPicture &report, int x, int y) { return report.preview().pixelColor(x, y); }
    // The middle of the left and right halves of a two-picture report.
    static QColor left(const ReportPicture &r) { return at(r, HalfSize.width() / 2, 240); }
    // The right half starts at column 1231 - 612 + 1 = 620, so its middle is 620 + 306 = 926; left
    // samples column 306.
    static QColor right(const ReportPicture &r)
    {
        return at(r, PreviewSize.width() - HalfSize.width() + 1 + HalfSize.width() / 2, 240);
    }

private slots:
    void oneDropIsCentredAndLetterboxedOnWhite()
    {
        // The side flag does not matter on an empty report: the first picture is always Single and
        // centred across the full width.
        ReportPicture report(PreviewSize, HalfSize);
        QVERIFY(report.PlacePicture(pictureFile(u"a.png"_s, QSize(100, 100), Qt::red), true));
        QCOMPARE(report.PictureLayout(), ReportPicture::Layout::Single);
        QCOMPARE(report.preview().size(), PreviewSize);
        QCOMPARE(at(report, 615, 240), QColor(Qt::red));
        QCOMPARE(at(report, 0, 240), QColor(Qt::white));
        QCOMPARE(at(report, 1230, 240), QColor(Qt::white));
        // Full height, width 480, centred: columns 375..854.
        QCOMPARE(at(report, 376, 0), QColor(Qt::red));
        // The probes sit a pixel or two inside or outside the expected edges at 375 and 854, so
        // rounding the centre by one pixel cannot fail them.
        QCOMPARE(at(report, 373, 240), QColor(Qt::white));
        QCOMPARE(at(report, 856, 240), QColor(Qt::white));
    }

    void secondOnTheRightThirdOnTheLeftPushesOutTheFirst()
    {
        ReportPicture report(PreviewSize, HalfSize);
        const QByteArray a = pictureFile(u"a.jpg"_s, QSize(640, 480), Qt::red);
        const QByteArray b = pictureFile(u"b.bmp"_s, QSize(640, 480), Qt::blue);
        const QByteArray c = pictureFile(u"c.png"_s, QSize(640, 480), Qt::green);
        // a goes left and b right, giving EarlierLeft; c then goes left again and replaces a, so
        // the layout flips to LaterLeft.
        report.PlacePicture(a, false);
        report.PlacePicture(b, true);
        QCOMPARE(report.PictureLayout(), ReportPicture::Layout::EarlierLeft);
        // a.jpg is lossy JPEG, so only a strong red channel is required rather than an exact
        // colour.
        QCOMPARE(left(report).red() > 200, true);
        QCOMPARE(right(report), QColor(Qt::blue));
        report.PlacePicture(c, false);
        QCOMPARE(report.PictureLayout(), ReportPicture::Layout::LaterLeft);
        QCOMPARE(left(report), QColor(Qt::green));
        QCOMPARE(right(report), QColor(Qt::blue));
        // With a pushed out, b is now the earlier picture and c the later one.
        QCOMPARE(report.EarlierPicture(), b);
        QCOMPARE(report.LaterPicture(), c);
    }

    // Each row gives the side of the second drop, the x of the double click, and which picture
    // must survive.
    void doubleClickRemoves_data()
    {
        QTest::addColumn<bool>("secondGoesRight");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("remaining"); // "a", "b" or "both"
        QTest::newRow("left of earlier-left removes the earlier") << true << 10 << u"b"_s;
        QTest::newRow("right of earlier-left removes the later") << true << 400 << u"a"_s;
        QTest::newRow("left of later-left removes the later") << false << 10 << u"a"_s;
        QTest::newRow("right of later-left removes the earlier") << false << 400 << u"b"_s;
        // In these rows the click column 236, half of the board's 472 width named above, belongs
        // to neither picture, while 235 already falls on the left one.
        QTest::newRow("the middle column changes nothing") << true << 236 << u"both"_s;
        QTest::newRow("one left of the middle") << true << 235 << u"b"_s;
    }
    void doubleClickRemoves()
    {
        QFETCH(bool, secondGoesRight);
        QFETCH(int, x);
        QFETCH(QString, remaining);
        ReportPicture report(PreviewSize, HalfSize);
        const QByteArray a = pictureFile(u"ra.png"_s, QSize(300, 100), Qt::red);
        const QByteArray b = pictureFile(u"rb.png"_s, QSize(300, 100), Qt::blue);
        report.PlacePicture(a, true);
        report.PlacePicture(b, secondGoesRight);
        const QImage before = report.preview();
        // Both pictures are red or blue, 300 x 100, so the side each one lands on decides which
        // colour the middle shows afterwards.
        report.RemovePictureAt(x, 236);
        if (remaining == u"both"_s) {
            QCOMPARE(report.preview(), before);
            QCOMPARE(report.EarlierPicture(), a);
            return;
        }
        // Whichever picture survives is reported as the later one, and the earlier slot is
        // emptied.
        QCOMPARE(report.PictureLayout(), ReportPicture::Layout::Single);
        QVERIFY(report.EarlierPicture().isEmpty());
        QCOMPARE(report.LaterPicture(), remaining == u"a"_s ? a : b);
        // Single again: centred across the whole report.
        QCOMPARE(at(report, 615, 240), QColor(remaining == u"a"_s ? Qt::red : Qt::blue));
        // Single again, the 300 x 100 picture is scaled by 1231 / 300 to about 1231 x 410, leaving
        // about 35 white rows above and below; row 10 is in that band.
        QCOMPARE(at(report, 615, 10), QColor(Qt::white));
    }

    // A click on an empty report does nothing, and the preview stays a null image.
    void doubleClickOnASinglePictureEmptiesTheReport()
    {
        ReportPicture report(PreviewSize, HalfSize);
        report.RemovePictureAt(10, 236);
        QVERIFY(report.preview().isNull());
        report.PlacePicture(pictureFile(u"s.png"_s, QSize(10, 10), Qt::red), true);
        // On a single picture even the middle column 236 removes it, unlike with two pictures.
        report.RemovePictureAt(236, 236);
        QVERIFY(report.preview().isNull());
        QVERIFY(report.LaterPicture().isEmpty());
    }

    void setSingleAndClear()
    {
        ReportPicture report(PreviewSize, HalfSize);
        const QByteArray a = pictureFile(u"sa.png"_s, QSize(50, 50), Qt::red);
        report.PlacePicture(a, true);
        // The same bytes placed twice on the right.
        report.PlacePicture(a, true);
        const QByteArray b = pictureFile(u"sb.png"_s, QSize(50, 50), Qt::blue);
        // SetSinglePicture discards both earlier content and layout and leaves b alone, centred.
        report.SetSinglePicture(b);
        QVERIFY(report.EarlierPicture().isEmpty());
        QCOMPARE(at(report, 615, 240), QColor(Qt::blue));
        report.ClearPictures();
        QVERIFY(report.preview().isNull());
        QVERIFY(report.LaterPicture().isEmpty());
    }

    void badPicturesPlaceNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray png = pictureFile(u"good.png"_s, QSize(200, 200), Qt::red);
        QTest::newRow("not a picture") << QByteArray("说明：这不是图片\n");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("truncated png") << png.left(png.size() / 2);
        // About 4.2 billion pixels; the header alone is enough to refuse.
        QTest::newRow("header claims 65000 x 65000") << claimedPng(65000, 65000, 2);
        // Decoded at four bytes a pixel, 9000 x 9000 needs 324,000,000 bytes, above a 256 MB
        // allocation limit, although the file is only a few kilobytes.
        QTest::newRow("decompression bomb") << claimedPng(9000, 9000, 6);
    }
    void badPicturesPlaceNothing()
    {
        QFETCH(QByteArray, content);
        // The reader's global allocation limit, in megabytes, must already be in force before any
        // report exists.
        QVERIFY(QImageReader::allocationLimit() <= 256);
        ReportPicture report(PreviewSize, HalfSize);
        const QByteArray good = pictureFile(u"kept.png"_s, QSize(20, 20), Qt::blue);
        report.PlacePicture(good, true);
        const QImage before = report.preview();
        // A refused placement returns false and leaves pictures, layout and preview exactly as
        // before.
        QVERIFY(!report.PlacePicture(content, true));
        QCOMPARE(report.LaterPicture(), good);
        QVERIFY(report.EarlierPicture().isEmpty());
        QCOMPARE(report.preview(), before);
        // The static decoder refuses the same bytes on its own.
        QVERIFY(ReportPicture::decode(content).isNull());
    }
};

// The tests need no display, only a core application and its event loop.
QTEST_GUILESS_MAIN(ReportPictureTest)
#include "ReportPictureTest.moc"
