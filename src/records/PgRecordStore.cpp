/*
 * Serves records from a PostgreSQL server through one PgConnection. A sorted list of row ids maps
 * each record number (1-based) to its rid. Small fields are read 64 rows at a time into a cached
 * block, and memo and byte fields are read from side tables that hold a row only for a non-empty
 * value. Writes run inside transactions that take a writers' advisory lock and first bring the rid
 * list up to date from the server's generation and highest rid. rollback restores the field list
 * and the rid list. Searching and reading rows on another thread always fail.
 */
#include "PgRecordStore.h"

#include "FieldCodec.h"
#include "RecordStorage.h"
#include "RowCursor.h"
#include "SearchCursor.h"
#include "ServerSchema.h"

#include <algorithm>

using namespace Qt::StringLiterals;

using RecordStorage::columnFor;
using RecordStorage::largeTableFor;

namespace {

// Records read together when the current one is not in the block: a walk in
// order costs one round trip per block.
constexpr int BlockRows = 64;

// A small field's value from its column, as a file's read gives it.
QVariant valueOf(const FieldDef &def, const PgResult &rows, int row, int column)
{
    // NULL Integer and Logical columns read as 0 and false because PgResult::integer gives 0 for
    // NULL; NULL Text and DateTime become an empty string or an invalid date.
    switch (def.type) {
    case FieldType::Integer:
        return int(rows.integer(row, column));
    case FieldType::Logical:
        return rows.integer(row, column) != 0;
    case FieldType::Text:
        return rows.isNull(row, column) ? QString() : FieldCodec::textWithin(rows.bytes(row, column), def.length);
    case FieldType::Memo:
        return rows.text(row, column);
    case FieldType::DateTime:
        return rows.isNull(row, column) ? QDateTime() : FieldCodec::dateFromText(rows.bytes(row, column));
    case FieldType::Bytes:
        return rows.bytes(row, column).toByteArray();
    }
    // Reached only for a type value outside the listed cases.
    return {};
}

} // namespace

// The PgSql helper shares this store's connection, and the lambda lets it ask whether a store
// transaction is open.
PgRecordStore::PgRecordStore()
    : m_sql(std::make_unique<PgSql>(m_connection, [this] { return transactionOpen(); }))
{}

PgRecordStore::~PgRecordStore()
{
    // A transaction still open at destruction is rolled back before the connection member is
    // closed.
    if (m_connection.inTransaction())
        m_connection.exec("ROLLBACK");
}

// Uses a throwaway connection that closes on return; it only lays out the schema and opens no
// store.
bool PgRecordStore::create(const ServerAddress &address, const FieldList &fields, DatabaseFailure *failure)
{
    PgConnection connection;
    if (!connection.open(address)) {
        *failure = connection.failure();
        return false;
    }
    return ServerSchema::create(connection, fields, failure);
}

// Steps run in order: connect, check the schema (which fills the fields and the generation), build
// the column map, test the rights, then load the rids. Any failure copies the reason to *failure
// and returns null, and the partly built store is freed.
std::unique_ptr<PgRecordStore> PgRecordStore::open(const ServerAddress &address, DatabaseFailure *failure)
{
    std::unique_ptr<PgRecordStore> store(new PgRecordStore);
    PgConnection &connection = store->m_connection;
    if (!connection.open(address)) {
        *failure = connection.failure();
        return nullptr;
    }
    FieldList fields;
    if (!ServerSchema::check(connection, &fields, &store->m_generation, failure))
        return nullptr;
    store->loadFields(fields);
    // A role that may only read, or a standby server, opens for reading.
    PgResult rights;
    if (!connection.exec("SELECT pg_catalog.has_table_privilege('records', 'INSERT')"
                         " AND pg_catalog.has_table_privilege('records', 'UPDATE')"
                         " AND pg_catalog.has_table_privilege('records', 'DELETE'),"
                         " pg_catalog.pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on'",
                         {}, &rights)) {
        *failure = connection.failure();
        return nullptr;
    }
    // Column 1 (standby or read-only session) wins over missing privileges: it gives SQLSTATE
    // 25006, and missing rights give 42501. A non-empty state marks the store read-only.
    if (rights.integer(0, 1) != 0)
        store->m_readOnlyState = "25006";
    else if (rights.integer(0, 0) == 0)
        store->m_readOnlyState = "42501";
    store->m_readOnly = !store->m_readOnlyState.isEmpty();
    if (!store->loadRows()) {
        *failure = store->m_failure;
        return nullptr;
    }
    return store;
}

