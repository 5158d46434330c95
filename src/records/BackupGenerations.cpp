/*
 * Names dated database copies, reads the day back from a file name, and chooses which days of
 * copies to keep.
 */
#include "BackupGenerations.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace BackupGenerations {

QString copyName(const QString &baseName, QDate day)
{
    return baseName + u'-' + day.toString(u"yyyy-MM-dd"_s) + u".edb"_s;
}

QDate dayOf(const QString &baseName, const QString &fileName)
{
    static const QRegularExpression dated(u"^-(\\d{4})-(\\d{2})-(\\d{2})\\.edb$"_s);
    if (!fileName.startsWith(baseName))
        return {};
    // The rest after the base must be exactly "-YYYY-MM-DD.edb"; digits that form no date, such as
    // month 13, give an invalid QDate.
    const QRegularExpressionMatch m = dated.match(QStringView(fileName).mid(baseName.size()));
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QList<QDate> daysToKeep(QList<QDate> days)
{
    std::sort(days.begin(), days.end(), std::greater<>());
    // Sorted newest first with duplicate days removed, so the first DailyCopies entries are that
    // many different days.
    days.erase(std::unique(days.begin(), days.end()), days.end());
    QList<QDate> kept = days.mid(0, DailyCopies);
    QDate lastWeek; // Monday of the week last kept
    int weeks = 0;
    for (qsizetype i = DailyCopies; i < days.size() && weeks < WeeklyCopies; ++i) {
        // dayOfWeek runs from 1 on Monday to 7 on Sunday, so a Sunday moves back six days to its
        // Monday.
        const QDate monday = days.at(i).addDays(1 - days.at(i).dayOfWeek());
        if (monday == lastWeek)
            continue;
        // Newest first: the first copy met in a week is its newest.
        kept.append(days.at(i));
        lastWeek = monday;
        ++weeks;
    }
    return kept;
}

} // namespace BackupGenerations
