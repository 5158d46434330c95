/*
 * Keeps the deletion log in a table on the caller's SQLite connection. append() creates the table
 * on first use and inserts one row; read() returns every entry; readPage() pages newest first with
 * the texts shortened inside SQL; count() totals the entries. Each reader checks sqlite_schema
 * first, so a file without the table reads as an empty log, not as an error. Times are stored as
 * second-precision text, and names as a compact JSON array of strings.
 */
#include "DeletionLog.h"

#include "SqlStatement.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace DeletionLog {

namespace {

// There are no milliseconds, so a time read back loses any fraction of a second.
const auto TimeFormat = u"yyyy-MM-ddTHH:mm:ss"_s;

// Sets *exists from a count of schema rows with that table name; returns false, with the error,
// only when the query itself fails.
bool hasTable(sqlite3 *db, bool *exists, QString *error)
{
    SqlStatement s(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    s.bindText(1, QString::fromLatin1(TableName));
    if (s.step() != SQLITE_ROW) {
        *error = SqlStatement::errorOf(db);
        return false;
    }
    *exists = s.columnInt(0) > 0;
    return true;
}

} // namespace

QString timeText(const QDateTime &time)
{
    return time.toString(TimeFormat);
}

QDateTime timeFromText(const QString &text)
{
    return QDateTime::fromString(text, TimeFormat);
}

QByteArray createSql()
{
    return QByteArray("CREATE TABLE ") + TableName +
           "(id INTEGER PRIMARY KEY, time TEXT NOT NULL, path TEXT NOT NULL, count INTEGER NOT NULL,"
           " names TEXT NOT NULL)";
}

bool append(sqlite3 *db, const DeletionLogEntry &entry, QString *error)
{
    bool exists = false;
    if (!hasTable(db, &exists, error))
        return false;
    // The table is created on the caller's connection with no transaction of its own, so inside an
    // open transaction its creation rolls back with the rest.
    if (!exists && sqlite3_exec(db, createSql().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = SqlStatement::errorOf(db);
        return false;
    }
    SqlStatement insert(db,
                        QByteArray("INSERT INTO ") + TableName + "(time, path, count, names) VALUES(?1, ?2, ?3, ?4)");
    insert.bindText(1, entry.time.toString(TimeFormat));
    insert.bindText(2, entry.path);
    insert.bindInt(3, entry.count);
    insert.bindText(
        4, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entry.names)).toJson(QJsonDocument::Compact)));
    if (!insert.exec() || sqlite3_changes64(db) != 1) {
        *error = SqlStatement::errorOf(db);
        return false;
    }
    return true;
}

bool read(sqlite3 *db, QList<DeletionLogEntry> *entries, QString *error)
{
    entries->clear();
    bool exists = false;
    if (!hasTable(db, &exists, error))
        return false;
    if (!exists)
        return true;
    SqlStatement s(db, QByteArray("SELECT time, path, count, names FROM ") + TableName + " ORDER BY id DESC");
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        QStringList names;
        // Stored names that are not a JSON array read as an empty list, because array() of such a
        // document is empty.
        for (const QJsonValue &name : QJsonDocument::fromJson(s.columnText(3).toUtf8()).array())
            names.append(name.toString());
        entries->append(
            {QDateTime::fromString(s.columnText(0), TimeFormat), s.columnText(1), int(s.columnInt(2)), names});
    }
    if (rc != SQLITE_DONE) {
        *error = SqlStatement::errorOf(db);
        // The partly filled list is emptied on a step error, so a caller never gets half a log.
        entries->clear();
        return false;
    }
    return true;
}

namespace {

// fullLength is the length SQLite measured before cutting, so the ellipsis appears only when text
// was really dropped; e.g. a 300-character path arrives as 260 characters with length 300 and
// gains "…".
QString cut(const QString &text, qint64 fullLength, int shown)
{
    return fullLength > shown ? text.left(shown) + u'…' : text;
}

} // namespace

bool readPage(sqlite3 *db, qint64 belowId, int limit, Page *page, QString *error)
{
    *page = {};
    bool exists = false;
    if (!hasTable(db, &exists, error))
        return false;
    if (!exists)
        return true;
    // Texts are cut inside SQLite, so that a long one is never copied whole;
    // the names are joined there too, from the first of them only. Names that
    // are not the JSON list we write are shown as they are stored.
    const QByteArray names = "CASE WHEN json_valid(names) THEN coalesce((SELECT group_concat(value, '、') FROM"
                             " (SELECT substr(CAST(value AS TEXT), 1, " +
                             QByteArray::number(ShownNamesLength) + ") AS value FROM json_each(names) LIMIT " +
                             QByteArray::number(ShownNamesLength) + ")), '') ELSE names END";
    // With ?1 at 0 the page starts from the newest; otherwise only smaller ids qualify, so passing
    // a page's last id fetches the next page.
    SqlStatement s(db, "SELECT id, time, substr(path, 1, ?3), length(path), count, substr(" + names +
                           ", 1, ?4), length(" + names + ") FROM " + TableName +
                           " WHERE ?1 = 0 OR id < ?1 ORDER BY id DESC LIMIT ?2");
    s.bindInt(1, belowId);
    s.bindInt(2, limit);
    s.bindInt(3, ShownPathLength);
    s.bindInt(4, ShownNamesLength);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        page->ids.append(s.columnInt(0));
        page->entries.append({QDateTime::fromString(s.columnText(1), TimeFormat),
                              cut(s.columnText(2), s.columnInt(3), ShownPathLength),
                              int(s.columnInt(4)),
                              {cut(s.columnText(5), s.columnInt(6), ShownNamesLength)}});
    }
    if (rc != SQLITE_DONE) {
        *error = SqlStatement::errorOf(db);
        *page = {};
        return false;
    }
    return true;
}

bool count(sqlite3 *db, qint64 *entries, QString *error)
{
    *entries = 0;
    bool exists = false;
    if (!hasTable(db, &exists, error))
        return false;
    if (!exists)
        return true;
    SqlStatement s(db, QByteArray("SELECT count(*) FROM ") + TableName);
    if (s.step() != SQLITE_ROW) {
        *error = SqlStatement::errorOf(db);
        return false;
    }
    *entries = s.columnInt(0);
    return true;
}

} // namespace DeletionLog
