// Record store at scale: opening a database and building the tree index,
// lookups, aggregates and deleting a month with renumbering, each beside a
// floor measured in the same run on the same file (the sqlite3 command line,
// or SQL straight through SQLite's C API).
#include "BenchFigures.h"
#include "BenchSample.h"
#include "RecordDatabaseSession.h"
#include "RecordDatabaseUpgrade.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordTreeIndex.h"
#include "SampleRecords.h"
#include "SearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

using Bench::median;
using Bench::medianMs;
using Bench::residentKb;
using Bench::timeMs;

QString ensureSample(const QString &dir, int examinations)
{
    return Bench::ensureSample(out, dir, examinations);
}

void row(const QString &what, double ours, double floor, const QString &unit = u"ms"_s)
{
    Bench::row(out, what, ours, floor, unit, 44, 2);
}

// Opens a fresh connection, runs every statement in sql through one sqlite3_exec, and closes it. A
// whole BEGIN ... COMMIT script therefore goes in one call, and any timing around it includes the
// open and the close.
void rawExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The search index's triggers run in the same statements and need its tokenizer.
    SearchIndex::registerTokenizer(db);
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        out << "floor statement failed: " << sqlite3_errmsg(db) << Qt::endl;
    sqlite3_close(db);
}

// For each repeat, binds a random value below 100000 to ?1 and steps until the rows run out. It
// returns milliseconds for all repeats, so callers divide by the count.
double rawQueryMs(const QString &path, const QByteArray &sql, int repeat)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    QRandomGenerator random(7);
    const double ms = timeMs([&] {
        for (int i = 0; i < repeat; ++i) {
            sqlite3_bind_int(st, 1, int(random.bounded(100000)));
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
            sqlite3_reset(st);
        }
    });
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ms;
}

// Drops the file's pages from the page cache, as after a reboot.
void dropFromCache(const QString &path)
{
    // fdatasync writes dirty pages back first, because POSIX_FADV_DONTNEED does not drop pages
    // that are not yet written. Offset and length 0 cover the whole file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void warmCache(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Reads in 8 MiB pieces to the end, which brings the whole file into the page cache.
    while (!f.read(8 << 20).isEmpty()) {
    }
}

// A copy of the sample with a covering index on the tree's columns in tree
// order: what the sqlite3 shell reads for the floor. Kept beside the sample.
QString floorCopy(const QString &path)
{
    const QString copy = path + u".floor"_s;
    // The copy and its index are reused when they already exist, so the index is written only once
    // per sample.
    if (!QFileInfo::exists(copy)) {
        out << "writing " << copy << " ..." << Qt::endl;
        QFile::copy(path, copy);
        rawExec(copy, "CREATE INDEX floor_tree ON records(rid, c3, c11, c4, c5)");
    }
    return copy;
}

double floorMs(const QString &copy, bool cold)
{
    if (cold)
        dropFromCache(copy);
    return timeMs([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        // The floor is a whole sqlite3 process reading the four tree columns in rid order through
        // the covering index, with its output discarded.
        p.start(u"sqlite3"_s, {copy, u"SELECT c3, c11, c4, c5 FROM records INDEXED BY floor_tree ORDER BY rid"_s});
        p.waitForFinished(-1);
    });
}

// openMs, treeMs, rssMb and nodes come from the child's printed line. totalMs is the parent's wall
// time around the whole child process.
struct LoginFigures {
    double openMs = 0;
    double treeMs = 0;
    double totalMs = 0;
    double rssMb = 0;
    int nodes = 0;
};

// In a fresh process, as a user logs in: the child opens the database through
// the session (the tree is read while the rows are checked) and prints its
// figures.
LoginFigures loginInFreshProcess(const QString &path, bool cold)
{
    if (cold)
        dropFromCache(path);
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {u"--login"_s, path});
    p.waitForFinished(-1);
    LoginFigures f;
    f.totalMs = double(t.nsecsElapsed()) / 1e6;
    // The child prints four numbers separated by spaces. Any other output leaves all figures but
    // totalMs at zero.
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() == 4) {
        f.openMs = parts.at(0).toDouble();
        f.treeMs = parts.at(1).toDouble();
        f.rssMb = parts.at(2).toDouble();
        f.nodes = parts.at(3).toInt();
    }
    return f;
}

