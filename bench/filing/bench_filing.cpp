// Filing one examination (with its JPEG) and reading a node the way the
// record view shows it, on sample databases of 200,000 and 1,000,000
// examinations, each beside a floor measured in the same run on the same
// file: the same rows written, or read, with plain SQL through SQLite's C API.
#include "BenchFigures.h"
#include "BenchSample.h"
#include "Filing.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "SampleRecords.h"
#include "SearchIndex.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextStream>

#include <sqlite3.h>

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
    Bench::row(out, what, ours, floor, unit, 44, 3);
}

// A report picture the size of the hidden board, with some detail to encode.
QImage boardPicture()
{
    // Drawn from the fixed seed 3, so every run encodes the same pixels and the printed JPEG size
    // stays the same.
    QImage image(439, 171, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QRandomGenerator random(3);
    for (int i = 0; i < 400; ++i) {
        p.setPen(QColor::fromRgb(random.generate()));
        p.drawLine(int(random.bounded(439)), int(random.bounded(171)), int(random.bounded(439)),
                   int(random.bounded(171)));
    }
    return image;
}

// Encodes through a QBuffer, so the JPEG bytes stay in memory and the figure holds no disk writes.
QByteArray jpegOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(75);
    writer.write(image);
    return bytes;
}

// The same entry is filed in every run, with the findings repeated six times so the large value is
// not trivially small.
ExaminationEntry entry(const QByteArray &picture)
{
    ExaminationEntry e;
    e.name = u"王小明"_s;
    e.sexText = u"女"_s;
    e.age = u"35"_s;
    e.ageUnitCaption = u"岁"_s;
    e.addressCaption = u"住院号"_s;
    e.address = u"1234567"_s;
    e.findings = QString(u"肝脏大小形态正常，包膜光滑，实质回声均匀。"_s).repeated(6);
    e.impression = u"肝胆胰脾未见明显异常"_s;
    e.remarks = u"建议复查"_s;
    e.time = QDateTime(QDate(2030, 6, 15), QTime(10, 0));
    e.referringDoctor = u"李医生"_s;
    e.examiningDoctor = u"赵医生"_s;
    e.department = u"内科"_s;
    e.picture = picture;
    return e;
}

// The examination record and its large values, inserted with plain SQL in
// one transaction, as durable as the engine's (synchronous=FULL).
double plainSqlFilingMs(const QString &path, const ExaminationEntry &e, int runs)
{
    sqlite3 *db = nullptr;
    // Works on its own copy of the sample, so the engine's earlier filings into the other copy do
    // not change the rows this side starts from.
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // The search index's triggers run on every insert, as for the engine.
    SearchIndex::registerTokenizer(db);
    // The subselects give each new row the next rid, c1 and c2 above the current maxima, so
    // repeated runs append rather than collide. The fixed literals fill the same columns
    // identically in every run.
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO records(rid, c1, c2, c3, c4, c5, c11, c12, c13, c14, c15, c16, c17, c18,"
        " c22, c23, c24) VALUES((SELECT max(rid) + 1 FROM records), (SELECT max(c1) + 1 FROM"
        " records), (SELECT max(c2) + 1 FROM records), 7, 2, 3, ?1, ?2, 2, 0, ?3, 1, ?4, ?5, ?6, ?7, ?8)",
        -1, &insert, nullptr);
    // One prepared insert per large field (18, 19, 20, 24). Each is keyed to max(rid), so it must
    // step after the record insert of the same run.
    std::vector<std::pair<sqlite3_stmt *, QByteArray>> large;
    const std::vector<std::pair<int, QByteArray>> values = {
        {18, e.findings.toUtf8()}, {19, e.impression.toUtf8()}, {20, e.remarks.toUtf8()}, {24, e.picture}};
    for (const auto &[field, value] : values) {
        sqlite3_stmt *s = nullptr;
        const QByteArray sql = "INSERT INTO " + RecordStorage::largeTableFor(field) +
                               "(rid, v) VALUES((SELECT max(rid) FROM records), ?1)";
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        large.emplace_back(s, value);
    }
    auto text = [](sqlite3_stmt *s, int i, const QString &v) {
        const QByteArray u = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because u is destroyed when
        // the lambda returns.
        sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    };
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        ms.push_back(timeMs([&] {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            // The binding order follows the placeholders ?1 to ?8 in the insert above.
            text(insert, 1, u"15—"_s + e.name);
            text(insert, 2, e.name);
            text(insert, 3, e.age);
            text(insert, 4, e.address);
            text(insert, 5, e.department);
            text(insert, 6, e.referringDoctor);
            text(insert, 7, e.examiningDoctor);
            text(insert, 8, e.time.toString(Qt::ISODate));
            // ok gathers every step's result and the commit's, so a failure anywhere in a run is
            // reported once, with SQLite's last message.
            bool ok = sqlite3_step(insert) == SQLITE_DONE;
            // The reset lets the next run step the same prepared statement again.
            sqlite3_reset(insert);
            for (const auto &[s, value] : large) {
                // SQLITE_STATIC is enough because these bytes live in large until the statements
                // are finalized.
                sqlite3_bind_blob(s, 1, value.constData(), int(value.size()), SQLITE_STATIC);
                ok = sqlite3_step(s) == SQLITE_DONE && ok;
                sqlite3_reset(s);
            }
            ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
            if (!ok)
                out << "plain SQL filing failed: " << sqlite3_errmsg(db) << Qt::endl;
        }));
    }
    sqlite3_finalize(insert);
    for (auto &l : large)
        sqlite3_finalize(l.first);
    sqlite3_close(db);
    return median(ms);
}

