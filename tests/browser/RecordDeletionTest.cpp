// Counting and deleting subtrees in the record table: the rows, numbers,
// icons and selection after each kind of deletion, the three counts, the
// deletion log written with the deletion and never without it, and a process
// killed while it deletes.
#include "RecordDeletion.h"
#include "FailingWritesVfs.h"
#include "RecordEngine.h"
#include "RecordFixtures.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "StoreUnderTest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
namespace F = RecordField;

namespace {

// A stored row: 项目索引 is its position, so only parent, text and icons.
struct Stored {
    // The parent is the 0-based position of the parent row, or -1 for a top-level row, the way
    // every table in these tests is written.
    int parent;
    QString name;
    int icon;
    // Defaulted equality lets QCOMPARE compare two whole Tables row by row.
    bool operator==(const Stored &) const = default;
};
using Table = QList<Stored>;

// QTest calls this overload to print a Stored when a QCOMPARE of Tables fails; it frees the
// qstrdup'd string itself.
char *toString(const Stored &r)
{
    return qstrdup(u"(%1 %2 %3)"_s.arg(r.parent).arg(r.name).arg(r.icon).toUtf8().constData());
}

// Examination rows carry their patient's name after the "—".
void fill(RecordEngine &engine, const Table &rows)
{
    // All rows are appended in one transaction, so even a big table costs one commit; any failure
    // stops the process with qFatal, so no test runs on a half-filled file.
    engine.BeginTransaction();
    for (const Stored &r : rows) {
        if (!appendTreeRow(engine, {r.parent, r.name, r.icon}))
            qFatal("cannot append");
        // For a row such as "15—A", 姓名 gets the text after the first "—", here "A"; indexOf gives
        // -1 when there is no "—", and mid(0) then writes the whole name.
        if (isExaminationIcon(r.icon))
            engine.Write(F::姓名, r.name.mid(r.name.indexOf(u"—"_s) + 1));
    }
    if (!engine.Commit())
        qFatal("cannot commit");
}

// Every row, checking that 项目索引 is still the position.
Table read(RecordEngine &engine)
{
    Table t;
    // Records are numbered from 1 and 项目索引 from 0, so record i must hold i - 1; a gap or a repeat
    // left by a deletion stops the test here.
    for (int i = 1; i <= engine.RecordCount(); ++i) {
        engine.GoTo(i);
        if (engine.Read(F::项目索引).toInt() != i - 1)
            qFatal("项目索引 %d at record %d", engine.Read(F::项目索引).toInt(), i);
        t.append(
            {engine.Read(F::父项索引).toInt(), engine.Read(F::项目名称).toString(), engine.Read(F::图片索引).toInt()});
    }
    return t;
}

// An unreadable file gives an empty digest, so two digests of a missing file compare equal.
QByteArray digest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

QByteArray integrity(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    QByteArray result = sqlite3_step(st) == SQLITE_ROW
                            ? QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                            : "no answer";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// Years of months of examinations, in filing order; month m of a year holds `perMonth` examinations.
Table bigTable(int years, int months, int perMonth)
{
    Table t;
    for (int y = 0; y < years; ++y) {
        // The year's position is taken before it is appended, so its months can point at it;
        // months do the same for their examinations. Example: bigTable(2, 3, 40) puts months at 1,
        // 42 and 83 and the second year at 124, since each year is 1 + 3 * 41 rows.
        const int year = int(t.size());
        t.append({-1, RecordSchema::yearFolderName(2000 + y), ClosedFolder});
        for (int m = 1; m <= months; ++m) {
            const int month = int(t.size());
            t.append({year, RecordSchema::monthFolderName(m), ClosedFolder});
            for (int e = 0; e < perMonth; ++e)
                t.append({month, RecordSchema::examinationName(1 + e % 28, u"患者%1"_s.arg(t.size())), e % 2 ? 0 : 2});
        }
    }
    return t;
}

// The file layer of the child that deletes: after a few writes into the
// database file itself (the journal is complete by then) it says so and
// waits to be killed.
struct StallingVfs {
    // real is the default file layer found at install; vfs copies it with only xOpen replaced and
    // is registered as the new default, so RecordEngine picks it up without being told.
    static inline sqlite3_vfs *real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline const sqlite3_io_methods *realMethods = nullptr;
    static inline sqlite3_io_methods methods{};
    static inline int databaseWrites = -1; // counting once armed

    static void install()
    {
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "stalling";
        vfs.xOpen = open;
        sqlite3_vfs_register(&vfs, 1);
    }
    // Only the main database file gets the wrapped methods, so journal writes are not counted; one
    // static copy serves every main file opened, which covers the child's single open.
    static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        const int rc = real->xOpen(real, name, file, flags, outFlags);
        if (rc == SQLITE_OK && file->pMethods && (flags & SQLITE_OPEN_MAIN_DB)) {
            realMethods = file->pMethods;
            methods = *file->pMethods;
            methods.xWrite = write;
            file->pMethods = &methods;
        }
        return rc;
    }
    static int write(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
    {
        // The write reaches the file before it is counted. databaseWrites stays -1 until childMain
        // arms it, so writes made while opening are not counted. On the third counted write the
        // child prints "ready" and flushes, so the parent's waitForReadyRead sees it, then pauses
        // forever. This leaves the file part-changed and the journal on disk until SIGKILL
        // arrives.
        const int rc = realMethods->xWrite(file, data, amount, offset);
        if (databaseWrites >= 0 && ++databaseWrites == 3) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
        return rc;
    }
};

// Runs instead of the tests when main sees DELETION_CHILD; exit code 3 tells the parent the file
// did not open.
int childMain()
{
    StallingVfs::install();
    RecordEngine engine;
    if (!engine.Open(qEnvironmentVariable("DELETION_PATH"), u"db"_s))
        return 3;
    // Armed only after Open, so only the deletion's own writes reach the count of three.
    StallingVfs::databaseWrites = 0;
    RecordDeletion::DeleteSubtree(engine, qEnvironmentVariableIntValue("DELETION_NODE"), QDateTime::currentDateTime());
    return 4; // never reached: the parent kills us first
}

} // namespace

class RecordDeletionTest : public QObject {
    Q_OBJECT