// Gives each small field its column in the block query, and each large field -1. Example: Name
// (Text), Notes (Memo), Age (Integer) give m_columnOf {1, -1, 2} and "SELECT rid, <Name column>,
// <Age column> FROM records WHERE rid >= $1 ORDER BY rid LIMIT 64". The cached block is dropped
// because its column layout no longer matches.
bool PgRecordStore::loadFields(const FieldList &fields)
{
    m_fields = fields;
    m_fieldByName.clear();
    m_columnOf.assign(size_t(fields.size()), -1);
    m_blockSql = "SELECT rid";
    int column = 1; // column 0 is the row id
    for (int i = 0; i < fields.size(); ++i) {
        // Keys are case-folded so lookups ignore case; if two names fold alike, the later index
        // replaces the earlier.
        m_fieldByName.insert(fields.at(i).name.toCaseFolded(), i);
        if (!isLargeField(fields.at(i).type)) {
            m_columnOf[size_t(i)] = column++;
            m_blockSql += ", " + columnFor(i);
        }
    }
    m_blockSql += " FROM records WHERE rid >= $1 ORDER BY rid LIMIT " + QByteArray::number(BlockRows);
    dropBlock();
    return true;
}

int PgRecordStore::fieldIndex(const QString &name) const
{
    return m_fieldByName.value(name.toCaseFolded(), -1);
}

bool PgRecordStore::fail(const QString &message)
{
    return fail(DatabaseFailure{0, 0, message});
}

bool PgRecordStore::fail(const DatabaseFailure &failure)
{
    m_failure = failure;
    return false;
}

// Only the first server failure inside a transaction is kept in m_lostBecause, so canChange can
// report what undid it.
bool PgRecordStore::failServer()
{
    m_failure = m_connection.failure();
    // The first failure inside a transaction is what undid it.
    if (m_transactionOpen && m_lostBecause.detail.isEmpty())
        m_lostBecause = m_failure;
    return false;
}

// Inside a transaction a lost connection is not reconnected: the server has undone the work, and a
// new session would hide that.
bool PgRecordStore::exec(const QByteArray &sql, const QList<QVariant> &values, PgResult *result)
{
    // Between transactions a connection the server dropped is made again:
    // nothing was open on it.
    if (!m_transactionOpen && !m_connection.isOpen() && !m_connection.reconnect())
        return failServer();
    return m_connection.exec(sql, values, result) || failServer();
}

