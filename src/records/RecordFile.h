#pragma once

#include "Condition.h"
#include "DatabaseFailure.h"
#include "DeletionLog.h"
#include "FieldDef.h"
#include "FieldShift.h"
#include "FileLock.h"
#include "RecordStore.h"
#include "SearchIndex.h"
#include "SqlStatement.h"
#include "SqliteSql.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;
class RecordEngine;
class RowCursor;
class SearchCursor;

// One open record database file: an SQLite connection with the field list,
// the rows in file order and a current position. Record numbers map to rows
// through an in-memory list of row ids; a walk in file order steps one open
// cursor, so sequential reads cost no lookups. Memo and byte fields live in
// side tables, out of the rows that scans read. RecordStorage makes and
// replaces the file; FieldCodec and ConditionSql say how values and
// conditions meet SQL.
class RecordFile final : public RecordStore {
public:
    ~RecordFile() override;
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // Opens and checks the file: nothing is returned for a file that is not
    // one of ours or whose rows are damaged.
    static std::unique_ptr<RecordFile> open(const QString &path, bool exclusive, QString *error);
    // The same in three steps, so that the records can be read while their
    // check runs: openUnchecked() does everything but the check of the rows,
    // startCheck() runs that check on a connection of its own on another
    // thread, finishOpen() waits for it and takes the file for this process.
    // Until finishOpen() has passed, every change is refused; when it fails,
    // close the file without using what was read.
    static std::unique_ptr<RecordFile> openUnchecked(const QString &path, bool exclusive, QString *error);
    // The same with the lock file beside `path` already held (see takeLock).
    static std::unique_ptr<RecordFile> openUnchecked(const QString &path, bool exclusive, QString *error,
                                                     FileLock heldLock);
    void startCheck();
    bool finishOpen(QString *error);

    // Reads the given small fields of every record in file order in one pass,
    // and takes the row list from the same pass: `row` gets each record's
    // number and the statement, whose columns 1, 2, ... are the fields in the
    // order given (column 0 is the row id).
    bool scanRecords(const QList<int> &fields, const std::function<void(int, const ScanRow &)> &row) override;

    RecordFile *file() override { return this; }
    StoreSql &sql() override { return *m_sql; }

    const QString &path() const { return m_path; }
    bool isExclusive() const { return m_exclusive; }
    // Gives up the lock file to a new open of the same path, so that no other
    // workstation can take the database in between.
    FileLock takeLock() { return std::move(m_lock); }
    const FieldList &fields() const override { return m_fields; }
    int fieldIndex(const QString &name) const override;
    sqlite3 *handle() const { return m_db; }

    int recordCount() const override { return int(m_rowids.size()); }
    int recordNumber() const override { return m_pos; }
    bool goTo(int number) override;
    void goFirst() override { m_pos = 1; }
    void goLast() override { m_pos = recordCount() > 0 ? recordCount() : 1; }
    bool skip() override;
    bool hasCurrent() const { return m_pos >= 1 && m_pos <= recordCount(); }

    // The field's value in the current record; no value when it could not be
    // read (a damaged page, an I/O error), with lastError() saying why. A
    // record that failed to read refuses writes while the file is open, so
    // that nothing saves an empty stand-in over what the disk still holds.
    [[nodiscard]] std::optional<QVariant> read(int field) override;
    bool write(int field, const QVariant &value) override;
    // True when a read of the current record has failed.
    bool currentUnreadable() const override;
    // Opened, but the file or its folder takes no writes: reading works,
    // every change is refused.
    bool isReadOnly() const override { return m_readOnly; }
    bool addBlankRecord() override;
    // Appends one record with values given per field index (missing values empty).
    bool appendValues(const QList<QVariant> &values) override;

    bool find(const Condition &condition, RecordEngine &engine) override;
    // Largest or smallest value of a numeric field over the matching records;
    // the first record in file order holding it becomes current.
    double extreme(bool maximum, int field, const Condition &condition, RecordEngine &engine) override;
    int count(const Condition &condition, RecordEngine &engine) override;
    bool markDeleted(const Condition &condition, RecordEngine &engine) override;
    bool purgeDeleted() override;
    bool renameField(int field, const QString &newName) override;
    // Numbers (ascending) of every record matching the condition.
    bool matchingNumbers(const Condition &condition, RecordEngine &engine, std::vector<int> *numbers) override;
    // One UPDATE for every matching record; the condition and the clauses
    // must be answerable in SQL (no predicate, no memo or byte field).
    bool shiftNumbers(const QList<FieldShift> &shifts, const Condition &condition) override;
    bool appendDeletionLog(const DeletionLogEntry &entry) override;
    bool readDeletionLog(QList<DeletionLogEntry> *entries) override;
    bool readDeletionLogPage(qint64 belowId, int limit, DeletionLog::Page *page) override;
    bool countDeletionLog(qint64 *entries) override;