    StoreUnderTest m_store;
    // Each make() takes a fresh number, so no case opens a file left by an earlier one.
    int m_serial = 0;
    QString m_path;
    RecordEngine m_engine;
    QString path() const { return m_path; }
    // The same tests run against a server address or a local .edb file, whichever the store
    // provides.
    void make(const Table &rows)
    {
        m_engine.CloseAll();
        const QString name = u"records"_s + QString::number(++m_serial);
        m_path = m_store.onServer() ? m_store.address(name) : m_store.filePath(name + u".edb"_s);
        if (!CreateRecordDatabase(m_engine, path()) || !m_engine.Open(path(), RecordSchema::DatabaseAlias))
            qFatal("cannot create");
        fill(m_engine, rows);
    }
    QList<DeletionLogEntry> log()
    {
        QList<DeletionLogEntry> entries;
        if (!m_engine.ReadDeletionLog(&entries))
            qFatal("cannot read the log");
        return entries;
    }

private slots:
    // Without the server the whole test case is skipped rather than failed.
    void initTestCase()
    {
        if (m_store.serverMissing())
            QSKIP(qPrintable(PostgresCluster::missingMessage()));
        QVERIFY2(m_store.start(), qPrintable(m_store.error()));
    }
    // Closing after every test function lets the next make() or Open start from nothing.
    void cleanup() { m_engine.CloseAll(); }

