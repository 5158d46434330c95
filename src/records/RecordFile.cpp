#include "RecordFile.h"

#include "ConditionSql.h"
#include "FieldCodec.h"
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

namespace {

// Opening one of our files takes a few VM steps per stored byte at most (the
// check of every row's columns is the dearest part); a forged file gets no
// more than this before the open gives up.
constexpr int ProgressInterval = 1000;
constexpr qint64 OpenStepsBase = 10'000'000;
constexpr qint64 OpenStepsPerByte = 16;

int countDown(void *stepsLeft)
{
    auto *left = static_cast<qint64 *>(stepsLeft);
    *left -= ProgressInterval;
    return *left < 0 ? 1 : 0;
}

// SQLite makes the rollback journal beside the file, so a folder that takes
// no new files fails every write as surely as a read-only file. Asked through
// the connection's own file layer.
bool folderTakesNewFiles(sqlite3 *db, const QString &folder)
{
    sqlite3_vfs *vfs = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs || !vfs->xAccess)
        return true;
    int writable = 0;
    return vfs->xAccess(vfs, QFile::encodeName(folder).constData(), SQLITE_ACCESS_READWRITE, &writable) == SQLITE_OK &&
           writable != 0;
}

} // namespace

RecordFile::~RecordFile()
{
    if (m_check.joinable())
        m_check.join();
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

std::unique_ptr<RecordFile> RecordFile::open(const QString &path, bool exclusive, QString *error)
{
    std::unique_ptr<RecordFile> file = openUnchecked(path, exclusive, error);
    if (!file)
        return nullptr;
    file->startCheck();
    if (!file->finishOpen(error))
        return nullptr;
    return file;
}

std::unique_ptr<RecordFile> RecordFile::openUnchecked(const QString &path, bool exclusive, QString *error)
{
    return openUnchecked(path, exclusive, error, FileLock());
}

std::unique_ptr<RecordFile> RecordFile::openUnchecked(const QString &path, bool exclusive, QString *error,
                                                      FileLock heldLock)
{
    std::unique_ptr<RecordFile> file(new RecordFile);
    if (!file->initialise(path, exclusive, error, std::move(heldLock)))
        return nullptr;
    return file;
}

bool RecordFile::initialise(const QString &path, bool exclusive, QString *error, FileLock heldLock)
{
    auto refuse = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    m_path = path;
    const QFileInfo info(path);
    // SQLite takes a zero-byte file for an empty database; it is not one of ours.
    if (!info.exists() || !info.isFile() || info.size() == 0)
        return refuse(u"not a record database"_s);
    // SQLite writes to a file as soon as it reads it when a journal lies
    // beside it (it rolls the journal back): look at the header first, so
    // that a file of another program is never touched.
    if (!RecordStorage::hasOurHeader(path))
        return refuse(u"not a record database"_s);

    const bool lockExisted = QFileInfo::exists(RecordStorage::lockPathFor(path));
    m_lock = std::move(heldLock);
    if (exclusive && !m_lock.isHeld() && !RecordStorage::lock(m_lock, path))
        return refuse(u"the database is in use"_s);
    auto cleanUp = [&](const QString &e) {
        // Leave no lock file beside a file that turned out not to be ours.
        if (m_lock.isHeld() && !lockExisted)
            QFile::remove(RecordStorage::lockPathFor(path));
        return refuse(e);
    };

    // Serialized: a backup reads through this connection on its own thread.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        return cleanUp(SqlStatement::errorOf(m_db));
    sqlite3_extended_result_codes(m_db, 1);
    qint64 stepsLeft = OpenStepsBase + OpenStepsPerByte * info.size();
    sqlite3_progress_handler(m_db, ProgressInterval, countDown, &stepsLeft);
    const auto stopCounting = qScopeGuard([this] { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); });
    int defensive = 0;
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive);
    // The empty exclusive transaction rolls back what a crashed writer left
    // in a journal before anything is read. The lock is taken for good only
    // once the rows have been checked (finishOpen): until then the checking
    // connection reads beside this one. Other copies of the workstation are
    // kept out by the lock file all along.
    m_exclusive = exclusive;
    if (!exec("BEGIN EXCLUSIVE") || !exec("COMMIT"))
        return cleanUp(m_failure.detail);
    if (!exec("PRAGMA trusted_schema=OFF") || !exec("PRAGMA synchronous=FULL") || !exec("PRAGMA cache_size=-8192"))
        return cleanUp(m_failure.detail);
    // The search index's triggers and queries need it.
    if (!SearchIndex::registerTokenizer(m_db))
        return cleanUp(u"the search index cannot be used"_s);

    auto pragmaInt = [this](const char *sql) -> qint64 {
        SqlStatement s(m_db, sql);
        return s.step() == SQLITE_ROW ? s.columnInt(0) : -1;
    };
    if (pragmaInt("PRAGMA synchronous") != 2 || pragmaInt("PRAGMA trusted_schema") != 0 || defensive != 1)
        return cleanUp(u"the durable settings did not take effect"_s);
    if (pragmaInt("PRAGMA application_id") != RecordStorage::ApplicationId)
        return cleanUp(u"not a record database"_s);
    const qint64 version = pragmaInt("PRAGMA user_version");
    if (version < 1 || version > RecordStorage::FormatVersion)
        return cleanUp(u"unknown record database version"_s);
    // SQLite opens a file it may not write read-only without a word.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        m_readOnlyCode = SQLITE_READONLY;
    else if (!folderTakesNewFiles(m_db, info.absolutePath()))
        m_readOnlyCode = SQLITE_READONLY_DIRECTORY;
    m_readOnly = m_readOnlyCode != 0;

    // Exactly our tables and indexes, checked before anything reads them: a
    // view can run forever (and passes quick_check), a trigger can turn a
    // write into anything.
    QList<RecordStorage::SchemaObject> schema;
    if (!RecordStorage::readSchema(m_db, &schema) || !schema.contains(RecordStorage::fieldsTable()))
        return cleanUp(u"not a record database"_s);
    auto intact = [this](const QByteArray &table) {
        SqlStatement check(m_db, "PRAGMA quick_check(" + table + ")");
        return check.step() == SQLITE_ROW && check.columnText(0) == u"ok"_s;
    };
    if (!intact("fields") || !loadFields())
        return cleanUp(u"not a record database"_s);
    // With the search index, or as written before it existed (built then by buildSearchIndex).
    m_searchIndex = !SearchIndex::schemaFor(m_fields).isEmpty() && RecordStorage::isOurSchema(schema, m_fields, true);
    if (!m_searchIndex && !RecordStorage::isOurSchema(schema, m_fields, false))
        return cleanUp(u"the database holds tables or definitions that are not ours"_s);
    // The index's triggers write a virtual table, which SQLite allows only to
    // a trusted schema; this one has just been checked to be ours alone, and
    // any later change to it stops every write (canChange).
    if (m_searchIndex && !exec("PRAGMA trusted_schema=ON"))
        return cleanUp(m_failure.detail);
    prepareStatements();
    if (!m_cursor.isValid() || !m_insertBlank.isValid())
        return cleanUp(u"not a record database"_s);
    if (!readSchemaVersion(&m_schemaVersion))
        return cleanUp(u"not a record database"_s);
    m_removeLockOnFailure = m_lock.isHeld() && !lockExisted;
    m_fileSize = info.size();
    return true;
}

