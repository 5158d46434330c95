#include "RowCursor.h"

#include "FieldCodec.h"

#include <sqlite3.h>

#include <algorithm>

// A slice of less than one row is raised to one, so every loop over slices advances.
RowCursor::RowCursor(SqlStatement statement, SqlStatement count, FieldList fields, qint64 lastRowId,
                     qint64 sliceRows)
    : m_statement(std::move(statement)), m_count(std::move(count)), m_fields(std::move(fields)), m_last(lastRowId),
      m_slice(std::max<qint64>(sliceRows, 1))
{}

// Records SQLite's code, the system error number and the message, then moves m_next past m_last so
// the cursor reads as at end.
bool RowCursor::failed(int rc)
{
    sqlite3 *db = sqlite3_db_handle(m_statement.handle());
    m_failure = {rc, sqlite3_system_errno(db), QString::fromUtf8(sqlite3_errstr(rc))};
    m_next = m_last + 1;
    return false;
}

qint64 RowCursor::count()
{
    if (!m_count.isValid()) {
        m_failure.detail = QStringLiteral("no count");
        return -1;
    }
    // The slice bounds are the statement's last two parameters. With three parameters, for
    // example, they are numbers 2 and 3.
    const int lower = sqlite3_bind_parameter_count(m_count.handle()) - 1;
    // A slice at a time, so that the window never waits long for the connection.
    qint64 total = 0;
    // For example, m_last 20000 with slice 8192 counts 1..8192, 8193..16384 and 16385..20000, and
    // sums the three counts.
    for (qint64 from = 1; from <= m_last; from += m_slice) {
        // The statement is reset before each binding, after a failure and at the end, so it holds
        // no read on the connection between calls.
        sqlite3_reset(m_count.handle());
        m_count.bindInt(lower, from);
        m_count.bindInt(lower + 1, std::min(m_last, from + m_slice - 1));
        const int rc = m_count.step();
        if (rc != SQLITE_ROW) {
            sqlite3_reset(m_count.handle());
            failed(rc);
            return -1;
        }
        total += m_count.columnInt(0);
    }
    sqlite3_reset(m_count.handle());
    return total;
}

bool RowCursor::next(std::vector<Row> *rows)
{
    if (atEnd())
        return true;
    // The last slice is cut at m_last. For example, m_next 16385, m_last 20000 and slice 8192 give
    // 3615 < 8192, so to is 20000.
    const qint64 to = m_last - m_next < m_slice ? m_last : m_next + m_slice - 1;
    const int lower = sqlite3_bind_parameter_count(m_statement.handle()) - 1;
    // Reset without losing the condition's values.
    sqlite3_reset(m_statement.handle());
    m_statement.bindInt(lower, m_next);
    m_statement.bindInt(lower + 1, to);
    int rc;
    while ((rc = m_statement.step()) == SQLITE_ROW) {
        Row row;
        // Column 0 is the row id, and field i is read from column i+1.
        row.rowId = m_statement.columnInt(0);
        row.values.reserve(m_fields.size());
        for (int i = 0; i < m_fields.size(); ++i) {
            const FieldDef &def = m_fields.at(i);
            // A large field's missing row is its empty value.
            row.values.append(isLargeField(def.type) && m_statement.columnIsNull(i + 1)
                                  ? FieldCodec::emptyValue(def.type)
                                  : FieldCodec::fromColumn(def, m_statement, i + 1));
        }
        rows->push_back(std::move(row));
    }
    sqlite3_reset(m_statement.handle());
    if (rc != SQLITE_DONE)
        return failed(rc);
    // M_next advances only after a slice has been read without error.
    m_next = to + 1;
    return true;
}
