/*
 * Exercises IniProfile, which reads and writes sectioned key=value files, here a file named
 * set.dll in a temporary folder. Reads match section and key names without case, trim the value,
 * skip comment lines and fall back to the caller's default. Writes keep every untouched line byte
 * for byte and add lines as GBK, or GB18030 bytes for characters GBK lacks, ending in "\r\n".
 * Other tests cover failed and oversize writes, names that would break the line format, and files
 * swapped by another writer between calls.
 */
#include "IniProfile.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using TestSupport::readFile;
using TestSupport::writeFile;
using TestSupport::writeSettings;

class IniProfileTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init before each test function and each data row, so every case starts with a
    // new empty folder.
    void init();
    void reading_data();
    void reading();
    void writeKeepsOtherLinesAndOrder();
    void emptyValueIsStoredNotDeleted();
    void deleteKeyRemovesOnlyThatKey();
    void listKeysReturnsEveryKeyInFileOrder();
    void longValueComesBackCut();
    void unreadableFilesGiveDefaults_data();
    void unreadableFilesGiveDefaults();
    void failedWriteKeepsOldFile();
    void oversizeFileIsNeverCut_data();
    void oversizeFileIsNeverCut();
    void untouchedLinesKeepTheirBytes_data();
    void untouchedLinesKeepTheirBytes();
    void readsSeeOtherWriters_data();
    void readsSeeOtherWriters();
    void namesThatWouldBreakALineAreRefused_data();
    void namesThatWouldBreakALineAreRefused();
    void namesOutsideGbkAreKept();

private:
    QString path() const { return m_dir->filePath(u"set.dll"_s); }
    // Held through unique_ptr so init can replace it, which deletes the previous folder and its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void IniProfileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void IniProfileTest::reading_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // One file serves every row. bgdbt has spaces on both sides of its value to show the trim, and
    // dlmm is present with an empty value.
    const QString file = u"[set]\nztdx=12\nbgdbt= 超声科报告 \n\n[jcys]\njcysxm=张三§李四§\ndlmm=\n"_s;
    QTest::newRow("plain") << file << u"set"_s << u"ztdx"_s << u"12"_s;
    QTest::newRow("gbk text, spaces around value trimmed") << file << u"set"_s << u"bgdbt"_s << u"超声科报告"_s;
    QTest::newRow("list") << file << u"jcys"_s << u"jcysxm"_s << u"张三§李四§"_s;
    QTest::newRow("empty value is not the default") << file << u"jcys"_s << u"dlmm"_s << QString();
    QTest::newRow("missing key gives default") << file << u"set"_s << u"rjbt"_s << u"<default>"_s;
    QTest::newRow("missing section gives default") << file << u"sjk"_s << u"sjkdz"_s << u"<default>"_s;
    // jcysxm exists only under [jcys], so a lookup in [set] must stop at the section boundary.
    QTest::newRow("key of another section not found") << file << u"set"_s << u"jcysxm"_s << u"<default>"_s;
    // Both names carry leading whitespace or control characters and must still match the plain
    // names in the file.
    QTest::newRow("leading control characters ignored") << file << u"\t set"_s << u"\x01 ztdx"_s << u"12"_s;
    QTest::newRow("names match without case") << file << u"SET"_s << u"ZTDX"_s << u"12"_s;
    QTest::newRow("comment lines ignored") << u"[set]\n;ztdx=9\nztdx=11\n"_s << u"set"_s << u"ztdx"_s << u"11"_s;
}

