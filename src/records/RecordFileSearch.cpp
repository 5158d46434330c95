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