    // node is the 0-based position deleted; selection is what SelectionAfterDeletion must return;
    // path, and names in tree order, make up the expected log entry.
    void deleteSubtree_data()
    {
        QTest::addColumn<Table>("table");
        QTest::addColumn<int>("node");
        QTest::addColumn<Table>("after");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("names");

        const Table six = {{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"15—A"_s, 0},
                           {0, u"4月"_s, 4},     {3, u"2—B"_s, 2}, {3, u"9—C"_s, 0}};
        // Deleting node 1 removes positions 1 and 2. 4月 moves from 3 to 1 and its examinations'
        // parent from 3 to 1. Selection 1 is the row that now sits at the deleted position.
        QTest::newRow("a month: the next sibling moves up")
            << six << 1 << Table{{-1, u"2008年"_s, 4}, {0, u"4月"_s, 4}, {1, u"2—B"_s, 2}, {1, u"9—C"_s, 0}} << 1
            << u"2008年\\3月"_s << QStringList{u"A"_s};
        // first(5) is the table without its last row; the selection falls back to node 4, the row
        // before.
        QTest::newRow("the last examination: the node before")
            << six << 5 << six.first(5) << 4 << u"2008年\\4月\\9—C"_s << QStringList{u"C"_s};
        QTest::newRow("an examination with a sibling after it")
            << six << 4 << Table{six[0], six[1], six[2], six[3], {3, u"9—C"_s, 0}} << 4 << u"2008年\\4月\\2—B"_s
            << QStringList{u"B"_s};
        // -1 means nothing is left to select; the log names all three examinations under the year.
        QTest::newRow("the only year: nothing left")
            << six << 0 << Table{} << -1 << u"2008年"_s << QStringList{u"A"_s, u"B"_s, u"C"_s};
        // The only examination of a month leaves the empty month.
        QTest::newRow("the only examination of a month")
            << six << 2 << Table{six[0], six[1], {0, u"4月"_s, 4}, {2, u"2—B"_s, 2}, {2, u"9—C"_s, 0}} << 1
            << u"2008年\\3月\\15—A"_s << QStringList{u"A"_s};

        const Table years = {{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"15—A"_s, 0}, {-1, u"2007年"_s, 4},
                             {3, u"1月"_s, 4},     {4, u"1—D"_s, 2}, {4, u"2—E"_s, 0}};
        // Deleting 2007年 at 3 removes rows 3 to 6, and the selection goes to 2008年 at 0.
        QTest::newRow("the last of several years: the new last year")
            << years << 3 << years.first(3) << 0 << u"2007年"_s << QStringList{u"D"_s, u"E"_s};
        QTest::newRow("a year with a year after it")
            << years << 0 << Table{{-1, u"2007年"_s, 4}, {0, u"1月"_s, 4}, {1, u"1—D"_s, 2}, {1, u"2—E"_s, 0}} << 0
            << u"2008年"_s << QStringList{u"A"_s};
        // 2月 sits at 6 with 8—F under it; removing rows 4 and 5 puts 2月 at 4, so 8—F's parent
        // becomes 4.
        QTest::newRow("a month of a later year: parents move too")
            << Table{years[0], years[1], years[2], years[3], years[4], years[5], {3, u"2月"_s, 4}, {6, u"8—F"_s, 0}}
            << 4 << Table{years[0], years[1], years[2], years[3], {3, u"2月"_s, 4}, {4, u"8—F"_s, 0}} << 4
            << u"2007年\\1月"_s << QStringList{u"D"_s};

        // An expanded month (stored open) losing an examination is stored collapsed.
        QTest::newRow("the stored icon of an expanded month")
            << Table{{-1, u"2008年"_s, 6}, {0, u"3月"_s, 6}, {1, u"15—A"_s, 0}, {1, u"16—B"_s, 2}} << 2
            << Table{{-1, u"2008年"_s, 6}, {0, u"3月"_s, 4}, {1, u"16—B"_s, 2}} << 2 << u"2008年\\3月\\15—A"_s
            << QStringList{u"A"_s};
    }
    void deleteSubtree()
    {
        QFETCH(Table, table);
        QFETCH(int, node);
        QFETCH(Table, after);
        QFETCH(int, selection);
        QFETCH(QString, path);
        QFETCH(QStringList, names);
        make(table);
        // The parent is taken from the table before the deletion, because positions shift
        // afterwards.
        const int parent = table[node].parent;
        // A fixed time lets the log entry be compared exactly.
        const QDateTime when(QDate(2026, 12, 13), QTime(9, 30, 5));
        const RecordDeletion::Outcome outcome = RecordDeletion::DeleteSubtree(m_engine, node, when);
        QVERIFY2(outcome.ok, qPrintable(outcome.failure.detail));
        QCOMPARE(outcome.first, node);
        QCOMPARE(read(m_engine), after);
        QCOMPARE(RecordDeletion::SelectionAfterDeletion(m_engine, node, parent), selection);
        // Exactly one entry, whose count equals the number of names.
        QCOMPARE(log(), (QList<DeletionLogEntry>{{when, path, int(names.size()), names}}));
        // The stored state of a folder that lost children is collapsed.
        if (parent >= 0 && table[parent].icon == OpenFolder) {
            m_engine.GoTo(parent + 1);
            QCOMPARE(m_engine.Read(F::选中图片索引).toInt(), 5);
            QCOMPARE(m_engine.Read(F::展开项目).toBool(), false);
        }
    }

