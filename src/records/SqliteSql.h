#pragma once

#include "StoreSql.h"

#include <functional>

struct sqlite3;

// SQL beside the records on a record file's own SQLite connection.
class SqliteSql final : public StoreSql {
public:
    // `beforeChange` runs before a transaction of its own begins: the record
    // file ends what still reads beside it and takes its lock.
    SqliteSql(sqlite3 *db, std::function<bool()> beforeChange) : m_db(db), m_beforeChange(std::move(beforeChange)) {}

    Dialect dialect() const override { return Dialect::Sqlite; }
    bool run(const QByteArray &sql, const QList<QVariant> &values = {}, QList<Row> *rows = nullptr,
             qint64 *changed = nullptr) override;
    bool hasTable(const QByteArray &name) override;
    bool transaction(const std::function<bool()> &work) override;
    bool recordsBusy() const override { return m_busy; }
    const DatabaseFailure &failure() const override { return m_failure; }

private:
    bool failed();

    sqlite3 *m_db = nullptr;
    std::function<bool()> m_beforeChange;
    DatabaseFailure m_failure;
    bool m_busy = false;
};
