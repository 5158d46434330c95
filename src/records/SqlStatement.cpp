/*
 * Wraps one prepared SQLite statement: the constructor prepares it, the bind calls fill its
 * 1-based parameters, step or exec runs it, the column readers copy or view the current row, and
 * the destructor finalizes it. A statement that failed to prepare holds a null handle; step then
 * reports SQLITE_MISUSE and reset does nothing, so callers check isValid and read the connection's
 * error through failureOf. Copying is deleted, and a move hands the handle over, leaving the
 * source null.
 */
#include "SqlStatement.h"

#include <sqlite3.h>

#include <utility>

using namespace Qt::StringLiterals;

QString SqlStatement::errorOf(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : u"out of memory"_s;
}

DatabaseFailure SqlStatement::failureOf(sqlite3 *db, const QString &message)
{
    // A null connection is one SQLite could not allocate, so the failure is reported as
    // SQLITE_NOMEM.
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    // SQLite takes the system's number only for an I/O error or a file it
    // could not open; for other codes what it holds belongs to an older failure.
    const int primary = code & 0xff;
    int systemErrno = 0;
    if (db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
        systemErrno = sqlite3_system_errno(db);
        // SQLite reads errno only when it records the failure, after its
        // rollback; the file itself keeps the number of its failed write.
        if (systemErrno == 0)
            sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &systemErrno);
    }
    // An empty message takes SQLite's own text for the connection.
    return {code, systemErrno, message.isEmpty() ? errorOf(db) : message};
}

SqlStatement::SqlStatement(sqlite3 *db, const QByteArray &sql, bool persistent)
{
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    // Only the first statement in `sql` is prepared. On failure the handle is set null, so isValid
    // reports it. SQL with no statement in it also leaves the handle null.
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), flags, &m_stmt, nullptr) != SQLITE_OK)
        m_stmt = nullptr;
}

SqlStatement::~SqlStatement()
{
    // Finalizing a null handle does nothing, so a moved-from or unprepared statement is destroyed
    // harmlessly.
    sqlite3_finalize(m_stmt);
}

SqlStatement::SqlStatement(SqlStatement &&other) noexcept : m_stmt(std::exchange(other.m_stmt, nullptr))
{}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        // The held handle is finalized before the other's is taken, so it is not leaked. The
        // self-check keeps a self-move from finalizing the handle it would keep.
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void SqlStatement::bindInt(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void SqlStatement::bindDouble(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
}

void SqlStatement::bindText(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the UTF-8 array dies when this method
    // returns.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqlStatement::bindBlob(int index, const QByteArray &value)
{
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob(m_stmt, index, value.isEmpty() ? "" : value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

void SqlStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
}

void SqlStatement::bindVariant(int index, const QVariant &value)
{
    // Integers and booleans bind as 64-bit integers (true as 1), floating types as doubles, and
    // byte arrays as blobs. Every other type takes the default branch.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        bindDouble(index, value.toDouble());
        break;
    case QMetaType::QByteArray:
        bindBlob(index, value.toByteArray());
        break;
    default:
        // A null variant binds NULL; anything else binds as its string form.
        if (value.isNull())
            bindNull(index);
        else
            bindText(index, value.toString());
    }
}

int SqlStatement::step()
{
    // Without a prepared handle it reports SQLITE_MISUSE rather than calling SQLite.
    return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE;
}

bool SqlStatement::exec()
{
    int rc;
    // Result rows are stepped past and dropped; the loop stops at SQLITE_DONE or at the first
    // error code.
    while ((rc = step()) == SQLITE_ROW) {
    }
    // The reset readies the statement for another run. The result still comes from rc, the last
    // step's code.
    reset();
    return rc == SQLITE_DONE;
}

void SqlStatement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // sqlite3_reset keeps bound values, so they are cleared here, keeping one run's values out
        // of the next.
        sqlite3_clear_bindings(m_stmt);
    }
}

qint64 SqlStatement::columnInt(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double SqlStatement::columnDouble(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

QString SqlStatement::columnText(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    // SQLite gives a null pointer for a NULL column, which becomes a null QString. The length is
    // read after the text pointer, so it counts UTF-8 bytes.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
}

QByteArrayView SqlStatement::columnUtf8(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    // No copy: the view points into SQLite's own buffer.
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_stmt, col)) : QByteArrayView();
}

QByteArray SqlStatement::columnBlob(int col) const
{
    const void *p = sqlite3_column_blob(m_stmt, col);
    // A zero-length blob also comes back as a null pointer, so it reads as an empty QByteArray,
    // just like NULL. columnIsNull tells the two apart.
    return p ? QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, col)) : QByteArray();
}

bool SqlStatement::columnIsNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}
