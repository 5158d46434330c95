/*
 * Checks the compiled help file the program carries in HelpFile::carriedBytes, and the code that
 * puts it on disk and reads it. The carried bytes are checked for a zeroed build time, the
 * language, a digest that matches them, and every topic, contents entry, picture and link being
 * inside. EnsureHelpFile is tried against a missing file, altered files and things that are not
 * files at the target path. CompiledHelp must refuse anything but the carried file, and
 * HelpAddress must round-trip its: addresses and refuse those that leave the file. OpenedHelp
 * supplies a temporary run directory with the carried file written and opened.
 */
#include "HelpFile.h"
#include "CompiledHelp.h"
#include "Gbk.h"
#include "HelpAddress.h"
#include "HelpTopics.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Reads a little-endian 32-bit value at byte offset at. Each byte goes through quint8 first so
// that a negative char does not spread its sign into the higher bits. For example, the bytes 04 08
// 00 00 give 0x0804.
quint32 le32(const QByteArray &bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16 |
           quint32(quint8(bytes[at + 3])) << 24;
}

// Pages are UTF-8; the contents and the index are GBK, as the Windows viewer reads them.
QString textOf(const QString &name, const QByteArray &bytes)
{
    // The choice is made by file extension, so only the contents (.HHC) and the index (.HHK) are
    // decoded as GBK.
    return name.endsWith(u".HHC"_s) || name.endsWith(u".HHK"_s) ? Gbk::decode(bytes) : QString::fromUtf8(bytes);
}

// A run directory holding the carried help file, opened for reading.
struct OpenedHelp {
    // Members are initialized in declaration order, so run exists before path is built from it,
    // and both exist before the constructor body writes and opens the file.
    QTemporaryDir run;
    QString path = HelpFile::pathIn(run.path());
    CompiledHelp help;
    OpenedHelp()
    {
        TestSupport::writeFile(path, HelpFile::carriedBytes());
        // A failing QCOMPARE here marks the test failed and returns from the constructor only, so
        // the test body still runs with a reader that is not open.
        QCOMPARE(help.open(path), CompiledHelp::Status::Ok);
    }
};

} // namespace

class HelpFileTest : public QObject {
    Q_OBJECT

private slots:
    void carriedFileIsACompiledHelpFileWithoutBuildTime();
    void expectedDigestIsTheDigestOfTheCarriedBytes();
    void carriedFileHoldsEveryTopicContentsIndexAndStyleSheet();
    void everyPictureAndLinkOfAPageIsInTheFile();
    void ensure_data();
    void ensure();
    void ensureLeavesAnIntactFileUntouched();
    void ensureReplacesWhatIsNotAFile_data();
    void ensureReplacesWhatIsNotAFile();
    void ensureReportsAWriteItCannotMake();
    void readerRefusesFilesThatAreNotTheCarriedOne_data();
    void readerRefusesFilesThatAreNotTheCarriedOne();
    void address_data();
    void address();
    void addressesOutsideTheFileAreRefused_data();
    void addressesOutsideTheFileAreRefused();
};

void HelpFileTest::carriedFileIsACompiledHelpFileWithoutBuildTime()
{
    const QByteArray bytes = HelpFile::carriedBytes();
    // The header fields read below, at 0x10 and 0x14, lie inside this minimum size.
    QVERIFY(bytes.size() > 0x60);
    // ITSF is the signature that starts a compiled HTML Help file.
    QVERIFY(bytes.startsWith("ITSF"));
    QCOMPARE(le32(bytes, 0x10), 0u);      // build time zeroed
    QCOMPARE(le32(bytes, 0x14), 0x0804u); // language: Chinese (PRC)

    // #SYSTEM: the language in record 4, the build time of record 10 zeroed.
    OpenedHelp f;
    const std::optional<QByteArray> system = f.help.read(u"/#SYSTEM"_s);
    QVERIFY(system);
    bool sawTime = false;
    bool sawLanguage = false;
    // #SYSTEM begins with a 4-byte value, followed by records made of a 2-byte code, a 2-byte size
    // and that many bytes of data, all little-endian. Each pass moves at over one whole record.
    for (qsizetype at = 4; at + 4 <= system->size();) {
        const int code = quint8((*system)[at]) | quint8((*system)[at + 1]) << 8;
        const int size = quint8((*system)[at + 2]) | quint8((*system)[at + 3]) << 8;
        // Each record must fit inside the stream, so a bad size fails here instead of reading past
        // the end.
        QVERIFY(at + 4 + size <= system->size());
        if (code == 10) {
            sawTime = true;
            QCOMPARE(system->mid(at + 4, size), QByteArray(size, '\0'));
        }
        if (code == 4) {
            sawLanguage = true;
            QCOMPARE(le32(*system, at + 4), 0x0804u);
        }
        at += 4 + size;
    }
    QVERIFY(sawTime);
    QVERIFY(sawLanguage);
}

