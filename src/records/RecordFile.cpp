#include "RecordFile.h"

#include "ConditionSql.h"
#include "FieldCodec.h"
#include "MemoSums.h"
#include "RecordEngine.h"
#include "RecordStorage.h"
#include "SearchCursor.h"
#include "SearchIndex.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

using RecordStorage::columnFor;
using RecordStorage::largeTableFor;

RecordFile::~RecordFile()
{
    if (m_check.joinable())
        m_check.join();
    m_lockPending = false;
    settleIndexCheck(true);
    // Statements must go before the connection.
    m_cursor = {};
    m_updates.clear();
    m_largeReads.clear();
    m_largeWrites.clear();
    m_largeDeletes.clear();
    m_append = {};
    m_insertBlank = {};
    m_schemaVersionQuery = {};
    if (m_db)
        sqlite3_close(m_db);
}

std::optional<QVariant> RecordFile::readAt(int number, int field)
{
    const int saved = m_pos;
    if (!goTo(number)) {
        fail(u"no such record"_s);
        return std::nullopt;
    }
    std::optional<QVariant> value = read(field);
    m_pos = saved;
    return value;
}

void RecordFile::invalidateCursor()
{
    m_cursor.reset();
    m_cursorRid = -1;
}

int RecordFile::fieldIndex(const QString &name) const
{
    return m_fieldByName.value(name.toCaseFolded(), -1);
}

bool RecordFile::goTo(int number)
{
    if (number < 1 || number > recordCount())
        return false;
    m_pos = number;
    return true;
}

bool RecordFile::skip()
{
    if (m_pos > recordCount())
        return false;
    ++m_pos;
    return m_pos <= recordCount();
}

bool RecordFile::positionCursor()
{
    if (!hasCurrent())
        return false;
    // Reads keep their pages between transactions only under the exclusive
    // lock: it is taken as soon as the index's check is done.
    if (m_lockPending && m_indexCheckDone)
        settleIndexCheck(false);
    const qint64 target = m_rowids[size_t(m_pos - 1)];
    if (m_cursorRid == target)
        return true;
    // The next row of an open cursor is the next record: step instead of seeking.
    if (m_cursorRid >= 0 && m_pos >= 2 && m_rowids[size_t(m_pos - 2)] == m_cursorRid) {
        if (m_cursor.step() == SQLITE_ROW && m_cursor.columnInt(0) == target) {
            m_cursorRid = target;
            return true;
        }
    }
    m_cursor.reset();
    m_cursor.bindInt(1, target);
    const int rc = m_cursor.step();
    if (rc == SQLITE_ROW && m_cursor.columnInt(0) == target) {
        m_cursorRid = target;
        return true;
    }
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        fail(u"record row missing"_s);
    else
        failSql();
    invalidateCursor();
    return false;
}

std::nullopt_t RecordFile::unreadable()
{
    m_unreadable.insert(m_rowids[size_t(m_pos - 1)], m_failure);
    return std::nullopt;
}

bool RecordFile::currentUnreadable() const
{
    return hasCurrent() && !m_unreadable.isEmpty() && m_unreadable.contains(m_rowids[size_t(m_pos - 1)]);
}

bool RecordFile::refuseUnreadable(qint64 rid)
{
    const DatabaseFailure why = m_unreadable.value(rid);
    return fail(DatabaseFailure{why.code, why.systemErrno,
                                u"the record could not be read and is not written over: "_s + why.detail});
}

bool RecordFile::execOneRow(SqlStatement &statement)
{
    // Rows the statement itself changed: the search index's triggers add
    // theirs, and foreign triggers are kept out by canChange.
    if (!execChange(statement))
        return false;
    return sqlite3_changes64(m_db) == 1 || fail(u"the write did not change exactly one row"_s);
}