void RecordFile::startCheck()
{
    // Checked at every open, on a second connection of its own so that the
    // tree can be read meanwhile: the rows and indexes that every walk reads.
    // The memo and picture tables are left out, as they grow to gigabytes and
    // would make every login wait; damage there spoils only the values it
    // touches, and SQLite reports it when they are read.
    m_check = std::thread([this, path = QFile::encodeName(m_path), size = m_fileSize] {
        sqlite3 *db = nullptr;
        bool ok =
            sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
        if (ok) {
            qint64 stepsLeft = OpenStepsBase + OpenStepsPerByte * size;
            sqlite3_progress_handler(db, ProgressInterval, countDown, &stepsLeft);
            int defensive = 0;
            sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive);
            ok = sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr) == SQLITE_OK;
            if (ok) {
                SqlStatement check(db, "PRAGMA quick_check(records)");
                ok = check.step() == SQLITE_ROW && check.columnText(0) == u"ok"_s;
            }
        }
        sqlite3_close(db);
        m_checkPassed = ok;
    });
}

bool RecordFile::finishOpen(QString *error)
{
    auto refuse = [&](const QString &e) {
        if (m_removeLockOnFailure)
            QFile::remove(RecordStorage::lockPathFor(m_path));
        if (error)
            *error = e;
        return false;
    };
    if (m_check.joinable())
        m_check.join();
    if (!m_checkPassed)
        return refuse(u"the database is damaged"_s);
    invalidateCursor();
    // Held until close: no other program writes under the open database.
    if (m_exclusive && (!exec("PRAGMA locking_mode=EXCLUSIVE") || !exec("BEGIN EXCLUSIVE") || !exec("COMMIT")))
        return refuse(m_failure.detail);
    if (!m_rowsLoaded && !loadRowids())
        return refuse(m_failure.detail.isEmpty() ? u"not a record database"_s : m_failure.detail);
    m_verified = true;
    return true;
}

