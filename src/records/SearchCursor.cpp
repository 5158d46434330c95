/*
 * Reads only matching row ids in slices. Each next() binds parameters 2 and 3 to the slice bounds
 * and appends the ids found. A failed step keeps SQLite's message and code and moves past m_last,
 * so the cursor then reads as at end.
 */
#include "SearchCursor.h"

#include <sqlite3.h>

#include <algorithm>

SearchCursor::SearchCursor(SqlStatement statement, qint64 lastRowId, qint64 sliceRows)
    : m_statement(std::move(statement)), m_last(lastRowId), m_slice(std::max<qint64>(sliceRows, 1))
{}

bool SearchCursor::next(std::vector<qint64> *rowIds)
{
    if (atEnd())
        return true;
    // The final slice ends at m_last instead of running past it.
    const qint64 to = m_last - m_next < m_slice ? m_last : m_next + m_slice - 1;
    // Reset without losing the bound criteria.
    sqlite3_reset(m_statement.handle());
    m_statement.bindInt(2, m_next);
    m_statement.bindInt(3, to);
    int rc;
    while ((rc = m_statement.step()) == SQLITE_ROW)
        rowIds->push_back(m_statement.columnInt(0));
    sqlite3_reset(m_statement.handle());
    if (rc != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errstr(rc));
        m_errorCode = rc;
        m_next = m_last + 1;
        return false;
    }
    m_next = to + 1;
    return true;
}
