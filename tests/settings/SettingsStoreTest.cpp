/*
 * Tests SettingsStore and StartupSettings directly on a settings file in a temporary directory,
 * without a window. QtTest calls init before each test function, so every test starts with a new
 * empty directory and the previous one is released with its unique_ptr. The cases cover start-up
 * defaults and corrections, clamping of the capture region and writing it back, the list rules for
 * appending, removing and splitting on §, the refusal to rewrite a file over
 * IniProfile::MaxFileBytes, and how names from outside are made storable.
 */
#include "SettingsStore.h"
#include "StartupSettings.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class SettingsStoreTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void startupValues_data();
    void startupValues();
    void captureRegionLimits_data();
    void captureRegionLimits();
    void appendedDoctorsAllKept();
    void removeTakesLastOccurrence();
    void departmentWithEmptyValueIsListed();
    void lists_data();
    void lists();
    void oversizeFileIsNeverCut_data();
    void oversizeFileIsNeverCut();
    void namesFromOutsideAreMadeStorable_data();
    void namesFromOutsideAreMadeStorable();

private:
    // Held through a unique_ptr so that init can replace the directory for every test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SettingsStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void SettingsStoreTest::startupValues_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("a4");
    QTest::addColumn<QString>("reportTitle");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("database");

    const QString defCaption = u"澄影超声工作站 V1.82"_s;
    const QString defTitle = u"超声影像报告单"_s;
    // With no file, the font size is 10, paper is not A4, both titles are defaults and the
    // database shows as unspecified.
    QTest::newRow("empty file") << QString() << 10 << false << defTitle << defCaption << u"数据库未指定"_s;
    QTest::newRow("non-numeric font size")
        << u"[set]\nztdx=大\n"_s << 10 << false << defTitle << defCaption << u"数据库未指定"_s;
    // A font size of 0, like a non-numeric one, falls back to 10, while 13 is kept.
    QTest::newRow("font size 0") << u"[set]\nztdx=0\n"_s << 10 << false << defTitle << defCaption << u"数据库未指定"_s;
    QTest::newRow("font size 13 kept") << u"[set]\nztdx=13\n"_s << 13 << false << defTitle << defCaption
                                       << u"数据库未指定"_s;
    QTest::newRow("paper 1 is A4") << u"[set]\nbgdzz=1\n"_s << 10 << true << defTitle << defCaption
                                   << u"数据库未指定"_s;
    QTest::newRow("paper 2 is 16K") << u"[set]\nbgdzz=2\n"_s << 10 << false << defTitle << defCaption
                                    << u"数据库未指定"_s;
    QTest::newRow("titles stored") << u"[set]\nbgdbt=某医院超声报告\nrjbt=某医院工作站\n"_s << 10 << false
                                   << u"某医院超声报告"_s << u"某医院工作站"_s << u"数据库未指定"_s;
    // .edb is appended only when the path lacks it; .edbx counts as another extension and is kept
    // as is.
    QTest::newRow("database without extension")
        << u"[sjk]\nsjkdz=/data/超声库\n"_s << 10 << false << defTitle << defCaption << u"/data/超声库.edb"_s;
    QTest::newRow("database with extension")
        << u"[sjk]\nsjkdz=/data/超声库.edb\n"_s << 10 << false << defTitle << defCaption << u"/data/超声库.edb"_s;
    QTest::newRow(".edb inside a longer extension")
        << u"[sjk]\nsjkdz=/data/库.edbx\n"_s << 10 << false << defTitle << defCaption << u"/data/库.edbx"_s;
}

void SettingsStoreTest::startupValues()
{
    QFETCH(QString, file);
    QFETCH(int, fontSize);
    QFETCH(bool, a4);
    QFETCH(QString, reportTitle);
    QFETCH(QString, caption);
    QFETCH(QString, database);
    TestSupport::writeSettings(m_dir->path(), file);
    const StartupSettings s = StartupSettings::read(SettingsStore(m_dir->path()));
    QCOMPARE(s.inputFontSize, fontSize);
    QCOMPARE(s.paperA4, a4);
    QCOMPARE(s.reportTitle, reportTitle);
    QCOMPARE(s.windowCaption, caption);
    QCOMPARE(s.databaseDisplayText, database);
}