void HelpFileTest::expectedDigestIsTheDigestOfTheCarriedBytes()
{
    // The digest is the lowercase hex MD5 of the carried bytes, since toHex writes lowercase. The
    // expression below pins it to exactly 32 hex digits.
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(HelpFile::carriedBytes(), QCryptographicHash::Md5).toHex());
    QCOMPARE(HelpFile::expectedDigest(), digest);
    QVERIFY(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(HelpFile::expectedDigest()).hasMatch());
}

void HelpFileTest::carriedFileHoldsEveryTopicContentsIndexAndStyleSheet()
{
    OpenedHelp f;
    QStringList names{u"/TOC.HHC"_s, u"/INDEX.HHK"_s, u"/help.css"_s};
    for (const HelpTopic &t : HelpTopics::Knowledge)
        names << QString::fromUtf16(t.page);
    for (const HelpTopic &t : HelpTopics::Help)
        names << QString::fromUtf16(t.page);
    // 18 counts the topic pages of both lists plus the three fixed entries, so adding a topic to
    // HelpTopics changes this number.
    QCOMPARE(names.size(), 18);
    for (const QString &name : std::as_const(names)) {
        const std::optional<QByteArray> bytes = f.help.read(name);
        QVERIFY2(bytes && !bytes->isEmpty(), qUtf8Printable(name));
    }
    // Every topic is in the contents and has a title.
    const QString toc = textOf(u"/TOC.HHC"_s, *f.help.read(u"/TOC.HHC"_s));
    QVERIFY(toc.contains(u"charset=gb2312"_s));
    // mid(3) skips the contents, the index and the style sheet, leaving only topic pages. The
    // contents name each page without its leading slash.
    for (const QString &name : std::as_const(names).mid(3)) {
        QVERIFY2(toc.contains(u"value=\""_s + name.mid(1) + u'"'), qUtf8Printable(name));
        QVERIFY2(QString::fromUtf8(*f.help.read(name)).contains(u"<title>"_s), qUtf8Printable(name));
    }
}

void HelpFileTest::everyPictureAndLinkOfAPageIsInTheFile()
{
    OpenedHelp f;
    // Captures the part of each src or href value before any #, colon or closing quote; for
    // src="images/login.png" it captures images/login.png. The rest of the value up to the quote
    // is consumed but not checked.
    static const QRegularExpression reference(u"(?:src|href)=\"([^\"#:]+)[^\"]*\""_s);
    QStringList pages;
    for (const HelpTopic &t : HelpTopics::Knowledge)
        pages << QString::fromUtf16(t.page);
    for (const HelpTopic &t : HelpTopics::Help)
        pages << QString::fromUtf16(t.page);
    // The index and the contents are scanned too, both for plain links and for the Local values
    // they use to name pages.
    pages << u"/INDEX.HHK"_s << u"/TOC.HHC"_s;
    int pictures = 0;
    for (const QString &page : std::as_const(pages)) {
        const QString html = textOf(page, *f.help.read(page));
        for (const QRegularExpressionMatch &m : reference.globalMatch(html)) {
            const QString target = u'/' + m.captured(1);
            QVERIFY2(f.help.read(target), qUtf8Printable(page + u" → "_s + target));
            // Picture references are counted so that the final check proves the pattern found at
            // least one.
            pictures += target.endsWith(u".png"_s);
        }
        // Contents and index entries name their page in a param called Local. Any anchor after #
        // is dropped before the lookup.
        static const QRegularExpression local(u"name=\"Local\" value=\"([^\"#]+)"_s);
        for (const QRegularExpressionMatch &m : local.globalMatch(html))
            QVERIFY2(f.help.read(u'/' + m.captured(1)), qUtf8Printable(page + u" → "_s + m.captured(1)));
    }
    QVERIFY(pictures > 0);
}

void HelpFileTest::ensure_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // empty: no file
    const QByteArray carried = HelpFile::carriedBytes();
    // The flipped copy is built from the raw data and differs from the carried file only in the
    // low bit of its middle byte, keeping the same size.
    QByteArray flipped(carried.constData(), carried.size());
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
    QByteArray longer(carried.constData(), carried.size());
    longer.append('\0');

    // In every row EnsureHelpFile must write: a file one byte too long or too short, an empty
    // file, and no file at all. No scratch file may be left behind.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("one byte altered") << flipped;
    QTest::newRow("one byte longer") << longer;
    QTest::newRow("cut short") << carried.left(carried.size() - 1);
    // QByteArray("") is empty but not null, so this row writes an empty file. Only the null array
    // of the missing row skips the write.
    QTest::newRow("empty file") << QByteArray("");
}

