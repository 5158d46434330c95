/*
 * Tests RecordEngine end to end against either a database file or a server, as StoreUnderTest
 * decides, with FILE_ONLY skipping the cases that only a file can show. The same executable also
 * runs as a child process: main sees RECORDS_CHILD and runs childMain, which opens the database
 * named in RECORDS_PATH and then holds it, dies mid-transaction or fills a size-limited file. The
 * parent waits on or kills the child and then checks that the database still holds what it held
 * before. The helpers smallLayout, fill and ids build databases and read them back, and raw
 * sqlite3 calls and m_store.rawInt inspect the storage underneath the engine.
 */
#include "RecordEngine.h"
#include "DeletionLog.h"
#include "FieldCodec.h"
#include "StoreUnderTest.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// A small layout with one field of every type.
FieldList smallLayout()
{
    // The order is id, name, flag, memo, when, pic. The tests address large_4 and large_6 for memo
    // and pic, which are the fourth and sixth fields here, so reordering this list breaks those
    // tests.
    return {
        {u"id"_s, FieldType::Integer, 0, true},     {u"name"_s, FieldType::Text, 8, false},
        {u"flag"_s, FieldType::Logical, 0, false},  {u"memo"_s, FieldType::Memo, 0, false},
        {u"when"_s, FieldType::DateTime, 0, false}, {u"pic"_s, FieldType::Bytes, 0, false},
    };
}

// Appends records with id = 1..n and name "n<id>".
void fill(RecordEngine &engine, int n, int idOffset = 0)
{
    // Each AddBlankRecord makes the new record current, so the two writes land on it. idOffset
    // shifts only the ids: fill(engine, 2, 100) gives ids 101 and 102 but names n1 and n2.
    for (int i = 1; i <= n; ++i) {
        QVERIFY(engine.AddBlankRecord());
        QVERIFY(engine.Write(u"id"_s, i + idOffset));
        QVERIFY(engine.Write(u"name"_s, QString(u"n"_s + QString::number(i))));
    }
}

// Walks record numbers 1..RecordCount with GoTo, so the list follows the current numbering, which
// shows renumbering after a purge. It leaves the last record current.
QList<int> ids(RecordEngine &engine)
{
    QList<int> out;
    for (int i = 1; i <= engine.RecordCount(); ++i) {
        engine.GoTo(i);
        out.append(engine.Read(u"id"_s).toInt());
    }
    return out;
}

// Child process modes, chosen by the environment: the parent kills or watches them.
int childMain()
{
    const QString mode = qEnvironmentVariable("RECORDS_CHILD");
    const QString path = qEnvironmentVariable("RECORDS_PATH");
    RecordEngine engine;
    // Exit code 3 means the open failed; the write-failure test accepts only 0, and the other
    // modes are killed.
    if (!engine.Open(path, u"db"_s))
        return 3;
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    // The child holds the database open while blocked on stdin. The parent never writes to it, so
    // the child ends only when it is killed.
    if (mode == u"hold"_s) {
        out.write("ready\n");
        out.flush();
        QFile in;
        in.open(stdin, QIODevice::ReadOnly);
        in.readAll(); // until the parent closes our input or kills us
        return 0;
    }
    // Adds 200 pictures of 64 KiB each and renames record 1, all left uncommitted. After the kill
    // the parent expects none of it on disk.
    if (mode == u"midtransaction"_s) {
        engine.BeginTransaction();
        const QByteArray picture(64 * 1024, 'x');
        for (int i = 0; i < 200; ++i) {
            engine.AddBlankRecord();
            engine.Write(u"id"_s, 1000 + i);
            engine.Write(u"pic"_s, picture);
        }
        engine.GoTo(1);
        engine.Write(u"name"_s, u"changed"_s);
        out.write("ready\n");
        out.flush();
        // pause returns after any handled signal, so the loop keeps the process waiting until the
        // kill.
        for (;;)
            ::pause();
    }
    if (mode == u"filefull"_s) {
        // Writes beyond the limit fail with EFBIG instead of killing us.
        std::signal(SIGXFSZ, SIG_IGN);
        // The file may grow only 16 KiB past its size at start, while three pictures of 200 KiB
        // each are filed, so a write or the commit must fail.
        const rlimit limit{rlim_t(QFileInfo(path).size() + 16 * 1024), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (!engine.BeginTransaction())
            return 4;
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            ok = ok && engine.AddBlankRecord() && engine.Write(u"id"_s, 500 + i) &&
                 engine.Write(u"pic"_s, QByteArray(200 * 1024, char('a' + i)));
        }
        // Exit codes: 1 if everything committed, 0 if the failure left exactly the three earlier
        // records, 5 if a failed commit left another count, and 6 if the rollback after a failed
        // step did.
        if (ok && engine.Commit())
            return 1; // should not have fitted
        // Every step succeeded but the commit did not, so the engine itself must already have
        // undone the transaction and be back at 3 records.
        if (ok)
            return engine.RecordCount() == 3 ? 0 : 5; // commit failed and was undone
        engine.Rollback();
        return engine.RecordCount() == 3 ? 0 : 6;
    }
    if (mode == u"filefullcareless"_s) {
        // A caller that checks nothing until the end, filing more than the
        // page cache holds, so the failing write comes in the middle.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 1 MiB allowance against 60 pictures of 200 KiB, about 12 MB in all, so the limit is
        // hit partway through a loop whose return values are all ignored.
        const rlimit limit{rlim_t(QFileInfo(path).size() + 1024 * 1024), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        engine.BeginTransaction();
        for (int i = 0; i < 60; ++i) {
            engine.AddBlankRecord();
            engine.Write(u"id"_s, 500 + i);
            engine.Write(u"pic"_s, QByteArray(200 * 1024, char('a' + i % 26)));
        }
        if (engine.Commit())
            return 1; // should not have fitted
        if (engine.RecordCount() != 3)
            return 7;                                                  // what is on disk, not what was attempted
        // After the failure a new transaction must begin and roll back, so the engine is not left
        // stuck in the failed one.
        return engine.BeginTransaction() && engine.Rollback() ? 0 : 8; // and the next change can begin
    }
    // Exit code 2 for an unknown mode.
    return 2;
}

} // namespace