void IniProfileTest::reading()
{
    QFETCH(QString, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeSettings(m_dir->path(), file);
    QCOMPARE(IniProfile(path()).readValue(section, key, u"<default>"_s), expected);
}

void IniProfileTest::writeKeepsOtherLinesAndOrder()
{
    writeSettings(m_dir->path(), u"[set]\nztdx=12\n; a note\nbgdbt=标题\n[sjks]\n内科=王§\n"_s);
    const IniProfile ini(path());
    QVERIFY(ini.writeValue(u"set"_s, u"ztdx"_s, u"14"_s));
    QVERIFY(ini.writeValue(u"set"_s, u"rjbt"_s, u"新名称"_s));
    // "sjk" differs from the existing "sjks", so it counts as a new section and goes at the end of
    // the file.
    QVERIFY(ini.writeValue(u"sjk"_s, u"sjkdz"_s, u"/home/医生/超声.edb"_s));
    // A null value writes an empty entry: the expected text shows 外科= appended after the last key
    // of [sjks].
    QVERIFY(ini.writeValue(u"sjks"_s, u"外科"_s, QString()));

    // New keys go after the last entry of their section, new sections at the end;
    // the file stays GBK with "\r\n" so older workstations sharing it read it too.
    const QString expected = u"[set]\r\nztdx=14\r\n; a note\r\nbgdbt=标题\r\nrjbt=新名称\r\n[sjks]\r\n内科=王§\r\n"
                             u"外科=\r\n[sjk]\r\nsjkdz=/home/医生/超声.edb\r\n"_s;
    // The comparison is on raw bytes, so both the GBK encoding and the "\r\n" line ends are
    // checked, not just the decoded text.
    QCOMPARE(readFile(path()), TestSupport::toGbk(expected));
    // listKeys follows file order, with the newly added rjbt last and the comment line skipped.
    QCOMPARE(ini.listKeys(u"set"_s), (QStringList{u"ztdx"_s, u"bgdbt"_s, u"rjbt"_s}));
    QCOMPARE(ini.listKeys(u"sjks"_s), (QStringList{u"内科"_s, u"外科"_s}));
}

void IniProfileTest::emptyValueIsStoredNotDeleted()
{
    const IniProfile ini(path());
    QVERIFY(ini.writeValue(u"set"_s, u"bgdbt"_s, u"标题"_s));
    QVERIFY(ini.writeValue(u"set"_s, u"bgdbt"_s, QString()));
    QCOMPARE(ini.readValue(u"set"_s, u"bgdbt"_s, u"<default>"_s), QString());
    // Rewriting the key to empty leaves exactly one entry for it, not a second line and not a
    // deleted key.
    QCOMPARE(ini.listKeys(u"set"_s), QStringList{u"bgdbt"_s});
}

void IniProfileTest::deleteKeyRemovesOnlyThatKey()
{
    writeSettings(m_dir->path(), u"[sjks]\n内科=王§\n外科=李§\n儿科=\n"_s);
    const IniProfile ini(path());
    QVERIFY(ini.deleteKey(u"sjks"_s, u"外科"_s));
    QCOMPARE(ini.listKeys(u"sjks"_s), (QStringList{u"内科"_s, u"儿科"_s}));
    QCOMPARE(ini.readValue(u"sjks"_s, u"内科"_s, {}), u"王§"_s);
    // Deleting a key that is not there still reports success.
    QVERIFY(ini.deleteKey(u"sjks"_s, u"不存在"_s));
}

void IniProfileTest::listKeysReturnsEveryKeyInFileOrder()
{
    // Far more names than a 256-byte key buffer could return.
    QString file = u"[sjks]\n"_s;
    QStringList names;
    // Eighty multi-byte names, so the list far exceeds any small fixed buffer.
    for (int i = 0; i < 80; ++i) {
        names << u"第%1临床科室"_s.arg(i);
        file += names.constLast() + u"=\n"_s;
    }
    writeSettings(m_dir->path(), file);
    QCOMPARE(IniProfile(path()).listKeys(u"sjks"_s), names);
}

void IniProfileTest::longValueComesBackCut()
{
    // 6000 two-byte characters come to 12000 GBK bytes, more than a read returns.
    const QString value = QString(6000, QChar(u'超'));
    const IniProfile ini(path());
    // writeValue reports success even though the value is longer than a read will return.
    QVERIFY(ini.writeValue(u"set"_s, u"x"_s, value));
    const QString back = ini.readValue(u"set"_s, u"x"_s, {});
    // 10239 bytes hold 5119 two-byte characters; none is split.
    QCOMPARE(back.size(), 5119);
}

void IniProfileTest::unreadableFilesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("asDirectory");
    QTest::addColumn<QString>("expected");

    // The invalid bytes in bgdbt must not stop the reader from finding ztdx on the next line.
    QTest::newRow("invalid gbk around a good line")
        << QByteArray("[set]\r\nbgdbt=\xFF\xFE\x81\r\nztdx=12\r\n") << false << u"12"_s;
    // 37 is odd, so each run of 256 bytes holds every byte value once; the expected result is the
    // default.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 37) & 0xFF);
    QTest::newRow("binary file") << binary << false << u"<default>"_s;
    // A one-megabyte value line must be passed over, not stop the search for ztdx.
    QTest::newRow("one megabyte line before the key")
        << QByteArray("[set]\r\nx=") + QByteArray(1 << 20, 'a') + QByteArray("\r\nztdx=12\r\n") << false << u"12"_s;
    // A directory at the profile's path can be neither read nor written, so reads give the
    // default.
    QTest::newRow("directory named set.dll") << QByteArray() << true << u"<default>"_s;
}