void HelpFileTest::ensure()
{
    QFETCH(QByteArray, onDisk);
    QTemporaryDir run;
    const QString path = HelpFile::pathIn(run.path());
    if (!onDisk.isNull())
        TestSupport::writeFile(path, onDisk);

    QCOMPARE(HelpFile::EnsureHelpFile(path), HelpFile::Ensured::Written);
    QCOMPARE(TestSupport::readFile(path), HelpFile::carriedBytes());
    QCOMPARE(HelpFile::digestOf(path), HelpFile::expectedDigest());
    // No scratch file stays behind.
    QCOMPARE(QDir(run.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QString::fromUtf16(HelpFile::FileName)});
}

void HelpFileTest::ensureLeavesAnIntactFileUntouched()
{
    QTemporaryDir run;
    const QString path = HelpFile::pathIn(run.path());
    TestSupport::writeFile(path, HelpFile::carriedBytes());
    // The inode taken before the call shows afterwards that the file was not replaced by a new
    // one. Rewriting the contents in place would keep the inode, so this check is about
    // replacement only.
    const ino_t before = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_ino;
    }();
    QCOMPARE(HelpFile::EnsureHelpFile(path), HelpFile::Ensured::Untouched);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_ino, before); // not replaced by a new file
}

void HelpFileTest::ensureReplacesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to /dev/zero") << u"zero"_s;
    // A symbolic link, even one pointing at an intact copy, is replaced by a regular file instead
    // of being followed.
    QTest::newRow("link to the carried copy elsewhere") << u"link"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("empty folder") << u"folder"_s;
    QTest::newRow("folder with files") << u"full folder"_s;
}

void HelpFileTest::ensureReplacesWhatIsNotAFile()
{
    // Our own file name in the run folder holds the carried file, whatever
    // took its place; reading the replacement never waits or runs on.
    QFETCH(QString, kind);
    QTemporaryDir run;
    QTemporaryDir elsewhere;
    const QString path = HelpFile::pathIn(run.path());
    const QByteArray native = QFile::encodeName(path);
    // QFile::link makes a symbolic link on this platform.
    if (kind == u"zero"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else if (kind == u"link"_s) {
        const QString copy = QDir(elsewhere.path()).filePath(u"help.chm"_s);
        TestSupport::writeFile(copy, HelpFile::carriedBytes());
        QVERIFY(QFile::link(copy, path));
    } else if (kind == u"fifo"_s) {
        // A FIFO would block a plain read until a writer appeared, so this row passes only if
        // EnsureHelpFile returns without waiting.
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    } else {
        QVERIFY(QDir(run.path()).mkdir(QString::fromUtf16(HelpFile::FileName)));
        if (kind == u"full folder"_s)
            TestSupport::writeFile(QDir(path).filePath(u"note.txt"_s), "kept");
    }
    QCOMPARE(HelpFile::EnsureHelpFile(path), HelpFile::Ensured::Written);
    struct stat st {};
    // lstat is used rather than stat, so a link left in place would show as a link and fail
    // S_ISREG.
    QCOMPARE(::lstat(native.constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
    QCOMPARE(TestSupport::readFile(path), HelpFile::carriedBytes());
    // A folder's files are kept, moved aside under a name of their own.
    if (kind == u"full folder"_s) {
        // Exactly one folder remains in the run directory, the one moved aside, whatever name it
        // was given.
        const QStringList aside = QDir(run.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestSupport::readFile(QDir(QDir(run.path()).filePath(aside.first())).filePath(u"note.txt"_s)),
                 QByteArray("kept"));
    }
}

void HelpFileTest::ensureReportsAWriteItCannotMake()
{
    // The run directory's place is taken by a plain file: nothing can be
    // written there, not even by root.
    QTemporaryDir scratch;
    const QString notAFolder = QDir(scratch.path()).filePath(u"run"_s);
    TestSupport::writeFile(notAFolder, "x");
    const QString path = HelpFile::pathIn(notAFolder);
    QCOMPARE(HelpFile::EnsureHelpFile(path), HelpFile::Ensured::WriteFailed);
    // writeIfMissing reports the same failure as false, and the plain file standing where the run
    // directory should be keeps its content.
    QVERIFY(!HelpFile::writeIfMissing(notAFolder));
    QCOMPARE(TestSupport::readFile(notAFolder), QByteArray("x"));
}

void HelpFileTest::readerRefusesFilesThatAreNotTheCarriedOne_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // null: no file
    QTest::addColumn<int>("status");
    const QByteArray carried = HelpFile::carriedBytes();
    QByteArray flipped(carried.constData(), carried.size());
    // Flips the top bit of an early byte, so the size stays right and only the content differs.
    // open must then report Damaged.
    flipped[0x30] = char(flipped[0x30] ^ 0x80);
    QTest::newRow("missing") << QByteArray() << int(CompiledHelp::Status::Missing);
    QTest::newRow("one byte altered") << flipped << int(CompiledHelp::Status::Damaged);
    QTest::newRow("cut short") << carried.left(100) << int(CompiledHelp::Status::Damaged);
    // This file has the carried file's size but none of its content.
    QTest::newRow("not a help file") << QByteArray(carried.size(), 'x') << int(CompiledHelp::Status::Damaged);
}

void HelpFileTest::readerRefusesFilesThatAreNotTheCarriedOne()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(int, status);
    QTemporaryDir run;
    const QString path = HelpFile::pathIn(run.path());
    if (!onDisk.isNull())
        TestSupport::writeFile(path, onDisk);
    CompiledHelp help;
    QCOMPARE(int(help.open(path)), status);
    // After a failed open nothing can be read.
    QVERIFY(!help.read(u"/参考值.htm"_s));

    // A reader that had opened the intact file reads nothing once the file is damaged.
    TestSupport::writeFile(path, HelpFile::carriedBytes());
    // The same reader is opened again on the intact file, and then on the bad one. That second,
    // failing open must also drop what the earlier open made readable.
    QCOMPARE(help.open(path), CompiledHelp::Status::Ok);
    QVERIFY(help.read(u"/参考值.htm"_s));
    if (onDisk.isNull())
        QVERIFY(QFile::remove(path));
    else
        TestSupport::writeFile(path, onDisk);
    QCOMPARE(int(help.open(path)), status);
    QVERIFY(!help.read(u"/参考值.htm"_s));
}

void HelpFileTest::address_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("page");
    QTest::newRow("plain") << u"/opt/澄影/澄影超声工作站使用帮助.chm"_s << u"/参考值.htm"_s;
    QTest::newRow("spaces and percent") << u"/home/b/my help 100%/澄影超声工作站使用帮助.chm"_s << u"/物理连接.htm"_s;
    QTest::newRow("picture") << u"/run/澄影超声工作站使用帮助.chm"_s << u"/images/login.png"_s;
}

