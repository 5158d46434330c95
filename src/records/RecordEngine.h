#pragma once

#include "Condition.h"
#include "DatabaseFailure.h"
#include "DeletionLog.h"
#include "FieldDef.h"
#include "FieldShift.h"
#include "SearchIndex.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class RecordStore;
class RowCursor;
class ScanRow;
class SearchCursor;
class StoreSql;
struct sqlite3;

// The record database engine: databases of fixed-layout records, each open
// under an alias (or its path or address), one of them current. A database is
// a single file, or a database on a PostgreSQL server when its address has a
// server's form (see ServerAddress); the calls are the same for both. Record
// numbers are 1-based in file order. Every value reaches SQL as a bound
// parameter.
class RecordEngine {
public:
    RecordEngine();
    ~RecordEngine();
    RecordEngine(const RecordEngine &) = delete;
    RecordEngine &operator=(const RecordEngine &) = delete;

    // A file name without extension gets ".edb".
    static QString withExtension(const QString &path);

    // Without the search index, a file takes bulk appends faster and gets the
    // index later from BuildSearchIndex, in one pass.
    bool Create(const QString &path, const FieldList &fields, bool withSearchIndex = true);
    bool Open(const QString &path, const QString &alias = {}, bool exclusive = true);
    // Opens like Open() and runs `whileChecking` on the new current database
    // while its rows are checked on another thread; the open fails, and
    // whatever `whileChecking` read must be dropped, when the check does.
    // Changes made inside `whileChecking` are refused.
    bool Open(const QString &path, const QString &alias, bool exclusive, const std::function<void()> &whileChecking);
    bool SetCurrent(const QString &aliasOrPath);
    bool Close(const QString &aliasOrPath);
    void CloseAll();
    bool IsOpen(const QString &aliasOrPath) const;
    // Open, but the file or its folder takes no writes (file mode, folder
    // rights, a read-only disk): records can be read and printed, every change
    // is refused.
    bool IsReadOnly(const QString &aliasOrPath) const;

    // Reads the given fields (no memo or byte fields) of every record of the
    // current database in file order, in one pass: `row` gets each record's
    // number and its columns 1, 2, ..., the fields in the order given.
    bool ScanRecords(const QStringList &fields, const std::function<void(int, const ScanRow &)> &row);

    int RecordCount() const;
    // Records of an open database that need not be current; -1 when it is not open.
    int RecordCountOf(const QString &aliasOrPath) const;
    int RecordNumber() const;
    bool GoFirst();
    bool GoLast();
    bool GoTo(int number);
    bool Skip();

    // Reading with no current record gives the field type's empty value. An
    // invalid QVariant means the read failed: an unknown field, or a record
    // the file cannot give back (a damaged page, an I/O error), never an
    // empty stand-in; lastError() says why. A record that failed to read
    // refuses every Write while the database stays open, so nothing saves
    // over what may still be recovered from the file.
    QVariant Read(const QString &field);
    QVariant Read(int fieldNumber); // 1-based
    // True when a read of the current record has failed: the record view
    // shows the record as damaged, with lastError() as the reason.
    bool CurrentRecordUnreadable() const;
    bool Write(const QString &field, const QVariant &value);
    bool AddBlankRecord();
    // Appends a record holding `values`, one per field of the current
    // database in field order (an invalid value leaves its field empty), in
    // one statement; it becomes the current record.
    bool AppendRecord(const QList<QVariant> &values);
    // The same with the values named by field; a name the database lacks fails
    // and appends nothing.
    bool AppendRecord(const QList<std::pair<QString, QVariant>> &named);

    bool Find(const Condition &condition);
    double MaxValue(const QString &field, const Condition &condition = {});
    double MinValue(const QString &field, const Condition &condition = {});
    int Count(const Condition &condition = {});
    bool Delete(const Condition &condition);
    bool PurgeDeleted();

    // Record numbers (ascending) of every record matching the condition; the
    // current record stays. One query where SQL answers the condition.
    bool RecordNumbers(const Condition &condition, std::vector<int> *numbers);
    // Moves number fields of every matching record in one statement (no
    // walk), as "replace all ... for ..." does; the condition and clauses
    // must be answerable in SQL.
    bool ShiftNumbers(const QList<FieldShift> &shifts, const Condition &condition);