void IniProfileTest::unreadableFilesGiveDefaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, asDirectory);
    QFETCH(QString, expected);
    if (asDirectory)
        QVERIFY(QDir().mkpath(path()));
    else
        writeFile(path(), bytes);
    const IniProfile ini(path());
    QCOMPARE(ini.readValue(u"set"_s, u"ztdx"_s, u"<default>"_s), expected);
    // The result is ignored; the call only has to return.
    ini.listKeys(u"set"_s);
    // Writing either works or leaves things as they were; it never crashes.
    ini.writeValue(u"set"_s, u"ztdx"_s, u"14"_s);
    // For every case that is a file, even the binary one, the write must succeed and read back.
    if (!asDirectory)
        QCOMPARE(ini.readValue(u"set"_s, u"ztdx"_s, u"<default>"_s), u"14"_s);
}

void IniProfileTest::failedWriteKeepsOldFile()
{
    const IniProfile ini(path());
    QVERIFY(ini.writeValue(u"set"_s, u"ztdx"_s, u"12"_s));
    const QByteArray before = readFile(path());

    // A file-size limit makes the write fail part-way (as a full disk would).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // The 100-character value alone needs 200 GBK bytes, far past the 16-byte limit, so the new
    // content cannot be written in full.
    small.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ini.writeValue(u"set"_s, u"bgdbt"_s, QString(100, QChar(u'长')));
    // The limit is restored before any check, so a failing check cannot leave it in force for
    // later tests.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);

    QVERIFY(!written);
    // Identical bytes show the failed write left neither a truncated file nor a half-written one.
    QCOMPARE(readFile(path()), before);
}

void IniProfileTest::oversizeFileIsNeverCut_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("value"); // null: the key is deleted
    QTest::addColumn<bool>("written");

    QTest::newRow("one byte over, write refused") << IniProfile::MaxFileBytes + 1 << u"14"_s << false;
    QTest::newRow("one byte over, delete refused") << IniProfile::MaxFileBytes + 1 << QString() << false;
    // Replacing "12" with "14" keeps the file at exactly MaxFileBytes, which is allowed. The next
    // row's "145" adds one byte and is refused.
    QTest::newRow("exactly at the limit, written") << IniProfile::MaxFileBytes << u"14"_s << true;
    // The file would grow past what the next read takes in.
    QTest::newRow("at the limit, growing it refused") << IniProfile::MaxFileBytes << u"145"_s << false;
}

