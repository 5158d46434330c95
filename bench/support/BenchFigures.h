#pragma once

// What every benchmark measures with and prints: medians, wall time, resident
// memory, and a figure beside its floor from the same run.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace Bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The value below which a share p (0..1) of the figures lie.
inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

inline double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

inline double medianMs(int runs, const std::function<void()> &f)
{
    std::vector<double> v;
    for (int i = 0; i < runs; ++i)
        v.push_back(timeMs(f));
    return median(v);
}

inline long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// One line: what was measured, our figure, the floor and their ratio.
inline void row(QTextStream &out, const QString &what, double ours, double floor, const QString &unit,
                int width, int decimals)
{
    out << qSetFieldWidth(width) << Qt::left << what << qSetFieldWidth(0)
        << QString::asprintf("%10.*f %s", decimals, ours, qPrintable(unit))
        << QString::asprintf("   floor %10.*f %s", decimals, floor, qPrintable(unit))
        << QString::asprintf("   ratio %6.2f", floor > 0 ? ours / floor : 0.0) << Qt::endl;
}

} // namespace Bench