void SettingsStoreTest::captureRegionLimits_data()
{
    QTest::addColumn<QString>("file");
    // Read limits: left at least 8, width at most 444, top at least 14, height at most 343.
    QTest::addColumn<QList<int>>("region");       // left, width, top, height as read
    QTest::addColumn<QStringList>("storedAfter"); // the four keys in the file afterwards

    // A - in storedAfter means the key is absent, since - is the default passed to ReadValue
    // below.
    QTest::newRow("missing: defaults, nothing written")
        << QString() << QList<int>{8, 444, 14, 343} << QStringList{u"-"_s, u"-"_s, u"-"_s, u"-"_s};
    QTest::newRow("left 3 raised to 8 and written back")
        << u"[set]\njtqzb=3\n"_s << QList<int>{8, 444, 14, 343} << QStringList{u"8"_s, u"-"_s, u"-"_s, u"-"_s};
    QTest::newRow("width 500 lowered to 444 and written back")
        << u"[set]\njtqkd=500\n"_s << QList<int>{8, 444, 14, 343} << QStringList{u"-"_s, u"444"_s, u"-"_s, u"-"_s};
    QTest::newRow("left 100 kept, not rewritten")
        << u"[set]\njtqzb=100\n"_s << QList<int>{100, 444, 14, 343} << QStringList{u"100"_s, u"-"_s, u"-"_s, u"-"_s};
    // Empty and non-numeric read as 0: left 0 becomes 8 and top 0 becomes 14, both written back;
    // width 0 and height 0 need no change, so abc and the empty height stay in the file.
    QTest::newRow("empty and non-numeric become 0, then limits")
        << u"[set]\njtqzb=\njtqkd=abc\njtqdb=x\njtqgd=\n"_s << QList<int>{8, 0, 14, 0}
        << QStringList{u"8"_s, u"abc"_s, u"14"_s, QString()};
    QTest::newRow("top 2 and height 400") << u"[set]\njtqdb=2\njtqgd=400\n"_s << QList<int>{8, 444, 14, 343}
                                          << QStringList{u"-"_s, u"-"_s, u"14"_s, u"343"_s};
}

void SettingsStoreTest::captureRegionLimits()
{
    QFETCH(QString, file);
    QFETCH(QList<int>, region);
    QFETCH(QStringList, storedAfter);
    TestSupport::writeSettings(m_dir->path(), file);
    const SettingsStore store(m_dir->path());
    // Corrections are written back even though the store is const.
    const CaptureRegion r = store.readCaptureRegion();
    QCOMPARE((QList<int>{r.left, r.width, r.top, r.height}), region);
    const QStringList keys = {u"jtqzb"_s, u"jtqkd"_s, u"jtqdb"_s, u"jtqgd"_s};
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(store.ReadValue(u"set"_s, keys[i], u"-"_s), storedAfter[i]);
}

void SettingsStoreTest::appendedDoctorsAllKept()
{
    TestSupport::writeSettings(m_dir->path(), u"[jcys]\njcysxm=张三§\n"_s);
    const SettingsStore store(m_dir->path());
    QString text = store.ReadValue(u"jcys"_s, u"jcysxm"_s);
    // The dereferenced result is the new list text, fed into the next call so that both appends
    // build on each other.
    text = *store.AppendToList(u"jcys"_s, u"jcysxm"_s, text, u"李四"_s);
    text = *store.AppendToList(u"jcys"_s, u"jcysxm"_s, text, u"王五"_s);
    QCOMPARE(store.ReadValue(u"jcys"_s, u"jcysxm"_s), u"张三§李四§王五§"_s);
    QCOMPARE(text, u"张三§李四§王五§"_s);
    // A department's doctors are appended to the list as the file holds it.
    store.AppendToList(u"sjks"_s, u"内科"_s, u"赵医生"_s);
    store.AppendToList(u"sjks"_s, u"内科"_s, u"钱医生"_s);
    QCOMPARE(store.ReadList(u"sjks"_s, u"内科"_s), (QStringList{u"赵医生"_s, u"钱医生"_s}));
}

void SettingsStoreTest::removeTakesLastOccurrence()
{
    const SettingsStore store(m_dir->path());
    // 甲 appears at positions 0 and 2 of 甲§乙§甲§丙§; the later one is removed, giving 甲§乙§丙§, which
    // is also written to the file.
    const QString text = *store.RemoveFromList(u"jcys"_s, u"jcysxm"_s, u"甲§乙§甲§丙§"_s, u"甲"_s);
    QCOMPARE(text, u"甲§乙§丙§"_s);
    QCOMPARE(store.ReadValue(u"jcys"_s, u"jcysxm"_s), text);
}

void SettingsStoreTest::departmentWithEmptyValueIsListed()
{
    TestSupport::writeSettings(m_dir->path(), u"[sjks]\n内科=王§李§\n外科=\n儿科=陈§\n"_s);
    const SettingsStore store(m_dir->path());
    // 外科 with an empty value is still a department, and the order follows the file.
    QCOMPARE(store.departments(), (QStringList{u"内科"_s, u"外科"_s, u"儿科"_s}));
    QVERIFY(store.ReadList(u"sjks"_s, u"外科"_s).isEmpty());
}

void SettingsStoreTest::lists_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("trailing separator gives no empty name") << u"a§b§"_s << QStringList{u"a"_s, u"b"_s};
    // Only adjacent separators yield an empty name; a trailing one does not, and a missing last
    // one still gives the final name.
    QTest::newRow("adjacent separators give an empty name") << u"a§§b§"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("missing last separator") << u"a§b"_s << QStringList{u"a"_s, u"b"_s};
}

