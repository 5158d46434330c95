#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

// Why an operation on a record database failed: SQLite's extended result code
// and the system's error number as they stood at the failure, or the
// server's SQLSTATE for a database on a server, and the engine's own words.
// The words are for the error output; what the doctor reads comes from
// FailureReason. A code of 0 without a SQLSTATE is a refusal of the engine
// itself (a missing field, a value that does not fit), not of the database.
struct DatabaseFailure {
    DatabaseFailure() = default;
    DatabaseFailure(int sqliteCode, int errnoAtFailure, QString words, QByteArray state = {})
        : code(sqliteCode), systemErrno(errnoAtFailure), detail(std::move(words)), sqlState(std::move(state))
    {}

    int code = 0;
    int systemErrno = 0;
    QString detail;
    QByteArray sqlState;
};