    // The deletion log kept in the current database, written inside the
    // caller's transaction so that it holds exactly the deletions that stayed.
    bool LogDeletion(const DeletionLogEntry &entry);
    // Newest first.
    bool ReadDeletionLog(QList<DeletionLogEntry> *entries);
    // A page of it for showing (see DeletionLog::readPage), and its length.
    bool ReadDeletionLogPage(qint64 belowId, int limit, DeletionLog::Page *page);
    bool CountDeletionLog(qint64 *entries);

    QString FieldName(const QString &name) const;
    bool RenameField(const QString &oldName, const QString &newName);
    bool AppendFrom(const QString &aliasOrPath);
    bool CopyTo(const QString &path);
    // Puts the closed, complete database at `path` in place of the open
    // database `aliasOrPath` by renaming it over that file, and opens it under
    // the same alias, checked as Open() checks. The lock file beside the
    // database stays held throughout, so no other workstation takes it in
    // between. When the rename fails, the old file is opened again.
    bool ReplaceWith(const QString &aliasOrPath, const QString &path);

    // A transaction on the current database: every change in between is kept
    // or undone as a whole, also when the process dies half-way.
    bool BeginTransaction();
    bool Commit();
    bool Rollback();

    // The SQLite connection of an open database file, for a backup that
    // copies it through SQLite's online backup; null when it is not open or
    // is on a server. Records are read and written only through the calls
    // above.
    sqlite3 *Connection(const QString &aliasOrPath) const;
    // SQL on an open database's connection, file or server, for the tables
    // kept beside the records (the send queue); null when it is not open.
    StoreSql *Sql(const QString &aliasOrPath) const;
    // The search index of the current database (see SearchIndex). A file
    // written before the index existed has none until BuildSearchIndex, which
    // makes it in one transaction; InterruptSearchIndexBuild, callable from
    // another thread, stops that build and leaves the file as it was.
    bool HasSearchIndex() const;
    bool BuildSearchIndex();
    void InterruptSearchIndexBuild();
    // The index was found damaged (by the check after open, a search that
    // failed in it, or a filing that had to take it out): searches test
    // record by record until BuildSearchIndex makes it anew.
    bool SearchIndexDamaged() const;
    // True while the check of the index after open still runs.
    bool SearchIndexChecking() const;
    // A search cursor read on another thread failed with SQLite's `code`:
    // true when that is damage, and the index is taken as damaged.
    bool NoteSearchFailure(int code);
    // Record numbers (ascending) of the records whose searched fields hold
    // every term. False when the index cannot answer (no index, a term it
    // cannot hold, a failed read): the caller tests record by record. *exact
    // false when the records found must still be tested against terms longer
    // than the index's runs (they hold all the runs).
    bool SearchRecords(const QList<SearchIndex::Term> &terms, std::vector<int> *numbers, bool *exact);
    // The same search answered whole by the index, to be read in slices on
    // another thread; null when the index cannot answer (the caller tests
    // record by record). The cursor must be gone before the database closes.
    // The records meeting a condition (SQL-only clauses: no large field, no
    // predicate) with the values of the named fields, to be read in slices
    // on another thread; null on a failure. The cursor must be gone before
    // the database closes.
    std::unique_ptr<RowCursor> StartRowRead(const Condition &condition, const QStringList &fields,
                                            qint64 sliceRows);
    std::unique_ptr<SearchCursor> StartSearch(const QList<SearchIndex::Term> &terms, qint64 sliceRows);
    // Record numbers of row ids a search found, ascending; ids no record has
    // any more are left out.
    std::vector<int> NumbersOfRowIds(const std::vector<qint64> &rowIds);
    // A field (1-based number) of record `number`, leaving the current record
    // as it is; an invalid value when it cannot be read.
    QVariant ReadAt(int number, int fieldNumber);

    FieldList Fields() const;
    QString CurrentPath() const;
    // Why the last failed call failed, in the engine's words.
    QString lastError() const { return m_failure.detail; }
    // The same with SQLite's result code, for telling the user why (FailureReason).
    const DatabaseFailure &lastFailure() const { return m_failure; }

private:
    struct Entry;
    Entry *entryFor(const QString &aliasOrPath) const;
    RecordStore *current() const;
    bool openServer(const QString &address, const QString &alias);
    bool fail(const QString &message) const;
    bool fail(const DatabaseFailure &failure) const;
    // The failure of the current file, or "no current database".
    bool failCurrent() const;

    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry *m_current = nullptr;
    mutable DatabaseFailure m_failure;
};