bool RecordFile::scanRecords(const QList<int> &fields, const std::function<void(int, const SqlStatement &)> &row)
{
    QByteArray select = "SELECT rid";
    for (int field : fields) {
        if (field < 0 || field >= m_fields.size() || m_columnOf[size_t(field)] < 0)
            return fail(u"no such field"_s);
        select += ", " + columnFor(field);
    }
    invalidateCursor();
    SqlStatement s(m_db, select + " FROM records ORDER BY rid");
    if (!s.isValid())
        return failSql();
    // The scan reads every row id in file order: it is the row list too.
    std::vector<qint64> rowids;
    rowids.reserve(m_rowids.size());
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        rowids.push_back(s.columnInt(0));
        row(int(rowids.size()), s);
    }
    if (rc != SQLITE_DONE)
        return failSql();
    adoptRows(std::move(rowids));
    return true;
}

bool RecordFile::readSchemaVersion(qint64 *version)
{
    if (!m_schemaVersionQuery.isValid())
        m_schemaVersionQuery = SqlStatement(m_db, "PRAGMA schema_version", true);
    const bool ok = m_schemaVersionQuery.step() == SQLITE_ROW;
    if (ok)
        *version = m_schemaVersionQuery.columnInt(0);
    m_schemaVersionQuery.reset();
    return ok || failSql();
}

bool RecordFile::buildSearchIndex()
{
    if (m_searchIndex)
        return true;
    if (!SearchIndex::covers(m_fields))
        return fail(u"the field list has no search index"_s);
    if (m_readOnly)
        return fail(DatabaseFailure{m_readOnlyCode, 0, u"the database file is read-only"_s});
    if (inTransaction())
        return fail(u"a transaction is open"_s);
    invalidateCursor();
    // One transaction: a failure or a crash leaves the file as it was, without an index.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    const bool ok = exec(SearchIndex::createSql(m_fields)) && exec(SearchIndex::rebuildSql()) &&
                    exec("PRAGMA trusted_schema=ON") && exec("COMMIT");
    if (!ok) {
        const DatabaseFailure failure = m_failure;
        if (inTransaction())
            exec("ROLLBACK");
        exec("PRAGMA trusted_schema=OFF");
        return fail(failure);
    }
    m_searchIndex = true;
    return readSchemaVersion(&m_schemaVersion);
}

void RecordFile::interrupt()
{
    sqlite3_interrupt(m_db);
}

