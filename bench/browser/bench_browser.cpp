// Deleting a month in the middle of a sample database (with the renumbering
// of everything after it, the stored parent icon and the log row), beside
// the same DELETE and UPDATE in plain SQL on a copy of the same file; and
// exporting 100,000 examinations to a workbook, beside libxlsxwriter writing
// the same cells from memory alone. Each figure is a median of the runs, its
// floor measured in the same run.
#include "BenchFigures.h"
#include "BenchSample.h"
#include "ExportJob.h"
#include "RecordDeletion.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "RecordTreeIndex.h"
#include "SampleRecords.h"
#include "SearchIndex.h"
#include "SpreadsheetExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
namespace F = RecordField;

namespace {

QTextStream out(stdout);

using Bench::median;
using Bench::timeMs;

QString ensureSample(const QString &dir, int examinations)
{
    return Bench::ensureSample(out, dir, examinations);
}

void row(const QString &what, double ours, double floor, const QString &unit = u"ms"_s)
{
    Bench::row(out, what, ours, floor, unit, 52, 1);
}

bool copyFresh(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::remove(RecordStorage::lockPathFor(to));
    return QFile::copy(from, to);
}

// The same deletion as plain SQL: the run's large values and rows go, the
// records after it move up, with the durability the engine uses.
double plainSqlDeleteMs(sqlite3 *db, int a, int last, int parent)
{
    const int n = last - a + 1;
    return timeMs([&] {
        auto exec = [&](const QByteArray &sql) {
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                out << "plain SQL failed: " << sqlite3_errmsg(db) << Qt::endl;
        };
        const QByteArray run =
            "SELECT rid FROM records WHERE c2 BETWEEN " + QByteArray::number(a) + " AND " + QByteArray::number(last);
        exec("BEGIN IMMEDIATE");
        for (int field : {18, 19, 20, 24})
            exec("DELETE FROM " + RecordStorage::largeTableFor(field) + " WHERE rid IN (" + run + ")");
        exec("DELETE FROM records WHERE c2 BETWEEN " + QByteArray::number(a) + " AND " + QByteArray::number(last));
        exec("UPDATE records SET c2 = c2 - " + QByteArray::number(n) + ", c3 = CASE WHEN c3 > " +
             QByteArray::number(parent) + " THEN c3 - " + QByteArray::number(n) + " ELSE c3 END WHERE c2 > " +
             QByteArray::number(last));
        exec("COMMIT");
    });
}

void benchDeletion(const QString &sample, const QString &dir)
{
    const QString ours = QDir(dir).filePath(u"delete-ours.edb"_s);
    const QString plain = QDir(dir).filePath(u"delete-plain.edb"_s);
    if (!copyFresh(sample, ours) || !copyFresh(sample, plain)) {
        out << "cannot copy the sample" << Qt::endl;
        return;
    }
    RecordEngine engine;
    engine.Open(ours, RecordSchema::DatabaseAlias);
    RecordTreeIndex tree = BuildRecordTree(engine);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(plain).constData(), &db);
    // The search index's triggers run in the same statements and need its tokenizer.
    SearchIndex::registerTokenizer(db);
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=FULL; PRAGMA cache_size=-8192", nullptr,
                 nullptr, nullptr);

    std::vector<double> oursMs, treeMs, floorMs;
    int removed = 0;
    for (int run = 0; run < 5; ++run) {
        // A month near the middle of what is left.
        int month = tree.size() / 2;
        while (month < tree.size() && !(tree.node(month).parent >= 0 && tree.node(month).icon >= ClosedFolder &&
                                        tree.node(tree.node(month).parent).parent < 0))
            ++month;
        const int parent = tree.node(month).parent;
        RecordDeletion::Outcome outcome;
        oursMs.push_back(
            timeMs([&] { outcome = RecordDeletion::DeleteSubtree(engine, month, QDateTime::currentDateTime()); }));
        if (!outcome.ok) {
            out << "deletion failed: " << outcome.failure.detail << Qt::endl;
            return;
        }
        treeMs.push_back(timeMs([&] { tree.removeRun(outcome.first, outcome.last); }));
        removed = outcome.last - outcome.first + 1;
        floorMs.push_back(plainSqlDeleteMs(db, outcome.first, outcome.last, parent));
    }
    // Both files hold the same table afterwards.
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*), sum(c2), sum(c3) FROM records", -1, &st, nullptr);
    sqlite3_step(st);
    const qint64 plainSum = sqlite3_column_int64(st, 1) + sqlite3_column_int64(st, 2);
    sqlite3_finalize(st);
    sqlite3_close(db);
    qint64 oursSum = 0;
    for (int i = 1; i <= engine.RecordCount(); ++i) {
        engine.GoTo(i);
        oursSum += engine.Read(F::项目索引).toLongLong() + engine.Read(F::父项索引).toLongLong();
    }
    out << "months of about " << removed
        << " records deleted; tables equal afterwards: " << (oursSum == plainSum ? "yes" : "NO") << Qt::endl;
    row(u"delete a month (DeleteSubtree, one transaction)"_s, median(oursMs), median(floorMs));
    row(u"  + the tree in memory"_s, median(oursMs) + median(treeMs), median(floorMs));
    engine.CloseAll();
    for (const QString &copy : {ours, plain}) {
        QFile::remove(copy);
        QFile::remove(RecordStorage::lockPathFor(copy));
    }
}

