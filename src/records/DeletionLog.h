#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// One deletion made on the records page: when, which node (its path in the
// tree), how many examinations went with it and their names.
struct DeletionLogEntry {
    QDateTime time;
    QString path;
    int count = 0;
    QStringList names;

    bool operator==(const DeletionLogEntry &) const = default;
};

// The deletion log: a table of the record database itself, so that it is
// written in the deletion's own transaction, travels with every copy of the
// file and cannot be lost apart from the records. Files made before the log
// existed get the table with their first deletion.
namespace DeletionLog {

inline constexpr const char *TableName = "deletion_log";
// The stored form of an entry's time, the same in a file and on a server.
QString timeText(const QDateTime &time);
QDateTime timeFromText(const QString &text);
// The table as create() makes it and sqlite_schema keeps it.
QByteArray createSql();

// Appends one entry; creates the table when the file has none yet.
bool append(sqlite3 *db, const DeletionLogEntry &entry, QString *error);
// Every entry, newest first; no table reads as an empty log.
bool read(sqlite3 *db, QList<DeletionLogEntry> *entries, QString *error);

// What a window shows of the log, a page at a time: a log grows for as long
// as the file is used, and one entry's path or names can be of any length.
// Texts longer than these are cut (between characters) and end with "…".
inline constexpr int ShownPathLength = 260;
inline constexpr int ShownNamesLength = 1000;
// One page, newest first: its entries (the names joined with "、" into the
// one name shown) and their ids.
struct Page {
    QList<DeletionLogEntry> entries;
    QList<qint64> ids;
};
// The entries older than the one with id `belowId` (from the newest when
// 0), at most `limit`, with their texts cut for showing.
bool readPage(sqlite3 *db, qint64 belowId, int limit, Page *page, QString *error);
// How many entries the log holds.
bool count(sqlite3 *db, qint64 *entries, QString *error);

} // namespace DeletionLog
