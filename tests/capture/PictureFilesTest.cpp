/*
 * Tests the helpers that name and prepare the capture picture folder: the fixed note text,
 * creating the folder with its note, and the file and list-item names built from a capture time.
 * Each slot calls the static PictureFiles functions directly, so no window or camera is needed and
 * the test runs without a GUI.
 */
#include "PictureFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class PictureFilesTest : public QObject {
    Q_OBJECT
private slots:
    void noteIsExactly200GbkBytes();
    void noteWrittenOnlyWhenTheFolderIsCreated();
    void fileNames_data();
    void fileNames();
};

void PictureFilesTest::noteIsExactly200GbkBytes()
{
    const QString text =
        u"说明：\r\n\r\n          软件每次截图都会保存到当前文件夹中，并显示到图片列表框中。文件夹中的图片发完报告完毕"
        u"均可删除，有价值的图片也可保留。\r\n          \r\n          本文件夹中图片可以直接拖放到诊断图片框。"_s;
    const QByteArray bytes = PictureFiles::noteBytes();
    // The size is checked before the bytes: the note must encode to exactly 200 GBK bytes, and a
    // size mismatch gives a clearer failure than a byte comparison alone.
    QCOMPARE(bytes.size(), 200);
    QCOMPARE(bytes, TestSupport::toGbk(text));
}

void PictureFilesTest::noteWrittenOnlyWhenTheFolderIsCreated()
{
    QTemporaryDir desktop;
    const QString folder = PictureFiles::imageFolder(desktop.path());
    QCOMPARE(QFileInfo(folder).fileName(), u"超声检查图片"_s);
    const QString note = QDir(folder).filePath(u"说明.txt"_s);

    // The first call creates the folder and writes the note, so the note's content must equal
    // noteBytes.
    QVERIFY(PictureFiles::ensureImageFolder(folder));
    QCOMPARE(TestSupport::readFile(note), PictureFiles::noteBytes());

    // A user's edit must survive a later call on a folder that already exists, so
    // ensureImageFolder must not rewrite the note.
    TestSupport::writeFile(note, "edited by the user");
    QVERIFY(PictureFiles::ensureImageFolder(folder));
    QCOMPARE(TestSupport::readFile(note), QByteArray("edited by the user"));

    // Calling again after the note is removed shows that the note is written only when the folder
    // is created, not restored whenever it is missing.
    QFile::remove(note);
    QVERIFY(PictureFiles::ensureImageFolder(folder));
    QVERIFY(!QFile::exists(note));
}

void PictureFilesTest::fileNames_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("itemText");
    // No field is zero-padded: 2010-03-07 09:05:02 becomes "2010-3-7 9-5-2.bmp". The list item
    // shows only the time part, after a leading space.
    QTest::newRow("no leading zeros") << QDateTime(QDate(2010, 3, 7), QTime(9, 5, 2)) << u"2010-3-7 9-5-2.bmp"_s
                                      << u" 9-5-2"_s;
    QTest::newRow("two digits") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)) << u"2024-12-31 23-59-58.bmp"_s
                                << u" 23-59-58"_s;
    // Zero fields stay as single digits, giving "0-0-0" rather than empty or padded fields.
    QTest::newRow("midnight") << QDateTime(QDate(2021, 1, 1), QTime(0, 0, 0)) << u"2021-1-1 0-0-0.bmp"_s << u" 0-0-0"_s;
}

void PictureFilesTest::fileNames()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, name);
    QFETCH(QString, itemText);
    // A folder with a space and a dot in it must not disturb the item text.
    const QString folder = u"/home/u/My Desktop.d/超声检查图片"_s;
    const QString path = PictureFiles::pictureFilePath(folder, when);
    // The path is the folder, a slash, and the name.
    QCOMPARE(path, folder + u"/"_s + name);
    QCOMPARE(PictureFiles::listItemText(path), itemText);
}

QTEST_GUILESS_MAIN(PictureFilesTest)
#include "PictureFilesTest.moc"