bool RecordFile::searchRows(const QString &match, std::vector<int> *numbers)
{
    if (!m_searchIndex)
        return fail(u"the database has no search index"_s);
    SqlStatement s(m_db, SearchIndex::querySql());
    if (!s.isValid())
        return failSql();
    s.bindText(1, match);
    std::vector<int> found;
    int rc;
    // Row ids are usually the record numbers themselves: check before searching.
    while ((rc = s.step()) == SQLITE_ROW) {
        const qint64 rid = s.columnInt(0);
        const int guess = int(rid);
        const int number =
            rid >= 1 && rid <= recordCount() && m_rowids[size_t(guess - 1)] == rid ? guess : numberOf(rid);
        if (number > 0)
            found.push_back(number);
    }
    if (rc != SQLITE_DONE)
        return failSql();
    *numbers = std::move(found);
    return true;
}

std::unique_ptr<SearchCursor> RecordFile::startSearch(const QString &match, const QList<SearchIndex::Term> &terms,
                                                      qint64 sliceRows)
{
    if (!m_searchIndex) {
        fail(u"the database has no search index"_s);
        return nullptr;
    }
    SqlStatement last(m_db, "SELECT coalesce(max(rid), 0) FROM records");
    if (last.step() != SQLITE_ROW) {
        fail(SqlStatement::errorOf(m_db));
        return nullptr;
    }
    SqlStatement s(m_db, SearchIndex::sliceQuerySql(m_fields, terms));
    if (!s.isValid()) {
        fail(SqlStatement::errorOf(m_db));
        return nullptr;
    }
    s.bindText(1, match);
    SearchIndex::bindChecks(s.handle(), terms);
    return std::make_unique<SearchCursor>(std::move(s), last.columnInt(0), sliceRows);
}