int loginChild(const QString &path)
{
    // Resident memory is sampled before the session exists and after the tree is built. KB over
    // 1024 gives MB: 51200 KB is 50 MB.
    const long before = residentKb();
    RecordDatabaseSession session;
    RecordTreeIndex tree;
    const double o = timeMs([&] { session.open(path); });
    // buildTree follows open, so the tree time excludes opening the database.
    const double t = timeMs([&] { tree = session.buildTree(); });
    out << o << ' ' << t << ' ' << double(residentKb() - before) / 1024.0 << ' ' << tree.size() << Qt::endl;
    return 0;
}

void benchLoad(const QString &path, int examinations)
{
    out << Qt::endl
        << "== " << examinations << " examinations, " << QFileInfo(path).size() / (1024 * 1024) << " MB" << Qt::endl;
    const QString copy = floorCopy(path);
    const int runs = 7;
    // Cached runs come first, with both files read in beforehand. Cold runs drop each file from
    // the cache before every floor and every login.
    for (bool cold : {false, true}) {
        if (!cold) {
            warmCache(path);
            warmCache(copy);
        }
        std::vector<double> floors, opens, trees, totals, inside, rss;
        int nodes = 0;
        for (int run = 0; run < runs; ++run) {
            floors.push_back(floorMs(copy, cold));
            const LoginFigures f = loginInFreshProcess(path, cold);
            opens.push_back(f.openMs);
            trees.push_back(f.treeMs);
            // The per-run sum, so its median is not the sum of the two medians.
            inside.push_back(f.openMs + f.treeMs);
            totals.push_back(f.totalMs);
            rss.push_back(f.rssMb);
            // Keeps the last run's node count, taken from the same file as every other run.
            nodes = f.nodes;
        }
        const double floor = median(floors);
        const QString cache = cold ? u" (cache dropped)"_s : u" (file cached)"_s;
        out << "tree nodes: " << nodes << cache << Qt::endl;
        row(u"open, rows checked meanwhile"_s + cache, median(opens), floor);
        row(u"reading the tree"_s, median(trees), floor);
        row(u"open + tree"_s, median(inside), floor);
        row(u"open + tree, whole fresh process"_s, median(totals), floor);
        out << qSetFieldWidth(44) << Qt::left << u"resident memory growth"_s << qSetFieldWidth(0)
            << QString::asprintf("%10.1f MB   limit 150 MB", median(rss)) << Qt::endl;
    }
}

void benchLookups(const QString &path)
{
    RecordEngine engine;
    engine.Open(path, RecordSchema::DatabaseAlias);
    const int n = engine.RecordCount();
    const int lookups = 2000;
    QRandomGenerator random(7);
    // GoToNode: first record, then find forward the node index.
    const double ours = timeMs([&] {
        for (int i = 0; i < lookups; ++i) {
            engine.GoFirst();
            // Node indexes are drawn below the record count, and one field is read after each
            // find.
            engine.Find(Condition::equal(RecordField::项目索引, int(random.bounded(n))));
            engine.Read(RecordField::项目名称);
        }
    });
    engine.CloseAll();
    // The floor is a single-column lookup by c2. Both totals are divided by lookups and shown in
    // microseconds.
    const double floor = rawQueryMs(path, "SELECT c11 FROM records WHERE c2 = ?1", lookups);
    row(u"GoToNode lookup (per lookup)"_s, ours * 1000 / lookups, floor * 1000 / lookups, u"us"_s);

    engine.Open(path, RecordSchema::DatabaseAlias);
    // Each figure is the median of 50 single calls in milliseconds, shown in microseconds below.
    const double lastYear =
        medianMs(50, [&] { engine.MaxValue(RecordField::项目索引, Condition::equal(RecordField::父项索引, -1)); });
    // Computed once, untimed: the largest index among records with parent -1 scopes the month
    // query, and the month found under it scopes the count.
    const double yearIndex = engine.MaxValue(RecordField::项目索引, Condition::equal(RecordField::父项索引, -1));
    const double lastMonth = medianMs(
        50, [&] { engine.MaxValue(RecordField::项目索引, Condition::equal(RecordField::父项索引, yearIndex)); });
    const double nextNumber = medianMs(50, [&] { engine.MaxValue(RecordField::项目编号); });
    const double monthIndex =
        engine.MaxValue(RecordField::项目索引, Condition::equal(RecordField::父项索引, yearIndex));
    const double count = medianMs(50, [&] { engine.Count(Condition::equal(RecordField::父项索引, monthIndex)); });
    engine.CloseAll();
    // The total over 50 queries divided by 50 gives milliseconds per query. This one max query is
    // the floor for all three MaxValue rows.
    const double rawMax = rawQueryMs(path, "SELECT max(c2) FROM records WHERE c3 = -1", 50) / 50;
    const double rawCount =
        rawQueryMs(path, "SELECT count(*) FROM records WHERE c3 = (SELECT max(c2) FROM records WHERE c3 = -1)", 50) /
        50;
    row(u"MaxValue(项目索引, 父项索引 = -1)"_s, lastYear * 1000, rawMax * 1000, u"us"_s);
    row(u"MaxValue(项目索引, 父项索引 = year)"_s, lastMonth * 1000, rawMax * 1000, u"us"_s);
    row(u"MaxValue(项目编号)"_s, nextNumber * 1000, rawMax * 1000, u"us"_s);
    row(u"Count(父项索引 = month)"_s, count * 1000, rawCount * 1000, u"us"_s);
}