std::optional<QVariant> RecordFile::read(int field)
{
    if (field < 0 || field >= m_fields.size()) {
        fail(u"no such field"_s);
        return std::nullopt;
    }
    const FieldDef &def = m_fields.at(field);
    if (!hasCurrent())
        return FieldCodec::emptyValue(def.type);
    const int col = m_columnOf[size_t(field)];
    if (col >= 0) {
        if (!positionCursor())
            return unreadable();
        return FieldCodec::fromColumn(def, m_cursor, col);
    }
    std::optional<qint64> expected;
    if (!expectedSum(field, &expected))
        return unreadable();
    SqlStatement &s = m_largeReads[size_t(field)];
    if (!s.isValid())
        s = SqlStatement(m_db, "SELECT v FROM " + largeTableFor(field) + " WHERE rid = ?1", true);
    s.bindInt(1, m_rowids[size_t(m_pos - 1)]);
    std::optional<QVariant> value;
    const int rc = s.step();
    // The record says what its side table should hold: a row lost or
    // changed by damage is damage, not an empty or another value.
    const auto stored = [&] {
        const void *bytes = sqlite3_column_blob(s.handle(), 0);
        return QByteArrayView(static_cast<const char *>(bytes), bytes ? sqlite3_column_bytes(s.handle(), 0) : 0);
    };
    if (rc == SQLITE_ROW && expected && MemoSums::of(stored(), m_sumBits) != *expected)
        fail(DatabaseFailure{SQLITE_CORRUPT, 0, u"the value does not match what its record says"_s});
    else if (rc == SQLITE_ROW)
        value = FieldCodec::fromColumn(def, s, 0);
    else if (rc == SQLITE_DONE && expected && *expected != 0)
        fail(DatabaseFailure{SQLITE_CORRUPT, 0, u"the value its record says it holds is missing"_s});
    else if (rc == SQLITE_DONE) // an empty large value is no row at all
        value = FieldCodec::emptyValue(def.type);
    else
        failSql();
    s.reset();
    if (!value)
        return unreadable();
    return value;
}

bool RecordFile::write(int field, const QVariant &value)
{
    if (field < 0 || field >= m_fields.size())
        return fail(u"no such field"_s);
    if (!hasCurrent())
        return fail(u"no current record"_s);
    const qint64 rid = m_rowids[size_t(m_pos - 1)];
    if (!m_unreadable.isEmpty() && m_unreadable.contains(rid))
        return refuseUnreadable(rid);
    if (!canChange())
        return false;
    const FieldDef &def = m_fields.at(field);
    bool ok = false;
    const QVariant stored = FieldCodec::convertForStorage(def, value, &ok);
    if (!ok)
        return fail(u"value does not fit the field"_s);
    invalidateCursor();
    SqlStatement &s = m_updates[size_t(field)];
    if (m_columnOf[size_t(field)] >= 0) {
        if (!s.isValid())
            s = SqlStatement(m_db, "UPDATE records SET " + columnFor(field) + " = ?1 WHERE rid = ?2", true);
        FieldCodec::bindValue(s, 1, def, stored);
        s.bindInt(2, rid);
        return execOneRow(s);
    }
    return writeLarge(rid, field, stored);
}

bool RecordFile::writeLarge(qint64 rid, int field, const QVariant &stored, qint64 *sums)
{
    const FieldDef &def = m_fields.at(field);
    // An empty large value is no row at all.
    const bool empty = def.type == FieldType::Bytes ? stored.toByteArray().isEmpty() : stored.toString().isEmpty();
    SqlStatement &change = empty ? m_largeDeletes[size_t(field)] : m_largeWrites[size_t(field)];
    if (!change.isValid()) {
        change = empty ? SqlStatement(m_db, "DELETE FROM " + largeTableFor(field) + " WHERE rid = ?1", true)
                       : SqlStatement(
                             m_db, "INSERT OR REPLACE INTO " + largeTableFor(field) + "(rid, v) VALUES(?1, ?2)", true);
    }
    const QByteArray bytes = def.type == FieldType::Bytes ? stored.toByteArray() : stored.toString().toUtf8();
    // The value and its record's account of it change together.
    auto apply = [&] {
        change.bindInt(1, rid);
        if (empty) { // no row when there was no value: nothing to count
            if (!execChange(change))
                return false;
        } else {
            FieldCodec::bindValue(change, 2, def, stored);
            if (!execOneRow(change))
                return false;
        }
        if (sums) { // the record's row is written after, with the sums
            if (m_memoSums && m_largeOrdinal[size_t(field)] >= 0)
                *sums = MemoSums::replace(*sums, m_largeOrdinal[size_t(field)], m_sumBits,
                                          MemoSums::of(bytes, m_sumBits));
            return true;
        }
        return storeSum(rid, field, bytes);
    };
    return !m_memoSums || sums || inTransaction() ? apply() : withSavepoint(apply);
}

bool RecordFile::expectedSum(int field, std::optional<qint64> *sum)
{
    sum->reset();
    if (!m_memoSums || m_largeOrdinal[size_t(field)] < 0)
        return true;
    if (!positionCursor())
        return false;
    if (sqlite3_column_type(m_cursor.handle(), m_sumsColumn) != SQLITE_NULL)
        *sum = MemoSums::extract(m_cursor.columnInt(m_sumsColumn), m_largeOrdinal[size_t(field)], m_sumBits);
    return true;
}