int RecordFile::numberOfRowId(qint64 rowid) const
{
    // Row ids are usually the record numbers themselves: check before searching.
    const int guess = int(rowid);
    if (rowid >= 1 && rowid <= recordCount() && m_rowids[size_t(guess - 1)] == rowid)
        return guess;
    return std::max(numberOf(rowid), 0);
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

bool RecordFile::loadFields()
{
    FieldList fields;
    QString error;
    if (!RecordStorage::readFields(m_db, &fields, &error))
        return fail(error);
    m_fields = fields;
    m_fieldByName.clear();
    m_columnOf.assign(size_t(fields.size()), -1);
    int col = 1; // column 0 of the cursor is the row id
    for (int i = 0; i < fields.size(); ++i) {
        m_fieldByName.insert(fields.at(i).name.toCaseFolded(), i);
        if (!isLargeField(fields.at(i).type))
            m_columnOf[size_t(i)] = col++;
    }
    return true;
}

bool RecordFile::loadRowids()
{
    // Without ORDER BY SQLite reads the row ids from the smallest index instead
    // of paging through the table; they usually come sorted already.
    SqlStatement s(m_db, "SELECT rid FROM records");
    if (!s.isValid())
        return failSql();
    // Read into a new list: a read that fails (the disk that just refused a
    // write) must not leave the file looking empty.
    std::vector<qint64> rowids;
    rowids.reserve(m_rowids.size());
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        rowids.push_back(s.columnInt(0));
    if (rc != SQLITE_DONE) {
        m_rowsStale = true;
        return failSql();
    }
    if (!std::is_sorted(rowids.begin(), rowids.end()))
        std::sort(rowids.begin(), rowids.end());
    adoptRows(std::move(rowids));
    return true;
}

void RecordFile::adoptRows(std::vector<qint64> rowids)
{
    m_rowids = std::move(rowids);
    m_rowsLoaded = true;
    m_rowsStale = false;
    if (m_pos > recordCount() + 1 || m_pos < 1)
        m_pos = 1;
}

void RecordFile::prepareStatements()
{
    invalidateCursor();
    QByteArray select = "SELECT rid";
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_columnOf[size_t(i)] >= 0)
            select += ", " + columnFor(i);
    }
    m_cursor = SqlStatement(m_db, select + " FROM records WHERE rid >= ?1 ORDER BY rid", true);
    m_insertBlank = SqlStatement(m_db, "INSERT INTO records DEFAULT VALUES", true);
    m_updates.clear();
    m_largeReads.clear();
    m_largeWrites.clear();
    m_largeDeletes.clear();
    m_append = {};
    m_appendSql.clear();
    m_updates.resize(size_t(m_fields.size()));
    m_largeReads.resize(size_t(m_fields.size()));
    m_largeWrites.resize(size_t(m_fields.size()));
    m_largeDeletes.resize(size_t(m_fields.size()));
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
    if (!statement.exec())
        return failSql();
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
    SqlStatement &s = m_largeReads[size_t(field)];
    if (!s.isValid())
        s = SqlStatement(m_db, "SELECT v FROM " + largeTableFor(field) + " WHERE rid = ?1", true);
    s.bindInt(1, m_rowids[size_t(m_pos - 1)]);
    std::optional<QVariant> value;
    const int rc = s.step();
    if (rc == SQLITE_ROW)
        value = FieldCodec::fromColumn(def, s, 0);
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
    if (!canChange())
        return false;
    const qint64 rid = m_rowids[size_t(m_pos - 1)];
    if (!m_unreadable.isEmpty() && m_unreadable.contains(rid))
        return refuseUnreadable(rid);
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
    // An empty large value is no row at all.
    const bool empty = def.type == FieldType::Bytes ? stored.toByteArray().isEmpty() : stored.toString().isEmpty();
    SqlStatement &change = empty ? m_largeDeletes[size_t(field)] : m_largeWrites[size_t(field)];
    if (!change.isValid()) {
        change = empty ? SqlStatement(m_db, "DELETE FROM " + largeTableFor(field) + " WHERE rid = ?1", true)
                       : SqlStatement(
                             m_db, "INSERT OR REPLACE INTO " + largeTableFor(field) + "(rid, v) VALUES(?1, ?2)", true);
    }
    change.bindInt(1, rid);
    if (empty) // no row when there was no value: nothing to count
        return change.exec() || failSql();
    FieldCodec::bindValue(change, 2, def, stored);
    return execOneRow(change);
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
    const qint64 rid = m_rowids.empty() ? 1 : m_rowids.back() + 1;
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
    if (!execOneRow(insert))
        return false;
    m_rowids.push_back(rid);
    m_pos = recordCount();
    for (int i = 0; i < m_fields.size() && i < values.size(); ++i) {
        if (m_columnOf[size_t(i)] < 0 && values.at(i).isValid() && !write(i, values.at(i)))
            return false;
    }
    return true;
}

int RecordFile::numberOf(qint64 rowid) const
{
    const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
    return it != m_rowids.end() && *it == rowid ? int(it - m_rowids.begin()) + 1 : 0;
}

bool RecordFile::isSqlOnly(const Condition &condition) const
{
    if (condition.predicate())
        return false;
    return std::none_of(condition.clauses().begin(), condition.clauses().end(), [this](const Condition::Clause &c) {
        const int f = fieldIndex(c.field);
        return f >= 0 && isLargeField(m_fields.at(f).type);
    });
}

SqlStatement RecordFile::prepareWhere(const QByteArray &head, const Condition &condition, qint64 fromRowid,
                                      const QByteArray &tail, const QList<QVariant> &tailBinds)
{
    QByteArray sql;
    // Room for the usual clause, so that appending its parts does not reallocate.
    sql.reserve(head.size() + 64 * (condition.clauses().size() + 1));
    sql += head + " WHERE 1";
    QList<QVariant> binds;
    // Without a lower bound the planner is free to answer from a field's index.
    if (fromRowid > std::numeric_limits<qint64>::min())
        sql += " AND rid >= " + ConditionSql::bind(fromRowid, &binds);
    for (const Condition::Clause &c : condition.clauses()) {
        const int field = fieldIndex(c.field);
        if (field < 0) {
            fail(u"no such field: "_s + c.field);
            return {};
        }
        const FieldType type = m_fields.at(field).type;
        if (isLargeField(type))
            continue; // tested in C++ by predicateHolds
        if (const QString bad = ConditionSql::appendTest(c, type, columnFor(field), &sql, &binds); !bad.isEmpty()) {
            fail(bad);
            return {};
        }
    }
    QByteArray end = tail;
    for (const QVariant &v : tailBinds) {
        const auto at = end.indexOf('?');
        if (at >= 0)
            end.replace(at, 1, ConditionSql::bind(v, &binds));
    }
    SqlStatement s(m_db, sql + " " + end);
    if (!s.isValid()) {
        failSql();
        return {};
    }
    for (int i = 0; i < binds.size(); ++i)
        s.bindVariant(i + 1, binds.at(i));
    return s;
}