// libxlsxwriter alone, the cells already in memory as UTF-8.
double plainXlsxMs(const QString &path, const std::vector<std::array<QByteArray, 12>> &rows)
{
    return timeMs([&] {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        const SpreadsheetExport::Row &headers = SpreadsheetExport::Headers();
        for (int c = 0; c < 12; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), headers[size_t(c)].toUtf8().constData(), nullptr);
        for (size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < 12; ++c) {
                if (!rows[r][size_t(c)].isEmpty())
                    worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), rows[r][size_t(c)].constData(),
                                           nullptr);
            }
        }
        if (workbook_close(book) != LXW_NO_ERROR)
            out << "libxlsxwriter failed" << Qt::endl;
    });
}

void benchExport(const QString &sample, const QString &dir)
{
    const int wanted = 100000;
    RecordEngine engine;
    engine.Open(sample, RecordSchema::DatabaseAlias);
    // A period of about 100,000 examinations from the middle of the file.
    auto timeOf = [&](int number) {
        engine.GoTo(number);
        return engine.Read(F::时间).toDateTime();
    };
    int from = engine.RecordCount() / 2;
    while (!timeOf(from).isValid())
        ++from;
    int to = std::min(engine.RecordCount(), from + wanted + wanted / 20);
    while (!timeOf(to).isValid())
        --to;
    SpreadsheetExport::Filter filter;
    filter.first = timeOf(from).date();
    filter.second = timeOf(to).date();

    const QString oursPath = QDir(dir).filePath(u"export-ours.xlsx"_s);
    const QString plainPath = QDir(dir).filePath(u"export-plain.xlsx"_s);
    std::vector<double> oursMs, queryMs, floorMs;
    std::vector<int> numbers;
    // Run 0 warms the page cache (the deletion's copies may have emptied it) and is not counted.
    for (int run = 0; run < 4; ++run) {
        DatabaseFailure failure;
        queryMs.push_back(timeMs([&] { SpreadsheetExport::MatchingRecords(engine, filter, &numbers, &failure); }));
        // The job counts and reads the records itself, on its own threads.
        ExportJob job(engine, filter, oursPath);
        ExportJob::Result result;
        oursMs.push_back(timeMs([&] {
            job.start();
            result = job.waitForFinished();
        }));
        if (!result.ok())
            out << "export failed: " << result.detail << Qt::endl;
        if (run == 0) {
            queryMs.clear();
            oursMs.clear();
        }
    }
    // The same cells, read beforehand.
    std::vector<std::array<QByteArray, 12>> cells(numbers.size());
    SpreadsheetExport::RowReader reader(engine);
    const double readMs = timeMs([&] {
        for (size_t r = 0; r < numbers.size(); ++r) {
            SpreadsheetExport::Row row;
            DatabaseFailure failure;
            reader.read(numbers[r], &row, &failure);
            for (int c = 0; c < 12; ++c)
                cells[r][size_t(c)] = row[size_t(c)].toUtf8();
        }
    });
    for (int run = 0; run < 3; ++run)
        floorMs.push_back(plainXlsxMs(plainPath, cells));
    out << numbers.size() << " rows, " << filter.first.toString(Qt::ISODate) << " to "
        << filter.second.toString(Qt::ISODate) << "; workbook " << QFileInfo(oursPath).size() / 1024 << " KB, floor's "
        << QFileInfo(plainPath).size() / 1024 << " KB" << Qt::endl;
    row(u"export about 100,000 rows (records chosen, read and written, off the window's thread)"_s, median(oursMs),
        median(floorMs));
    out << "  (reading the rows alone, once: " << qRound(readMs) << " ms; the query: " << qRound(median(queryMs))
        << " ms)" << Qt::endl;
    QFile::remove(oursPath);
    QFile::remove(plainPath);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = Bench::sampleFolder();
    const int examinations = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const QString sample = ensureSample(dir, examinations);
    if (sample.isEmpty())
        return 1;
    out << "== " << examinations << " examinations, " << QFileInfo(sample).size() / (1024 * 1024) << " MB" << Qt::endl;
    // CHENGYING_BENCH_ONLY=delete or =export runs one half.
    const QString only = qEnvironmentVariable("CHENGYING_BENCH_ONLY");
    if (only.isEmpty() || only == u"delete"_s)
        benchDeletion(sample, dir);
    if (only.isEmpty() || only == u"export"_s)
        benchExport(sample, dir);
    return 0;
}