// What only a database file has: its name, its lock, its journal, the disk
// under it.
#define FILE_ONLY(why)                                                                                                \
    if (m_store.onServer())                                                                                           \
    QSKIP("a database file's own behaviour: " why)

// The tests share only m_store. Each test builds its own engine and its own database name, so the
// tests do not depend on one another's data.
class RecordEngineTest : public QObject {
    Q_OBJECT

private:
    StoreUnderTest m_store;
    // path always names a file in the store's folder, while address names a file or a server
    // database; the tests that use path are either FILE_ONLY or look at the file itself.
    QString path(const QString &name) const { return m_store.filePath(name); }
    QString address(const QString &name) { return m_store.address(name); }
    // Creates the database with smallLayout and opens it under alias, which makes it current. On
    // failure it logs lastError so that a failed QVERIFY shows the cause.
    bool createOpen(RecordEngine &engine, const QString &name, const QString &alias = u"db"_s)
    {
        if (engine.Create(address(name), smallLayout()) && engine.Open(address(name), alias))
            return true;
        qWarning("%s", qPrintable(engine.lastError()));
        return false;
    }
    // Reruns this executable with no arguments, so main's environment check sends it to childMain.
    // The QProcess is parented to the test object.
    QProcess *startChild(const QString &mode, const QString &dbPath)
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"RECORDS_CHILD"_s, mode);
        env.insert(u"RECORDS_PATH"_s, dbPath);
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {});
        return p;
    }

