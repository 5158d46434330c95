// Record search at scale: searches by name and keyword from the search index,
// building the index once on a database written before it existed, and what
// the index adds to filing and to the file, each beside a floor measured in
// the same run on the same file (an sqlite3 LIKE scan of the same fields, or
// the sqlite3 command line reading the texts the index is made from).
//
//   bench_search [DATABASE]
//
// DATABASE is a record database without the search index; without it one of
// 1,000,000 examinations is made once in $CHENGYING_BENCH_DATA (or the temp
// folder) and kept. The run works on a copy beside it.
#include "BenchFigures.h"
#include "BenchSample.h"
#include "BenchSql.h"
#include "Filing.h"
#include "LocalZone.h"
#include "RecordDatabaseSession.h"
#include "RecordSchema.h"
#include "RecordSearch.h"
#include "SampleRecords.h"
#include "SearchCursor.h"
#include "SearchIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

using Bench::cliMedianMs;
using Bench::cliMs;
using Bench::keywordScan;
using Bench::median;
using Bench::medianMs;
using Bench::timeMs;

// Passes this file's label width (46) and two decimals on to Bench::row.
void row(const QString &what, double ours, double floor, const QString &unit = u"ms"_s)
{
    Bench::row(out, what, ours, floor, unit, 46, 2);
}

// Keeps one sample per examination count, named search-N-older.edb, and reuses it when present. A
// new sample is written under a temporary name, has its search index dropped, and only then takes
// the final name. A half-made or still-indexed file therefore never sits under the name a later
// run reuses.
QString ensureSample(const QString &dir, int examinations)
{
    const QString path = QDir(dir).filePath(u"search-%1-older.edb"_s.arg(examinations));
    if (QFileInfo::exists(path))
        return path;
    out << "writing " << examinations << " examinations to " << path << " ..." << Qt::endl;
    QString error;
    const QString made = path + u".new.edb"_s;
    if (!SampleRecords::write(made, examinations, 1, &error) || !Bench::dropSearchIndex(made, true) ||
        !QFile::rename(made, path)) {
        out << "cannot write the sample: " << error << Qt::endl;
        return {};
    }
    // The lock file is named after the temporary path, so the rename does not carry it along.
    QFile::remove(made + u".lock"_s);
    return path;
}

// Builds one examination in which only the name and address depend on i; every other field is
// fixed. For example, entry(3) gives the name 测试病人3 and the address A100003.
ExaminationEntry entry(int i)
{
    ExaminationEntry e;
    e.name = u"测试病人"_s + QString::number(i);
    e.sexText = u"女"_s;
    e.age = u"35"_s;
    e.ageUnitCaption = u"岁"_s;
    e.addressCaption = u"住院号"_s;
    e.address = u"A"_s + QString::number(100000 + i);
    e.findings =
        u"肝脏大小形态正常，包膜光整，实质回声均匀，肝内管道结构清晰。\r\n胆囊大小正常，壁光滑，腔内未见异常回声。"_s;
    e.impression = u"1、肝胆未见明显异常"_s;
    e.time = QDateTime(QDate(2024, 12, 31), QTime(16, 30));
    e.referringDoctor = u"刘医生"_s;
    e.examiningDoctor = u"周明"_s;
    e.department = u"内科"_s;
    return e;
}

// One filing at a time, as the doctor files them; the median of `count`.
struct FilingTimes {
    // Both fields are in milliseconds.
    double median = 0;
    double worst = 0;
};

// Files count examinations, numbered from first, one call at a time. The session is made current
// before each call. Filings over 100 ms are printed as they happen. count must be at least 1,
// because the slowest time is read by dereferencing max_element.
FilingTimes filingMs(RecordDatabaseSession &session, int count, int first)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i) {
        session.makeCurrent();
        v.push_back(timeMs([&] {
            if (!Filing::FileExamination(session.engine(), entry(first + i)).ok)
                out << "filing failed: " << session.engine().lastError() << Qt::endl;
        }));
        if (v.back() > 100)
            out << "   filing #" << i + 1 << " took " << QString::asprintf("%.0f ms", v.back()) << Qt::endl;
    }
    return {median(v), *std::max_element(v.begin(), v.end())};
}

// A labelled search: criteria for RecordSearch, and the SQL the sqlite3 command line runs as its
// floor.
struct Probe {
    QString what;
    SearchCriteria criteria;
    QString floorSql;
};

} // namespace

