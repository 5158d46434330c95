// The queue of examinations waiting for the picture archive, kept beside the
// records: jobs in order, the least tried first, a file that holds the queue
// opens and one with a changed queue table does not, an upgrade that
// rebuilds the file keeps what waits, and a write while the search index is
// still checked after open is not turned away as busy.
#include "RecordDatabaseUpgrade.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "SampleRecords.h"
#include "SendQueue.h"
#include "StoreUnderTest.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const QString Alias = RecordSchema::DatabaseAlias;

// The layout of the oldest files: no address kind, 科别 for the department.
FieldList oldLayout()
{
    FieldList fields;
    for (FieldDef f : RecordSchema::fields()) {
        if (f.name == RecordField::地址标识)
            continue;
        if (f.name == RecordField::送检科室)
            f.name = u"科别"_s;
        fields.append(f);
    }
    return fields;
}

bool execPlain(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

class SendQueueTest : public QObject {
    Q_OBJECT

    StoreUnderTest m_store;

    QString created(const QString &name)
    {
        const QString path = m_store.address(name);
        RecordEngine engine;
        if (!CreateRecordDatabase(engine, path))
            return {};
        return m_store.onServer() ? path : RecordEngine::withExtension(path);
    }

private slots:
    void initTestCase()
    {
        if (m_store.serverMissing())
            QSKIP(qPrintable(PostgresCluster::missingMessage()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
    }

    // The check of the index reads beside the window's connection for a
    // while after every open; the queue is written meanwhile at login.
    void writesWhileTheIndexIsChecked()
    {
        if (m_store.onServer())
            QSKIP("a server keeps no index check beside the connection");
        const QString path = m_store.filePath(u"indexed.edb"_s);
        QString error;
        QVERIFY2(SampleRecords::write(path, 10000, 1, &error), qPrintable(error));
        RecordEngine engine;
        QVERIFY(engine.Open(path, Alias));
        QTest::qWait(50); // the check is reading by now
        if (!engine.SearchIndexChecking())
            QSKIP("the index check ended before the write could meet it");
        QVERIFY2(SendQueue::add(engine, Alias, {"pdf"}, &error) > 0, qPrintable(error));
        QCOMPARE(SendQueue::waitingJobs(engine, Alias), 1);
    }

    void jobsInOrderLeastTriedFirst()
    {
        const QString path = created(u"queue"_s);
        RecordEngine engine;
        QVERIFY(engine.Open(path, Alias));
        QCOMPARE(SendQueue::waitingJobs(engine, Alias), 0);
        QString error;
        QCOMPARE(SendQueue::next(engine, Alias, &error).job, 0);
        QVERIFY(error.isEmpty());

        const qint64 first = SendQueue::add(engine, Alias, {"pdf1", "image1"}, &error);
        const qint64 second = SendQueue::add(engine, Alias, {"pdf2"}, &error);
        QVERIFY2(first > 0 && second > first, qPrintable(error));
        QCOMPARE(SendQueue::waitingJobs(engine, Alias), 2);
        SendQueue::Job job = SendQueue::next(engine, Alias, &error);
        QCOMPARE(job.job, first);
        QCOMPARE(job.objects.size(), 2);
        QCOMPARE(job.objects.at(0).object, QByteArray("pdf1"));
        QCOMPARE(job.objects.at(1).object, QByteArray("image1"));

        // A job that failed goes behind the others.
        QVERIFY(SendQueue::noteAttempt(engine, Alias, first, &error));
        QCOMPARE(SendQueue::next(engine, Alias, &error).job, second);
        // Taking part of a job leaves the rest waiting.
        QVERIFY(SendQueue::remove(engine, Alias, {job.objects.at(0).id}, &error));
        QCOMPARE(SendQueue::waitingJobs(engine, Alias), 2);
        job = SendQueue::next(engine, Alias, &error);
        QVERIFY(SendQueue::remove(engine, Alias, {job.objects.at(0).id}, &error));
        QCOMPARE(SendQueue::waitingJobs(engine, Alias), 1);

        // What waits is still there after the file is opened again.
        engine.CloseAll();
        QVERIFY2(engine.Open(path, Alias), qPrintable(engine.lastError()));
        job = SendQueue::next(engine, Alias, &error);
        QCOMPARE(job.job, first);
        QCOMPARE(job.objects.size(), 1);
        QCOMPARE(job.objects.at(0).object, QByteArray("image1"));
    }

    // Only the queue table exactly as the workstation makes it is accepted.
    void changedQueueTableIsRefused_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::newRow("other columns") << QByteArray("CREATE TABLE send_queue(id INTEGER PRIMARY KEY, x)");
        QTest::newRow("trigger") << QByteArray(
            "CREATE TABLE send_queue(id INTEGER PRIMARY KEY, job INTEGER NOT NULL, object BLOB NOT NULL, "
            "attempts INTEGER NOT NULL DEFAULT 0); CREATE TRIGGER t AFTER DELETE ON send_queue BEGIN "
            "DELETE FROM records; END");
    }
    void changedQueueTableIsRefused()
    {
        if (m_store.onServer())
            QSKIP("SQLite's tables: the server's are checked by test_server_store");
        QFETCH(QByteArray, sql);
        const QString path = created(u"changed"_s + QString::number(QTest::currentDataTag()[0]));
        QVERIFY(execPlain(path, sql.constData()));
        RecordEngine engine;
        QVERIFY(!engine.Open(path, Alias));
    }

    // The queue table is made at the first queued send, after the checks at
    // open: the records still take writes. A trigger made after the open
    // through the same connection stops them.
    void tablesMadeAfterOpenKeepWritesGoingOnlyWhenOurs()
    {
        if (m_store.onServer())
            QSKIP("SQLite's triggers");
        const QString path = created(u"later"_s);
        RecordEngine engine;
        QVERIFY(engine.Open(path, Alias));
        QString error;
        QVERIFY(SendQueue::add(engine, Alias, {"waiting"}, &error) > 0);
        QVERIFY2(engine.AddBlankRecord(), qPrintable(engine.lastError()));
        QVERIFY(engine.Write(RecordField::姓名, u"王小明"_s));

        QCOMPARE(sqlite3_exec(engine.Connection(Alias), "CREATE TRIGGER t AFTER UPDATE ON send_queue BEGIN SELECT 1; END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(!engine.AddBlankRecord());
        QVERIFY(!engine.Write(RecordField::姓名, u"李四"_s));
    }

    void upgradeKeepsWhatWaits()
    {
        if (m_store.onServer())
            QSKIP("an upgrade through a scratch file");
        const QString path = m_store.filePath(u"old.edb"_s);
        RecordEngine engine;
        QVERIFY(engine.Create(path, oldLayout()));
        QVERIFY(engine.Open(path, Alias));
        QString error;
        QVERIFY(SendQueue::add(engine, Alias, {"waiting"}, &error) > 0);
        QVERIFY(RecordDatabaseUpgrade::isNeeded(engine, Alias));
        const auto result = RecordDatabaseUpgrade::run(engine, Alias, path, m_store.filePath(u"sort"_s));
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.copied);
        QCOMPARE(engine.Fields(), RecordSchema::fields());
        const SendQueue::Job job = SendQueue::next(engine, Alias, &error);
        QCOMPARE(job.objects.size(), 1);
        QCOMPARE(job.objects.at(0).object, QByteArray("waiting"));
    }
};

QTEST_GUILESS_MAIN(SendQueueTest)
#include "SendQueueTest.moc"
