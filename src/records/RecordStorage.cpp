/*
 * Lays out, creates, replaces and recognises the SQLite record database file, and manages the lock
 * file beside it. create() validates the field list, then replaceFile() takes the lock, builds a
 * temporary file next to the target and fills it with the schemaInCreationOrder statements and the
 * fields rows. It then renames that file over the target. readSchema() and schemaFor() both sort
 * by name, so isOurSchema() can compare a file's sqlite_schema rows with the expected layout
 * element by element, ignoring optional tables. hasOurHeader() checks raw header bytes and
 * readFields() reads back and revalidates the stored list.
 */
#include "RecordStorage.h"

#include "AtomicFile.h"
#include "DeletionLog.h"
#include "FileLock.h"
#include "Gbk.h"
#include "ReportTextStore.h"
#include "SearchIndex.h"
#include "SqlStatement.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace RecordStorage {

// Returns the first problem in list order, or an empty string when every field passes.
QString validateFields(const FieldList &fields)
{
    if (fields.isEmpty())
        return u"no fields"_s;
    QSet<QString> seen;
    for (const FieldDef &f : fields) {
        const int bytes = Gbk::byteLength(f.name);
        // The name limit is counted in GBK bytes, not characters.
        if (f.name.isEmpty() || bytes > 16)
            return u"bad field name: "_s + f.name;
        // Names are compared case-folded, so "Name" and "name" count as duplicates.
        const QString key = f.name.toCaseFolded();
        if (seen.contains(key))
            return u"duplicate field name: "_s + f.name;
        seen.insert(key);
        // Only Text fields carry a length; create() stores 0 for every other type.
        if (f.type == FieldType::Text && (f.length < 1 || f.length > 1024))
            return u"bad text length: "_s + f.name;
        // Also rejects type numbers read back from a file by readFields(), which casts any stored
        // integer to FieldType.
        if (int(f.type) < 1 || int(f.type) > 6)
            return u"bad field type: "_s + f.name;
    }
    return {};
}

QString lockPathFor(const QString &databasePath)
{
    // For example "rec.db" gives "rec.db.lock".
    return databasePath + u".lock"_s;
}

bool lock(FileLock &lock, const QString &databasePath, QString *refusal)
{
    switch (lock.acquire(lockPathFor(databasePath), 0644, FileLock::ReadOnlyFile::Lock)) {
    // Unavailable means the lock file could not be created; it is passed, not refused.
    case FileLock::Outcome::Acquired:
    case FileLock::Outcome::Unavailable:
        return true;
    case FileLock::Outcome::Busy:
        if (refusal)
            *refusal = QString::fromUtf16(LockBusy);
        return false;
    case FileLock::Outcome::NotAFile:
        if (refusal)
            *refusal = QString::fromUtf16(LockNotAFile);
        return false;
    }
    // Reached only for an outcome outside the enumerators; refusal is left untouched.
    return false;
}