private slots:
    void initTestCase()
    {
        if (m_store.serverMissing())
            QSKIP(qPrintable(PostgresCluster::missingMessage()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
    }

    void createAddsExtension_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("file");
        // Create adds ".edb" only when the file name has no extension of its own. A dot in a
        // folder name does not count as one.
        QTest::newRow("no extension") << u"plain"_s << u"plain.edb"_s;
        QTest::newRow("own extension") << u"other.dat"_s << u"other.dat"_s;
        QTest::newRow("dot in folder only") << u"a.b/plain"_s << u"a.b/plain.edb"_s;
    }
    void createAddsExtension()
    {
        FILE_ONLY("the extension of its name");
        QFETCH(QString, given);
        QFETCH(QString, file);
        // The folder "a.b" must exist before Create can place "a.b/plain.edb" in it.
        QDir().mkpath(path(u"a.b"_s));
        RecordEngine engine;
        QVERIFY(engine.Create(path(given), smallLayout()));
        QVERIFY(QFileInfo::exists(path(file)));
        QVERIFY(engine.Open(path(given), u"db"_s));
        // Opened by the name without an extension, CurrentPath still reports the absolute path of
        // the file with ".edb".
        QCOMPARE(engine.CurrentPath(), QFileInfo(path(file)).absoluteFilePath());
    }

    void emptyDatabasePositions()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"empty"_s));
        // Even with 0 records, GoFirst succeeds and the record number is 1. Reads then return each
        // type's empty value, an unknown field gives an invalid QVariant, and moving or writing
        // fails.
        QVERIFY(engine.GoFirst());
        QCOMPARE(engine.RecordCount(), 0);
        QCOMPARE(engine.RecordNumber(), 1);
        QCOMPARE(engine.Read(u"id"_s), QVariant(0));
        QCOMPARE(engine.Read(u"name"_s), QVariant(QString()));
        QCOMPARE(engine.Read(u"flag"_s), QVariant(false));
        QCOMPARE(engine.Read(u"when"_s).toDateTime(), QDateTime());
        QCOMPARE(engine.Read(u"pic"_s).toByteArray(), QByteArray());
        QVERIFY(!engine.Read(u"missing"_s).isValid());
        QVERIFY(!engine.Write(u"id"_s, 1)); // no current record
        QVERIFY(!engine.Skip());
        QVERIFY(!engine.GoTo(1));
    }

    void writeAndRead_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer") << u"id"_s << QVariant(-42) << QVariant(-42);
        // The integer field drops the fraction: 3.9 is stored as 3.
        QTest::newRow("integer from fraction truncates") << u"id"_s << QVariant(3.9) << QVariant(3);
        // name has width 8, counted as the existing notes on rename (18 bytes for nine characters)
        // and on appending (8 bytes for four characters) count it: one byte for each ASCII letter
        // and two for each Chinese character. "ab张三李" is 2+6=8 and fits. "abc张三李" is 9, so 李 is
        // dropped whole, leaving 7 rather than a split character.
        QTest::newRow("text fits") << u"name"_s << QVariant(u"ab张三李"_s) << QVariant(u"ab张三李"_s);
        QTest::newRow("text cut at a character") << u"name"_s << QVariant(u"abc张三李"_s) << QVariant(u"abc张三"_s);
        QTest::newRow("text cut all Chinese") << u"name"_s << QVariant(u"张三李四五"_s) << QVariant(u"张三李四"_s);
        QTest::newRow("logical") << u"flag"_s << QVariant(true) << QVariant(true);
        // 5000 characters plus a CRLF line end must come back unchanged, so memo has no width
        // limit and keeps its line ends.
        const QString longMemo = QString(5000, u'字') + u"\r\n"_s;
        QTest::newRow("memo keeps everything") << u"memo"_s << QVariant(longMemo) << QVariant(longMemo);
        // The 120 milliseconds must survive the round trip.
        const QDateTime when(QDate(2008, 3, 15), QTime(9, 30, 5, 120));
        QTest::newRow("date-time") << u"when"_s << QVariant(when) << QVariant(when);
        // The length is given because of the embedded zero byte: the literal's 8 bytes are all
        // kept.
        const QByteArray bytes("\xff\xd8\x00\x01jpeg", 8);
        QTest::newRow("bytes") << u"pic"_s << QVariant(bytes) << QVariant(bytes);
        QTest::newRow("empty bytes") << u"pic"_s << QVariant(QByteArray()) << QVariant(QByteArray());
        QTest::newRow("field name ignores case") << u"NAME"_s << QVariant(u"x"_s) << QVariant(u"x"_s);
    }
    void writeAndRead()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, written);
        QFETCH(QVariant, expected);
        RecordEngine engine;
        // The database name is a hash of the data tag, so each row writes to a database of its
        // own.
        QVERIFY(createOpen(engine, u"rw"_s + QString::number(qHash(QTest::currentDataTag()))));
        fill(engine, 3);
        QVERIFY(engine.GoTo(2));
        QVERIFY(engine.Write(field, written));
        QVERIFY(engine.GoTo(1)); // read back through a fresh positioning
        QVERIFY(engine.GoTo(2));
        QCOMPARE(engine.Read(field), expected);
        // and after reopening the file
        const QString file = engine.CurrentPath();
        // Closing and reopening shows the value reached storage.
        engine.CloseAll();
        QVERIFY(engine.Open(file, u"db"_s));
        QVERIFY(engine.GoTo(2));
        QCOMPARE(engine.Read(field), expected);
    }

    // Stored dates are read field by field; every stored form reads as the
    // general readers (ISO 8601, then the written format) read it.
    void storedDatesReadAsBefore_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("written") << QByteArray("2008-03-15T09:30:05.120");
        QTest::newRow("midnight") << QByteArray("2026-12-14T00:00:00.000");
        QTest::newRow("last moment") << QByteArray("1999-12-31T23:59:59.999");
        QTest::newRow("leap day") << QByteArray("2024-02-29T12:00:00.000");
        QTest::newRow("no leap day") << QByteArray("2023-02-29T12:00:00.000");
        QTest::newRow("end of day 24:00") << QByteArray("2008-03-15T24:00:00.000");
        QTest::newRow("month 13") << QByteArray("2008-13-15T09:30:05.120");
        QTest::newRow("minute 60") << QByteArray("2008-03-15T09:60:05.120");
        QTest::newRow("sign in a field") << QByteArray("2008-0-115T09:30:05.120");
        QTest::newRow("space for T") << QByteArray("2008-03-15 09:30:05.120");
        QTest::newRow("comma before the milliseconds") << QByteArray("2008-03-15T09:30:05,120");
        QTest::newRow("with zone") << QByteArray("2008-03-15T09:30:05Z");
        QTest::newRow("without milliseconds") << QByteArray("2008-03-15T09:30:05");
        QTest::newRow("year 0001") << QByteArray("0001-01-01T00:00:00.000");
        QTest::newRow("not a date") << QByteArray("yyyy-MM-ddTHH:mm:ss.zzz");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("too long") << QByteArray(80, '1');
    }
    void storedDatesReadAsBefore()
    {
        QFETCH(QByteArray, stored);
        const auto format = u"yyyy-MM-ddTHH:mm:ss.zzz"_s;
        QDateTime expected;
        // The expectation comes from Qt's own readers. Only texts of 64 bytes or fewer can give a
        // date, and only texts exactly as long as the format (23 characters) are tried as ISO with
        // milliseconds. Example: "2008-03-15T09:30:05Z" has 20 characters, so only the format
        // reader decides it. The 80-byte row stays invalid.
        if (stored.size() <= 64) {
            if (stored.size() == format.size())
                expected = QDateTime::fromString(QString::fromLatin1(stored), Qt::ISODateWithMs);
            // An ISO result that is invalid, or that is not in local time, is replaced by the
            // reading with the written format.
            if (!expected.isValid() || expected.timeSpec() != Qt::LocalTime)
                expected = QDateTime::fromString(QString::fromUtf8(stored), format);
        }
        const QDateTime read = FieldCodec::dateFromText(stored);
        // dateFromText must agree with the expectation on validity and, when valid, on value and
        // time spec.
        QCOMPARE(read.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(read, expected);
            QCOMPARE(read.timeSpec(), expected.timeSpec());
        }
    }

    void writeRejectsValuesThatDoNotFit()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"fit"_s));
        fill(engine, 1);
        // Both writes are refused and the id of 1 is kept.
        QVERIFY(!engine.Write(u"id"_s, 1e12));
        QVERIFY(!engine.Write(u"id"_s, u"abc"_s));
        QCOMPARE(engine.Read(u"id"_s).toInt(), 1);
    }

    void readByNumber()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"bynumber"_s));
        fill(engine, 2);
        // Read with a number takes a field by position from 1: field 2 is name, while 0 and 7 lie
        // outside the six fields.
        QCOMPARE(engine.Read(2).toString(), u"n2"_s);
        QVERIFY(!engine.Read(7).isValid());
        QVERIFY(!engine.Read(0).isValid());
    }

    void navigation()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"nav"_s));
        fill(engine, 4);
        QCOMPARE(engine.RecordNumber(), 4); // the appended record is current
        engine.GoFirst();
        QCOMPARE(engine.Read(u"id"_s).toInt(), 1);
        QVERIFY(engine.Skip());
        QCOMPARE(engine.Read(u"id"_s).toInt(), 2);
        engine.GoLast();
        QCOMPARE(engine.RecordNumber(), 4);
        // Skipping from the last record leaves none current, so reads give empty values.
        QVERIFY(!engine.Skip()); // past the end: no current record
        QCOMPARE(engine.Read(u"id"_s).toInt(), 0);
        QVERIFY(!engine.GoTo(5));
        QVERIFY(engine.GoTo(3));
        QCOMPARE(engine.Read(u"name"_s).toString(), u"n3"_s);
    }

    void find_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("wantedId");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("position");
        QTest::newRow("from the first") << 1 << 3 << true << 3;
        // Find includes the current record, searches forward without wrapping, and on failure
        // stays where it was.
        QTest::newRow("the current record counts") << 3 << 3 << true << 3;
        QTest::newRow("behind the current one") << 4 << 3 << false << 4;
        QTest::newRow("no such value") << 2 << 99 << false << 2;
    }
    void find()
    {
        QFETCH(int, start);
        QFETCH(int, wantedId);
        QFETCH(bool, found);
        QFETCH(int, position);
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"find"_s + QString::number(qHash(QTest::currentDataTag()))));
        fill(engine, 5);
        QVERIFY(engine.GoTo(start));
        QCOMPARE(engine.Find(Condition::equal(u"id"_s, wantedId)), found);
        QCOMPARE(engine.RecordNumber(), position);
    }

    void findWithTextPredicateAndMemo()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"findpred"_s));
        fill(engine, 6);
        engine.GoTo(5);
        QVERIFY(engine.Write(u"memo"_s, u"肝脏回声增强"_s));
        engine.GoFirst();
        QVERIFY(engine.Find(Condition(u"memo"_s, Condition::Op::Contains, u"回声"_s)));
        QCOMPARE(engine.RecordNumber(), 5);
        engine.GoFirst();
        // matching adds a test made by calling back on each candidate record. StartsWith "n" holds
        // for every name, and the callback needs id % 4 == 0, so the first match is record 4.
        QVERIFY(engine.Find(Condition(u"name"_s, Condition::Op::StartsWith, u"n"_s).matching([](RecordEngine &e) {
            return e.Read(u"id"_s).toInt() % 4 == 0;
        })));
        QCOMPARE(engine.RecordNumber(), 4);
    }

    void maxAndMinValue()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"max"_s));
        // Ids are 5, 9, 2, 9, 2, and flag is false only on the two records holding 9.
        for (int v : {5, 9, 2, 9, 2}) {
            engine.AddBlankRecord();
            engine.Write(u"id"_s, v);
            engine.Write(u"flag"_s, v != 9);
        }
        engine.GoFirst();
        QCOMPARE(engine.MaxValue(u"id"_s), 9.0);
        // MaxValue and MinValue move to the first record holding the result: 9 is at records 2 and
        // 4, and 2 is at records 3 and 5.
        QCOMPARE(engine.RecordNumber(), 2); // the first holder
        QCOMPARE(engine.MinValue(u"id"_s), 2.0);
        QCOMPARE(engine.RecordNumber(), 3);
        // Among flagged records (5, 2, 2) the maximum is 5, at record 1.
        QCOMPARE(engine.MaxValue(u"id"_s, Condition::equal(u"flag"_s, true)), 5.0);
        QCOMPARE(engine.RecordNumber(), 1);
        engine.GoTo(4);
        QCOMPARE(engine.MaxValue(u"id"_s, Condition::equal(u"id"_s, 100)), 0.0);
        QCOMPARE(engine.RecordNumber(), 4); // no match: no move
    }

    void countWithinTolerance_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << 2.0 << 1;
        QTest::newRow("within 1e-7") << 2.00000005 << 1;
        // 2.000001 is 1e-6 away from 2, beyond the 1e-7 tolerance.
        QTest::newRow("outside") << 2.000001 << 0;
    }
    void countWithinTolerance()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"count"_s + QString::number(qHash(QTest::currentDataTag()))));
        fill(engine, 3);
        QCOMPARE(engine.Count(Condition::equal(u"id"_s, value)), expected);
        QCOMPARE(engine.Count(), 3);
        // Greater than 1 takes ids 2 and 3.
        QCOMPARE(engine.Count(Condition(u"id"_s, Condition::Op::Greater, 1)), 2);
    }

    void deleteAndPurgeRenumber()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"purge"_s));
        fill(engine, 6);
        engine.GoTo(3);
        QVERIFY(engine.Write(u"pic"_s, QByteArray("picture")));
        // also joins a second test to the condition, so only ids 2 and 3 are marked.
        QVERIFY(engine.Delete(
            Condition(u"id"_s, Condition::Op::GreaterOrEqual, 2).also(u"id"_s, Condition::Op::LessOrEqual, 3)));
        QCOMPARE(engine.RecordCount(), 6); // only marked
        QVERIFY(engine.PurgeDeleted());
        QCOMPARE(engine.RecordCount(), 4);
        QCOMPARE(ids(engine), (QList<int>{1, 4, 5, 6}));
        // After the purge the records are renumbered: record 2 now holds what was id 4.
        engine.GoTo(2);
        QCOMPARE(engine.Read(u"name"_s).toString(), u"n4"_s);
        QCOMPARE(engine.Count(Condition::equal(u"id"_s, 3)), 0);
        // appending after a purge continues in file order
        fill(engine, 1, 10);
        QCOMPARE(ids(engine), (QList<int>{1, 4, 5, 6, 11}));
        QCOMPARE(engine.RecordNumber(), 5);
        // the purged picture is gone from the database
        engine.CloseAll();
        // Record 3's picture, stored under pic (field 6), went with its record.
        QCOMPARE(m_store.rawInt(u"purge"_s, "SELECT count(*) FROM large_6"), 0);
    }

    void fieldNameAndRename()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"rename"_s));
        fill(engine, 2);
        // FieldName returns the stored spelling for any case of the name, and an empty string for
        // an unknown field.
        QCOMPARE(engine.FieldName(u"NaMe"_s), u"name"_s);
        QCOMPARE(engine.FieldName(u"nothing"_s), QString());
        QVERIFY(!engine.RenameField(u"name"_s, u"ID"_s));                 // names are unique ignoring case
        // The nine-character name is refused, while the two-character one below is accepted.
        QVERIFY(!engine.RenameField(u"name"_s, u"一二三四五六七八九"_s)); // 18 bytes
        QVERIFY(engine.RenameField(u"name"_s, u"姓名"_s));
        QCOMPARE(engine.FieldName(u"name"_s), QString());
        engine.GoTo(2);
        QCOMPARE(engine.Read(u"姓名"_s).toString(), u"n2"_s);
        engine.CloseAll();
        // The new name survives reopening.
        QVERIFY(engine.Open(address(u"rename"_s), u"db"_s));
        QCOMPARE(engine.FieldName(u"姓名"_s), u"姓名"_s);
    }

    void appendFromOtherLayout()
    {
        RecordEngine engine;
        // Source: id as text of another length, extra field, memo "name".
        const FieldList source = {
            {u"name"_s, FieldType::Memo, 0, false},
            {u"id"_s, FieldType::Integer, 0, false},
            {u"when"_s, FieldType::Text, 10, false}, // incompatible with date-time
            {u"extra"_s, FieldType::Integer, 0, false},
        };
        // The source opens under alias "src". createOpen then makes "dst" current while "src"
        // stays open for AppendFrom.
        QVERIFY(engine.Create(address(u"src"_s), source));
        QVERIFY(engine.Open(address(u"src"_s), u"src"_s));
        for (int i = 1; i <= 3; ++i) {
            engine.AddBlankRecord();
            engine.Write(u"name"_s, QString(u"一个很长的名字"_s + QString::number(i)));
            engine.Write(u"id"_s, i * 10);
            engine.Write(u"when"_s, u"2008"_s);
            engine.Write(u"extra"_s, 7);
        }
        QVERIFY(createOpen(engine, u"dst"_s, u"dst"_s));
        fill(engine, 1);
        // Fields are matched by name. The source memo "name" is cut to the text width, the text
        // "when" gives an empty date, "flag" is missing from the source so it stays false, and
        // "extra" has nowhere to go.
        QVERIFY(engine.AppendFrom(u"src"_s));
        QCOMPARE(engine.RecordCount(), 4);
        QCOMPARE(ids(engine), (QList<int>{1, 10, 20, 30}));
        engine.GoTo(3);
        // Record 3 is the second one appended: "一个很长的名字2" is cut to four characters.
        QCOMPARE(engine.Read(u"name"_s).toString(), u"一个很长"_s); // cut to 8 bytes
        QCOMPARE(engine.Read(u"when"_s).toDateTime(), QDateTime());
        QCOMPARE(engine.Read(u"flag"_s).toBool(), false);
    }

    // The log is read a page at a time, newest first, its long texts cut
    // where the database holds them.
    void deletionLogPages()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"log"_s));
        const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
        const QString longPath = QString(DeletionLog::ShownPathLength + 1, u'径');
        QStringList manyNames;
        for (int i = 0; i < 400; ++i)
            manyNames << u"病人%1"_s.arg(i);
        const QList<DeletionLogEntry> written = {
            {when, u"2008年\\3月"_s, 2, {u"张三"_s, u"李四"_s}},
            {when.addDays(1), longPath, 400, manyNames},
            {when.addDays(2), u"2009年"_s, 0, {}},
        };
        for (const DeletionLogEntry &entry : written)
            QVERIFY(engine.LogDeletion(entry));
        qint64 count = 0;
        QVERIFY(engine.CountDeletionLog(&count));
        QCOMPARE(count, 3);
        QList<DeletionLogEntry> all;
        QVERIFY(engine.ReadDeletionLog(&all));
        // The full read returns entries newest first and uncut, equal to what was written.
        QCOMPARE(all, (QList<DeletionLogEntry>{written[2], written[1], written[0]}));

        DeletionLog::Page page;
        // A page starts after a given id (0 for the start) and holds at most the given number of
        // entries. The next page starts from the last id seen.
        QVERIFY(engine.ReadDeletionLogPage(0, 2, &page));
        QCOMPARE(page.ids.size(), 2);
        QCOMPARE(page.entries.at(0).path, u"2009年"_s);
        // An empty name list reads back as one empty string.
        QCOMPARE(page.entries.at(0).names, QStringList{QString()});
        QCOMPARE(page.entries.at(1).path, longPath.left(DeletionLog::ShownPathLength) + u'…');
        const QString joined = manyNames.join(u"、"_s);
        // The 400 names are joined with "、" and, like the path, cut to the shown length with an
        // ellipsis added.
        QCOMPARE(page.entries.at(1).names, QStringList{joined.left(DeletionLog::ShownNamesLength) + u'…'});
        QCOMPARE(page.entries.at(1).count, 400);
        // Only the oldest entry is left for the second page.
        QVERIFY(engine.ReadDeletionLogPage(page.ids.last(), 2, &page));
        QCOMPARE(page.ids.size(), 1);
        QCOMPARE(page.entries.at(0).names, QStringList{u"张三、李四"_s});
        QCOMPARE(page.entries.at(0).time, when);
    }

    void copyToWritesAFullCopy()
    {
        FILE_ONLY("a copy of the file");
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"orig"_s));
        fill(engine, 3);
        engine.GoTo(2);
        engine.Write(u"pic"_s, QByteArray("pixels"));
        // A file already at copy.edb must be replaced. CopyTo is given the name without an
        // extension, and it writes copy.edb.
        QFile junk(path(u"copy.edb"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("old content that gets replaced");
        junk.close();
        QVERIFY(engine.CopyTo(path(u"copy"_s)));
        QVERIFY(engine.Open(path(u"copy"_s), u"copy"_s));
        QCOMPARE(engine.Fields(), smallLayout());
        QCOMPARE(ids(engine), (QList<int>{1, 2, 3}));
        engine.GoTo(2);
        QCOMPARE(engine.Read(u"pic"_s).toByteArray(), QByteArray("pixels"));
    }

    void copyToOverAnOpenDatabase()
    {
        FILE_ONLY("a copy of the file");
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"target"_s, u"target"_s));
        fill(engine, 5);
        engine.GoTo(2);
        QCOMPARE(engine.Read(u"name"_s).toString(), u"n2"_s); // the target has been read from
        // Opening "source" makes it current while "target" stays open under its alias after being
        // read.
        QVERIFY(createOpen(engine, u"source"_s, u"source"_s));
        fill(engine, 2, 40);
        QVERIFY2(engine.CopyTo(path(u"target"_s)), qPrintable(engine.lastError()));
        QVERIFY(engine.SetCurrent(u"target"_s));
        // The target's alias must show the copied records, 41 and 42. The name n2 is the same in
        // both versions, so the ids are what prove the new content.
        QCOMPARE(ids(engine), (QList<int>{41, 42}));
        engine.GoTo(2);
        QCOMPARE(engine.Read(u"name"_s).toString(), u"n2"_s);
        QVERIFY(engine.GoTo(1));
        QCOMPARE(engine.Read(u"id"_s).toInt(), 41);
    }

    void aliases()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"a"_s, u"甲"_s));
        fill(engine, 2);
        QVERIFY(createOpen(engine, u"b"_s, u"乙"_s));
        fill(engine, 5);
        // A database already open cannot be opened again under another alias.
        QVERIFY(!engine.Open(address(u"a"_s), u"again"_s)); // already open
        QVERIFY(engine.SetCurrent(u"甲"_s));
        QCOMPARE(engine.RecordCount(), 2);
        // SetCurrent accepts, besides an alias, the file path with its extension or the server
        // address.
        QVERIFY(engine.SetCurrent(m_store.onServer() ? address(u"b"_s) : path(u"b.edb"_s)));
        QCOMPARE(engine.RecordCount(), 5);
        QVERIFY(engine.Close(u"乙"_s));
        QVERIFY(!engine.SetCurrent(u"乙"_s));
        // After the current database is closed, none is current and the record count is 0.
        QCOMPARE(engine.RecordCount(), 0);
        engine.CloseAll();
        QVERIFY(!engine.SetCurrent(u"甲"_s));
    }

    void rollbackUndoesEverything()
    {
        RecordEngine engine;
        QVERIFY(createOpen(engine, u"tx"_s));
        fill(engine, 3);
        QVERIFY(engine.BeginTransaction());
        fill(engine, 2, 100);
        QVERIFY(engine.RenameField(u"name"_s, u"renamed"_s));
        QVERIFY(engine.Delete(Condition::equal(u"id"_s, 1)) && engine.PurgeDeleted());
        // Inside the transaction there were 3+2 records, and purging id 1 left 4.
        QCOMPARE(engine.RecordCount(), 4);
        // Rollback undoes appends, the rename and the purge alike.
        QVERIFY(engine.Rollback());
        QCOMPARE(engine.RecordCount(), 3);
        QCOMPARE(engine.FieldName(u"name"_s), u"name"_s);
        QCOMPARE(ids(engine), (QList<int>{1, 2, 3}));
        QVERIFY(engine.BeginTransaction());
        fill(engine, 1, 100);
        QVERIFY(engine.Commit());
        engine.CloseAll();
        QVERIFY(engine.Open(address(u"tx"_s), u"db"_s));
        // The committed id 101 is still there after reopening.
        QCOMPARE(ids(engine), (QList<int>{1, 2, 3, 101}));
    }

    // A shared open lets another connection add a trigger after our checks;
    // a write whose statement changed more or fewer rows than the one it
    // names is refused.
    void writesChangingOtherRowsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("trigger");
        QTest::addColumn<QString>("field"); // empty: append a record instead
        // Each trigger makes a statement touch a number of rows other than one: the update wipes
        // all 3 records, the insert is dropped so it adds 0, and the memo insert also writes a
        // picture row.
        QTest::newRow("update deletes every record")
            << "CREATE TRIGGER wipe AFTER UPDATE ON records BEGIN DELETE FROM records; END;"_ba << u"id"_s;
        QTest::newRow("insert is dropped") << "CREATE TRIGGER drop_new BEFORE INSERT ON records"
                                              " BEGIN SELECT RAISE(IGNORE); END;"_ba
                                           << QString();
        QTest::newRow("memo insert writes a picture too")
            << "CREATE TRIGGER spill AFTER INSERT ON large_4 BEGIN"
               " INSERT OR REPLACE INTO large_6(rid, v) VALUES(NEW.rid, x'00'); END;"_ba
            << u"memo"_s;
    }
    void writesChangingOtherRowsAreRefused()
    {
        FILE_ONLY("SQLite's triggers");
        QFETCH(QByteArray, trigger);
        QFETCH(QString, field);
        const QString name = u"trigger"_s + QString::number(qHash(QTest::currentDataTag()));
        {
            // This engine goes out of scope before the shared open below.
            RecordEngine engine;
            QVERIFY(createOpen(engine, name));
            fill(engine, 3);
        }
        RecordEngine engine;
        // false gives the shared open described above, so the raw connection can still change the
        // file.
        QVERIFY(engine.Open(path(name), u"db"_s, false));
        sqlite3 *db = nullptr;
        // The raw connection opens the file itself, so the path needs the extension.
        QCOMPARE(sqlite3_open(QFile::encodeName(path(name + u".edb"_s)).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, trigger.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(engine.GoTo(2));
        if (field.isEmpty())
            QVERIFY(!engine.AddBlankRecord());
        else
            QVERIFY(!engine.Write(field, field == u"id"_s ? QVariant(7) : QVariant(u"肝"_s)));
        // The refusal must leave a message in lastError.
        QVERIFY(!engine.lastError().isEmpty());
    }

    void secondOpenerInAnotherProcessIsRefused()
    {
        FILE_ONLY("its lock");
        {
            RecordEngine engine;
            QVERIFY(createOpen(engine, u"held"_s));
            fill(engine, 2);
        }
        QProcess *child = startChild(u"hold"_s, path(u"held.edb"_s));
        QVERIFY(child->waitForReadyRead(10000));
        QCOMPARE(child->readLine(), QByteArray("ready\n"));
        RecordEngine engine;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!engine.Open(path(u"held"_s), u"db"_s));
        // A held lock must make Open fail at once rather than wait for it to be released.
        QVERIFY(timer.elapsed() < 2000); // refused at once, no waiting on a busy lock
        child->kill();                   // the kernel releases the dead holder's locks
        QVERIFY(child->waitForFinished(10000));
        // With the holder dead, the same open succeeds and finds both records.
        QVERIFY(engine.Open(path(u"held"_s), u"db"_s));
        QCOMPARE(engine.RecordCount(), 2);
    }

    void createDoesNotReplaceAHeldDatabase()
    {
        FILE_ONLY("its lock");
        RecordEngine holder;
        QVERIFY(createOpen(holder, u"inuse"_s));
        fill(holder, 2);
        RecordEngine other;
        // Create refuses while another engine holds the database, and also while this engine holds
        // it, and the held data stays intact.
        QVERIFY(!other.Create(path(u"inuse"_s), smallLayout()));
        QVERIFY(!holder.Create(path(u"inuse"_s), smallLayout())); // open in this engine too
        QCOMPARE(holder.RecordCount(), 2);
        holder.CloseAll();
        // Once closed, the database can be created afresh, with 0 records.
        QVERIFY(other.Create(path(u"inuse"_s), smallLayout()));
        QVERIFY(other.Open(path(u"inuse"_s), u"db"_s));
        QCOMPARE(other.RecordCount(), 0);
    }

    void databaseHeldByAnotherProgramIsRefused()
    {
        FILE_ONLY("its lock");
        {
            RecordEngine engine;
            QVERIFY(createOpen(engine, u"other"_s));
            fill(engine, 1);
        }
        // Another program reading the file: a plain SQLite connection in a transaction.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path(u"other.edb"_s)).constData(), &db), SQLITE_OK);
        // An open read transaction on a plain connection is enough to make Open fail; after the
        // commit and close it succeeds.
        QCOMPARE(sqlite3_exec(db, "BEGIN; SELECT count(*) FROM records;", nullptr, nullptr, nullptr), SQLITE_OK);
        RecordEngine engine;
        QVERIFY(!engine.Open(path(u"other"_s), u"db"_s));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QVERIFY(engine.Open(path(u"other"_s), u"db"_s));
    }

    void processKilledMidTransactionLeavesDatabaseAsBefore()
    {
        {
            RecordEngine engine;
            QVERIFY(createOpen(engine, u"killed"_s));
            fill(engine, 5);
        }
        QProcess *child = startChild(u"midtransaction"_s, address(u"killed"_s));
        // The child takes time to file 200 pictures, hence the long wait for "ready".
        QVERIFY(child->waitForReadyRead(30000));
        QCOMPARE(child->readLine(), QByteArray("ready\n"));
        child->kill();
        QVERIFY(child->waitForFinished(10000));

        RecordEngine engine;
        // The server undoes the transaction of a client that is gone.
        if (m_store.onServer())
            QTRY_COMPARE(m_store.rawInt(u"killed"_s, "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                    "'killed' AND state LIKE 'idle in transaction%'"),
                         0);
        QVERIFY(engine.Open(address(u"killed"_s), u"db"_s));
        // Neither the 200 uncommitted records nor the renamed name n1 may remain.
        QCOMPARE(ids(engine), (QList<int>{1, 2, 3, 4, 5}));
        engine.GoTo(1);
        QCOMPARE(engine.Read(u"name"_s).toString(), u"n1"_s);
        engine.CloseAll();
        if (m_store.onServer())
            return;
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path(u"killed.edb"_s)).constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // On a file, SQLite's integrity check must answer "ok" as well.
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QByteArray("ok"));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }

    void writeFailureLeavesDatabaseAsBefore_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("caller checks every step") << u"filefull"_s;
        QTest::newRow("caller checks only the commit") << u"filefullcareless"_s;
    }
    void writeFailureLeavesDatabaseAsBefore()
    {
        FILE_ONLY("a full disk under it");
        QFETCH(QString, mode);
        // Each row starts from a fresh file of three records.
        QFile::remove(path(u"full.edb"_s));
        {
            RecordEngine engine;
            QVERIFY(createOpen(engine, u"full"_s));
            fill(engine, 3);
        }
        QProcess *child = startChild(mode, path(u"full.edb"_s));
        QVERIFY(child->waitForFinished(30000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        // Exit code 0 means the child saw the failure and ended with exactly three records.
        QCOMPARE(child->exitCode(), 0);
        RecordEngine engine;
        QVERIFY(engine.Open(path(u"full"_s), u"db"_s));
        // Reopened by the parent, the file still holds ids 1, 2 and 3.
        QCOMPARE(ids(engine), (QList<int>{1, 2, 3}));
    }
};

int main(int argc, char **argv)
{
    // The child check comes before QCoreApplication and qExec, so a child process never runs the
    // tests.
    if (qEnvironmentVariableIsSet("RECORDS_CHILD"))
        return childMain();
    QCoreApplication app(argc, argv);
    RecordEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RecordEngineTest.moc"