void IniProfileTest::oversizeFileIsNeverCut()
{
    QFETCH(qint64, size);
    QFETCH(QString, value);
    QFETCH(bool, written);
    // The password hash sits at the very end, past everything that is read.
    const QByteArray head = "[set]\r\nztdx=12\r\nx=";
    const QByteArray tail = "\r\n[jcys]\r\ndlmm=hash\r\n";
    // The filler of 'a' is sized so the whole file is exactly `size` bytes, with the dlmm line
    // last.
    const QByteArray before = head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
    writeFile(path(), before);

    const IniProfile ini(path());
    const bool ok = value.isNull() ? ini.deleteKey(u"set"_s, u"ztdx"_s) : ini.writeValue(u"set"_s, u"ztdx"_s, value);
    QCOMPARE(ok, written);
    if (!written) {
        QCOMPARE(readFile(path()), before);
        // A refused change leaves both the bytes on disk and the value read back as they were.
        QCOMPARE(ini.readValue(u"set"_s, u"ztdx"_s, {}), u"12"_s);
    } else {
        // The last line still reads back after a successful write, so the file was not cut at the
        // limit.
        QCOMPARE(ini.readValue(u"jcys"_s, u"dlmm"_s, {}), u"hash"_s);
        QCOMPARE(ini.readValue(u"set"_s, u"ztdx"_s, {}), value);
    }
}

void IniProfileTest::untouchedLinesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");   // of section "set"
    QTest::addColumn<QString>("value"); // null: the key is deleted
    QTest::addColumn<QByteArray>("after");

    // 0xFF is never GBK; 0x81 is a lead byte without its second byte.
    QTest::newRow("invalid gbk in another value")
        << QByteArray("[set]\r\nbgdbt=\xFF\xFE\x81\r\nztdx=12\r\n") << u"ztdx"_s << u"14"_s
        << QByteArray("[set]\r\nbgdbt=\xFF\xFE\x81\r\nztdx=14\r\n");
    // Invalid bytes sit in a comment, a section name and another section's value. The new key must
    // be appended in GBK after ztdx without those bytes changing.
    QTest::newRow("invalid gbk in a comment and another section, key added")
        << QByteArray("; \xFF\x81 note\r\n[\xFF]\r\nk=\xFF\r\n[set]\r\nztdx=12\r\n") << u"bgdbt"_s << u"标题"_s
        << QByteArray("; \xFF\x81 note\r\n[\xFF]\r\nk=\xFF\r\n[set]\r\nztdx=12\r\n") +
               TestSupport::toGbk(u"bgdbt=标题\r\n"_s);
    QTest::newRow("invalid gbk kept when a key is deleted")
        << QByteArray("[set]\r\nbgdbt=\xFF\r\nztdx=12\r\nrjbt=\x81\r\n") << u"ztdx"_s << QString()
        << QByteArray("[set]\r\nbgdbt=\xFF\r\nrjbt=\x81\r\n");
    // The changed line keeps its plain "\n" while the last line keeps "\r\n".
    QTest::newRow("line ends stay as they were") << QByteArray("[set]\nztdx=12\nbgdbt=x\r\n") << u"ztdx"_s << u"14"_s
                                                 << QByteArray("[set]\nztdx=14\nbgdbt=x\r\n");
    // The explicit length 26 keeps the NUL byte and what follows it inside the QByteArray.
    QTest::newRow("NUL byte kept") << QByteArray("[set]\r\nrjbt=a\0b\r\nztdx=12\r\n", 26) << u"ztdx"_s << u"14"_s
                                   << QByteArray("[set]\r\nrjbt=a\0b\r\nztdx=14\r\n", 26);
    // A missing final line break is supplied before the new line is appended.
    QTest::newRow("no line break at the end, key added")
        << QByteArray("[set]\r\nztdx=12") << u"rjbt"_s << u"x"_s << QByteArray("[set]\r\nztdx=12\r\nrjbt=x\r\n");
}

