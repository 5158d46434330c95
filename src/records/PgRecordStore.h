#pragma once

#include "PgConnection.h"
#include "PgSql.h"
#include "RecordStore.h"
#include "ServerAddress.h"

#include <QHash>

#include <memory>
#include <vector>

// A record database on a PostgreSQL server (ServerSchema gives its layout),
// shared by several workstations. The records keep their order by row id,
// and a record's number is its place in that order, as in a file; the list
// of row ids is held here and brought up to date at the start of every
// transaction. Every change of the tree's numbering (an append, a purge)
// runs in a transaction that holds the writers' advisory lock, so that the
// rooms take turns and the numbering stays a pre-order: a change made
// outside the caller's transaction gets a short one of its own. Small fields
// of the current record are read a block of records at a time; memo and
// byte values one at a time.
class PgRecordStore final : public RecordStore {
public:
    // Makes the layout in an empty database.
    static bool create(const ServerAddress &address, const FieldList &fields, DatabaseFailure *failure);
    // Opens a database holding exactly our layout.
    static std::unique_ptr<PgRecordStore> open(const ServerAddress &address, DatabaseFailure *failure);
    ~PgRecordStore() override;

    StoreSql &sql() override { return *m_sql; }
    const FieldList &fields() const override { return m_fields; }
    int fieldIndex(const QString &name) const override;
    bool isReadOnly() const override { return m_readOnly; }

    int recordCount() const override { return int(m_rowids.size()); }
    int recordNumber() const override { return m_pos; }
    bool goTo(int number) override;
    void goFirst() override { m_pos = 1; }
    void goLast() override { m_pos = recordCount() > 0 ? recordCount() : 1; }
    bool skip() override;

    [[nodiscard]] std::optional<QVariant> read(int field) override;
    [[nodiscard]] std::optional<QVariant> readAt(int number, int field) override;
    bool write(int field, const QVariant &value) override;
    bool currentUnreadable() const override { return false; }
    bool addBlankRecord() override;
    bool appendValues(const QList<QVariant> &values) override;
    bool scanRecords(const QList<int> &fields, const std::function<void(int, const ScanRow &)> &row) override;

    bool find(const Condition &condition, RecordEngine &engine) override;
    double extreme(bool maximum, int field, const Condition &condition, RecordEngine &engine) override;
    int count(const Condition &condition, RecordEngine &engine) override;
    bool markDeleted(const Condition &condition, RecordEngine &engine) override;
    bool purgeDeleted() override;
    bool renameField(int field, const QString &newName) override;
    bool matchingNumbers(const Condition &condition, RecordEngine &engine, std::vector<int> *numbers) override;
    bool shiftNumbers(const QList<FieldShift> &shifts, const Condition &condition) override;

    bool appendDeletionLog(const DeletionLogEntry &entry) override;
    bool readDeletionLog(QList<DeletionLogEntry> *entries) override;
    bool readDeletionLogPage(qint64 belowId, int limit, DeletionLog::Page *page) override;
    bool countDeletionLog(qint64 *entries) override;

    bool beginTransaction() override;
    bool commit() override;
    bool rollback() override;
    bool inTransaction() const override { return m_connection.inTransaction(); }
    bool transactionOpen() const override { return m_transactionOpen || inTransaction(); }

    // No search index on a server yet: searches test record by record.
    bool hasSearchIndex() const override { return false; }
    bool searchIndexDamaged() const override { return false; }
    void markSearchIndexDamaged() override {}
    bool searchIndexChecking() const override { return false; }
    bool buildSearchIndex() override;
    void interrupt() override { m_connection.cancel(); }
    bool searchRows(const QString &match, std::vector<int> *numbers) override;
    std::unique_ptr<SearchCursor> startSearch(const QString &match, const QList<SearchIndex::Term> &terms,
                                              qint64 sliceRows) override;
    std::unique_ptr<RowCursor> startRowRead(const Condition &condition, const QStringList &fieldNames,
                                            qint64 sliceRows) override;
    int numberOfRowId(qint64 rowid) const override { return numberOf(rowid); }

    const DatabaseFailure &lastFailure() const override { return m_failure; }

private:
    PgRecordStore();
    bool loadFields(const FieldList &fields);
    // Reads the whole row list (and the generation with it, from one snapshot).
    bool loadRows();
    // In a transaction holding the writers' lock: takes the rows other rooms
    // appended, or reads the list anew after a purge or a rename there.
    bool catchUp(qint64 generation, qint64 lastRowId);
    // Runs `work` inside the caller's transaction, or else in one of its own.
    bool inWriterTransaction(const std::function<bool()> &work);
    // False (with the reason) when a change cannot be made now: read-only,
    // or the open transaction was undone by a failure.
    bool canChange();
    void dropBlock() { m_blockRows = 0; }
    // The block row holding the current record's small fields, or -1.
    int blockRowOfCurrent();
    int numberOf(qint64 rowid) const;
    // The statement with the condition's SQL clauses, values in `binds`;
    // empty after a failure.
    QByteArray whereSql(const Condition &condition, QList<QVariant> *binds);
    bool isSqlOnly(const Condition &condition) const;
    bool candidates(const Condition &condition, qint64 fromRowid, int limit, std::vector<qint64> *out);
    bool predicateHolds(const Condition &condition, qint64 rowid, RecordEngine &engine);
    bool exec(const QByteArray &sql, const QList<QVariant> &values = {}, PgResult *result = nullptr);
    bool fail(const QString &message);
    bool fail(const DatabaseFailure &failure);
    bool failServer();

    PgConnection m_connection;
    std::unique_ptr<PgSql> m_sql;
    FieldList m_fields;
    QHash<QString, int> m_fieldByName;
    std::vector<int> m_columnOf; // field index -> column of the block query, -1 for large fields
    QByteArray m_blockSql;
    std::vector<qint64> m_rowids;
    int m_pos = 1;
    qint64 m_generation = 0;
    // The current block: small fields of consecutive records.
    PgResult m_block;
    int m_blockRows = 0;
    qint64 m_blockFirst = 0; // row id of its first row
    DatabaseFailure m_failure;
    bool m_readOnly = false;
    QByteArray m_readOnlyState; // the SQLSTATE a change is refused with
    bool m_transactionOpen = false;
    FieldList m_fieldsAtBegin;
    // What undid the open transaction (a failed statement aborts it).
    DatabaseFailure m_lostBecause;
    // Records when the transaction began, while it has only appended; -1 otherwise.
    int m_rowsAtBegin = -1;
    // The row list may not match the server (a failure while it changed);
    // it is read anew before the next transaction.
    bool m_rowsStale = false;
};