// The record of a node index and its large values, read with plain SQL.
double plainSqlShowUs(const QString &path, int lookups, int count)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *s = nullptr;
    // Finds the node index in c2 and keeps only the row with the lowest rid, the first match in
    // table order.
    sqlite3_prepare_v2(db, "SELECT * FROM records WHERE c2 = ?1 ORDER BY rid LIMIT 1", -1, &s, nullptr);
    std::vector<sqlite3_stmt *> large;
    for (int field : {18, 19, 20, 24}) {
        sqlite3_stmt *l = nullptr;
        const QByteArray sql = "SELECT v FROM " + RecordStorage::largeTableFor(field) + " WHERE rid = ?1";
        sqlite3_prepare_v2(db, sql.constData(), -1, &l, nullptr);
        large.push_back(l);
    }
    // Uses the same seed 11 and the same bound as the engine side in bench, so both look up the
    // same sequence of node indexes.
    QRandomGenerator random(11);
    const double ms = timeMs([&] {
        for (int i = 0; i < lookups; ++i) {
            sqlite3_bind_int(s, 1, int(random.bounded(count)));
            if (sqlite3_step(s) == SQLITE_ROW) {
                const sqlite3_int64 rid = sqlite3_column_int64(s, 0);
                // Fetches every column as text, so the floor reads the whole row and not just rid.
                for (int c = 0; c < sqlite3_column_count(s); ++c)
                    sqlite3_column_text(s, c);
                for (sqlite3_stmt *l : large) {
                    sqlite3_bind_int64(l, 1, rid);
                    if (sqlite3_step(l) == SQLITE_ROW)
                        sqlite3_column_blob(l, 0);
                    sqlite3_reset(l);
                }
            }
            sqlite3_reset(s);
        }
    });
    for (sqlite3_stmt *l : large)
        sqlite3_finalize(l);
    sqlite3_finalize(s);
    sqlite3_close(db);
    // timeMs covers all lookups in milliseconds, so times 1000 over lookups gives microseconds per
    // node: 400 ms over 2000 lookups is 200 us.
    return ms * 1000 / lookups;
}

void bench(const QString &dir, int examinations)
{
    // An empty path means no sample is available, and this size is skipped.
    const QString sample = ensureSample(dir, examinations);
    if (sample.isEmpty())
        return;
    // Each side files into its own copy, so both start from the same table.
    const QString ours = QDir(dir).filePath(u"filing-ours.edb"_s);
    const QString plain = QDir(dir).filePath(u"filing-plain.edb"_s);
    for (const QString &copy : {ours, plain}) {
        // Removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(copy);
        QFile::copy(sample, copy);
    }
    out << Qt::endl
        << "== " << examinations << " examinations, " << QFileInfo(sample).size() / (1024 * 1024) << " MB" << Qt::endl;

    const QImage board = boardPicture();
    const int runs = 15;
    std::vector<double> encodeMs, fileMs;
    QByteArray jpeg;
    {
        // Scoped so this engine is destroyed before a second engine opens the same file for the
        // read figures below.
        RecordEngine engine;
        engine.Open(ours, RecordSchema::DatabaseAlias);
        for (int run = 0; run < runs; ++run) {
            // Encoding and filing are timed apart, so one row shows filing alone and another shows
            // filing plus encoding.
            encodeMs.push_back(timeMs([&] { jpeg = jpegOf(board); }));
            fileMs.push_back(timeMs([&] {
                if (!Filing::FileExamination(engine, entry(jpeg)).ok)
                    out << "filing failed: " << engine.lastError() << Qt::endl;
            }));
        }
    }
    // The floor files the last run's JPEG, the same bytes the engine filed, over the same number
    // of runs.
    const double floor = plainSqlFilingMs(plain, entry(jpeg), runs);
    out << "JPEG of the board: " << jpeg.size() << " bytes" << Qt::endl;
    row(u"FileExamination (records only)"_s, median(fileMs), floor);
    // The sum of two medians, not the median of per-run sums.
    row(u"FileExamination + JPEG encoding"_s, median(fileMs) + median(encodeMs), floor);

    // Showing a node: GoToNode through 项目索引, then the view's fields.
    const int lookups = 2000;
    // The fields read for the node after every find, one read each, fifteen per lookup.
    const QStringList fields = {F::图片索引, F::姓名, F::性别, F::年龄, F::年龄单位, F::地址标识, F::地址, F::送检科室,
                                F::描述,     F::诊断, F::备注, F::时间, F::送检医师, F::检查医师, F::图象};
    RecordEngine engine;
    engine.Open(ours, RecordSchema::DatabaseAlias);
    // Taken after the 15 filings. Node indexes are drawn from 0 to count - 1 on both sides.
    const int count = engine.RecordCount();
    QRandomGenerator random(11);
    const double showMs = timeMs([&] {
        for (int i = 0; i < lookups; ++i) {
            engine.GoFirst();
            engine.Find(Condition::equal(F::项目索引, int(random.bounded(count))));
            for (const QString &f : fields)
                engine.Read(f);
        }
    });
    engine.CloseAll();
    row(u"show a node (GoToNode + fields, per node)"_s, showMs * 1000 / lookups, plainSqlShowUs(plain, lookups, count),
        u"us"_s);
    // Both copies and the engine's lock file are deleted, so the next size starts from fresh
    // copies of its own sample.
    for (const QString &copy : {ours, plain}) {
        QFile::remove(copy);
        QFile::remove(RecordStorage::lockPathFor(copy));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = Bench::sampleFolder();
    // Sizes given on the command line replace the defaults. An argument that is not a number
    // becomes 0 through toInt.
    QList<int> sizes = {200000, 1000000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes << QString::fromLocal8Bit(argv[i]).toInt();
    }
    for (int n : sizes)
        bench(dir, n);
    return 0;
}
