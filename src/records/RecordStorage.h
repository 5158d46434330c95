#pragma once

#include "FieldDef.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;
class FileLock;

// The record database as a file on disk: its layout (the fields table, one
// column per small field, a side table per memo or byte field), creating and
// atomically replacing it, telling our files from others', the lock file
// beside it.
namespace RecordStorage {

// Identifies our files; a database of another application is refused.
inline constexpr int ApplicationId = 0x43485953;
// Version of the file layout (tables inside the file), not of the field list.
inline constexpr int FormatVersion = 1;

// Column of a small field in the records table.
inline QByteArray columnFor(int field)
{
    return "c" + QByteArray::number(field + 1);
}
// Side table of a memo or byte field.
inline QByteArray largeTableFor(int field)
{
    return "large_" + QByteArray::number(field + 1);
}

// The column of the records table that says which memo and byte fields of a
// record hold a value, and a check of each value (see MemoSums). Files
// written before it have it added at their first change; their rows keep it
// NULL, unknown, until a memo or byte field of theirs is written.
inline constexpr const char *MemoSumsColumn = "lsum";
inline QByteArray addMemoSumsSql()
{
    return QByteArray("ALTER TABLE records ADD COLUMN ") + MemoSumsColumn + " INTEGER";
}

// One table or index as sqlite_schema lists it.
struct SchemaObject {
    QByteArray type; // "table", "index", "view" or "trigger"
    QByteArray name;
    QByteArray sql;

    bool operator==(const SchemaObject &) const = default;
};

// The fields table, the same in every file.
SchemaObject fieldsTable();
// The queue of examinations still to be sent to the picture archive. Only a
// workstation that sends has it; a file may hold it or not.
SchemaObject sendQueueTable();
// The tables a file may hold or lack besides those of its fields (the send
// queue, the deletion log in files made before it, the report templates, and
// SQLite's statistics tables that ANALYZE makes).
QList<SchemaObject> optionalTables();
// The deletion log's table.
SchemaObject deletionLogTable();
// Every table and index create() makes for `fields`, ordered by name; the sql
// is the text SQLite keeps for it. Without the search index, or without the
// memo sums column, the layouts of files written before them.
QList<SchemaObject> schemaFor(const FieldList &fields, bool withSearchIndex = true, bool withMemoSums = true);
// `found` (ordered by name) is what create() makes for `fields` (with the
// search index or without it), with or without each optional table, each in
// exactly our form; the records table with the memo sums column or, as files
// written before it have it, without (*withMemoSums says which).
bool isOurSchema(const QList<SchemaObject> &found, const FieldList &fields, bool withSearchIndex,
                 bool *withMemoSums = nullptr);
// Everything sqlite_schema lists, ordered by name.
bool readSchema(sqlite3 *db, QList<SchemaObject> *objects);

// Why the field list cannot be stored; empty when it can.
QString validateFields(const FieldList &fields);
// Creates (or atomically replaces) the file with an empty table.
bool create(const QString &path, const FieldList &fields, QString *error, bool withSearchIndex = true);
// Builds a new database beside `path` with `fill` (which returns an error
// text, empty on success) and moves it into place: a failure or a crash
// leaves the old file or the whole new one, never a half-made file. A
// database someone holds open is not replaced.
bool replaceFile(const QString &path, const std::function<QString(sqlite3 *)> &fill, QString *error);
// True when the file starts with an SQLite header carrying our application id.
// Reads the bytes only, so that SQLite never touches a file of another program.
bool hasOurHeader(const QString &path);
// The stored field list, checked as validateFields checks a new one.
bool readFields(sqlite3 *db, FieldList *fields, QString *error);

QString lockPathFor(const QString &databasePath);
// Removes a scratch database with its journal, lock file and the new files
// a killed replacement left, unless someone holds its lock.
bool removeScratchDatabase(const QString &path);
// Removes the lock file of a database that is gone, unless someone holds it.
bool removeOrphanLock(const QString &databasePath);
// Why lock() refused.
inline constexpr char16_t LockBusy[] = u"the database is in use";
inline constexpr char16_t LockNotAFile[] = u"the lock file is not a regular file";
// Takes the lock beside a database. False when another holder, in this or
// another process, has it, or when something other than a regular file (a
// FIFO, a device, a folder) has the lock file's name; `refusal` says which.
// A lock file that cannot be created (read-only folder) is no refusal:
// SQLite's own exclusive lock still guards.
bool lock(FileLock &lock, const QString &databasePath, QString *refusal = nullptr);

} // namespace RecordStorage
