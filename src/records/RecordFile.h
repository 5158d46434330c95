#pragma once

#include "Condition.h"
#include "DatabaseLock.h"
#include "FieldDef.h"
#include "SqlStatement.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
class RecordEngine;

// One open record database file: an SQLite connection with the field list,
// the rows in file order and a current position. Record numbers map to rows
// through an in-memory list of row ids; a walk in file order steps one open
// cursor, so sequential reads cost no lookups. Memo and byte fields live in
// side tables, out of the rows that scans read.
class RecordFile {
public:
    // Identifies our files; a database of another application is refused.
    static constexpr int ApplicationId = 0x43485953;
    // Version of the file layout (tables inside the file), not of the field list.
    static constexpr int FormatVersion = 1;

    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // Creates (or atomically replaces) the file with an empty table.
    static bool create(const QString &path, const FieldList &fields, QString *error);
    static std::unique_ptr<RecordFile> open(const QString &path, bool exclusive, QString *error);
    static QString validateFields(const FieldList &fields);
    // Builds a new database beside `path` with `fill` (which returns an error
    // text, empty on success) and moves it into place: a failure or a crash
    // leaves the old file or the whole new one, never a half-made file. A
    // database someone holds open is not replaced.
    static bool replaceFile(const QString &path, const std::function<QString(sqlite3 *)> &fill, QString *error);
    // fsync of a file or folder; false when it could not be done.
    static bool syncToDisk(const QString &path);

    const QString &path() const { return m_path; }
    const FieldList &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;
    sqlite3 *handle() const { return m_db; }

    int recordCount() const { return int(m_rowids.size()); }
    int recordNumber() const { return m_pos; }
    bool goTo(int number);
    void goFirst() { m_pos = 1; }
    void goLast() { m_pos = recordCount() > 0 ? recordCount() : 1; }
    bool skip();
    bool hasCurrent() const { return m_pos >= 1 && m_pos <= recordCount(); }

    QVariant read(int field);
    bool write(int field, const QVariant &value);
    bool addBlankRecord();
    // Appends one record with values given per field index (missing values empty).
    bool appendValues(const QList<QVariant> &values);

    bool find(const Condition &condition, RecordEngine &engine);
    // Largest or smallest value of a numeric field over the matching records;
    // the first record in file order holding it becomes current.
    double extreme(bool maximum, int field, const Condition &condition, RecordEngine &engine);
    int count(const Condition &condition, RecordEngine &engine);
    bool markDeleted(const Condition &condition, RecordEngine &engine);
    bool purgeDeleted();
    bool renameField(int field, const QString &newName);

    bool beginTransaction();
    bool commit();
    bool rollback();
    // SQLite's own state: true inside beginTransaction() and inside a savepoint.
    bool inTransaction() const;
    // A transaction begun by beginTransaction() and not yet ended by its caller,
    // even when SQLite has undone it after a failed write.
    bool transactionOpen() const { return m_transactionOpen || inTransaction(); }
    // Re-reads the field list and row list after the file changed underneath.
    void reload();
    // Ends the read the cursor keeps open, so that the file can be replaced
    // through this connection.
    void releaseReads() { invalidateCursor(); }

    QString lastError() const { return m_error; }

    static QVariant emptyValue(FieldType type);

private:
    RecordFile() = default;
    bool initialise(const QString &path, bool exclusive, QString *error);
    bool loadFields();
    bool loadRowids();
    void prepareStatements();
    void invalidateCursor();
    bool positionCursor();
    QVariant convertForStorage(const FieldDef &def, const QVariant &value, bool *ok) const;
    QVariant fromColumn(const FieldDef &def, const SqlStatement &stmt, int col) const;
    bool bindValue(SqlStatement &stmt, int index, const FieldDef &def, const QVariant &stored) const;
    QByteArray columnName(int field) const;
    // Row ids (ascending) of the records matching the SQL part of a condition,
    // starting at fromRowid; stops after `limit` rows when limit > 0.
    bool isSqlOnly(const Condition &condition) const;
    // A statement "head WHERE <condition> tail"; each "?" in tail takes the next tailBinds value.
    SqlStatement prepareWhere(const QByteArray &head, const Condition &condition, qint64 fromRowid,
                              const QByteArray &tail, const QList<QVariant> &tailBinds = {});
    bool candidates(const Condition &condition, qint64 fromRowid, int limit, std::vector<qint64> *out);
    bool predicateHolds(const Condition &condition, qint64 rowid, RecordEngine &engine);
    int numberOf(qint64 rowid) const;
    bool exec(const QByteArray &sql);
    bool withSavepoint(const std::function<bool()> &work);
    // False (with the error set) while a transaction begun by beginTransaction()
    // has been undone by SQLite after a failed write and not yet ended.
    bool canChange();
    bool fail(const QString &message);

    QString m_path;
    sqlite3 *m_db = nullptr;
    DatabaseLock m_lock;
    FieldList m_fields;
    QHash<QString, int> m_fieldByName;
    std::vector<int> m_columnOf; // field index -> cursor column, -1 for large fields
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
    QString m_error;
    int m_savepointDepth = 0;
    bool m_transactionOpen = false; // begun by beginTransaction(), not yet ended
    bool m_transactionLost = false; // ... and undone by SQLite underneath
};