void HelpFileTest::address()
{
    QFETCH(QString, file);
    QFETCH(QString, page);
    const QUrl url = HelpAddress::make(file, page);
    // make builds an its: URL, and split must return the file and the page unchanged, including
    // spaces, percent signs and non-ASCII names.
    QCOMPARE(url.scheme(), u"its"_s);
    const std::optional<HelpAddress::Parts> parts = HelpAddress::split(url);
    QVERIFY(parts);
    QCOMPARE(parts->file, file);
    QCOMPARE(parts->page, page);
    // A link in a page resolves inside the same file.
    const std::optional<HelpAddress::Parts> linked = HelpAddress::split(url.resolved(QUrl(u"images/x.png"_s)));
    QVERIFY(linked);
    QCOMPARE(linked->file, file);
    // Resolving a relative link replaces the last segment of the page and keeps the file. For the
    // picture row, /images/login.png with images/x.png gives /images/images/x.png.
    QCOMPARE(linked->page, page.left(page.lastIndexOf(u'/') + 1) + u"images/x.png"_s);
}

void HelpFileTest::addressesOutsideTheFileAreRefused_data()
{
    QTest::addColumn<QUrl>("address");
    // split returns no parts for each of these rows: a scheme other than its, an address with no
    // page after the file, and page paths that hold .. or an empty segment.
    QTest::newRow("file scheme") << QUrl(u"file:///etc/passwd"_s);
    QTest::newRow("web") << QUrl(u"https://example.org/x.htm"_s);
    QTest::newRow("no page") << QUrl(u"its:/run/help.chm"_s);
    QTest::newRow("dot dot") << QUrl(u"its:/run/help.chm::/../x.htm"_s);
    QTest::newRow("double slash") << QUrl(u"its:/run/help.chm::/a//b.htm"_s);
}

void HelpFileTest::addressesOutsideTheFileAreRefused()
{
    QFETCH(QUrl, address);
    QVERIFY(!HelpAddress::split(address));
}

QTEST_GUILESS_MAIN(HelpFileTest)
#include "HelpFileTest.moc"
