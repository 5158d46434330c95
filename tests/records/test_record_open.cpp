/*
 * Tests opening record database files: files that are not databases of this program are refused
 * without changing their bytes or leaving files beside them, older layouts are upgraded and a
 * failed upgrade is undone. Unchanged files are checked by comparing a SHA-256 digest taken before
 * and after. makeOld builds an old-layout database with one year, one month and two examinations,
 * which each upgrade test opens, upgrades and then checks field by field. All tests share one
 * temporary folder, so each test uses its own file names.
 */
#include "RecordDatabaseUpgrade.h"
#include "RecordFixtures.h"
#include "RecordTreeIndex.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Hashes the whole file. It returns an empty array when the file cannot be opened, so for the
// missing path the digests before and after are both empty and still compare equal.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// An older layout: the current fields with old names, some left out.
FieldList oldLayout(bool withAddressKind, bool oldDepartmentName)
{
    FieldList fields;
    for (FieldDef f : RecordSchema::fields()) {
        // Leaving out 地址标识 and renaming 送检科室 are chosen by the flags. 地址 is renamed in every call,
        // so no old layout ever equals the current one.
        if (f.name == RecordField::地址标识 && !withAddressKind)
            continue;
        if (f.name == RecordField::送检科室 && oldDepartmentName)
            f.name = u"科别"_s;
        if (f.name == RecordField::地址)
            f.name = u"住址"_s;
        fields.append(f);
    }
    return fields;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // WriteOnly truncates the file, so an empty array leaves a zero-byte file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestRecordOpen : public QObject {
    Q_OBJECT

private:
    // One folder for the whole object: files made by earlier tests or rows stay in it while later
    // ones run.
    QTemporaryDir m_dir;

    // An old database with two examinations under one year and month.
    QString makeOld(const QString &name, bool withAddressKind, bool oldDepartmentName)
    {
        const QString path = m_dir.filePath(name);
        RecordEngine engine;
        // Create is given the path without an extension. The returned path has the extension added
        // by withExtension, and it is empty if creating or opening fails.
        if (!engine.Create(path, oldLayout(withAddressKind, oldDepartmentName)) || !engine.Open(path, u"old"_s))
            return {};
        // The year row has parent -1, the month's parent is row 0, and both examinations hang
        // under row 1, the month.
        const QList<TreeRow> rows = {{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"15—甲"_s, 0}, {1, u"16—乙"_s, 2}};
        for (const TreeRow &row : rows)
            appendTreeRow(engine, row);
        // Records count from 1, so record 3 is the first examination, 15—甲. It gets every value
        // the upgrade tests later read back.
        engine.GoTo(3);
        // The department goes under whichever name this layout has.
        engine.Write(oldDepartmentName ? u"科别"_s : RecordField::送检科室, u"内科"_s);
        engine.Write(u"住址"_s, u"城东路1号"_s);
        engine.Write(RecordField::描述, u"肝脏大小正常。"_s);
        engine.Write(RecordField::图象, QByteArray("\xff\xd8picture"));
        engine.Write(RecordField::时间, QDateTime(QDate(2008, 3, 15), QTime(10, 0)));
        if (withAddressKind)
            engine.Write(RecordField::地址标识, 2);
        return RecordEngine::withExtension(path);
    }

private slots:
    void badFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing path") << u"missing"_s;
        QTest::newRow("zero-byte file") << u"empty"_s;
        QTest::newRow("text file") << u"text"_s;
        QTest::newRow("JPEG picture") << u"jpeg"_s;
        QTest::newRow("truncated database") << u"truncated"_s;
        QTest::newRow("database of another application") << u"foreign"_s;
        QTest::newRow("database of another application with a hot journal") << u"foreignjournal"_s;
        QTest::newRow("directory") << u"directory"_s;
        QTest::newRow("record database of a newer version") << u"newer"_s;
    }
    // Each kind builds its bad file first. Then the test checks that Open fails, leaves nothing
    // open, keeps the digest and adds no file to the folder.
    void badFilesAreRefusedUntouched()
    {
        QFETCH(QString, kind);
        const QString path = m_dir.filePath(kind + u".edb"_s);
        if (kind == u"empty"_s) {
            writeBytes(path, {});
        } else if (kind == u"text"_s) {
            writeBytes(path, "这不是数据库\r\n"_ba.repeated(100));
        } else if (kind == u"jpeg"_s) {
            QImage image(64, 64, QImage::Format_RGB32);
            image.fill(Qt::red);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 75);
            writeBytes(path, buffer.data());
        } else if (kind == u"truncated"_s) {
            const QString whole = m_dir.filePath(u"whole"_s);
            RecordEngine engine;
            QVERIFY(CreateRecordDatabase(engine, whole) && engine.Open(whole, u"w"_s));
            // 300 records with 300-character descriptions make the file large enough that half of
            // its bytes cut the database off mid-way.
            for (int i = 0; i < 300; ++i) {
                engine.AddBlankRecord();
                engine.Write(RecordField::描述, QString(300, u'字'));
            }
            engine.CloseAll();
            QFile f(whole + u".edb"_s);
            QVERIFY(f.open(QIODevice::ReadOnly));
            writeBytes(path, f.read(f.size() / 2));
        } else if (kind == u"foreign"_s) {
            // A real SQLite file with tables named fields and records, but not holding this
            // program's layout.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            sqlite3_exec(db, "CREATE TABLE fields(no, name); CREATE TABLE records(x); INSERT INTO records VALUES(1);",
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
        } else if (kind == u"foreignjournal"_s) {
            // Another program's database caught mid-transaction: the file and
            // its journal as a crash would leave them.
            const QString live = m_dir.filePath(u"live.db"_s);
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(live).constData(), &db), SQLITE_OK);
            sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(zeroblob(100000));", nullptr, nullptr, nullptr);
            // With a one-page cache, the update spills pages to the database file and writes its
            // journal while the transaction is still open. The two copies are taken in that state,
            // before the rollback.
            sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN; UPDATE t SET x = zeroblob(200000);", nullptr, nullptr,
                         nullptr);
            QVERIFY(QFile::copy(live, path));
            QVERIFY(QFile::copy(live + u"-journal"_s, path + u"-journal"_s));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            QFile::remove(live);
        } else if (kind == u"newer"_s) {
            RecordEngine engine;
            QVERIFY(CreateRecordDatabase(engine, path));
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            // A valid record database except that its SQLite user_version is raised to 99.
            sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            QFile::remove(path + u".lock"_s);
        } else if (kind == u"directory"_s) {
            QVERIFY(QDir(m_dir.path()).mkdir(kind + u".edb"_s));
        }
        // Both snapshots are taken before the open, so anything the open writes or creates shows
        // up in the comparisons below.
        const QByteArray before = digest(path);
        const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files);

        RecordEngine engine;
        QVERIFY(!engine.Open(path, RecordSchema::DatabaseAlias));
        QVERIFY(!engine.IsOpen(RecordSchema::DatabaseAlias));
        QCOMPARE(digest(path), before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), filesBefore); // no journal, no lock file left
    }

    void upgradeCopiesIntoTheNewLayout()
    {
        // Without 地址标识 and with the old department name, this layout is upgraded by copying
        // (copied is true).
        const QString path = makeOld(u"old1"_s, false, true);
        QVERIFY(!path.isEmpty());
        const QByteArray before = digest(path);
        RecordEngine engine;
        QVERIFY(engine.Open(path, RecordSchema::DatabaseAlias));
        QVERIFY(RecordDatabaseUpgrade::isNeeded(engine, RecordSchema::DatabaseAlias));
        // The scratch file sits in the test folder, and it must be gone once the upgrade succeeds.
        const QString sort = m_dir.filePath(u"排序库.edb"_s);
        const auto result = RecordDatabaseUpgrade::run(engine, RecordSchema::DatabaseAlias, path, sort);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.copied);
        QCOMPARE(result.backupPath, path + u".bak"_s);
        // The backup holds exactly the bytes the file had before the upgrade.
        QCOMPARE(digest(result.backupPath), before);
        QVERIFY(!QFileInfo::exists(sort));

        QCOMPARE(engine.CurrentPath(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(engine.Fields(), RecordSchema::fields());
        QVERIFY(!RecordDatabaseUpgrade::isNeeded(engine, RecordSchema::DatabaseAlias));
        QCOMPARE(engine.RecordCount(), 4);
        // Each record gets 地址标识 0, since the old layout had no such field, and 项目索引 equal to its
        // position counted from 0.
        for (int n = 1; n <= 4; ++n) {
            engine.GoTo(n);
            QCOMPARE(engine.Read(RecordField::地址标识).toInt(), 0);
            QCOMPARE(engine.Read(RecordField::项目索引).toInt(), n - 1);
        }
        engine.GoTo(3);
        QCOMPARE(engine.Read(RecordField::送检科室).toString(), u"内科"_s);
        QCOMPARE(engine.Read(RecordField::地址).toString(), u"城东路1号"_s);
        QCOMPARE(engine.Read(RecordField::描述).toString(), u"肝脏大小正常。"_s);
        QCOMPARE(engine.Read(RecordField::图象).toByteArray(), QByteArray("\xff\xd8picture"));
        QCOMPARE(engine.Read(RecordField::时间).toDateTime(), QDateTime(QDate(2008, 3, 15), QTime(10, 0)));
        QCOMPARE(BuildRecordTree(engine).size(), 4);

        // Still exclusively ours, and the upgrade is on disk.
        RecordEngine other;
        // While the first engine still holds the file, a second engine cannot open it. After
        // CloseAll it can, and it sees the new fields, which shows the upgrade was written to the
        // file.
        QVERIFY(!other.Open(path, u"x"_s));
        engine.CloseAll();
        QVERIFY(other.Open(path, u"x"_s));
        QCOMPARE(other.Fields(), RecordSchema::fields());
    }

    void upgradeOnlyRenamesWhenTheAddressKindExists()
    {
        // This layout has 地址标识 and the current department name, so only 住址 differs, and the
        // upgrade renames in place without copying.
        const QString path = makeOld(u"old2"_s, true, false);
        RecordEngine engine;
        QVERIFY(engine.Open(path, RecordSchema::DatabaseAlias));
        QVERIFY(RecordDatabaseUpgrade::isNeeded(engine, RecordSchema::DatabaseAlias));
        // Because path.bak already exists, the new backup goes to path.bak1 and the old one is
        // kept.
        QFile::copy(path, path + u".bak"_s); // an older backup is kept too
        const auto result =
            RecordDatabaseUpgrade::run(engine, RecordSchema::DatabaseAlias, path, m_dir.filePath(u"sort2"_s));
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(!result.copied);
        QCOMPARE(result.backupPath, path + u".bak1"_s);
        QVERIFY(!RecordDatabaseUpgrade::isNeeded(engine, RecordSchema::DatabaseAlias));
        QCOMPARE(engine.FieldName(u"住址"_s), QString());
        QCOMPARE(engine.Fields(), RecordSchema::fields());
        engine.GoTo(3);
        QCOMPARE(engine.Read(RecordField::地址).toString(), u"城东路1号"_s);
        QCOMPARE(engine.Read(RecordField::地址标识).toInt(), 2);
    }

    void failedUpgradeLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<QString>("sortName");
        QTest::addColumn<QString>("databaseName");
        // The scratch file cannot be made: its folder does not exist.
        QTest::newRow("scratch folder missing") << u"no/such/folder/排序库.edb"_s << u"old3"_s;
        // The user keeps the database under the scratch file's name.
        QTest::newRow("scratch file is the database") << u"排序库.edb"_s << u"排序库"_s;
    }
    void failedUpgradeLeavesTheFileAsItWas()
    {
        QFETCH(QString, sortName);
        QFETCH(QString, databaseName);
        const QString path = makeOld(databaseName, false, true);
        const QByteArray before = digest(path);
        RecordEngine engine;
        QVERIFY(engine.Open(path, RecordSchema::DatabaseAlias));
        const auto result =
            RecordDatabaseUpgrade::run(engine, RecordSchema::DatabaseAlias, path, m_dir.filePath(sortName));
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        // 科别 is still a field name, which shows the renames made before the failure were rolled
        // back.
        QCOMPARE(engine.FieldName(u"科别"_s), u"科别"_s); // renames undone
        QVERIFY(RecordDatabaseUpgrade::isNeeded(engine, RecordSchema::DatabaseAlias));
        engine.CloseAll();
        // The digest is compared only after CloseAll, so whatever the engine still held is written
        // out first.
        QCOMPARE(digest(path), before);
    }

    void currentLayoutNeedsNoUpgrade()
    {
        const QString path = m_dir.filePath(u"current"_s);
        RecordEngine engine;
        // A database made by CreateRecordDatabase already has the current layout.
        QVERIFY(CreateRecordDatabase(engine, path));
        QVERIFY(engine.Open(path, RecordSchema::DatabaseAlias));
        QVERIFY(!RecordDatabaseUpgrade::isNeeded(engine, RecordSchema::DatabaseAlias));
    }
};

QTEST_GUILESS_MAIN(TestRecordOpen)
#include "test_record_open.moc"
