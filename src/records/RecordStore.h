#pragma once

#include "Condition.h"
#include "DatabaseFailure.h"
#include "DeletionLog.h"
#include "FieldDef.h"
#include "FieldShift.h"
#include "SearchIndex.h"
#include "SqlStatement.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtEndian>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RecordEngine;
class RecordFile;
class RowCursor;
class SearchCursor;
class StoreSql;

// One record's columns in a scan of the records (RecordEngine::ScanRecords):
// column 0 is the row id, 1, 2, ... the fields asked for. A file's row is
// read from its SQLite statement, a server's from the row's values in the
// server's binary form (integers big-endian).
class ScanRow {
public:
    explicit ScanRow(const SqlStatement &statement) : m_statement(&statement) {}
    explicit ScanRow(const QByteArrayView *values) : m_values(values) {}

    qint64 columnInt(int column) const
    {
        if (m_statement)
            return m_statement->columnInt(column);
        const QByteArrayView v = m_values[column];
        switch (v.size()) {
        case 2:
            return qFromBigEndian<qint16>(v.data());
        case 4:
            return qFromBigEndian<qint32>(v.data());
        case 8:
            return qFromBigEndian<qint64>(v.data());
        default:
            return 0;
        }
    }
    // The column's UTF-8 text, valid until the callback returns.
    QByteArrayView columnUtf8(int column) const
    {
        return m_statement ? m_statement->columnUtf8(column) : m_values[column];
    }

private:
    const SqlStatement *m_statement = nullptr;
    const QByteArrayView *m_values = nullptr;
};

// One open record database, a file or a database on a server: the field
// list, the records in their order with a current position, and what the
// engine does on them. RecordEngine keeps one per alias and calls the
// current one; RecordFile is the file (SQLite), PgRecordStore the server.
// Record numbers are 1-based positions in the order of the row ids.
class RecordStore {
public:
    virtual ~RecordStore() = default;

    // The file behind the store; null for a server.
    virtual RecordFile *file() { return nullptr; }
    // SQL on the store's connection for the tables kept beside the records.
    virtual StoreSql &sql() = 0;

    virtual const FieldList &fields() const = 0;
    virtual int fieldIndex(const QString &name) const = 0;
    // Opened, but changes are refused: reading works.
    virtual bool isReadOnly() const = 0;

    virtual int recordCount() const = 0;
    virtual int recordNumber() const = 0;
    virtual bool goTo(int number) = 0;
    virtual void goFirst() = 0;
    virtual void goLast() = 0;
    virtual bool skip() = 0;

    // The field's value in the current record (the type's empty value when
    // there is none); nothing when it could not be read, with lastFailure()
    // saying why.
    [[nodiscard]] virtual std::optional<QVariant> read(int field) = 0;
    // A field of another record, leaving the current position where it is.
    [[nodiscard]] virtual std::optional<QVariant> readAt(int number, int field) = 0;
    virtual bool write(int field, const QVariant &value) = 0;
    // True when a read of the current record has failed.
    virtual bool currentUnreadable() const = 0;
    virtual bool addBlankRecord() = 0;
    // Appends one record with values given per field index (missing values
    // empty); it becomes the current record.
    virtual bool appendValues(const QList<QVariant> &values) = 0;
    // Reads the given small fields of every record in order, in one pass,
    // and takes the list of records from the same pass.
    virtual bool scanRecords(const QList<int> &fields, const std::function<void(int, const ScanRow &)> &row) = 0;

    virtual bool find(const Condition &condition, RecordEngine &engine) = 0;
    // Largest or smallest value of a number field over the matching records;
    // the first record in order holding it becomes current.
    virtual double extreme(bool maximum, int field, const Condition &condition, RecordEngine &engine) = 0;
    virtual int count(const Condition &condition, RecordEngine &engine) = 0;
    virtual bool markDeleted(const Condition &condition, RecordEngine &engine) = 0;
    virtual bool purgeDeleted() = 0;
    virtual bool renameField(int field, const QString &newName) = 0;
    virtual bool matchingNumbers(const Condition &condition, RecordEngine &engine, std::vector<int> *numbers) = 0;
    virtual bool shiftNumbers(const QList<FieldShift> &shifts, const Condition &condition) = 0;

    virtual bool appendDeletionLog(const DeletionLogEntry &entry) = 0;
    virtual bool readDeletionLog(QList<DeletionLogEntry> *entries) = 0;
    virtual bool readDeletionLogPage(qint64 belowId, int limit, DeletionLog::Page *page) = 0;
    virtual bool countDeletionLog(qint64 *entries) = 0;

    virtual bool beginTransaction() = 0;
    virtual bool commit() = 0;
    virtual bool rollback() = 0;
    // The database's own state: inside a transaction.
    virtual bool inTransaction() const = 0;
    // A transaction begun by beginTransaction() and not yet ended by its
    // caller, even when the database has undone it after a failure.
    virtual bool transactionOpen() const = 0;

    // The search index (see RecordFile); a store without one is searched
    // record by record.
    virtual bool hasSearchIndex() const = 0;
    virtual bool searchIndexDamaged() const = 0;
    virtual void markSearchIndexDamaged() = 0;
    virtual bool searchIndexChecking() const = 0;
    virtual bool buildSearchIndex() = 0;
    // May be called from another thread: stops a long operation.
    virtual void interrupt() = 0;
    virtual bool searchRows(const QString &match, std::vector<int> *numbers) = 0;
    virtual std::unique_ptr<SearchCursor> startSearch(const QString &match, const QList<SearchIndex::Term> &terms,
                                                      qint64 sliceRows) = 0;
    virtual std::unique_ptr<RowCursor> startRowRead(const Condition &condition, const QStringList &fieldNames,
                                                    qint64 sliceRows) = 0;
    // The record number of a row id; 0 when no record has it (any more).
    virtual int numberOfRowId(qint64 rowid) const = 0;

    virtual const DatabaseFailure &lastFailure() const = 0;
    QString lastError() const { return lastFailure().detail; }
};