    bool beginTransaction() override;
    bool commit() override;
    bool rollback() override;
    // SQLite's own state: true inside beginTransaction() and inside a savepoint.
    bool inTransaction() const override;
    // A transaction begun by beginTransaction() and not yet ended by its caller,
    // even when SQLite has undone it after a failed write.
    bool transactionOpen() const override { return m_transactionOpen || inTransaction(); }
    // Re-reads the field list and row list after the file changed underneath.
    void reload();
    // Ends the read the cursor keeps open, so that the file can be replaced
    // through this connection.
    void releaseReads()
    {
        settleIndexCheck(true);
        invalidateCursor();
    }
    // After the whole file was replaced through this connection: nothing
    // known about the old rows holds any more.
    void contentReplaced();

    // The search index: present in files made since it exists; a file written
    // before gets it from buildSearchIndex, in one transaction. interrupt()
    // may be called from another thread to stop a build, which then leaves
    // the file as it was.
    // The index is derived from the records, so damage to it costs no record:
    // a check after open (on a connection of its own, beside the window's
    // work), a search or a write that fails inside it marks it damaged;
    // searches then no longer read it, and buildSearchIndex makes it anew. A
    // write the index refuses takes the index out of the file and is made
    // without it, so that the index never stops a filing.
    bool hasSearchIndex() const override { return m_searchIndex; }
    bool searchIndexDamaged() const override;
    void markSearchIndexDamaged() override { m_indexDamaged = true; }
    // True while the check after open still runs.
    bool searchIndexChecking() const override;
    bool buildSearchIndex() override;
    void interrupt() override;
    // Record numbers (ascending) of the rows matching an index MATCH expression.
    bool searchRows(const QString &match, std::vector<int> *numbers) override;
    // The same search answered whole, in slices that another thread may read
    // (SearchCursor); null on failure.
    std::unique_ptr<SearchCursor> startSearch(const QString &match, const QList<SearchIndex::Term> &terms,
                                              qint64 sliceRows) override;
    // The record number of a row id; 0 when no record has it (any more).
    // The records meeting a condition of SQL-only clauses, with the values of
    // the named fields, for reading in slices on another thread.
    std::unique_ptr<RowCursor> startRowRead(const Condition &condition, const QStringList &fieldNames,
                                            qint64 sliceRows) override;
    int numberOfRowId(qint64 rowid) const override;
    // A field of another record, leaving the current position where it is.
    [[nodiscard]] std::optional<QVariant> readAt(int number, int field) override;

    const DatabaseFailure &lastFailure() const override { return m_failure; }

private:
    // Writes a large field's stored value under a row id; the row needs no
    // records row yet.
    // With `sums`, the record's row is not written yet: the value's check
    // is added to *sums for it.
    bool writeLarge(qint64 rid, int field, const QVariant &stored, qint64 *sums = nullptr);
    bool appendValuesNow(const QList<QVariant> &values);

