/*
 * Runs the caller's SQL on a record file's SQLite connection. run prepares one statement, binds
 * the values in order as ?1, ?2, …, steps it, and converts each row by each value's storage type.
 * transaction wraps the work in BEGIN IMMEDIATE and COMMIT, and rolls back on failure. Each
 * failing path records the connection's failure in m_failure through failed, which returns false
 * so callers can return it directly.
 */
#include "SqliteSql.h"

#include "SqlStatement.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

bool SqliteSql::failed()
{
    m_failure = SqlStatement::failureOf(m_db);
    return false;
}

bool SqliteSql::run(const QByteArray &sql, const QList<QVariant> &values, QList<Row> *rows, qint64 *changed)
{
    SqlStatement s(m_db, sql);
    if (!s.isValid())
        return failed();
    for (int i = 0; i < values.size(); ++i)
        s.bindVariant(i + 1, values.at(i));
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        // Without a rows list the rows are still stepped through, so the statement runs to its
        // end.
        if (!rows)
            continue;
        Row row;
        const int columns = sqlite3_column_count(s.handle());
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            // The type is read per value, because one SQLite column may hold different types in
            // different rows.
            switch (sqlite3_column_type(s.handle(), c)) {
            case SQLITE_INTEGER:
                row.append(s.columnInt(c));
                break;
            case SQLITE_FLOAT:
                row.append(s.columnDouble(c));
                break;
            case SQLITE_TEXT:
                row.append(s.columnText(c));
                break;
            case SQLITE_BLOB:
                row.append(s.columnBlob(c));
                break;
            default:
                row.append(QVariant());
                break;
            }
        }
        rows->append(row);
    }
    if (rc != SQLITE_DONE)
        return failed();
    // sqlite3_changes64 counts the rows changed by the latest INSERT, UPDATE or DELETE. A SELECT
    // leaves the earlier count.
    if (changed)
        *changed = sqlite3_changes64(m_db);
    return true;
}

bool SqliteSql::hasTable(const QByteArray &name)
{
    QList<Row> rows;
    // True only when the query succeeds and finds a table of exactly that name; a failed query
    // reads as absent.
    return run("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1", {QString::fromUtf8(name)}, &rows) &&
           !rows.isEmpty();
}

bool SqliteSql::transaction(const std::function<bool()> &work)
{
    // The record engine has no transaction open between its calls; one still
    // open means someone is writing records.
    m_failure = {};
    // Autocommit being off means a transaction is already open on this connection.
    m_busy = sqlite3_get_autocommit(m_db) == 0;
    if (m_busy) {
        m_failure = {0, 0, u"a transaction of the records is open"_s};
        return false;
    }
    if (m_beforeChange && !m_beforeChange())
        return failed();
    // IMMEDIATE takes the write lock at once, so a locked file fails here, before any of the work
    // runs.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    if (!work() || sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The failure of the work, or of the commit.
        if (m_failure.detail.isEmpty())
            failed();
        const DatabaseFailure failure = m_failure;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_failure = failure;
        return false;
    }
    return true;
}
