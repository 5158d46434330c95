#pragma once

#include "DatabaseFailure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A prepared SQLite statement that finalizes itself. Values only ever enter
// through bind(); the SQL text is fixed by the caller's code.
class SqlStatement {
public:
    SqlStatement() = default;
    SqlStatement(sqlite3 *db, const QByteArray &sql, bool persistent = false);
    ~SqlStatement();
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    // The connection's last error text; a null connection is one SQLite could not allocate.
    static QString errorOf(sqlite3 *db);
    // The connection's last failure with its result code; `message` in place of SQLite's text.
    static DatabaseFailure failureOf(sqlite3 *db, const QString &message = {});

    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *handle() const { return m_stmt; }

    // 1-based, as SQLite counts parameters.
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString &value);
    void bindBlob(int index, const QByteArray &value);
    void bindNull(int index);
    void bindVariant(int index, const QVariant &value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Runs to completion; true when it finished without error.
    bool exec();
    void reset();

    qint64 columnInt(int col) const;
    double columnDouble(int col) const;
    QString columnText(int col) const;
    // The column's UTF-8 text as SQLite holds it, valid until the next step or reset.
    QByteArrayView columnUtf8(int col) const;
    QByteArray columnBlob(int col) const;
    bool columnIsNull(int col) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
};
