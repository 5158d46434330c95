#pragma once

#include "DatabaseFailure.h"
#include "ServerAddress.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

// The rows of one statement on a PostgreSQL server, in the server's binary
// form (or its text form, for statements sent without values). Columns of
// the types the record store uses are read back as values: integers
// (smallint, integer, bigint), double precision, boolean, text and bytea.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result *result);
    PgResult(PgResult &&) noexcept = default;
    PgResult &operator=(PgResult &&) noexcept = default;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    // Integer columns of any width, and booleans as 0 and 1.
    qint64 integer(int row, int column) const;
    double real(int row, int column) const;
    // The bytes as stored: UTF-8 of text, the value of bytea.
    QByteArrayView bytes(int row, int column) const;
    QString text(int row, int column) const;
    // The value by the column's type; an invalid QVariant for NULL.
    QVariant value(int row, int column) const;
    // Rows the statement inserted, updated or deleted.
    qint64 changedRows() const;

private:
    struct Free {
        void operator()(pg_result *result) const;
    };
    std::unique_ptr<pg_result, Free> m_result;
};

// One connection to the record database's server through libpq. Every value
// reaches the server as a bound parameter ($1, $2, ...), never inside the SQL
// text, which the caller's code fixes. A failure keeps the server's SQLSTATE,
// from which FailureReason says why in the doctor's words; what the server
// or libpq said goes to the error output only. The session works in the
// schema "public" whatever the role's or the service's settings say, and
// gives up waiting on a lock or a silent server after a few seconds instead
// of freezing the window.
class PgConnection {
public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // The SQLSTATEs the connection gives its own failures.
    static constexpr char CannotConnect[] = "08001";
    static constexpr char ConnectionLost[] = "08006";

    bool open(const ServerAddress &address);
    void close();
    // Connected, and the connection has not broken since.
    bool isOpen() const;
    // After the connection broke: connects again with the same address and
    // session settings. What a transaction held was undone by the server.
    bool reconnect();

    // Runs one statement; `values` are bound to $1, $2, ... (integers as
    // bigint, doubles as double precision, bytes as bytea, text untyped so
    // that the column decides; a NUL character, which the server's text
    // cannot hold, is left out of it). With `result`, its rows go there.
    bool exec(const QByteArray &sql, const QList<QVariant> &values = {}, PgResult *result = nullptr);
    // Several statements without values, in one round trip; the last one's
    // rows go to `last`.
    bool execScript(const QByteArray &sql, PgResult *last = nullptr);
    // Runs a "COPY (query) TO STDOUT (FORMAT binary)" and hands each row's
    // values (the bytes of the binary form; a NULL has no data) to `row`.
    bool copyOut(const QByteArray &sql, const std::function<void(const QByteArrayView *values, int count)> &row);
    // Asks the server to stop the statement running now; callable from
    // another thread.
    void cancel();
    // Inside a transaction block (also one a failed statement aborted).
    bool inTransaction() const;
    // Inside a transaction block that a failed statement aborted: the server
    // takes nothing more but its end.
    bool transactionFailed() const;

    const DatabaseFailure &failure() const { return m_failure; }
    const ServerAddress &address() const { return m_address; }
    pg_conn *handle() const { return m_conn; }

private:
    struct CancelHandle;
    bool setUpSession();
    bool failConnection(const char *sqlState);
    bool failResult(pg_result *result);

    pg_conn *m_conn = nullptr;
    std::shared_ptr<CancelHandle> m_cancel;
    // Statements prepared on the server, by their text and value types.
    QHash<QByteArray, QByteArray> m_prepared;
    ServerAddress m_address;
    DatabaseFailure m_failure;
};