bool RecordFile::storeSum(qint64 rid, int field, QByteArrayView stored)
{
    if (!m_memoSums)
        return true;
    invalidateCursor();
    SqlStatement read(m_db, "SELECT " + QByteArray(RecordStorage::MemoSumsColumn) + " FROM records WHERE rid = ?1");
    read.bindInt(1, rid);
    if (read.step() != SQLITE_ROW)
        return failSql();
    qint64 sums = 0;
    if (sqlite3_column_type(read.handle(), 0) == SQLITE_NULL) {
        // A row written before the column: its other values are taken as they stand.
        read.reset();
        for (int other = 0; other < m_fields.size(); ++other) {
            if (other == field || m_largeOrdinal[size_t(other)] < 0)
                continue;
            SqlStatement value(m_db, "SELECT v FROM " + largeTableFor(other) + " WHERE rid = ?1");
            value.bindInt(1, rid);
            const int rc = value.step();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                return failSql();
            if (rc == SQLITE_ROW) {
                const void *bytes = sqlite3_column_blob(value.handle(), 0);
                const QByteArrayView v(static_cast<const char *>(bytes),
                                       bytes ? sqlite3_column_bytes(value.handle(), 0) : 0);
                sums = MemoSums::replace(sums, m_largeOrdinal[size_t(other)], m_sumBits, MemoSums::of(v, m_sumBits));
            }
        }
    } else {
        sums = read.columnInt(0);
        read.reset();
    }
    sums = MemoSums::replace(sums, m_largeOrdinal[size_t(field)], m_sumBits, MemoSums::of(stored, m_sumBits));
    SqlStatement update(m_db,
                        "UPDATE records SET " + QByteArray(RecordStorage::MemoSumsColumn) + " = ?1 WHERE rid = ?2");
    update.bindInt(1, sums);
    update.bindInt(2, rid);
    return execOneRow(update);
}

bool RecordFile::addMemoSums()
{
    invalidateCursor();
    if (!exec(RecordStorage::addMemoSumsSql()))
        return false;
    m_memoSums = true;
    prepareStatements();
    return readSchemaVersion(&m_schemaVersion);
}

bool RecordFile::addBlankRecord()
{
    if (!canChange())
        return false;
    invalidateCursor();
    if (!execOneRow(m_insertBlank))
        return false;
    const qint64 rid = sqlite3_last_insert_rowid(m_db);
    if (!m_rowids.empty() && rid <= m_rowids.back()) {
        // Never happens with row ids allocated as max + 1; a record out of file
        // order would break every record number after it.
        return fail(u"row id out of order"_s);
    }
    m_rowids.push_back(rid);
    m_pos = recordCount();
    return true;
}

bool RecordFile::appendValues(const QList<QVariant> &values)
{
    if (!canChange())
        return false;
    // Nothing of a record that failed half-way stays behind for the next one.
    const size_t before = m_rowids.size();
    if (withSavepoint([&] { return appendValuesNow(values); }))
        return true;
    if (m_rowids.size() > before) {
        m_rowids.resize(before);
        m_pos = 0;
    }
    return false;
}

bool RecordFile::appendValuesNow(const QList<QVariant> &values)
{
    invalidateCursor();
    QByteArray cols = "INSERT INTO records(rid";
    QByteArray params = ") VALUES(?1";
    QList<int> small;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_columnOf[size_t(i)] >= 0 && i < values.size() && values.at(i).isValid()) {
            small.append(i);
            cols += ", " + columnFor(i);
            params += ", ?" + QByteArray::number(small.size() + 1);
        }
    }
    if (m_memoSums) { // the checks of the memo and byte values written first
        cols += QByteArray(", ") + RecordStorage::MemoSumsColumn;
        params += ", ?" + QByteArray::number(small.size() + 2);
    }
    const qint64 rid = m_rowids.empty() ? 1 : m_rowids.back() + 1;
    qint64 sums = 0;
    // The large values go in first, under the row id the record will get: the
    // records row's insert then indexes the whole record for search at once,
    // where each later write would index it again (and flush the index).
    for (int i = 0; i < m_fields.size() && i < values.size(); ++i) {
        if (m_columnOf[size_t(i)] >= 0 || !values.at(i).isValid())
            continue;
        bool ok = false;
        const QVariant stored = FieldCodec::convertForStorage(m_fields.at(i), values.at(i), &ok);
        if (!ok)
            return fail(u"value does not fit the field"_s);
        if (!writeLarge(rid, i, stored, &sums))
            return false;
    }
    // Appends of one source share their column list: prepare it once.
    const QByteArray sql = cols + params + ")";
    if (m_appendSql != sql || !m_append.isValid()) {
        m_append = SqlStatement(m_db, sql, true);
        m_appendSql = sql;
    }
    SqlStatement &insert = m_append;
    insert.bindInt(1, rid);
    for (int k = 0; k < small.size(); ++k) {
        bool ok = false;
        const FieldDef &def = m_fields.at(small.at(k));
        const QVariant stored = FieldCodec::convertForStorage(def, values.at(small.at(k)), &ok);
        if (!ok)
            return fail(u"value does not fit the field"_s);
        FieldCodec::bindValue(insert, k + 2, def, stored);
    }
    if (m_memoSums)
        insert.bindInt(int(small.size()) + 2, sums);
    if (!execOneRow(insert))
        return false;
    m_rowids.push_back(rid);
    m_pos = recordCount();
    return true;
}