void IniProfileTest::untouchedLinesKeepTheirBytes()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    writeFile(path(), before);
    const IniProfile ini(path());
    QVERIFY(value.isNull() ? ini.deleteKey(u"set"_s, key) : ini.writeValue(u"set"_s, key, value));
    QCOMPARE(readFile(path()), after);
}

namespace {

// The ways another writer can replace the file between this profile's calls.
enum class Replace { InPlace, InPlaceKeepingTimes, Renamed, Removed };

} // namespace

void IniProfileTest::readsSeeOtherWriters_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    // Stored as int because Replace is not declared as a metatype.
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("expected");

    QTest::newRow("longer, in place") << QByteArray("ztdx=12") << QByteArray("ztdx=123") << int(Replace::InPlace)
                                      << u"123"_s;
    QTest::newRow("same size, in place") << QByteArray("ztdx=12") << QByteArray("ztdx=34") << int(Replace::InPlace)
                                         << u"34"_s;
    // Times put back as they were: only the content tells the versions apart.
    QTest::newRow("same size, in place, times restored")
        << QByteArray("ztdx=12") << QByteArray("ztdx=34") << int(Replace::InPlaceKeepingTimes) << u"34"_s;
    // Renaming puts a different inode at the same path, with the same size as before.
    QTest::newRow("same size, renamed over it")
        << QByteArray("ztdx=12") << QByteArray("ztdx=34") << int(Replace::Renamed) << u"34"_s;
    QTest::newRow("removed") << QByteArray() << QByteArray() << int(Replace::Removed) << u"<default>"_s;
}

void IniProfileTest::readsSeeOtherWriters()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, how);
    QFETCH(QString, expected);
    writeSettings(m_dir->path(), u"[set]\nztdx=12\n"_s);
    const IniProfile ini(path());
    // This first read is what the profile knows before any write or swap.
    QCOMPARE(ini.readValue(u"set"_s, u"ztdx"_s, {}), u"12"_s);
    // What this profile knows now comes from its own write.
    QVERIFY(ini.writeValue(u"set"_s, u"bgdbt"_s, u"标题"_s));

    const QByteArray name = QFile::encodeName(path());
    struct stat old {};
    QCOMPARE(::stat(name.constData(), &old), 0);
    const QByteArray replacement = readFile(path()).replace(from, to);
    switch (Replace(how)) {
    case Replace::InPlace:
        writeFile(path(), replacement);
        break;
    case Replace::InPlaceKeepingTimes: {
        writeFile(path(), replacement);
        // Access and modification times are put back to their values from before the swap.
        const timespec times[2] = {old.st_atim, old.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
        break;
    }
    case Replace::Renamed:
        writeFile(path() + u".new"_s, replacement);
        QVERIFY(QFile::rename(path(), path() + u".old"_s)); // keeps the old inode in use
        QVERIFY(QFile::rename(path() + u".new"_s, path()));
        break;
    case Replace::Removed:
        QVERIFY(QFile::remove(path()));
        break;
    }

    // Every kind of swap must be seen by the next read, including a removed file, which gives the
    // default.
    QCOMPARE(ini.readValue(u"set"_s, u"ztdx"_s, u"<default>"_s), expected);
    // A write builds on the other writer's file, not on what was known before.
    QVERIFY(ini.writeValue(u"set"_s, u"rjbt"_s, u"名称"_s));
    QCOMPARE(ini.readValue(u"set"_s, u"ztdx"_s, u"<default>"_s), expected);
    // bgdbt was written before the swap, so it survives in every swapped file. After removal, the
    // write starts from nothing and bgdbt is gone.
    QCOMPARE(ini.listKeys(u"set"_s).contains(u"bgdbt"_s), Replace(how) != Replace::Removed);
}

