#pragma once

#include <QDate>
#include <QList>
#include <QString>

// Which dated copies of a record database the backup folder keeps. A copy is
// named "<base>-YYYY-MM-DD.edb" after the database's base name and the day it
// was made; files of any other name are never touched.
namespace BackupGenerations {

// Copies kept whatever their age: the newest ones, one per day.
inline constexpr int DailyCopies = 7;
// Beyond those: the newest copy of each of this many calendar weeks (Monday
// to Sunday), counting back from the newest week that holds an older copy.
inline constexpr int WeeklyCopies = 4;

QString copyName(const QString &baseName, QDate day);
// The day in a copy's name, or an invalid date when the name is not one of
// this database's copies.
QDate dayOf(const QString &baseName, const QString &fileName);

// Of the days that copies exist for, those to keep: the DailyCopies newest,
// then the newest of each of the WeeklyCopies most recent weeks among the rest.
QList<QDate> daysToKeep(QList<QDate> days);

} // namespace BackupGenerations