    RecordFile() = default;
    bool initialise(const QString &path, bool exclusive, QString *error, FileLock heldLock);
    bool loadFields();
    bool loadRowids();
    // The row list just read, in ascending order; the position stays when it still exists.
    void adoptRows(std::vector<qint64> rowids);
    void prepareStatements();
    void invalidateCursor();
    bool positionCursor();
    // Marks the current record as one that must not be written over.
    std::nullopt_t unreadable();
    // Refuses a change to a record whose read failed, for the same reason.
    bool refuseUnreadable(qint64 rid);
    // Runs a statement meant to change exactly one row; anything else (a
    // missing row, or a trigger that changed more) is refused.
    bool execOneRow(SqlStatement &statement);
    // Runs a change; when the search index refuses it as damaged, the index
    // is taken out of the file and the change made again without it.
    bool execChange(SqlStatement &statement);
    // The last failure is damage and the file has a search index to blame.
    bool indexMayBeDamaged() const;
    // Takes the damaged index out, inside the open transaction if there is one.
    bool dropDamagedIndex();
    // Whether the file holds the index and the memo sums column, as its
    // definitions now say; the statements follow.
    void refreshSearchIndexState();
    // Gives a file written before the memo sums column the column.
    bool addMemoSums();
    // The memo or byte field's check as the current record's row holds it;
    // none when the row does not know it. False when the row cannot be read.
    bool expectedSum(int field, std::optional<qint64> *sum);
    // Writes the field's check into the record's row after its value changed.
    bool storeSum(qint64 rid, int field, QByteArrayView stored);
    // Writes what the index holds in memory so that a failure shows before
    // COMMIT, with the transaction still open.
    bool flushSearchIndex();
    void startIndexCheck();
    // Ends the check of the index (stopped first when `stop`) and takes the
    // lock that waited for it.
    bool settleIndexCheck(bool stop);
    // True when SQL alone answers the condition: no predicate, no clause on a memo or byte field.
    bool isSqlOnly(const Condition &condition) const;
    // A statement "head WHERE <condition> tail"; each "?" in tail takes the next tailBinds value.
    SqlStatement prepareWhere(const QByteArray &head, const Condition &condition, qint64 fromRowid,
                              const QByteArray &tail, const QList<QVariant> &tailBinds = {});
    // Row ids (ascending) of the records matching the SQL part of a condition,
    // starting at fromRowid; stops after `limit` rows when limit > 0.
    bool candidates(const Condition &condition, qint64 fromRowid, int limit, std::vector<qint64> *out);
    bool predicateHolds(const Condition &condition, qint64 rowid, RecordEngine &engine);
    int numberOf(qint64 rowid) const;
    bool exec(const QByteArray &sql);
    bool readSchemaVersion(qint64 *version);
    bool withSavepoint(const std::function<bool()> &work);
    // False (with the error set) while a transaction begun by beginTransaction()
    // has been undone by SQLite after a failed write and not yet ended.
    bool canChange();
    // A refusal of our own: no SQLite result code.
    bool fail(const QString &message);
    bool fail(const DatabaseFailure &failure);
    // A failure SQLite reported on the connection, with its result code and
    // the system's error number; `message` in place of SQLite's text.
    bool failSql(const QString &message = {});

    QString m_path;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<SqliteSql> m_sql;
    FileLock m_lock;
    FieldList m_fields;
    QHash<QString, int> m_fieldByName;
    std::vector<int> m_columnOf; // field index -> cursor column, -1 for large fields
    // The records table has the memo sums column (RecordStorage::MemoSumsColumn).
    bool m_memoSums = false;
    int m_sumsColumn = -1;           // its cursor column
    std::vector<int> m_largeOrdinal; // field index -> place among the large fields, -1 for small ones
    int m_sumBits = 0;
    std::vector<qint64> m_rowids;
    int m_pos = 1;
    SqlStatement m_cursor;
    qint64 m_cursorRid = -1;
    std::vector<SqlStatement> m_updates;    // per field
    std::vector<SqlStatement> m_largeReads; // per field (large only)
    std::vector<SqlStatement> m_largeWrites;
    std::vector<SqlStatement> m_largeDeletes;
    SqlStatement m_append;
    QByteArray m_appendSql;
    SqlStatement m_insertBlank;
    DatabaseFailure m_failure;
    QHash<qint64, DatabaseFailure> m_unreadable; // row id -> why its read failed
    bool m_readOnly = false;
    int m_readOnlyCode = 0; // SQLite's code for the refusal of changes to a read-only file or folder
    // What SQLite said when it undid the transaction underneath.
    DatabaseFailure m_lostBecause;
    bool m_searchIndex = false;
    bool m_indexDamaged = false;
    // The index cannot even be opened (its structure record is damaged), and
    // with it no change to the records prepared, until it is reset.
    bool m_indexBroken = false;
    // The index check runs after open on a connection of its own; the
    // exclusive lock, which would shut that connection out, waits for it.
    enum IndexCheck { IndexUnchecked, IndexSound, IndexFoundDamaged };
    std::thread m_indexCheck;
    std::mutex m_indexCheckMutex;
    sqlite3 *m_indexCheckDb = nullptr; // guarded by m_indexCheckMutex
    std::atomic<bool> m_stopIndexCheck = false;
    std::atomic<bool> m_indexCheckDone = false;
    std::atomic<int> m_indexCheckResult = IndexUnchecked;
    bool m_lockPending = false;
    qint64 m_schemaVersion = 0; // as checked at open
    SqlStatement m_schemaVersionQuery;
    int m_savepointDepth = 0;
    bool m_transactionOpen = false; // begun by beginTransaction(), not yet ended
    bool m_transactionLost = false; // ... and undone by SQLite underneath
    // Records when the transaction began, while it has only appended; -1 otherwise.
    int m_rowsAtBegin = -1;
    // The row list could not be read back from the file; it is read again
    // before the next transaction.
    bool m_rowsStale = false;
    bool m_rowsLoaded = false;
    bool m_exclusive = false;
    bool m_removeLockOnFailure = false;
    qint64 m_fileSize = 0;
    std::thread m_check;
    std::atomic<bool> m_checkPassed = false;
    bool m_verified = false; // the check passed and the file is ours alone
};
