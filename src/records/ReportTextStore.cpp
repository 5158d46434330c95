/*
 * Reads and replaces the report_texts table on the connection the engine holds under m_alias. read
 * collects every row in id order into a local list and hands it over only when the whole query
 * succeeds; a file without the table reads as no rows. save runs inside an engine transaction: it
 * creates the table when absent, deletes every row and inserts the given ones. On the first
 * failure it rolls back, so the stored rows stay as they were.
 */
#include "ReportTextStore.h"

#include "FailureReason.h"
#include "RecordEngine.h"
#include "SqlStatement.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *TableName = "report_texts";

// Fills error, when one is given, from the connection's last failure, or with a fixed message when
// there is no connection. It always returns false, so callers can return its result directly.
bool fail(sqlite3 *db, QString *error)
{
    if (error)
        *error = db ? FailureReason::reported(SqlStatement::failureOf(db)) : u"记录数据库没有打开。"_s;
    return false;
}

bool hasTable(sqlite3 *db)
{
    // A row from sqlite_schema for this name means the table exists.
    SqlStatement s(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    s.bindText(1, QString::fromLatin1(TableName));
    return s.step() == SQLITE_ROW;
}

bool exec(sqlite3 *db, const char *sql)
{
    // Runs every statement in sql without a callback or error message; only the result code is
    // kept.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

RecordStorage::SchemaObject ReportTextStore::table()
{
    // This text is what save() runs to create the table, so it is also what sqlite_schema stores
    // for it.
    return {"table", TableName,
            "CREATE TABLE report_texts(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, organ INTEGER NOT NULL, "
            "box INTEGER NOT NULL DEFAULT 0, name TEXT NOT NULL DEFAULT '', text TEXT NOT NULL DEFAULT '', "
            "impression TEXT NOT NULL DEFAULT '')"};
}

bool ReportTextStore::read(QList<ReportTextRow> *rows, QString *error) const
{
    // Rows is emptied first, so a failure leaves it empty instead of holding earlier rows.
    rows->clear();
    sqlite3 *db = m_engine.Connection(m_alias);
    if (!db)
        return fail(db, error);
    if (!hasTable(db))
        return true;
    SqlStatement s(db, "SELECT kind, organ, box, name, text, impression FROM report_texts ORDER BY id");
    int rc;
    QList<ReportTextRow> read;
    while ((rc = s.step()) == SQLITE_ROW)
        read.append({int(s.columnInt(0)), int(s.columnInt(1)), int(s.columnInt(2)), s.columnText(3), s.columnText(4),
                     s.columnText(5)});
    // Anything but SQLITE_DONE after the rows means the query stopped on an error, and the partial
    // list is dropped.
    if (rc != SQLITE_DONE)
        return fail(db, error);
    *rows = read;
    return true;
}

bool ReportTextStore::save(const QList<ReportTextRow> &rows, QString *error)
{
    // The engine's own transaction: it refuses a file that takes no writes,
    // waits for the checks it runs after open, and undoes everything on failure.
    if (!m_engine.SetCurrent(m_alias) || !m_engine.BeginTransaction()) {
        if (error)
            *error = FailureReason::reported(m_engine.lastFailure());
        return false;
    }
    sqlite3 *db = m_engine.Connection(m_alias);
    // Creation and deletion happen inside the transaction, so a rollback also undoes a table made
    // here.
    bool ok = (hasTable(db) || exec(db, table().sql.constData())) && exec(db, "DELETE FROM report_texts");
    if (ok) {
        SqlStatement insert(db, "INSERT INTO report_texts(kind, organ, box, name, text, impression) "
                                "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        // The loop stops at the first insert that fails, and ok keeps that result.
        for (qsizetype i = 0; ok && i < rows.size(); ++i) {
            const ReportTextRow &row = rows.at(i);
            insert.bindInt(1, row.kind);
            insert.bindInt(2, row.organ);
            insert.bindInt(3, row.box);
            insert.bindText(4, row.name);
            insert.bindText(5, row.text);
            insert.bindText(6, row.impression);
            ok = insert.exec();
        }
    }
    if (!ok) {
        // The error is taken before Rollback, so it describes the failing statement rather than
        // the rollback.
        fail(db, error);
        m_engine.Rollback();
        return false;
    }
    if (!m_engine.Commit()) {
        if (error)
            *error = FailureReason::reported(m_engine.lastFailure());
        return false;
    }
    return true;
}