bool RecordFile::candidates(const Condition &condition, qint64 fromRowid, int limit, std::vector<qint64> *out)
{
    QByteArray tail = "ORDER BY rid";
    if (limit > 0)
        tail += " LIMIT " + QByteArray::number(limit);
    SqlStatement s = prepareWhere("SELECT rid FROM records", condition, fromRowid, tail);
    if (!s.isValid())
        return false;
    int rc;
    while ((rc = s.step()) == SQLITE_ROW)
        out->push_back(s.columnInt(0));
    return rc == SQLITE_DONE || failSql();
}

bool RecordFile::predicateHolds(const Condition &condition, qint64 rowid, RecordEngine &engine)
{
    bool needsCheck = bool(condition.predicate());
    for (const Condition::Clause &c : condition.clauses()) {
        const int field = fieldIndex(c.field);
        if (field >= 0 && isLargeField(m_fields.at(field).type))
            needsCheck = true;
    }
    if (!needsCheck)
        return true;
    const int number = numberOf(rowid);
    if (number == 0 || !goTo(number))
        return false;
    for (const Condition::Clause &c : condition.clauses()) {
        const int field = fieldIndex(c.field);
        if (field < 0 || !isLargeField(m_fields.at(field).type))
            continue;
        // A record that cannot be read matches nothing; it is marked, and the
        // error says why.
        const std::optional<QVariant> value = read(field);
        if (!value || !ConditionSql::holds(c, m_fields.at(field).type, *value))
            return false;
    }
    return !condition.predicate() || condition.predicate()(engine);
}

bool RecordFile::find(const Condition &condition, RecordEngine &engine)
{
    if (!hasCurrent())
        return false;
    const int start = m_pos;
    const qint64 from = m_rowids[size_t(m_pos - 1)];
    const bool sqlOnly = isSqlOnly(condition);
    std::vector<qint64> rows;
    if (!candidates(condition, from, sqlOnly ? 1 : 0, &rows)) {
        m_pos = start;
        return false;
    }
    for (qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine)) {
            m_pos = numberOf(rid);
            return m_pos > 0 || (m_pos = start, false);
        }
    }
    m_pos = start;
    return false;
}

double RecordFile::extreme(bool maximum, int field, const Condition &condition, RecordEngine &engine)
{
    if (field < 0 || field >= m_fields.size() || !isNumericField(m_fields.at(field).type)) {
        fail(u"not a number field"_s);
        return 0;
    }
    const int start = m_pos;
    constexpr qint64 NoBound = std::numeric_limits<qint64>::min();
    if (isSqlOnly(condition)) {
        const QByteArray col = columnFor(field);
        SqlStatement agg = prepareWhere("SELECT " + QByteArray(maximum ? "max(" : "min(") + col + ") FROM records",
                                        condition, NoBound, {});
        if (!agg.isValid() || agg.step() != SQLITE_ROW || agg.columnIsNull(0))
            return 0;
        const qint64 value = agg.columnInt(0);
        SqlStatement first = prepareWhere("SELECT rid FROM records", condition, NoBound,
                                          "AND " + col + " = ? ORDER BY rid LIMIT 1", {value});
        if (!first.isValid() || first.step() != SQLITE_ROW)
            return 0;
        const int number = numberOf(first.columnInt(0));
        if (number == 0)
            return 0;
        m_pos = number;
        return double(value);
    }
    std::vector<qint64> rows;
    if (!candidates(condition, NoBound, 0, &rows))
        return 0;
    bool found = false;
    double best = 0;
    qint64 bestRid = 0;
    for (qint64 rid : rows) {
        if (!predicateHolds(condition, rid, engine))
            continue;
        if (!goTo(numberOf(rid)))
            continue;
        const std::optional<QVariant> value = read(field);
        if (!value)
            continue;
        const double v = value->toDouble();
        if (!found || (maximum ? v > best : v < best)) {
            found = true;
            best = v;
            bestRid = rid;
        }
    }
    if (!found) {
        m_pos = start;
        return 0;
    }
    m_pos = numberOf(bestRid);
    return best;
}

