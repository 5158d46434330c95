// RecordFile: building the search index and reading it.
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

bool isDamage(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT;
}

} // namespace

bool RecordFile::buildSearchIndex()
{
    if (m_searchIndex && !searchIndexDamaged())
        return true;
    if (!SearchIndex::covers(m_fields))
        return fail(u"the field list has no search index"_s);
    if (m_readOnly)
        return fail(DatabaseFailure{m_readOnlyCode, 0, u"the database file is read-only"_s});
    if (inTransaction())
        return fail(u"a transaction is open"_s);
    if (!settleIndexCheck(true))
        return false;
    invalidateCursor();
    // One transaction: a failure or a crash leaves the file as it was. A
    // damaged index is taken out whole and made anew from the records.
    if (!exec("BEGIN IMMEDIATE"))
        return false;
    const bool ok = (!m_indexBroken || SearchIndex::resetStructure(m_db, m_fields) || failSql()) &&
                    (!m_searchIndex || exec(SearchIndex::dropSql(m_fields))) &&
                    exec(SearchIndex::createSql(m_fields)) && exec(SearchIndex::rebuildSql()) &&
                    exec("PRAGMA trusted_schema=ON") && exec("COMMIT");
    if (!ok) {
        const DatabaseFailure failure = m_failure;
        if (inTransaction())
            exec("ROLLBACK");
        if (!m_searchIndex)
            exec("PRAGMA trusted_schema=OFF");
        return fail(failure);
    }
    m_searchIndex = true;
    m_indexDamaged = false;
    if (m_indexBroken) {
        m_indexBroken = false;
        prepareStatements();
    }
    m_indexCheckResult = IndexSound;
    return readSchemaVersion(&m_schemaVersion);
}

bool RecordFile::searchIndexDamaged() const
{
    return m_indexDamaged || m_indexCheckResult == IndexFoundDamaged;
}

bool RecordFile::searchIndexChecking() const
{
    return m_indexCheck.joinable() && !m_indexCheckDone;
}

void RecordFile::startIndexCheck()
{
    m_stopIndexCheck = false;
    m_indexCheckDone = false;
    m_indexCheck = std::thread([this, path = QFile::encodeName(m_path)] {
        sqlite3 *db = nullptr;
        int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            int defensive = 0;
            sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive);
            rc = sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK && !SearchIndex::registerTokenizer(db))
                rc = SQLITE_ERROR;
        }
        {
            std::lock_guard lock(m_indexCheckMutex);
            m_indexCheckDb = db;
        }
        // The schema was checked to be ours at open. The check writes
        // nothing, but SQLite would commit it as a write, shutting the
        // window's reads out for a moment: it is rolled back instead.
        if (rc == SQLITE_OK && !m_stopIndexCheck)
            rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, SearchIndex::checkSql().constData(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        {
            std::lock_guard lock(m_indexCheckMutex);
            m_indexCheckDb = nullptr;
        }
        sqlite3_close(db);
        // Stopped, busy or short of memory says nothing about the index.
        if (!m_stopIndexCheck)
            m_indexCheckResult = rc == SQLITE_OK ? IndexSound : isDamage(rc) ? IndexFoundDamaged : IndexUnchecked;
        m_indexCheckDone = true;
    });
}

bool RecordFile::settleIndexCheck(bool stop)
{
    if (m_indexCheck.joinable()) {
        if (stop && !m_indexCheckDone) {
            m_stopIndexCheck = true;
            std::lock_guard lock(m_indexCheckMutex);
            if (m_indexCheckDb)
                sqlite3_interrupt(m_indexCheckDb);
        }
        m_indexCheck.join();
    }
    if (!m_lockPending)
        return true;
    m_lockPending = false;
    invalidateCursor();
    return exec("PRAGMA locking_mode=EXCLUSIVE") && exec("BEGIN EXCLUSIVE") && exec("COMMIT");
}

bool RecordFile::indexMayBeDamaged() const
{
    if (!m_searchIndex || m_failure.code == 0)
        return false;
    // What the disk or the system refused says nothing about the index; a
    // damaged index shows as damage, or as a refusal of its own.
    switch (m_failure.code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_ABORT:
        return false;
    default:
        return true;
    }
}

bool RecordFile::dropDamagedIndex()
{
    if (!m_searchIndex || !m_indexDamaged)
        return true;
    invalidateCursor(); // no table is dropped under a running read
    const bool ok = withSavepoint([&] {
        return (!m_indexBroken || SearchIndex::resetStructure(m_db, m_fields) || failSql()) &&
               exec(SearchIndex::dropSql(m_fields));
    });
    refreshSearchIndexState();
    if (ok && m_indexBroken) {
        m_indexBroken = false;
        prepareStatements();
    }
    return ok;
}

bool RecordFile::execChange(SqlStatement &statement)
{
    if (statement.exec())
        return true;
    failSql();
    if (!indexMayBeDamaged())
        return false;
    // Made again without the index, both in a savepoint: when the change
    // fails again the damage was not the index's, and the index stays.
    const DatabaseFailure failure = m_failure;
    const bool madeWithout = withSavepoint([&] {
        if (!exec(SearchIndex::dropSql(m_fields)))
            return false;
        return statement.exec() || failSql();
    });
    refreshSearchIndexState();
    if (!madeWithout)
        return fail(failure);
    m_indexDamaged = true;
    return true;
}

bool RecordFile::flushSearchIndex()
{
    if (!m_searchIndex || !inTransaction())
        return true;
    // Opening a savepoint makes the index write the runs it holds in memory.
    if (exec("SAVEPOINT search_index_flush"))
        return exec("RELEASE search_index_flush");
    if (!indexMayBeDamaged())
        return false;
    const DatabaseFailure failure = m_failure;
    if (!exec(SearchIndex::dropSql(m_fields)))
        return fail(failure);
    refreshSearchIndexState();
    m_indexDamaged = true;
    return true;
}

void RecordFile::refreshSearchIndexState()
{
    QList<RecordStorage::SchemaObject> schema;
    if (RecordStorage::readSchema(m_db, &schema)) {
        const bool sumsBefore = m_memoSums;
        m_searchIndex = !SearchIndex::schemaFor(m_fields).isEmpty() &&
                        RecordStorage::isOurSchema(schema, m_fields, true, &m_memoSums);
        if (!m_searchIndex)
            RecordStorage::isOurSchema(schema, m_fields, false, &m_memoSums);
        if (m_memoSums != sumsBefore)
            prepareStatements();
    }
    readSchemaVersion(&m_schemaVersion);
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
        failSql();
        return nullptr;
    }
    SqlStatement s(m_db, SearchIndex::sliceQuerySql(m_fields, terms));
    if (!s.isValid()) {
        failSql();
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