    // A -1 in day, month or year means that count is not checked for the row.
    void counts_data()
    {
        QTest::addColumn<Table>("table");
        QTest::addColumn<int>("node");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        const Table days = {{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"1—A"_s, 0}, {1, u"12—B"_s, 2},
                            {1, u"1—C"_s, 2},     {0, u"4月"_s, 4}, {5, u"1—D"_s, 0}, {-1, u"2009年"_s, 4},
                            {7, u"3月"_s, 4},     {8, u"1—E"_s, 0}};
        // 1—A and 1—C share day 1 under 3月, so 2; 12—B is alone on its day, so 1; 3月 holds three
        // examinations.
        QTest::newRow("1—A beside 12—B and 1—C") << days << 2 << 2 << -1 << -1;
        QTest::newRow("12—B") << days << 3 << 1 << -1 << -1;
        QTest::newRow("a month of three") << days << 1 << -1 << 3 << -1;
        const Table year = {{-1, u"2008年"_s, 4}, {0, u"3月"_s, 4}, {1, u"1—A"_s, 0},     {1, u"2—B"_s, 2},
                            {1, u"3—C"_s, 0},     {0, u"4月"_s, 4}, {5, u"1—D"_s, 0},     {5, u"2—E"_s, 0},
                            {5, u"3—F"_s, 0},     {5, u"4—G"_s, 2}, {-1, u"2009年"_s, 4}, {10, u"1月"_s, 4},
                            {11, u"5—H"_s, 0}};
        // 2008年 holds 3 examinations in 3月 and 4 in 4月, so 7; 2009年 holds one month with one
        // examination.
        QTest::newRow("a year of 3 + 4") << year << 0 << -1 << -1 << 7;
        QTest::newRow("the last year, the last month") << year << 11 << -1 << 1 << -1;
        QTest::newRow("the last year") << year << 10 << -1 << -1 << 1;
    }
    void counts()
    {
        QFETCH(Table, table);
        QFETCH(int, node);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        make(table);
        // DayCount takes the parent's position and the day DayOf reads from the name; MonthCount
        // and YearCount take the folder's node.
        if (day >= 0)
            QCOMPARE(RecordDeletion::DayCount(m_engine, table[node].parent, RecordDeletion::DayOf(table[node].name)),
                     day);
        if (month >= 0)
            QCOMPARE(RecordDeletion::MonthCount(m_engine, node), month);
        if (year >= 0)
            QCOMPARE(RecordDeletion::YearCount(m_engine, node), year);
    }

