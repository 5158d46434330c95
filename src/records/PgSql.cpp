/*
 * Runs SQL for the store on a PgConnection. run turns each ?N placeholder into the server's $N,
 * executes with the bound values and copies the result cells into rows, and hasTable and
 * transaction are built on it. Every error path returns failed(), which copies the connection's
 * failure into m_failure. While transaction() runs its work, m_ownTransaction is set so run does
 * not reconnect a dropped connection in the middle of it.
 */
#include "PgSql.h"

#include "PgConnection.h"

using namespace Qt::StringLiterals;

QByteArray PgSql::serverPlaceholders(const QByteArray &sql)
{
    QByteArray out;
    out.reserve(sql.size());
    char quote = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const char c = sql.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && i + 1 < sql.size() && sql.at(i + 1) >= '0' && sql.at(i + 1) <= '9') {
            out += '$';
            continue;
        }
        out += c;
    }
    return out;
}

bool PgSql::failed()
{
    m_failure = m_connection.failure();
    // Always false, so error paths can return failed() directly.
    return false;
}

bool PgSql::run(const QByteArray &sql, const QList<QVariant> &values, QList<Row> *rows, qint64 *changed)
{
    // Outside a transaction a connection the server dropped is made again,
    // as the records' own statements do.
    if (!m_connection.isOpen() && !m_ownTransaction && !m_recordsTransaction() && !m_connection.reconnect())
        return failed();
    PgResult result;
    if (!m_connection.exec(serverPlaceholders(sql), values, &result))
        return failed();
    if (rows) {
        for (int r = 0; r < result.rows(); ++r) {
            Row row;
            row.reserve(result.columns());
            for (int c = 0; c < result.columns(); ++c)
                row.append(result.value(r, c));
            rows->append(row);
        }
    }
    if (changed)
        *changed = result.changedRows();
    return true;
}

bool PgSql::hasTable(const QByteArray &name)
{
    QList<Row> rows;
    return run("SELECT 1 FROM pg_catalog.pg_class WHERE relnamespace = 'public'::regnamespace"
               " AND relkind = 'r' AND relname = ?1",
               {QString::fromUtf8(name)}, &rows) &&
           !rows.isEmpty();
}

bool PgSql::transaction(const std::function<bool()> &work)
{
    m_failure = {};
    m_busy = m_recordsTransaction();
    if (m_busy) {
        m_failure = {0, 0, u"a transaction of the records is open"_s};
        return false;
    }
    // A connection the server dropped is made again: nothing of it was open.
    if (!m_connection.isOpen() && !m_connection.reconnect())
        return failed();
    if (!m_connection.exec("BEGIN"))
        return failed();
    m_ownTransaction = true;
    const bool done = work();
    m_ownTransaction = false;
    if (!done || !m_connection.exec("COMMIT")) {
        // The failure was cleared on entry, so a failed COMMIT, or work that returned false
        // without a failing run, has none recorded yet and takes the connection's own.
        if (m_failure.detail.isEmpty())
            failed();
        // Saved across the ROLLBACK so the caller sees the failure of the work or of COMMIT.
        const DatabaseFailure failure = m_failure;
        m_connection.exec("ROLLBACK");
        m_failure = failure;
        return false;
    }
    return true;
}