// Deletes the month in the middle of the table and renumbers the records after
// it with the engine's operations, inside one transaction.
void benchDeleteMonth(const QString &path)
{
    // Each side works on its own fresh copy, so both delete from identical tables.
    const QString ours = path + u".delete-ours"_s;
    const QString raw = path + u".delete-raw"_s;
    QFile::remove(ours);
    QFile::remove(raw);
    QFile::copy(path, ours);
    QFile::copy(path, raw);

    RecordEngine engine;
    engine.Open(ours, RecordSchema::DatabaseAlias);
    // A month folder near the middle.
    engine.GoTo(engine.RecordCount() / 2);
    engine.GoFirst();
    int a = engine.RecordCount() / 2;
    // a stays one below the record number of the folder finally found. For example, a folder found
    // at record 100001 gives a = 100000. The loop skips until it finds a closed folder whose
    // parent is not -1.
    engine.GoTo(a + 1);
    while (engine.Read(RecordField::图片索引).toInt() != ClosedFolder ||
           engine.Read(RecordField::父项索引).toInt() == -1) {
        engine.Skip();
        ++a;
    }
    const int p = engine.Read(RecordField::父项索引).toInt();
    int L = 0, n = 0;
    const double ms = timeMs([&] {
        engine.BeginTransaction();
        // M is the largest index. F is the smallest index after a whose parent is at most p. An F
        // of 0 is taken as no such record, so the span runs to M. With a = 100000 and F = 101501,
        // L is 101500 and n is 1501.
        const int M = int(engine.MaxValue(RecordField::项目索引));
        const int F = int(
            engine.MinValue(RecordField::项目索引, Condition(RecordField::项目索引, Condition::Op::Greater, a)
                                                       .also(RecordField::父项索引, Condition::Op::LessOrEqual, p)));
        L = F == 0 ? M : F - 1;
        n = L - a + 1;
        // Deletes every index from a to L. PurgeDeleted runs before the loop, so the walk sees the
        // table after the removal.
        engine.Delete(Condition(RecordField::项目索引, Condition::Op::GreaterOrEqual, a)
                          .also(RecordField::项目索引, Condition::Op::LessOrEqual, L));
        engine.PurgeDeleted();
        int renumbered = 0;
        // Walks forward from record a + 1 and stops once the M - L indexes above the span have
        // been renumbered. Each drops by n, and a parent drops by n only when it is above p, since
        // parents at or below p lie before the deleted span.
        for (int r = a + 1; r <= engine.RecordCount() && renumbered < M - L; ++r) {
            engine.GoTo(r);
            const int v = engine.Read(RecordField::项目索引).toInt();
            if (v >= L + 1 && v <= M) {
                engine.Write(RecordField::项目索引, v - n);
                const int w = engine.Read(RecordField::父项索引).toInt();
                if (w > p)
                    engine.Write(RecordField::父项索引, w - n);
                ++renumbered;
            }
        }
        engine.Commit();
    });
    const int after = engine.RecordCount();
    engine.CloseAll();
    // The same work as one SQL script. The large-value rows are deleted first, while their records
    // still exist to select by c2. The c3 update runs before the c2 update because it selects rows
    // by the old c2.
    const QByteArray sql = "BEGIN;"
                           "DELETE FROM large_19 WHERE rid IN (SELECT rid FROM records WHERE c2 BETWEEN " +
                           QByteArray::number(a) + " AND " + QByteArray::number(L) +
                           ");"
                           "DELETE FROM large_20 WHERE rid IN (SELECT rid FROM records WHERE c2 BETWEEN " +
                           QByteArray::number(a) + " AND " + QByteArray::number(L) +
                           ");"
                           "DELETE FROM large_25 WHERE rid IN (SELECT rid FROM records WHERE c2 BETWEEN " +
                           QByteArray::number(a) + " AND " + QByteArray::number(L) +
                           ");"
                           "DELETE FROM records WHERE c2 BETWEEN " +
                           QByteArray::number(a) + " AND " + QByteArray::number(L) +
                           ";"
                           "UPDATE records SET c3 = c3 - " +
                           QByteArray::number(n) + " WHERE c2 > " + QByteArray::number(L) + " AND c3 > " +
                           QByteArray::number(p) +
                           ";"
                           "UPDATE records SET c2 = c2 - " +
                           QByteArray::number(n) + " WHERE c2 > " + QByteArray::number(L) +
                           ";"
                           "COMMIT;";
    // Timed with the connection's open and close included.
    const double floor = timeMs([&] { rawExec(raw, sql.constData()); });
    out << "deleted month at index " << a << ": " << n << " records, " << after << " left" << Qt::endl;
    row(u"delete a month + renumber (engine operations)"_s, ms, floor);
    QFile::remove(ours);
    QFile::remove(raw);
}