void SettingsStoreTest::lists()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, names);
    QCOMPARE(SettingsStore::splitList(stored), names);
}

namespace {

// Passed through an int column and cast back in the test.
enum class Change { PasswordHash, DatabasePath, DeleteDepartment, StartupRead };

} // namespace

void SettingsStoreTest::oversizeFileIsNeverCut_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("password hash") << int(Change::PasswordHash);
    QTest::newRow("database path") << int(Change::DatabasePath);
    QTest::newRow("department deleted") << int(Change::DeleteDepartment);
    // The capture region's left edge 3 is corrected on reading and written back.
    QTest::newRow("start-up read correcting the capture region") << int(Change::StartupRead);
}

void SettingsStoreTest::oversizeFileIsNeverCut()
{
    QFETCH(int, change);
    // Keys after the first 16 MiB, the password hash among them, would be lost
    // by writing back what was read.
    const QByteArray head = TestSupport::toGbk(u"[set]\r\njtqzb=3\r\n[sjks]\r\n内科=王§\r\n; "_s);
    const QByteArray before = head + QByteArray(IniProfile::MaxFileBytes, 'x') + "\r\n[jcys]\r\ndlmm=hash\r\n";
    const QString path = QDir(m_dir->path()).filePath(u"set.dll"_s);
    TestSupport::writeFile(path, before);

    const SettingsStore store(m_dir->path());
    // Each write or delete must report failure; the start-up read must still return left corrected
    // from 3 to 8 without writing it.
    switch (Change(change)) {
    case Change::PasswordHash:
        QVERIFY(!store.write(SettingKeys::LoginPassword, u"newhash"_s));
        break;
    case Change::DatabasePath:
        QVERIFY(!store.write(SettingKeys::DatabasePath, u"/data/超声库.edb"_s));
        break;
    case Change::DeleteDepartment:
        QVERIFY(!store.DeleteKey(u"sjks"_s, u"内科"_s));
        break;
    case Change::StartupRead:
        QCOMPARE(StartupSettings::read(store).captureRegion.left, 8);
        break;
    }
    // Whatever the change, the file must be byte-for-byte as before.
    QCOMPARE(TestSupport::readFile(path), before);
}

void SettingsStoreTest::namesFromOutsideAreMadeStorable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    // Only a leading [ becomes full-width; the closing ] stays.
    QTest::newRow("section") << u"[jcys]"_s << u"［jcys]"_s;
    QTest::newRow("key and value") << u"a=b"_s << u"a＝b"_s;
    QTest::newRow("comment") << u";x"_s << u"；x"_s;
    QTest::newRow("hash comment") << u"#x"_s << u"＃x"_s;
    // Line breaks, NUL, the § separator and lone surrogates are removed rather than replaced.
    QTest::newRow("line break") << u"外\r\n[jcys]"_s << u"外[jcys]"_s;
    QTest::newRow("NUL") << u"外\0[jcys]"_s << u"外[jcys]"_s;
    QTest::newRow("list separator") << u"王§李"_s << u"王李"_s;
    // Surrounding whitespace is trimmed first, so the [ is then leading and is made full-width.
    QTest::newRow("spaces around a section") << u" \t[jcys] "_s << u"［jcys]"_s;
    QTest::newRow("lone surrogate") << (u"钱"_s + QChar(0xd842)) << u"钱"_s;
    QTest::newRow("plain") << u"妇产科"_s << u"妇产科"_s;
}

void SettingsStoreTest::namesFromOutsideAreMadeStorable()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    const QString made = SettingsStore::storableName(name);
    QCOMPARE(made, stored);
    QVERIFY(SettingsStore::isStorableName(made));
    // A name is reported storable exactly when storableName leaves it unchanged.
    QCOMPARE(SettingsStore::isStorableName(name), name == stored);

    // Stored as a department with itself as its doctor, the name reads back
    // as itself after a restart and the password section holds.
    TestSupport::writeSettings(m_dir->path(), u"[sjks]\n[jcys]\ndlmm=mima\n"_s);
    // The name is used both as a key in sjks and as its own doctor; a fresh store must read back
    // just that one department, that doctor and the untouched jcys password.
    QVERIFY(SettingsStore(m_dir->path()).AppendToList(u"sjks"_s, made, made));
    const SettingsStore again(m_dir->path());
    QCOMPARE(again.departments(), QStringList{made});
    QCOMPARE(again.referringDoctors(made), QStringList{made});
    QCOMPARE(again.read(SettingKeys::LoginPassword), u"mima"_s);
}

// QTEST_APPLESS_MAIN creates no application object, since these tests use no widgets.
QTEST_APPLESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