    // A deletion that cannot be written leaves the table and the log as they
    // were: the log row is part of the deletion's transaction.
    void failedDeletionWritesNoLog()
    {
        // FailingWritesVfs refuses writes to a local file, so there is nothing to refuse on the
        // server.
        if (m_store.onServer())
            QSKIP("a write the file's disk refuses");
        FailingWritesVfs vfs;
        const Table table = bigTable(2, 3, 40);
        make(table);
        // A first deletion that succeeds puts one row in the log, so the checks below show the
        // failed one neither adds a row nor removes one.
        QVERIFY(RecordDeletion::DeleteSubtree(m_engine, 1, QDateTime::currentDateTime()).ok);
        QCOMPARE(log().size(), 1);
        const Table before = read(m_engine);
        vfs.arm();
        // Node 1 held 41 rows, so the first deletion shifted later rows up by 41. The old third
        // month at 83 is now node 42.
        const RecordDeletion::Outcome outcome =
            RecordDeletion::DeleteSubtree(m_engine, 42, QDateTime::currentDateTime());
        vfs.disarm();
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.failure.detail.isEmpty());
        // The next change starts from the file as it is.
        QVERIFY(m_engine.BeginTransaction());
        QVERIFY(m_engine.Rollback());
        QCOMPARE(read(m_engine), before);
        QCOMPARE(log().size(), 1);
        // Reopening shows that the file on disk, not just the engine's view, is unchanged.
        m_engine.CloseAll();
        QVERIFY(m_engine.Open(path(), RecordSchema::DatabaseAlias));
        QCOMPARE(read(m_engine), before);
        QCOMPARE(log().size(), 1);
    }

    // A file made before the log existed gets the table with its first deletion.
    void fileWithoutLogGetsOne()
    {
        if (m_store.onServer())
            QSKIP("files made before the log");
        make(bigTable(1, 2, 3));
        // The engine is closed before the table is dropped, so the file is changed with no engine
        // connection open.
        m_engine.CloseAll();
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "DROP TABLE deletion_log", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        QVERIFY(m_engine.Open(path(), RecordSchema::DatabaseAlias));
        // Without the table the log reads as empty rather than failing.
        QVERIFY(log().isEmpty());
        // Node 1 is the first month of bigTable(1, 2, 3) and holds 患者2 to 患者4.
        QVERIFY(RecordDeletion::DeleteSubtree(m_engine, 1, QDateTime::currentDateTime()).ok);
        QCOMPARE(log().size(), 1);
        QCOMPARE(log().first().names, (QStringList{u"患者2"_s, u"患者3"_s, u"患者4"_s}));
        m_engine.CloseAll();
        // Reopening shows that a file with the newly made table still opens.
        QVERIFY(m_engine.Open(path(), RecordSchema::DatabaseAlias));
    }

    // kill -9 while the deletion writes into the database file: the next open
    // rolls the journal back, and the file is whole.
    void killedHalfWayLeavesTheDatabaseAsBefore()
    {
        if (m_store.onServer())
            QSKIP("the file's journal: test_record_engine kills a client of the server half-way");
        const Table table = bigTable(2, 6, 150);
        make(table);
        m_engine.CloseAll();
        QFile::remove(RecordStorage::lockPathFor(path()));
        // The digest is taken with the engine closed, so before is the file the child will find.
        const QByteArray before = digest(path());
        const int node = 1 + 2 * 151; // the third month of the first year
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DELETION_CHILD"_s, u"1"_s);
        env.insert(u"DELETION_PATH"_s, path());
        env.insert(u"DELETION_NODE"_s, QString::number(node));
        child.setProcessEnvironment(env);
        // The child is this same binary; main sends it to childMain because DELETION_CHILD is set.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readLine(), QByteArray("ready\n"));
        // With a journal present and the file's digest already changed, the equal table read later
        // shows a rollback, not a file that was never touched.
        QVERIFY(QFile::exists(path() + u"-journal"_s)); // caught half-way
        QVERIFY(digest(path()) != before);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));

        // The open rolls back the journal the child left. The log must be empty because its row
        // belonged to the same transaction.
        QVERIFY(m_engine.Open(path(), RecordSchema::DatabaseAlias));
        QCOMPARE(read(m_engine), table);
        QVERIFY(log().isEmpty());
        m_engine.CloseAll();
        // Checked after CloseAll, on the file alone.
        QCOMPARE(integrity(path()), QByteArray("ok"));
    }
};

int main(int argc, char **argv)
{
    // The child branch comes before QCoreApplication and QTest, so the child runs only the
    // deletion.
    if (qEnvironmentVariableIsSet("DELETION_CHILD"))
        return childMain();
    QCoreApplication app(argc, argv);
    RecordDeletionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RecordDeletionTest.moc"
