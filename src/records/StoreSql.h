#pragma once

#include "DatabaseFailure.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>

// SQL on the connection of an open record database, for the small tables
// kept beside the records (the send queue and the like), on a file and on a
// server alike. The caller's code fixes the SQL text; values are bound to
// ?1, ?2, ... (which a server takes as $1, $2, ...), never written into it.
// Where the two differ (a table's definition), the caller asks dialect().
class StoreSql {
public:
    enum class Dialect { Sqlite, Postgres };
    // One row: integers as qint64, text as QString, bytes as QByteArray,
    // NULL as an invalid value.
    using Row = QList<QVariant>;

    virtual ~StoreSql() = default;

    virtual Dialect dialect() const = 0;
    // Runs one statement; its rows, when asked for, are appended to *rows,
    // and *changed gets the rows it inserted, updated or deleted.
    virtual bool run(const QByteArray &sql, const QList<QVariant> &values = {}, QList<Row> *rows = nullptr,
                     qint64 *changed = nullptr) = 0;
    virtual bool hasTable(const QByteArray &name) = 0;
    // Runs `work` in a transaction of its own, kept when it returns true.
    // Refused while a transaction of the records is open: someone is
    // filing or deleting.
    virtual bool transaction(const std::function<bool()> &work) = 0;
    // True when transaction() was refused for that reason.
    virtual bool recordsBusy() const = 0;
    virtual const DatabaseFailure &failure() const = 0;
};
