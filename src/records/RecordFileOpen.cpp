// RecordFile: opening a file, checking that it is ours and whole, and preparing its statements.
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
    if (QString refusal; exclusive && !m_lock.isHeld() && !RecordStorage::lock(m_lock, path, &refusal))
        return refuse(refusal);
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
    // The tables beside the records change under the same lock as the
    // records: the index's check after open, which reads beside this
    // connection, is ended first.
    m_sql = std::make_unique<SqliteSql>(m_db, [this] { return !m_verified || m_readOnly || settleIndexCheck(true); });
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
    m_searchIndex =
        !SearchIndex::schemaFor(m_fields).isEmpty() && RecordStorage::isOurSchema(schema, m_fields, true, &m_memoSums);
    if (!m_searchIndex && !RecordStorage::isOurSchema(schema, m_fields, false, &m_memoSums))
        return cleanUp(u"the database holds tables or definitions that are not ours"_s);
    // The index's triggers write a virtual table, which SQLite allows only to
    // a trusted schema; this one has just been checked to be ours alone, and
    // any later change to it stops every write (canChange).
    if (m_searchIndex && !exec("PRAGMA trusted_schema=ON"))
        return cleanUp(m_failure.detail);
    prepareStatements();
    // The definitions are exactly ours: a change to the records that cannot
    // be prepared is the index's triggers failing to open the index.
    m_indexBroken = m_searchIndex && m_cursor.isValid() && !m_insertBlank.isValid();
    if (!m_cursor.isValid() || (!m_insertBlank.isValid() && !m_indexBroken))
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
    // With a search index it is taken after the index's check, which reads
    // beside this connection; the lock file keeps other workstations out
    // meanwhile, and the first change stops the check and takes the lock.
    const bool checkIndex = m_exclusive && m_searchIndex && !m_readOnly && !m_indexBroken;
    if (m_exclusive && !checkIndex &&
        (!exec("PRAGMA locking_mode=EXCLUSIVE") || !exec("BEGIN EXCLUSIVE") || !exec("COMMIT")))
        return refuse(m_failure.detail);
    if (!m_rowsLoaded && !loadRowids())
        return refuse(m_failure.detail.isEmpty() ? u"not a record database"_s : m_failure.detail);
    if (checkIndex) {
        m_lockPending = true;
        startIndexCheck();
    }
    // Opening and reading leave the file as it is: the index is taken out
    // at the first change.
    if (m_indexBroken)
        m_indexDamaged = true;
    m_verified = true;
    return true;
}

bool RecordFile::scanRecords(const QList<int> &fields, const std::function<void(int, const ScanRow &)> &row)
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
    const ScanRow values(s);
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
        rowids.push_back(s.columnInt(0));
        row(int(rowids.size()), values);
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

bool RecordFile::loadFields()
{
    FieldList fields;
    QString error;
    if (!RecordStorage::readFields(m_db, &fields, &error))
        return fail(error);
    m_fields = fields;
    m_fieldByName.clear();
    m_columnOf.assign(size_t(fields.size()), -1);
    m_largeOrdinal.assign(size_t(fields.size()), -1);
    int col = 1; // column 0 of the cursor is the row id
    int large = 0;
    for (int i = 0; i < fields.size(); ++i) {
        m_fieldByName.insert(fields.at(i).name.toCaseFolded(), i);
        if (!isLargeField(fields.at(i).type))
            m_columnOf[size_t(i)] = col++;
        else
            m_largeOrdinal[size_t(i)] = large++;
    }
    m_sumBits = MemoSums::bitsFor(large);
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
    int columns = 1;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_columnOf[size_t(i)] >= 0) {
            select += ", " + columnFor(i);
            ++columns;
        }
    }
    m_sumsColumn = m_memoSums ? columns : -1;
    if (m_memoSums)
        select += QByteArray(", ") + RecordStorage::MemoSumsColumn;
    m_cursor = SqlStatement(m_db, select + " FROM records WHERE rid >= ?1 ORDER BY rid", true);
    // A new record holds no memo or byte value yet: its sums say so.
    m_insertBlank =
        SqlStatement(m_db,
                     m_memoSums ? "INSERT INTO records(" + QByteArray(RecordStorage::MemoSumsColumn) + ") VALUES(0)"
                                : QByteArray("INSERT INTO records DEFAULT VALUES"),
                     true);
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