void IniProfileTest::namesThatWouldBreakALineAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("readBack");
    // Each name here would start a section, a comment or a new line. The write must be refused and
    // the file left byte for byte as it was.
    QTest::newRow("key starts a section") << u"sjks"_s << u"[jcys]"_s << QString() << false << QString();
    QTest::newRow("key holds =") << u"sjks"_s << u"a=b"_s << QString() << false << QString();
    QTest::newRow("key starts a comment") << u"sjks"_s << u";x"_s << QString() << false << QString();
    QTest::newRow("key starts a # comment") << u"sjks"_s << u"#x"_s << QString() << false << QString();
    QTest::newRow("key with a line break") << u"sjks"_s << u"外\n[jcys]"_s << QString() << false << QString();
    QTest::newRow("key with NUL") << u"sjks"_s << u"外\0[jcys]"_s << QString() << false << QString();
    QTest::newRow("section holds ]") << u"a]b"_s << u"k"_s << QString() << false << QString();
    // Values are accepted but flattened: "\r" and "\n" each become a space, so every "\r\n" turns
    // into two spaces.
    QTest::newRow("value with a line break")
        << u"sjks"_s << u"外科"_s << u"王\r\n[jcys]\r\ndlmm="_s << true << u"王  [jcys]  dlmm="_s;
    // Each NUL becomes one space, keeping the value on its single line.
    QTest::newRow("value with NUL") << u"sjks"_s << u"外科"_s << u"王\0[jcys]\0dlmm="_s << true << u"王 [jcys] dlmm="_s;
}

void IniProfileTest::namesThatWouldBreakALineAreRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, written);
    QFETCH(QString, readBack);
    TestSupport::writeFile(path(), "[sjks]\r\n[jcys]\r\ndlmm=hash\r\n");
    const QByteArray before = TestSupport::readFile(path());
    {
        IniProfile ini(path());
        QCOMPARE(ini.writeValue(section, key, value), written);
    }
    if (!written)
        QCOMPARE(TestSupport::readFile(path()), before);
    const IniProfile again(path());
    QCOMPARE(again.readValue(u"jcys"_s, u"dlmm"_s, {}), u"hash"_s);
    // A refused write adds no key to [sjks], and an accepted one adds exactly the one key.
    QCOMPARE(again.listKeys(u"sjks"_s), written ? QStringList{key} : QStringList{});
    // The value stays on its one line, its line breaks made spaces.
    if (written)
        QCOMPARE(again.readValue(section, key, {}), readBack);
}

void IniProfileTest::namesOutsideGbkAreKept()
{
    // A department and a doctor from the hospital's worklist, beside GBK text
    // an older workstation wrote: the GBK lines keep their bytes, the new
    // names read back whole after a restart.
    const QByteArray gbk = TestSupport::toGbk(u"[set]\r\nbgdbt=超声科报告\r\n"_s);
    TestSupport::writeFile(path(), gbk);
    {
        const IniProfile ini(path());
        // 𠮷 and ë are characters that GBK cannot encode, so they must be written another way to
        // survive.
        QVERIFY(ini.writeValue(u"sjks"_s, u"钱𠮷科"_s, u"Zoë§钱𠮷§"_s));
    }
    const QByteArray bytes = TestSupport::readFile(path());
    // The GBK lines written earlier are still the file's first bytes, unchanged.
    QVERIFY(bytes.startsWith(gbk));
    // These are the same bytes GbkTest expects from encodeGb18030 for the text "Zoë".
    QVERIFY(bytes.contains("Zo\x81\x30\x8A\x35"));
    const IniProfile again(path());
    QCOMPARE(again.listKeys(u"sjks"_s), QStringList{u"钱𠮷科"_s});
    // A new profile reads the name and value back whole, so nothing was replaced by '?'.
    QCOMPARE(again.readValue(u"sjks"_s, u"钱𠮷科"_s, {}), u"Zoë§钱𠮷§"_s);
    QCOMPARE(again.readValue(u"set"_s, u"bgdbt"_s, {}), u"超声科报告"_s);
}

QTEST_APPLESS_MAIN(IniProfileTest)
#include "IniProfileTest.moc"
