#pragma once

#include "Condition.h"
#include "FieldDef.h"
#include "SearchIndex.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class RecordFile;

// The record database engine: single-file databases of fixed-layout records,
// each open under an alias (or its path), one of them current. Record numbers
// are 1-based in file order. Every value reaches SQL as a bound parameter.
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
    bool SetCurrent(const QString &aliasOrPath);
    bool Close(const QString &aliasOrPath);
    void CloseAll();
    bool IsOpen(const QString &aliasOrPath) const;
    // Open, but the file or its folder takes no writes (file mode, folder
    // rights, a read-only disk): records can be read and printed, every change
    // is refused.
    bool IsReadOnly(const QString &aliasOrPath) const;

    int RecordCount() const;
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

    bool Find(const Condition &condition);
    double MaxValue(const QString &field, const Condition &condition = {});
    double MinValue(const QString &field, const Condition &condition = {});
    int Count(const Condition &condition = {});
    bool Delete(const Condition &condition);
    bool PurgeDeleted();

    QString FieldName(const QString &name) const;
    bool RenameField(const QString &oldName, const QString &newName);
    bool AppendFrom(const QString &aliasOrPath);
    bool CopyTo(const QString &path);

    // A transaction on the current database: every change in between is kept
    // or undone as a whole, also when the process dies half-way.
    bool BeginTransaction();
    bool Commit();
    bool Rollback();

    // The search index of the current database (see SearchIndex). A file
    // written before the index existed has none until BuildSearchIndex, which
    // makes it in one transaction; InterruptSearchIndexBuild, callable from
    // another thread, stops that build and leaves the file as it was.
    bool HasSearchIndex() const;
    bool BuildSearchIndex();
    void InterruptSearchIndexBuild();
    // Record numbers (ascending) of the records whose searched fields hold
    // every term. False when the index cannot answer (no index, a term it
    // cannot hold, a failed read): the caller tests record by record. *exact
    // false when the records found must still be tested against terms longer
    // than the index's runs (they hold all the runs).
    bool SearchRecords(const QList<SearchIndex::Term> &terms, std::vector<int> *numbers, bool *exact);
    // A field (1-based number) of record `number`, leaving the current record
    // as it is; an invalid value when it cannot be read.
    QVariant ReadAt(int number, int fieldNumber);

    FieldList Fields() const;
    QString CurrentPath() const;
    QString lastError() const { return m_error; }

private:
    struct Entry;
    Entry *entryFor(const QString &aliasOrPath) const;
    RecordFile *current() const;
    bool fail(const QString &message) const;

    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry *m_current = nullptr;
    mutable QString m_error;
};