int RecordFile::count(const Condition &condition, RecordEngine &engine)
{
    if (isSqlOnly(condition)) {
        SqlStatement agg =
            prepareWhere("SELECT count(*) FROM records", condition, std::numeric_limits<qint64>::min(), {});
        return agg.isValid() && agg.step() == SQLITE_ROW ? int(agg.columnInt(0)) : 0;
    }
    const int start = m_pos;
    std::vector<qint64> rows;
    if (!candidates(condition, std::numeric_limits<qint64>::min(), 0, &rows))
        return 0;
    int n = 0;
    for (qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine))
            ++n;
    }
    m_pos = start;
    return n;
}

bool RecordFile::markDeleted(const Condition &condition, RecordEngine &engine)
{
    if (!canChange())
        return false;
    if (isSqlOnly(condition)) {
        invalidateCursor();
        SqlStatement mark =
            prepareWhere("UPDATE records SET del = 1", condition, std::numeric_limits<qint64>::min(), {});
        return mark.isValid() && (mark.exec() || failSql());
    }
    const int start = m_pos;
    std::vector<qint64> rows;
    if (!candidates(condition, std::numeric_limits<qint64>::min(), 0, &rows))
        return false;
    std::vector<qint64> marked;
    for (qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine))
            marked.push_back(rid);
    }
    m_pos = start;
    invalidateCursor();
    return withSavepoint([&] {
        SqlStatement mark(m_db, "UPDATE records SET del = 1 WHERE rid = ?1");
        for (qint64 rid : marked) {
            mark.bindInt(1, rid);
            if (!execOneRow(mark))
                return false;
        }
        return true;
    });
}

bool RecordFile::purgeDeleted()
{
    if (!canChange())
        return false;
    invalidateCursor();
    std::vector<qint64> gone;
    {
        SqlStatement s(m_db, "SELECT rid FROM records WHERE del <> 0");
        while (s.step() == SQLITE_ROW)
            gone.push_back(s.columnInt(0));
    }
    if (gone.empty())
        return true;
    m_rowsAtBegin = -1;
    const bool ok = withSavepoint([&] {
        // The rows first, then their memo and picture values: the search
        // index takes each record out once, while its values are all there.
        if (!exec("DELETE FROM records WHERE del <> 0"))
            return false;
        if (sqlite3_changes64(m_db) != sqlite3_int64(gone.size()))
            return fail(u"the purge deleted other rows"_s);
        for (int i = 0; i < m_fields.size(); ++i) {
            if (m_columnOf[size_t(i)] >= 0)
                continue;
            SqlStatement drop(m_db, "DELETE FROM " + largeTableFor(i) + " WHERE rid = ?1");
            for (qint64 rid : gone) {
                drop.bindInt(1, rid);
                if (!drop.exec())
                    return failSql();
            }
        }
        return true;
    });
    if (!ok)
        return false;
    // A row id freed at the end is given again to the next record.
    for (qint64 rid : gone)
        m_unreadable.remove(rid);
    std::sort(gone.begin(), gone.end());
    std::erase_if(m_rowids, [&](qint64 rid) { return std::binary_search(gone.begin(), gone.end(), rid); });
    m_pos = 1;
    return true;
}