int RecordFile::numberOf(qint64 rowid) const
{
    const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
    return it != m_rowids.end() && *it == rowid ? int(it - m_rowids.begin()) + 1 : 0;
}

bool RecordFile::appendDeletionLog(const DeletionLogEntry &entry)
{
    if (!canChange())
        return false;
    invalidateCursor();
    QString error;
    return withSavepoint([&] { return DeletionLog::append(m_db, entry, &error) || failSql(error); });
}

bool RecordFile::readDeletionLog(QList<DeletionLogEntry> *entries)
{
    invalidateCursor();
    QString error;
    return DeletionLog::read(m_db, entries, &error) || failSql(error);
}

bool RecordFile::readDeletionLogPage(qint64 belowId, int limit, DeletionLog::Page *page)
{
    invalidateCursor();
    QString error;
    return DeletionLog::readPage(m_db, belowId, limit, page, &error) || failSql(error);
}

bool RecordFile::countDeletionLog(qint64 *entries)
{
    invalidateCursor();
    QString error;
    return DeletionLog::count(m_db, entries, &error) || failSql(error);
}

bool RecordFile::renameField(int field, const QString &newName)
{
    if (field < 0 || field >= m_fields.size())
        return fail(u"no such field"_s);
    if (!canChange())
        return false;
    FieldList renamed = m_fields;
    renamed[field].name = newName;
    if (const QString bad = RecordStorage::validateFields(renamed); !bad.isEmpty())
        return fail(bad);
    SqlStatement s(m_db, "UPDATE fields SET name = ?1 WHERE no = ?2");
    s.bindText(1, newName);
    s.bindInt(2, field + 1);
    if (!execOneRow(s))
        return false;
    m_fieldByName.remove(m_fields.at(field).name.toCaseFolded());
    m_fields[field].name = newName;
    m_fieldByName.insert(newName.toCaseFolded(), field);
    return true;
}

bool RecordFile::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

bool RecordFile::beginTransaction()
{
    if (!m_verified)
        return fail(u"the database has not been checked yet"_s);
    if (m_readOnly)
        return fail(DatabaseFailure{m_readOnlyCode, 0, u"the database file is read-only"_s});
    if (inTransaction())
        return fail(u"a transaction is already open"_s);
    // A caller beginning anew has given up a transaction SQLite undid underneath.
    if (m_transactionOpen && !m_transactionLost)
        reload();
    invalidateCursor();
    // The row list could not be read back after an earlier failure: numbers
    // given now would not match the file.
    if (m_rowsStale && (reload(), m_rowsStale))
        return false;
    if (!settleIndexCheck(true))
        return false;
    m_transactionOpen = exec("BEGIN IMMEDIATE");
    m_transactionLost = false;
    m_rowsAtBegin = m_transactionOpen ? recordCount() : -1;
    return m_transactionOpen;
}