// Runs inside the caller's transaction when one is open, as in catchUp from beginTransaction;
// otherwise it opens a read-only repeatable-read transaction of its own.
bool PgRecordStore::loadRows()
{
    // The generation and the rows from one snapshot.
    const bool own = !m_connection.inTransaction();
    if (own && !exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        return false;
    PgResult info;
    std::vector<qint64> rowids;
    rowids.reserve(m_rowids.size());
    bool ok = exec("SELECT generation FROM store_info WHERE id = 1", {}, &info) && info.rows() == 1;
    ok = ok && (m_connection.copyOut("COPY (SELECT rid FROM records ORDER BY rid) TO STDOUT (FORMAT binary)",
                                     [&](const QByteArrayView *values, int) {
                                         rowids.push_back(ScanRow(values).columnInt(0));
                                     }) ||
                failServer());
    if (own) {
        const DatabaseFailure failure = m_failure;
        // COMMIT or ROLLBACK runs before && ok, so the transaction is always ended even after a
        // failure.
        ok = exec(ok ? "COMMIT" : "ROLLBACK") && ok;
        // The first failure is kept over a later one from ROLLBACK.
        if (!ok)
            m_failure = failure.detail.isEmpty() ? m_failure : failure;
    }
    if (!ok) {
        // A failed load marks the list stale so the next catchUp reads everything again.
        m_rowsStale = true;
        return false;
    }
    m_generation = info.integer(0, 0);
    m_rowids = std::move(rowids);
    m_rowsStale = false;
    dropBlock();
    // recordCount()+1 stays valid as the position past the last record; anything else returns to
    // record 1.
    if (m_pos < 1 || m_pos > recordCount() + 1)
        m_pos = 1;
    return true;
}

// There are three cases. If the generation and the last rid match, nothing is read. If the
// generation matches and the server's last rid is higher, only the new rids are fetched: knowing
// up to 120 with a server maximum of 123 fetches 121..123. Anything else re-reads the fields and
// every rid.
bool PgRecordStore::catchUp(qint64 generation, qint64 lastRowId)
{
    const qint64 known = m_rowids.empty() ? 0 : m_rowids.back();
    if (!m_rowsStale && generation == m_generation && lastRowId == known)
        return true;
    if (!m_rowsStale && generation == m_generation && lastRowId > known) {
        // Only appended since: the rows after ours.
        PgResult rows;
        if (!exec("SELECT rid FROM records WHERE rid > $1 ORDER BY rid", {known}, &rows))
            return false;
        for (int r = 0; r < rows.rows(); ++r)
            m_rowids.push_back(rows.integer(r, 0));
        return true;
    }
    // A purge or a rename elsewhere (or our own list in doubt): read anew.
    PgResult names;
    if (!exec("SELECT name, type, length, indexed FROM fields ORDER BY no", {}, &names))
        return false;
    FieldList fields;
    for (int r = 0; r < names.rows(); ++r)
        fields.append(
            {names.text(r, 0), FieldType(names.integer(r, 1)), int(names.integer(r, 2)), names.integer(r, 3) != 0});
    if (fields != m_fields) {
        // A changed list is accepted only with the same field count and when it passes validation;
        // otherwise the store stops with a failure.
        if (fields.size() != m_fields.size() || !RecordStorage::validateFields(fields).isEmpty())
            return fail(u"the field list changed on the server"_s);
        loadFields(fields);
    }
    return loadRows();
}

// Binary search works because m_rowids is ascending: rows are loaded ORDER BY rid and appended
// with higher rids. Example: {3, 7, 9} gives 2 for rid 7 and 0 for rid 8.
int PgRecordStore::numberOf(qint64 rowid) const
{
    const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
    return it != m_rowids.end() && *it == rowid ? int(it - m_rowids.begin()) + 1 : 0;
}

bool PgRecordStore::goTo(int number)
{
    if (number < 1 || number > recordCount())
        return false;
    m_pos = number;
    return true;
}

// Moves at most to recordCount()+1, the position past the end, and returns false there.
bool PgRecordStore::skip()
{
    if (m_pos > recordCount())
        return false;
    ++m_pos;
    return m_pos <= recordCount();
}

// Returns the current record's row in m_block, or -1 after a failure. The block holds up to 64
// ascending rids from m_blockFirst, not always consecutive, so it is binary-searched. If the rid
// is missing, a new block starting at that rid is fetched, which makes it row 0.
int PgRecordStore::blockRowOfCurrent()
{
    const qint64 rid = m_rowids[size_t(m_pos - 1)];
    if (m_blockRows > 0 && rid >= m_blockFirst) {
        int low = 0;
        int high = m_blockRows - 1;
        while (low <= high) {
            const int middle = (low + high) / 2;
            const qint64 at = m_block.integer(middle, 0);
            if (at == rid)
                return middle;
            if (at < rid)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }
    dropBlock();
    if (!exec(m_blockSql, {rid}, &m_block))
        return -1;
    // The block starts at the first rid >= the wanted one, so a different first rid means the
    // wanted row is gone.
    if (m_block.rows() == 0 || m_block.integer(0, 0) != rid) {
        // Another room deleted it: the list is read anew before the next change.
        m_rowsStale = true;
        fail(u"record row missing"_s);
        return -1;
    }
    m_blockRows = m_block.rows();
    m_blockFirst = rid;
    return 0;
}

std::optional<QVariant> PgRecordStore::read(int field)
{
    if (field < 0 || field >= m_fields.size()) {
        fail(u"no such field"_s);
        return std::nullopt;
    }
    const FieldDef &def = m_fields.at(field);
    // Having no current record is not a failure: the field reads as its empty value.
    if (m_pos < 1 || m_pos > recordCount())
        return FieldCodec::emptyValue(def.type);
    if (const int column = m_columnOf[size_t(field)]; column >= 0) {
        const int row = blockRowOfCurrent();
        if (row < 0)
            return std::nullopt;
        return valueOf(def, m_block, row, column);
    }
    PgResult value;
    if (!exec("SELECT v FROM " + largeTableFor(field) + " WHERE rid = $1", {m_rowids[size_t(m_pos - 1)]}, &value))
        return std::nullopt;
    // An empty large value is no row at all.
    return value.rows() == 0 ? FieldCodec::emptyValue(def.type) : valueOf(def, value, 0, 0);
}

std::optional<QVariant> PgRecordStore::readAt(int number, int field)
{
    // The position is restored whether or not the read succeeds.
    const int saved = m_pos;
    if (!goTo(number)) {
        fail(u"no such record"_s);
        return std::nullopt;
    }
    std::optional<QVariant> value = read(field);
    m_pos = saved;
    return value;
}

bool PgRecordStore::canChange()
{
    if (m_readOnly)
        return fail(DatabaseFailure{0, 0, u"the database on the server takes no changes"_s, m_readOnlyState});
    // The server takes nothing more in a transaction a failed statement
    // aborted; a change made now would be lost with it.
    if (m_transactionOpen && (m_connection.transactionFailed() || !m_connection.inTransaction())) {
        const DatabaseFailure why = m_lostBecause.detail.isEmpty() ? m_connection.failure() : m_lostBecause;
        return fail(DatabaseFailure{why.code, why.systemErrno,
                                    u"the transaction was undone after a failure: "_s + why.detail, why.sqlState});
    }
    return true;
}

// Bounds, position and changeability are checked before conversion. The cached block is dropped
// because it would hold the old value. Small fields are updated in place, and a large field's
// side-table row is deleted when the value is empty, otherwise inserted or replaced.
bool PgRecordStore::write(int field, const QVariant &value)
{
    if (field < 0 || field >= m_fields.size())
        return fail(u"no such field"_s);
    if (m_pos < 1 || m_pos > recordCount())
        return fail(u"no current record"_s);
    if (!canChange())
        return false;
    const FieldDef &def = m_fields.at(field);
    bool ok = false;
    const QVariant stored = FieldCodec::convertForStorage(def, value, &ok);
    if (!ok)
        return fail(u"value does not fit the field"_s);
    const qint64 rid = m_rowids[size_t(m_pos - 1)];
    dropBlock();
    PgResult result;
    if (m_columnOf[size_t(field)] >= 0) {
        if (!exec("UPDATE records SET " + columnFor(field) + " = $1 WHERE rid = $2", {stored, rid}, &result))
            return false;
        // Zero changed rows means another room deleted the record.
        return result.changedRows() == 1 || fail(u"the write did not change exactly one row"_s);
    }
    const QByteArray table = largeTableFor(field);
    const bool empty = def.type == FieldType::Bytes ? stored.toByteArray().isEmpty() : stored.toString().isEmpty();
    if (empty)
        return exec("DELETE FROM " + table + " WHERE rid = $1", {rid});
    return exec("INSERT INTO " + table + "(rid, v) VALUES($1, $2) ON CONFLICT (rid) DO UPDATE SET v = excluded.v",
                {rid, stored});
}

// Work inside an open transaction joins it. Otherwise the work gets its own transaction, and on
// failure the work's reason is reported rather than whatever rollback leaves in m_failure.
bool PgRecordStore::inWriterTransaction(const std::function<bool()> &work)
{
    if (m_transactionOpen)
        return work();
    if (!beginTransaction())
        return false;
    if (!work()) {
        const DatabaseFailure failure = m_failure;
        rollback();
        return fail(failure);
    }
    return commit();
}

bool PgRecordStore::addBlankRecord()
{
    if (!canChange())
        return false;
    return inWriterTransaction([&] {
        // beginTransaction caught up to the server's max(rid) under the writers' lock, so the last
        // known rid plus 1 follows every existing row; last rid 41 gives 42, and an empty table
        // gives 1.
        const qint64 rid = m_rowids.empty() ? 1 : m_rowids.back() + 1;
        dropBlock();
        if (!exec("INSERT INTO records(rid) VALUES($1)", {rid}))
            return false;
        m_rowids.push_back(rid);
        m_pos = recordCount();
        return true;
    });
}

// Invalid values and values past the field count are left out, so those columns keep their
// defaults. $1 is reserved for the rid, which is known only inside the transaction. Example: Name,
// Notes (Memo), Age with "Ann", "hi", 30 give binds {rid, "Ann", "hi", 30} and "WITH <notes table>
// AS (INSERT ... VALUES($1, $3)) INSERT INTO records(rid, <Name>, <Age>) VALUES($1, $2, $4)".
bool PgRecordStore::appendValues(const QList<QVariant> &values)
{
    if (!canChange())
        return false;
    // One statement: the record's row and its memo and picture values go in
    // together or not at all.
    QList<QVariant> binds = {QVariant()};
    QByteArray large;
    QByteArray columns = "rid";
    QByteArray params = "$1";
    for (int i = 0; i < m_fields.size() && i < values.size(); ++i) {
        if (!values.at(i).isValid())
            continue;
        bool ok = false;
        const FieldDef &def = m_fields.at(i);
        const QVariant stored = FieldCodec::convertForStorage(def, values.at(i), &ok);
        if (!ok)
            return fail(u"value does not fit the field"_s);
        if (m_columnOf[size_t(i)] >= 0) {
            binds.append(stored);
            columns += ", " + columnFor(i);
            params += ", $" + QByteArray::number(binds.size());
            continue;
        }
        const bool empty = def.type == FieldType::Bytes ? stored.toByteArray().isEmpty() : stored.toString().isEmpty();
        if (empty)
            continue; // an empty large value is no row at all
        binds.append(stored);
        large += (large.isEmpty() ? "WITH " : ", ") + largeTableFor(i) + " AS (INSERT INTO " + largeTableFor(i) +
                 "(rid, v) VALUES($1, $" + QByteArray::number(binds.size()) + ")) ";
    }
    // Built before the transaction, so a value that does not convert fails without any statement
    // being sent.
    const QByteArray sql = large + "INSERT INTO records(" + columns + ") VALUES(" + params + ")";
    return inWriterTransaction([&] {
        const qint64 rid = m_rowids.empty() ? 1 : m_rowids.back() + 1;
        binds[0] = rid;
        dropBlock();
        if (!exec(sql, binds))
            return false;
        m_rowids.push_back(rid);
        m_pos = recordCount();
        return true;
    });
}

bool PgRecordStore::beginTransaction()
{
    // A read-only store fails with canChange's reason and state.
    if (m_readOnly)
        return canChange();
    if (m_transactionOpen || m_connection.inTransaction())
        return fail(u"a transaction is already open"_s);
    if (!m_connection.isOpen() && !m_connection.reconnect())
        return failServer();
    dropBlock();
    // One round trip: the transaction, the writers' lock, and what the
    // table holds now that no other room can change its numbering.
    PgResult state;
    // The advisory lock is held until the transaction ends, so appends from other rooms wait here
    // and cannot take the same rid.
    if (!m_connection.execScript("BEGIN; SELECT pg_catalog.pg_advisory_xact_lock(" +
                                     QByteArray::number(ServerSchema::WriterLock) +
                                     "); SELECT generation, coalesce((SELECT max(rid) FROM records), 0)"
                                     " FROM store_info WHERE id = 1",
                                 &state)) {
        failServer();
        const DatabaseFailure failure = m_failure;
        if (m_connection.inTransaction())
            m_connection.exec("ROLLBACK");
        return fail(failure);
    }
    // Set before catchUp so its statements do not reconnect, failures are recorded in
    // m_lostBecause, and loadRows reads inside this transaction.
    m_transactionOpen = true;
    m_lostBecause = {};
    m_fieldsAtBegin = m_fields;
    if (state.rows() != 1 || !catchUp(state.integer(0, 0), state.integer(0, 1))) {
        const DatabaseFailure failure = state.rows() != 1 ? DatabaseFailure{0, 0, u"not a record database"_s}
                                                          : m_failure;
        m_transactionOpen = false;
        m_connection.exec("ROLLBACK");
        return fail(failure);
    }
    // The count at begin lets rollback drop rows this transaction appended without reading the
    // list again.
    m_rowsAtBegin = recordCount();
    return true;
}

bool PgRecordStore::commit()
{
    dropBlock();
    // Also ends a server transaction that the store did not flag as its own.
    if (!m_transactionOpen && !m_connection.inTransaction())
        return fail(u"no transaction is open"_s);
    // A failed statement aborted it: the server would answer COMMIT by
    // undoing everything, which is no success.
    if (!canChange()) {
        const DatabaseFailure failure = m_failure;
        rollback();
        return fail(failure);
    }
    // Cleared before COMMIT; if COMMIT fails, rollback below still restores the lists.
    m_transactionOpen = false;
    if (m_connection.exec("COMMIT")) {
        m_rowsAtBegin = -1;
        return true;
    }
    const DatabaseFailure failure = m_connection.failure();
    rollback();
    return fail(failure);
}

bool PgRecordStore::rollback()
{
    m_transactionOpen = false;
    dropBlock();
    // With no server transaction left, nothing is sent and the rollback counts as done.
    const bool ok = !m_connection.inTransaction() || m_connection.exec("ROLLBACK") || failServer();
    if (m_fields != m_fieldsAtBegin && !m_fieldsAtBegin.isEmpty())
        loadFields(m_fieldsAtBegin); // a rename of the undone transaction
    // While the transaction only appended, the rows before it are the table's.
    if (m_rowsAtBegin >= 0 && m_rowsAtBegin <= recordCount() && !m_rowsStale)
        m_rowids.resize(size_t(m_rowsAtBegin));
    else
        m_rowsStale = true;
    m_rowsAtBegin = -1;
    if (m_rowsStale && (m_connection.isOpen() || m_connection.reconnect()))
        loadRows();
    if (m_pos > recordCount() + 1)
        m_pos = 1;
    return ok;
}

bool PgRecordStore::buildSearchIndex()
{
    // Always fails; a server store has no search index.
    return fail(u"a database on a server has no search index yet"_s);
}

bool PgRecordStore::searchRows(const QString &, std::vector<int> *)
{
    return fail(u"a database on a server has no search index yet"_s);
}

std::unique_ptr<SearchCursor> PgRecordStore::startSearch(const QString &, const QList<SearchIndex::Term> &, qint64)
{
    // Sets the failure and returns no cursor.
    fail(u"a database on a server has no search index yet"_s);
    return nullptr;
}

std::unique_ptr<RowCursor> PgRecordStore::startRowRead(const Condition &, const QStringList &, qint64)
{
    // Sets the failure and returns no cursor; rows are not read on another thread here.
    fail(u"reading rows on another thread is not done on a server yet"_s);
    return nullptr;
}