bool RecordFile::matchingNumbers(const Condition &condition, RecordEngine &engine, std::vector<int> *numbers)
{
    const int start = m_pos;
    std::vector<qint64> rows;
    if (!candidates(condition, std::numeric_limits<qint64>::min(), 0, &rows))
        return false;
    numbers->clear();
    numbers->reserve(rows.size());
    for (qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine)) {
            if (const int number = numberOf(rid); number > 0)
                numbers->push_back(number);
        }
    }
    m_pos = start;
    return true;
}

bool RecordFile::shiftNumbers(const QList<FieldShift> &shifts, const Condition &condition)
{
    if (!canChange())
        return false;
    if (!isSqlOnly(condition))
        return fail(u"the condition cannot be asked in SQL"_s);
    QList<QVariant> binds;
    // The column and type of a number field, or of any small field for a clause.
    auto columnOf = [this](const QString &name, bool number, QByteArray *column, FieldType *type) {
        const int field = fieldIndex(name);
        if (field < 0 || m_columnOf[size_t(field)] < 0 || (number && m_fields.at(field).type != FieldType::Integer))
            return false;
        *column = columnFor(field);
        *type = m_fields.at(field).type;
        return true;
    };
    QByteArray sql = "UPDATE records SET ";
    for (int i = 0; i < shifts.size(); ++i) {
        const FieldShift &shift = shifts.at(i);
        QByteArray column;
        FieldType type;
        if (!columnOf(shift.field, true, &column, &type))
            return fail(u"not a number field: "_s + shift.field);
        const QByteArray moved = column + " + " + ConditionSql::bind(shift.delta, &binds);
        sql += (i > 0 ? ", " : "") + column + " = ";
        if (!shift.onlyIf) {
            sql += moved;
            continue;
        }
        QByteArray testColumn;
        FieldType testType;
        if (!columnOf(shift.onlyIf->field, false, &testColumn, &testType))
            return fail(u"no such field: "_s + shift.onlyIf->field);
        QByteArray test = "1";
        if (const QString bad = ConditionSql::appendTest(*shift.onlyIf, testType, testColumn, &test, &binds);
            !bad.isEmpty())
            return fail(bad);
        sql += "CASE WHEN " + test + " THEN " + moved + " ELSE " + column + " END";
    }
    sql += " WHERE 1";
    for (const Condition::Clause &c : condition.clauses()) {
        QByteArray column;
        FieldType type;
        if (!columnOf(c.field, false, &column, &type))
            return fail(u"no such field: "_s + c.field);
        if (const QString bad = ConditionSql::appendTest(c, type, column, &sql, &binds); !bad.isEmpty())
            return fail(bad);
    }
    // A record that could not be read is never written over, not even in bulk.
    if (!m_unreadable.isEmpty()) {
        std::vector<qint64> rows;
        if (!candidates(condition, std::numeric_limits<qint64>::min(), 0, &rows))
            return false;
        for (qint64 rid : rows) {
            if (m_unreadable.contains(rid))
                return refuseUnreadable(rid);
        }
    }
    invalidateCursor();
    SqlStatement update(m_db, sql);
    if (!update.isValid())
        return failSql();
    for (int i = 0; i < binds.size(); ++i)
        update.bindVariant(i + 1, binds.at(i));
    return update.exec() || failSql();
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
    if (exec("COMMIT")) {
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
    // The copy that replaced the content may carry the search index.
    QList<RecordStorage::SchemaObject> schema;
    m_searchIndex = RecordStorage::readSchema(m_db, &schema) && !SearchIndex::schemaFor(m_fields).isEmpty() &&
                    schema == RecordStorage::schemaFor(m_fields);
    if (m_searchIndex)
        exec("PRAGMA trusted_schema=ON");
    readSchemaVersion(&m_schemaVersion);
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
