#pragma once

// Floors from the sqlite3 command line: one statement on a record file in a
// process of its own, as a doctor's colleague would run it by hand.

#include "BenchFigures.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

namespace Bench {

// The sqlite3 command line running one statement on the file, its output thrown away.
inline double cliMs(const QString &path, const QString &sql)
{
    return timeMs([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {path, sql});
        p.waitForFinished(-1);
    });
}

inline double cliMedianMs(int runs, const QString &path, const QString &sql)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(cliMs(path, sql));
    return median(v);
}

// What the statement prints.
inline QString cliText(const QString &path, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {path, sql});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString quoted(const QString &text)
{
    return QStringLiteral("'") + QString(text).replace(QStringLiteral("'"), QStringLiteral("''")) +
           QStringLiteral("'");
}

// The LIKE scan of the fields the keyword is looked for in: the texts, the
// numbers as text, the stored date and the three memos.
inline QString keywordScan(const QString &keyword)
{
    const QString like = QStringLiteral(" LIKE ") + quoted(QStringLiteral("%") + keyword + QStringLiteral("%"));
    QStringList tests;
    for (const char *c : {"c11", "c12", "c13", "c14", "c15", "c16", "c17", "c18", "c22", "c23", "c24"})
        tests << QString::fromLatin1(c) + like;
    for (const char *t : {"large_19", "large_20", "large_21"})
        tests << QStringLiteral("EXISTS (SELECT 1 FROM ") + QString::fromLatin1(t) +
                     QStringLiteral(" m WHERE m.rid = r.rid AND m.v") + like + QStringLiteral(")");
    return QStringLiteral("SELECT r.rid FROM records r WHERE ") + tests.join(QStringLiteral(" OR "));
}

} // namespace Bench