namespace {

// The new files (and their journals) that a killed replaceFile left beside
// `path`. The caller holds path's lock, which every maker of such a file holds.
void removeNewFileLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    // The escaped name plus exactly six alphanumerics matches only QTemporaryFile's XXXXXX names:
    // "rec.db.new-a1B2c3-journal" matches, "rec.db.new-backup" does not.
    const QRegularExpression ours(u"^"_s + QRegularExpression::escape(info.fileName()) +
                                  u"\\.new-[A-Za-z0-9]{6}(-journal)?$"_s);
    const QStringList names =
        folder.entryList({info.fileName() + u".new-*"_s}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (ours.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

bool removeScratchDatabase(const QString &path)
{
    FileLock held;
    // Unlike lock(), only a lock actually acquired counts; a lock file that cannot be made means
    // no removal.
    if (held.acquire(lockPathFor(path), 0644, FileLock::ReadOnlyFile::Refuse) != FileLock::Outcome::Acquired)
        return false;
    removeNewFileLeftovers(path);
    const QFileInfo info(path);
    // A symlink or non-file under the name is left alone. Once past this check, true is returned
    // whether or not the individual removals succeed.
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return false;
    QFile::remove(path + u"-journal"_s);
    QFile::remove(path);
    // Removed while held: no one else can be using it.
    QFile::remove(lockPathFor(path));
    return true;
}

bool removeOrphanLock(const QString &databasePath)
{
    const QString lockPath = lockPathFor(databasePath);
    const QFileInfo lockInfo(lockPath);
    // The cheap checks come before waiting on the lock: the lock must be a regular, non-symlinked
    // file, and its database must be absent.
    if (!lockInfo.isFile() || lockInfo.isSymLink() || QFileInfo::exists(databasePath))
        return false;
    FileLock held;
    if (held.acquire(lockPath, 0644, FileLock::ReadOnlyFile::Refuse) != FileLock::Outcome::Acquired)
        return false;
    // The database may have come back while we waited for nothing.
    return !QFileInfo::exists(databasePath) && QFile::remove(lockPath);
}

bool replaceFile(const QString &path, const std::function<QString(sqlite3 *)> &fill, QString *error)
{
    // Each failure is one return of setError, which fills *error when given and yields false.
    auto setError = [error](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    if (QFileInfo(path).isDir())
        return setError(u"a directory has that name"_s);

    // A database someone holds open must not be replaced under them.
    FileLock held;
    // The lock is held until the function returns, so leftovers, the rename and the journal
    // removal all happen under it.
    if (QString refusal; !lock(held, path, &refusal))
        return setError(refusal);
    removeNewFileLeftovers(path);

    // Build the new file beside the target and move it into place, so that a
    // failure never leaves a half-made file under the target's name.
    QTemporaryFile temp(path + u".new-XXXXXX"_s);
    if (!temp.open())
        return setError(u"cannot write in the folder: "_s + temp.errorString());
    // Only the name is kept and the handle is closed so SQLite opens the file itself. The
    // QTemporaryFile still deletes it on every early return below.
    const QString tempPath = temp.fileName();
    temp.close();

    sqlite3 *db = nullptr;
    // No SQLITE_OPEN_CREATE is needed: the file already exists, empty. The message is taken before
    // sqlite3_close frees the handle.
    if (sqlite3_open_v2(QFile::encodeName(tempPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString e = SqlStatement::errorOf(db);
        sqlite3_close(db);
        return setError(e);
    }
    QString e = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) == SQLITE_OK
                    ? fill(db)
                    : SqlStatement::errorOf(db);
    // A close failure is reported only when nothing earlier failed.
    if (sqlite3_close(db) != SQLITE_OK && e.isEmpty())
        e = u"cannot close the new file"_s;
    if (!e.isEmpty())
        return setError(e);

    // QTemporaryFile made it private to us; a database is an ordinary document.
    QFile::setPermissions(tempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                        QFile::ReadGroup | QFile::ReadOther);
    // Contents are flushed before the rename, so the new name can never point at unwritten data.
    AtomicFile::syncToDisk(tempPath);
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        return setError(u"cannot replace the file"_s);
    // The file now lives under path; the destructor must not remove anything by the old name.
    temp.setAutoRemove(false);
    // Syncing the folder makes the rename itself durable.
    AtomicFile::syncToDisk(QFileInfo(path).absolutePath());
    // A journal left by a crashed writer of the replaced file belongs to that file.
    QFile::remove(path + u"-journal"_s);
    return true;
}

SchemaObject deletionLogTable()
{
    return {"table", DeletionLog::TableName, DeletionLog::createSql()};
}

SchemaObject fieldsTable()
{
    // no is the 1-based field position, type the FieldType number, and length 0 for every non-Text
    // field.
    return {"table", "fields",
            "CREATE TABLE fields(no INTEGER PRIMARY KEY, name TEXT NOT NULL, type INTEGER NOT NULL,"
            " length INTEGER NOT NULL, indexed INTEGER NOT NULL)"};
}

namespace {

// In the order create() makes them, so that files made before and after keep
// their tables on the same pages.
QList<SchemaObject> schemaInCreationOrder(const FieldList &fields, bool withMemoSums = true)
{
    QList<SchemaObject> objects = {fieldsTable()};
    // Example: Integer indexed (0), Memo (1), Text 20 (2) gives records(rid, c1 INTEGER…, c3
    // TEXT…, del, lsum), then records_c1, then large_2. c2 is skipped because large fields get
    // side tables.
    QByteArray records = "CREATE TABLE records(rid INTEGER PRIMARY KEY";
    QList<SchemaObject> after;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef &f = fields.at(i);
        if (isLargeField(f.type)) {
            after.append(
                {"table", largeTableFor(i), "CREATE TABLE " + largeTableFor(i) + "(rid INTEGER PRIMARY KEY, v)"});
            continue;
        }
        records += ", " + columnFor(i);
        switch (f.type) {
        case FieldType::Integer:
        case FieldType::Logical:
            records += " INTEGER NOT NULL DEFAULT 0";
            break;
        case FieldType::Text:
            records += " TEXT NOT NULL DEFAULT ''";
            break;
        // Any other small type gets a nullable TEXT column with no default.
        default:
            records += " TEXT";
            break;
        }
        if (f.indexed) {
            const QByteArray name = "records_" + columnFor(i);
            after.append({"index", name, "CREATE INDEX " + name + " ON records(" + columnFor(i) + ")"});
        }
    }
    // As SQLite words the column when it adds it to an older file.
    const QByteArray sums = withMemoSums ? ", " + QByteArray(MemoSumsColumn) + " INTEGER" : QByteArray();
    objects.append({"table", "records", records + ", del INTEGER NOT NULL DEFAULT 0" + sums + ")"});
    objects.append(after);
    // A partial index: only rows marked deleted are indexed.
    objects.append({"index", "records_del", "CREATE INDEX records_del ON records(del) WHERE del <> 0"});
    objects.append(deletionLogTable());
    return objects;
}

void sortByName(QList<SchemaObject> *objects)
{
    // readSchema sorts with the same byte-wise comparison, so both lists line up element by
    // element.
    std::sort(objects->begin(), objects->end(),
              [](const SchemaObject &a, const SchemaObject &b) { return a.name < b.name; });
}

} // namespace

SchemaObject sendQueueTable()
{
    return {"table", "send_queue",
            "CREATE TABLE send_queue(id INTEGER PRIMARY KEY, job INTEGER NOT NULL, object BLOB NOT NULL, "
            "attempts INTEGER NOT NULL DEFAULT 0)"};
}

QList<SchemaObject> optionalTables()
{
    // The send queue of a workstation that sends; the deletion log of a file
    // made before it (the first deletion adds it); the report templates of a
    // department that keeps some; SQLite's own statistics,
    // which ANALYZE (run by someone with the sqlite3 tool) writes and which
    // only guide its choice of index.
    return {sendQueueTable(),
            deletionLogTable(),
            ReportTextStore::table(),
            {"table", "sqlite_stat1", "CREATE TABLE sqlite_stat1(tbl,idx,stat)"},
            {"table", "sqlite_stat4", "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"}};
}

QList<SchemaObject> schemaFor(const FieldList &fields, bool withSearchIndex, bool withMemoSums)
{
    QList<SchemaObject> objects = schemaInCreationOrder(fields, withMemoSums);
    // Appended before the sort, so the index's objects take their places by name.
    if (withSearchIndex)
        objects.append(SearchIndex::schemaFor(fields));
    sortByName(&objects);
    return objects;
}

bool isOurSchema(const QList<SchemaObject> &found, const FieldList &fields, bool withSearchIndex, bool *withMemoSums)
{
    // removeOne drops only an entry equal in type, name and sql, and only its first copy.
    QList<SchemaObject> present = found;
    for (const SchemaObject &optional : optionalTables())
        present.removeOne(optional);
    // The layout with the sums column is tried first, then the one without it, written by older
    // files.
    for (const bool sums : {true, false}) {
        QList<SchemaObject> expected = schemaFor(fields, withSearchIndex, sums);
        // Only in exactly our form: a changed definition stays in the list
        // and makes the comparison fail.
        for (const SchemaObject &optional : optionalTables())
            expected.removeOne(optional);
        if (present == expected) {
            if (withMemoSums)
                *withMemoSums = sums;
            return true;
        }
    }
    return false;
}

bool readSchema(sqlite3 *db, QList<SchemaObject> *objects)
{
    SqlStatement s(db, "SELECT type, name, sql FROM sqlite_schema");
    QList<SchemaObject> read;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        read.append({s.columnText(0).toUtf8(), s.columnText(1).toUtf8(), s.columnText(2).toUtf8()});
    // On a step error *objects stays as it was.
    if (rc != SQLITE_DONE)
        return false;
    sortByName(&read);
    *objects = read;
    return true;
}

bool create(const QString &path, const FieldList &fields, QString *error, bool withSearchIndex)
{
    // The field list is checked before any file is touched.
    if (const QString bad = validateFields(fields); !bad.isEmpty()) {
        if (error)
            *error = bad;
        return false;
    }
    return replaceFile(
        path,
        [&](sqlite3 *db) {
            // page_size precedes every CREATE because SQLite fixes it once the first table exists.
            // All objects are then made inside one transaction.
            QByteArray sql = "PRAGMA page_size=4096; BEGIN;";
            for (const SchemaObject &o : schemaInCreationOrder(fields))
                sql += o.sql + ";";
            if (withSearchIndex && SearchIndex::covers(fields)) {
                // The tokenizer is registered on this connection before its CREATE statements run.
                if (!SearchIndex::registerTokenizer(db))
                    return u"the search index cannot be made"_s;
                sql += SearchIndex::createSql(fields);
            }
            // application_id lands at header offset 68, which hasOurHeader reads.
            sql += "PRAGMA application_id=" + QByteArray::number(ApplicationId) + ";" +
                   "PRAGMA user_version=" + QByteArray::number(FormatVersion) + ";";
            bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
            // The fields rows go in inside the transaction begun by the batch above, so they
            // commit with the tables.
            if (ok) {
                SqlStatement insert(db,
                                    "INSERT INTO fields(no, name, type, length, indexed) VALUES(?1, ?2, ?3, ?4, ?5)");
                for (int i = 0; ok && i < fields.size(); ++i) {
                    const FieldDef &f = fields.at(i);
                    insert.bindInt(1, i + 1);
                    insert.bindText(2, f.name);
                    insert.bindInt(3, int(f.type));
                    insert.bindInt(4, f.type == FieldType::Text ? f.length : 0);
                    insert.bindInt(5, f.indexed ? 1 : 0);
                    ok = insert.exec();
                }
            }
            // No rollback is needed on failure: replaceFile discards the whole temporary file.
            ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
            return ok ? QString() : SqlStatement::errorOf(db);
        },
        error);
}

// The database header names the SQLite format and, at offset 68, the
// application id (big-endian) that our files carry.
bool hasOurHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    // A file shorter than 100 bytes, empty ones included, is refused. The magic is 16 bytes
    // including its NUL.
    if (header.size() < 100 || !header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return false;
    const auto byte = [&](int i) { return quint32(quint8(header.at(i))); };
    // Bytes 12 34 56 78 give 0x12345678.
    const quint32 id = byte(68) << 24 | byte(69) << 16 | byte(70) << 8 | byte(71);
    return id == quint32(ApplicationId);
}

bool readFields(sqlite3 *db, FieldList *fields, QString *error)
{
    // ORDER BY no restores the positions that columnFor and largeTableFor number from.
    SqlStatement s(db, "SELECT name, type, length, indexed FROM fields ORDER BY no");
    if (!s.isValid()) {
        *error = SqlStatement::errorOf(db);
        return false;
    }
    FieldList read;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        read.append({s.columnText(0), FieldType(s.columnInt(1)), int(s.columnInt(2)), s.columnInt(3) != 0});
    // The list read back is checked like a new one; *fields is left unchanged on any failure.
    if (rc != SQLITE_DONE || !validateFields(read).isEmpty()) {
        *error = u"bad field list"_s;
        return false;
    }
    *fields = read;
    return true;
}

} // namespace RecordStorage