// Upgrades an old-layout copy of the sample (科别 and 住址, no 地址标识), which
// rebuilds every record in the current layout; the floor is SQLite copying the
// same file with VACUUM INTO. Files of the old layouts were written before
// the search index existed.
void benchUpgrade(const QString &path)
{
    const QString old = path + u".old-layout"_s;
    const QString sort = path + u".sort"_s;
    const QString vacuumed = path + u".vacuumed"_s;
    // Leftovers from an earlier run are removed, since QFile::copy would not overwrite them.
    for (const QString &f : QStringList{old, old + u".bak"_s, sort, vacuumed})
        QFile::remove(f);
    QFile::copy(path, old);
    Bench::dropSearchIndex(old, false);
    // Renames three fields in the copy's field table, so the engine finds the older names when it
    // opens the file.
    rawExec(old, "UPDATE fields SET name = '科别' WHERE name = '送检科室';"
                 "UPDATE fields SET name = '住址' WHERE name = '地址';"
                 "UPDATE fields SET name = '旧标识' WHERE name = '地址标识';");
    RecordEngine engine;
    engine.Open(old, RecordSchema::DatabaseAlias);
    RecordDatabaseUpgrade::Result result;
    const double ms =
        timeMs([&] { result = RecordDatabaseUpgrade::run(engine, RecordSchema::DatabaseAlias, old, sort); });
    const int records = engine.RecordCount();
    engine.CloseAll();
    const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(vacuumed) + "'";
    // VACUUM INTO writes a new copy of the sample, read from the untouched original.
    const double floor = timeMs([&] { rawExec(path, sql.constData()); });
    out << "upgrade " << (result.ok ? "ok" : "FAILED") << ", " << records << " records copied" << Qt::endl;
    row(u"upgrade with copy (backup included)"_s, ms, floor);
    for (const QString &f : QStringList{old, old + u".bak"_s, old + u".lock"_s, sort, vacuumed})
        QFile::remove(f);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Login runs re-enter this executable with --login and a path. In that case it only prints its
    // figures and exits.
    if (args.size() == 3 && args.at(1) == u"--login"_s)
        return loginChild(args.at(2));
    // Sizes to measure: bench_records [EXAMINATIONS ...]
    std::vector<int> sizes;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = false;
        const int n = args.at(i).toInt(&ok);
        // Any argument that is not a positive integer ends the run with status 2.
        if (!ok || n < 1) {
            out << "usage: bench_records [EXAMINATIONS ...]" << Qt::endl;
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {10000, 200000};
    const QString dir = Bench::sampleFolder();
    out << "record store benchmark; samples in " << dir << " (kept between runs)" << Qt::endl;
    for (int n : sizes) {
        const QString path = ensureSample(dir, n);
        if (path.isEmpty())
            return 1;
        benchLoad(path, n);
        benchLookups(path);
        // The delete runs at 200,000 examinations or more, and the upgrade only at exactly
        // 200,000. The default 10,000 gets neither.
        if (n >= 200000) {
            benchDeleteMonth(path);
            if (n <= 200000)
                benchUpgrade(path);
        }
    }
    return 0;
}
