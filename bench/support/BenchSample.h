#pragma once

// The sample record databases the benchmarks run on, written once into a
// folder kept between runs (link sample_records).

#include "SampleRecords.h"
#include "SearchIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTextStream>

#include <sqlite3.h>

namespace Bench {

// $CHENGYING_BENCH_DATA, or "chengying-bench" in the temporary folder; made when missing.
inline QString sampleFolder()
{
    const QString dir =
        qEnvironmentVariable("CHENGYING_BENCH_DATA", QDir::temp().filePath(QStringLiteral("chengying-bench")));
    QDir().mkpath(dir);
    return dir;
}

// `dir`/sample-N.edb, written the first time; empty when it cannot be written.
inline QString ensureSample(QTextStream &out, const QString &dir, int examinations)
{
    const QString path = QDir(dir).filePath(QStringLiteral("sample-%1.edb").arg(examinations));
    if (!QFileInfo::exists(path)) {
        out << "writing " << path << " ..." << Qt::endl;
        QString error;
        if (!SampleRecords::write(path, examinations, 1, &error)) {
            out << "cannot write the sample: " << error << Qt::endl;
            return {};
        }
    }
    return path;
}

// Takes the search index out of a closed file, as files were written before
// it existed; `vacuum` gives the freed pages back, so that the file is laid
// out as such a file would be.
inline bool dropSearchIndex(const QString &path, bool vacuum)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK && SearchIndex::registerTokenizer(db);
    QList<QByteArray> drops;
    sqlite3_stmt *s = nullptr;
    if (ok && sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_schema WHERE type IN ('trigger', 'view')", -1, &s,
                                 nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW)
            drops.append("DROP " + QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) + " " +
                         reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
    }
    sqlite3_finalize(s);
    drops.append("DROP TABLE IF EXISTS search_index");
    if (vacuum)
        drops.append("VACUUM");
    for (const QByteArray &sql : drops)
        ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace Bench