int main(int argc, char **argv)
{
    // Pins the local zone before the application object exists.
    LocalZone::fixOnce(); // as the workstation does
    QCoreApplication app(argc, argv);
    const QString dir = Bench::sampleFolder();
    // A database named on the command line is used as it stands; otherwise the kept
    // 1,000,000-examination sample is found or written.
    const QString older = argc > 1 ? QString::fromLocal8Bit(argv[1]) : ensureSample(dir, 1000000);
    if (older.isEmpty())
        return 1;
    // The work copy sits beside the source file. The old copy and its lock go first, because
    // QFile::copy does not overwrite an existing file.
    const QString work = QFileInfo(older).absolutePath() + u"/search-bench-work.edb"_s;
    QFile::remove(work);
    QFile::remove(work + u".lock"_s);
    if (!QFile::copy(older, work)) {
        out << "cannot copy " << older << Qt::endl;
        return 1;
    }
    // Taken on the untouched copy, so the growth printed later covers the 15 filings made before
    // the build as well as the index.
    const qint64 sizeBefore = QFileInfo(work).size();

    // Warm the file cache for both sides.
    cliMs(work, u"SELECT count(*), sum(length(c12)) FROM records"_s);
    cliMs(work, u"SELECT sum(length(v)) FROM large_19"_s);
    cliMs(work, u"SELECT sum(length(v)) FROM large_20"_s);

    RecordDatabaseSession session;
    int examinations = 0;
    double openMs = timeMs([&] { session.open(work); });
    session.makeCurrent();
    examinations = session.engine().RecordCount();
    out << "record search benchmark on " << older << Qt::endl
        << "== " << examinations << " records, " << sizeBefore / (1024 * 1024) << " MB, written without the index"
        << Qt::endl;
    // The build timing and the with/without filing comparison both need a file without the index,
    // so one that already has it ends the run.
    if (session.engine().HasSearchIndex()) {
        out << "the database already has the search index; give one written without it" << Qt::endl;
        return 1;
    }
    // Fifteen baseline filings, entries 0 to 14. The session is closed afterwards so the
    // command-line read below runs with the file closed.
    const FilingTimes fileWithout = filingMs(session, 15, 0);
    session.close();

    // The index is made from the searched texts: reading them all is its floor.
    const double readTextsRaw =
        cliMs(work, u"SELECT sum(length(r.c11 || r.c12 || r.c17 || r.c18 || r.c22 || r.c23 || r.c24)),"
                    " sum((SELECT length(v) FROM large_19 WHERE rid = r.rid)),"
                    " sum((SELECT length(v) FROM large_20 WHERE rid = r.rid)),"
                    " sum((SELECT length(v) FROM large_21 WHERE rid = r.rid)) FROM records r"_s);
    double buildMs = 0;
    // This reopen's time is the one printed as "open (older file, before the index)".
    openMs = timeMs([&] { session.open(work); });
    buildMs = timeMs([&] {
        if (!session.buildSearchIndex())
            out << "build failed: " << session.engine().lastError() << Qt::endl;
    });
    // Read right after the build, before the 200 filings below add their own rows.
    const qint64 sizeAfter = QFileInfo(work).size();
    out << qSetFieldWidth(46) << Qt::left << u"open (older file, before the index)"_s << qSetFieldWidth(0)
        << QString::asprintf("%10.2f ms", openMs) << Qt::endl;
    row(u"build the search index once, at login"_s, buildMs, readTextsRaw);
    out << "   (floor: sqlite3 reading every text the index is made from)" << Qt::endl;
    // The growth is a percentage of the starting size. For example, 1000 MB becoming 1150 MB
    // prints +15.0 %.
    out << qSetFieldWidth(46) << Qt::left << u"file size"_s << qSetFieldWidth(0) << sizeBefore / (1024 * 1024)
        << " MB -> " << sizeAfter / (1024 * 1024) << " MB (+"
        << QString::asprintf("%.1f", 100.0 * double(sizeAfter - sizeBefore) / double(sizeBefore)) << " %)" << Qt::endl;
    // Enough filings to meet the index's merges of what the build left.
    const FilingTimes fileWith = filingMs(session, 200, 100);
    // Entries start at 100, so these names and numbers differ from the 15 baseline filings (0 to
    // 14).
    row(u"file one examination, with the index"_s, fileWith.median, fileWithout.median);
    row(u"the slowest of 200 filings after the build"_s, fileWith.worst, fileWithout.worst);
    out << "   (floor: the same filings into the same file before the index existed, median and slowest of 15)"
        << Qt::endl;
    session.close();
    // A timed reopen of the file that now carries the index.
    openMs = timeMs([&] { session.open(work); });
    out << qSetFieldWidth(46) << Qt::left << u"open (with the index)"_s << qSetFieldWidth(0)
        << QString::asprintf("%10.2f ms", openMs) << Qt::endl;
    session.close();

    // Each probe pairs a search with its floor. The name probes scan column c12 with LIKE, the sex
    // probe compares c13 with 1, and the other keywords use the keyword scan over the searched
    // fields.
    const QList<Probe> probes = {
        {u"name, two characters 王伟"_s, SearchCriteria::fromTexts(u"王伟"_s, {}, {}, {}),
         u"SELECT rid FROM records WHERE c12 LIKE '%王伟%'"_s},
        {u"name, three characters 欧阳娜"_s, SearchCriteria::fromTexts(u"欧阳娜"_s, {}, {}, {}),
         u"SELECT rid FROM records WHERE c12 LIKE '%欧阳娜%'"_s},
        {u"name, one character 霞"_s, SearchCriteria::fromTexts(u"霞"_s, {}, {}, {}),
         u"SELECT rid FROM records WHERE c12 LIKE '%霞%'"_s},
        {u"keyword, three characters 欧阳秀"_s, SearchCriteria::fromTexts({}, {}, {}, u"欧阳秀"_s),
         keywordScan(u"欧阳秀"_s)},
        {u"keyword, three characters 急诊科"_s, SearchCriteria::fromTexts({}, {}, {}, u"急诊科"_s),
         keywordScan(u"急诊科"_s)},
        {u"keyword, five characters 子宫前位，"_s, SearchCriteria::fromTexts({}, {}, {}, u"子宫前位，"_s),
         keywordScan(u"子宫前位，"_s)},
        {u"keyword, one character 肝"_s, SearchCriteria::fromTexts({}, {}, {}, u"肝"_s), keywordScan(u"肝"_s)},
        {u"keyword, one character 霞"_s, SearchCriteria::fromTexts({}, {}, {}, u"霞"_s), keywordScan(u"霞"_s)},
        {u"keyword 男 (the sex)"_s, SearchCriteria::fromTexts({}, {}, {}, u"男"_s),
         u"SELECT rid FROM records WHERE c13 = 1"_s},
        {u"keyword, one character 0 (every record)"_s, SearchCriteria::fromTexts({}, {}, {}, u"0"_s),
         keywordScan(u"0"_s)},
        {u"keyword, ten characters 大小形态正常，包膜光"_s,
         SearchCriteria::fromTexts({}, {}, {}, u"大小形态正常，包膜光"_s), keywordScan(u"大小形态正常，包膜光"_s)},
        {u"keyword, ten characters 囊大小正常，包膜光整"_s,
         SearchCriteria::fromTexts({}, {}, {}, u"囊大小正常，包膜光整"_s), keywordScan(u"囊大小正常，包膜光整"_s)},
    };
    // All floors are measured before the session reopens the file, three command-line runs each.
    std::vector<double> floors;
    for (const Probe &p : probes)
        floors.push_back(cliMedianMs(3, work, p.floorSql));
    session.open(work);
    session.makeCurrent();
    out << Qt::endl << "searches (median of 5; floor: sqlite3 LIKE scan of the same fields, median of 3)" << Qt::endl;
    for (int i = 0; i < probes.size(); ++i) {
        size_t hits = 0;
        // Five timed searches. The hit count shown comes from the last of them.
        const double ms = medianMs(5, [&] {
            session.makeCurrent();
            hits = RecordSearch::search(session.engine(), probes.at(i).criteria).size();
        });
        row(probes.at(i).what + u" ("_s + QString::number(hits) + u" hits)"_s, ms, floors[size_t(i)]);
        // As the window reads it: slices on the worker, answered whole in SQL.
        double firstMs = 0;
        size_t slicedHits = 0;
        const double slicedMs = medianMs(3, [&] {
            QElapsedTimer clock;
            clock.start();
            session.makeCurrent();
            std::unique_ptr<SearchCursor> cursor = RecordSearch::startSearch(session.engine(), probes.at(i).criteria);
            std::vector<qint64> rowIds;
            // Reset on every run, so the printed time to first rows belongs to the last of the
            // three runs. It stays -1 when no slice returned rows.
            firstMs = -1;
            // Slices are read until the cursor reports its end. A failed slice is printed and
            // reading goes on.
            while (cursor && !cursor->atEnd()) {
                if (!cursor->next(&rowIds))
                    out << "slice failed: " << cursor->error() << Qt::endl;
                if (firstMs < 0 && !rowIds.empty())
                    firstMs = double(clock.nsecsElapsed()) / 1e6;
            }
            // Row ids from the slices are turned into record numbers, and the count of those
            // numbers is reported as the hits.
            slicedHits = session.engine().NumbersOfRowIds(rowIds).size();
        });
        row(u"   in slices, as the window reads it ("_s + QString::number(slicedHits) + u" hits)"_s, slicedMs,
            floors[size_t(i)]);
        out << "      first rows after " << QString::asprintf("%.1f ms", firstMs) << Qt::endl;
    }
    // The session is closed before the work copy and its lock file are deleted.
    session.close();
    QFile::remove(work);
    QFile::remove(work + u".lock"_s);
    return 0;
}