bool RecordFile::canChange()
{
    if (!m_verified)
        return fail(u"the database has not been checked yet"_s);
    if (m_readOnly)
        return fail(DatabaseFailure{m_readOnlyCode, 0, u"the database file is read-only"_s});
    if (!settleIndexCheck(true))
        return false;
    // A damaged index would take the change wrongly, or refuse it: it goes
    // first, and is made anew from the records later.
    if (searchIndexDamaged()) {
        m_indexDamaged = true;
        if (!dropDamagedIndex())
            return false;
    }
    // A file written before the memo sums gets their column with its first
    // change; its rows get their sums as their memo values are written.
    if (!m_memoSums && !addMemoSums())
        return false;
    // A table, view or trigger added after the checks at open (another
    // connection of a shared open) could turn a write into anything. Our own
    // tables made when first needed (the deletion log of an older file, the
    // send queue) change the definitions too: what is still exactly ours is
    // taken as the new state.
    qint64 version = 0;
    if (!readSchemaVersion(&version))
        return false;
    if (version != m_schemaVersion) {
        QList<RecordStorage::SchemaObject> schema;
        if (!RecordStorage::readSchema(m_db, &schema) || !RecordStorage::isOurSchema(schema, m_fields, m_searchIndex))
            return fail(u"the database definitions changed after it was opened"_s);
        m_schemaVersion = version;
    }
    if (!m_transactionOpen || inTransaction())
        return true;
    // SQLite rolls the whole transaction back after some failed writes (disk
    // full, I/O error). A change made now would be committed on its own, half
    // of what the caller meant to keep together: refuse it, and show the rows
    // as they are on disk again.
    if (!m_transactionLost) {
        m_transactionLost = true;
        m_lostBecause = m_failure;
        invalidateCursor();
        reload();
    }
    // The cause is the failed write's, for whoever tells the user.
    return fail(DatabaseFailure{m_lostBecause.code, m_lostBecause.systemErrno,
                                u"the transaction was undone after a failed write: "_s + m_lostBecause.detail});
}

bool RecordFile::commit()
{
    invalidateCursor();
    if (m_transactionOpen && !inTransaction()) {
        canChange();
        m_transactionOpen = false;
        return false;
    }
    m_transactionOpen = false;
    if (flushSearchIndex() && exec("COMMIT")) {
        m_rowsAtBegin = -1;
        return true;
    }
    // A commit that failed (disk full) leaves nothing half-written: undo it all.
    const DatabaseFailure failure = m_failure;
    rollback();
    return fail(failure);
}

bool RecordFile::rollback()
{
    m_transactionOpen = false;
    invalidateCursor();
    const bool ok = !inTransaction() || exec("ROLLBACK");
    reload();
    // An index taken out, or a column added, inside the transaction is undone.
    refreshSearchIndexState();
    // When the rows cannot be read back, the transaction only appended: the
    // file holds the rows it held at the start.
    if (m_rowsStale && m_rowsAtBegin >= 0 && m_rowsAtBegin <= recordCount())
        m_rowids.resize(size_t(m_rowsAtBegin));
    m_rowsAtBegin = -1;
    if (m_pos > recordCount() + 1)
        m_pos = 1;
    return ok;
}

void RecordFile::reload()
{
    // Appends, purges and renames of the undone transaction are in memory too.
    invalidateCursor();
    const int pos = m_pos;
    const FieldList before = m_fields;
    loadFields();
    loadRowids();
    if (m_fields != before)
        prepareStatements();
    m_pos = (pos >= 1 && pos <= recordCount() + 1) ? pos : 1;
}

void RecordFile::contentReplaced()
{
    m_unreadable.clear();
    reload();
    // The copy that replaced the content may carry the search index, and
    // may have been written before the memo sums.
    refreshSearchIndexState();
    if (m_searchIndex)
        exec("PRAGMA trusted_schema=ON");
}

bool RecordFile::withSavepoint(const std::function<bool()> &work)
{
    const QByteArray name = "sp" + QByteArray::number(++m_savepointDepth);
    if (!exec("SAVEPOINT " + name)) {
        --m_savepointDepth;
        return false;
    }
    const bool ok = work();
    if (ok && exec("RELEASE " + name)) {
        --m_savepointDepth;
        return true;
    }
    const DatabaseFailure failure = m_failure;
    exec("ROLLBACK TO " + name);
    exec("RELEASE " + name);
    --m_savepointDepth;
    if (!inTransaction())
        reload();
    return fail(failure);
}

bool RecordFile::exec(const QByteArray &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    const QString text = message ? QString::fromUtf8(message) : QString();
    sqlite3_free(message);
    return failSql(text);
}

bool RecordFile::fail(const QString &message)
{
    return fail(DatabaseFailure{0, 0, message});
}

bool RecordFile::fail(const DatabaseFailure &failure)
{
    m_failure = failure;
    return false;
}

bool RecordFile::failSql(const QString &message)
{
    return fail(SqlStatement::failureOf(m_db, message));
}
