#pragma once

#include "StoreSql.h"

#include <functional>

class PgConnection;

// SQL beside the records on a server's connection. The ?N of the statements
// are sent as $N.
class PgSql final : public StoreSql {
public:
    // `recordsBusy` says whether a transaction of the records is open.
    PgSql(PgConnection &connection, std::function<bool()> recordsBusy)
        : m_connection(connection), m_recordsTransaction(std::move(recordsBusy))
    {}

    // The statement with each ?N outside quotes made $N.
    static QByteArray serverPlaceholders(const QByteArray &sql);

    Dialect dialect() const override { return Dialect::Postgres; }
    bool run(const QByteArray &sql, const QList<QVariant> &values = {}, QList<Row> *rows = nullptr,
             qint64 *changed = nullptr) override;
    bool hasTable(const QByteArray &name) override;
    bool transaction(const std::function<bool()> &work) override;
    bool recordsBusy() const override { return m_busy; }
    const DatabaseFailure &failure() const override { return m_failure; }

private:
    bool failed();

    PgConnection &m_connection;
    std::function<bool()> m_recordsTransaction;
    DatabaseFailure m_failure;
    bool m_busy = false;
    bool m_ownTransaction = false; // inside transaction()
};
