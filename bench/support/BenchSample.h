#pragma once

// The sample record databases the benchmarks run on, written once into a
// folder kept between runs (link sample_records).

#include "SampleRecords.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTextStream>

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

} // namespace Bench
