// PgRecordStore: conditions over the records (find, count, extremes, marking,
// purging, renumbering), the deletion log and the scan of the tree's fields.
#include "PgRecordStore.h"

#include "ConditionSql.h"
#include "FieldCodec.h"
#include "RecordStorage.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

using RecordStorage::columnFor;
using RecordStorage::largeTableFor;

namespace {

constexpr qint64 NoBound = std::numeric_limits<qint64>::min();

} // namespace

// True only when SQL alone can decide the condition: there is no predicate, and no clause names a
// large field. A clause naming an unknown field does not make it false; whereSql then fails on
// that clause.
bool PgRecordStore::isSqlOnly(const Condition &condition) const
{
    if (condition.predicate())
        return false;
    return std::none_of(condition.clauses().begin(), condition.clauses().end(), [this](const Condition::Clause &c) {
        const int f = fieldIndex(c.field);
        return f >= 0 && isLargeField(m_fields.at(f).type);
    });
}

// Every clause on a small field adds its test and its values in turn. Large fields are left to
// predicateHolds. The text starts with "true", so the rid bound that candidates adds can always be
// joined with AND. An unknown field or a test that ConditionSql refuses records the reason and
// returns empty, which callers take as failure.
QByteArray PgRecordStore::whereSql(const Condition &condition, QList<QVariant> *binds)
{
    QByteArray sql = " WHERE true";
    for (const Condition::Clause &c : condition.clauses()) {
        const int field = fieldIndex(c.field);
        if (field < 0) {
            fail(u"no such field: "_s + c.field);
            return {};
        }
        const FieldType type = m_fields.at(field).type;
        if (isLargeField(type))
            continue; // tested here by predicateHolds
        if (const QString bad =
                ConditionSql::appendTest(c, type, columnFor(field), &sql, binds, StoreSql::Dialect::Postgres);
            !bad.isEmpty()) {
            fail(bad);
            return {};
        }
    }
    // The whole statement's placeholders are turned into the server's numbered form in one pass,
    // after all clauses are in.
    return PgSql::serverPlaceholders(sql);
}

// Appends, without clearing `out`, the row ids that pass the SQL part of the condition, in row id
// order. Counting starts at `fromRowid` inclusive, or at the first row when it is NoBound. A
// `limit` of zero or less means no limit.
bool PgRecordStore::candidates(const Condition &condition, qint64 fromRowid, int limit, std::vector<qint64> *out)
{
    QList<QVariant> binds;
    QByteArray where = whereSql(condition, &binds);
    if (where.isEmpty())
        return false;
    // This is added after whereSql has numbered its placeholders, so the bound takes the next
    // number. For example, with two clause values the bound becomes $3.
    if (fromRowid > NoBound) {
        binds.append(fromRowid);
        where += " AND rid >= $" + QByteArray::number(binds.size());
    }
    QByteArray sql = "SELECT rid FROM records" + where + " ORDER BY rid";
    if (limit > 0)
        sql += " LIMIT " + QByteArray::number(limit);
    PgResult rows;
    if (!exec(sql, binds, &rows))
        return false;
    out->reserve(out->size() + size_t(rows.rows()));
    for (int r = 0; r < rows.rows(); ++r)
        out->push_back(rows.integer(r, 0));
    return true;
}

// Tests what the SQL could not: clauses on large fields and the predicate. When there are neither,
// it returns true without moving. Otherwise it makes the record current, and so changes m_pos,
// which each caller puts back or sets itself. A row id missing from the local list counts as not
// matching.
bool PgRecordStore::predicateHolds(const Condition &condition, qint64 rowid, RecordEngine &engine)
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
    // Large values are read one at a time for the current record. A failed read counts as a miss.
    for (const Condition::Clause &c : condition.clauses()) {
        const int field = fieldIndex(c.field);
        if (field < 0 || !isLargeField(m_fields.at(field).type))
            continue;
        const std::optional<QVariant> value = read(field);
        if (!value || !ConditionSql::holds(c, m_fields.at(field).type, *value))
            return false;
    }
    // The predicate runs last, with the record made current above, and only after every
    // large-field clause has passed.
    return !condition.predicate() || condition.predicate()(engine);
}

// Searches forward from the current record, which is itself included, and stops at the first
// match. On a failure or no match, the position is where it was.
bool PgRecordStore::find(const Condition &condition, RecordEngine &engine)
{
    if (m_pos < 1 || m_pos > recordCount())
        return false;
    const int start = m_pos;
    std::vector<qint64> rows;
    // When SQL decides everything, the first candidate is the answer, so one row is enough.
    // Otherwise every later candidate may be needed.
    if (!candidates(condition, m_rowids[size_t(m_pos - 1)], isSqlOnly(condition) ? 1 : 0, &rows)) {
        m_pos = start;
        return false;
    }
    for (const qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine)) {
            m_pos = numberOf(rid);
            // A matched row id that is not in the local list gives number 0. The comma expression
            // then puts the position back and returns false.
            return m_pos > 0 || (m_pos = start, false);
        }
    }
    m_pos = start;
    return false;
}

// Returns the largest or smallest value of a number field among matching records and moves to the
// first record holding it. It returns 0 and leaves the position unchanged when nothing matches or
// a step fails.
double PgRecordStore::extreme(bool maximum, int field, const Condition &condition, RecordEngine &engine)
{
    if (field < 0 || field >= m_fields.size() || !isNumericField(m_fields.at(field).type)) {
        fail(u"not a number field"_s);
        return 0;
    }
    const int start = m_pos;
    if (isSqlOnly(condition)) {
        QList<QVariant> binds;
        const QByteArray where = whereSql(condition, &binds);
        if (where.isEmpty())
            return 0;
        // The extreme and the first record holding it in one round trip.
        const QByteArray column = columnFor(field);
        PgResult first;
        // Both copies of the WHERE text use the same placeholder numbers, so one bind list serves
        // both. When nothing matches, the subquery yields NULL, no row compares equal, and the row
        // count check returns 0.
        if (!exec("SELECT rid, " + column + "::bigint FROM records" + where + " AND " + column + " = (SELECT " +
                      QByteArray(maximum ? "max(" : "min(") + column + ") FROM records" + where +
                      ") ORDER BY rid LIMIT 1",
                  binds, &first) ||
            first.rows() != 1)
            return 0;
        const int number = numberOf(first.integer(0, 0));
        if (number == 0)
            return 0;
        m_pos = number;
        return double(first.integer(0, 1));
    }
    // With per-record tests, each candidate is checked and read in row id order. The comparison is
    // strict, so a tie keeps the earliest record. For example, values 5, 7, 7 with maximum give 7
    // at the second record.
    std::vector<qint64> rows;
    if (!candidates(condition, NoBound, 0, &rows))
        return 0;
    bool found = false;
    double best = 0;
    qint64 bestRid = 0;
    for (const qint64 rid : rows) {
        // The record must be current before the read. A candidate that no longer maps to a number
        // is skipped.
        if (!predicateHolds(condition, rid, engine) || !goTo(numberOf(rid)))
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

// With SQL alone, the server counts. A failure then returns 0, like an empty match. Otherwise each
// candidate is tested here and the position is put back afterwards.
int PgRecordStore::count(const Condition &condition, RecordEngine &engine)
{
    if (isSqlOnly(condition)) {
        QList<QVariant> binds;
        const QByteArray where = whereSql(condition, &binds);
        PgResult total;
        return !where.isEmpty() && exec("SELECT count(*) FROM records" + where, binds, &total) && total.rows() == 1
                   ? int(total.integer(0, 0))
                   : 0;
    }
    const int start = m_pos;
    std::vector<qint64> rows;
    if (!candidates(condition, NoBound, 0, &rows))
        return 0;
    int n = 0;
    for (const qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine))
            ++n;
    }
    m_pos = start;
    return n;
}

// `numbers` is cleared only once the candidates are read, so on failure it keeps its old contents.
// The numbers come out ascending because both candidates and record numbers follow row id order.
bool PgRecordStore::matchingNumbers(const Condition &condition, RecordEngine &engine, std::vector<int> *numbers)
{
    const int start = m_pos;
    std::vector<qint64> rows;
    if (!candidates(condition, NoBound, 0, &rows))
        return false;
    numbers->clear();
    numbers->reserve(rows.size());
    for (const qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine)) {
            if (const int number = numberOf(rid); number > 0)
                numbers->push_back(number);
        }
    }
    m_pos = start;
    return true;
}

// Sets the del mark on matching records. With SQL alone, one UPDATE does it. Otherwise the matches
// are gathered first, then marked by one statement over their row ids.
bool PgRecordStore::markDeleted(const Condition &condition, RecordEngine &engine)
{
    if (!canChange())
        return false;
    dropBlock();
    if (isSqlOnly(condition)) {
        QList<QVariant> binds;
        const QByteArray where = whereSql(condition, &binds);
        return !where.isEmpty() && exec("UPDATE records SET del = 1" + where, binds);
    }
    const int start = m_pos;
    std::vector<qint64> rows;
    if (!candidates(condition, NoBound, 0, &rows))
        return false;
    QList<QVariant> marked;
    for (const qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine))
            marked.append(rid);
    }
    m_pos = start;
    // The per-record tests above may have loaded a block, which the UPDATE would leave out of
    // date.
    dropBlock();
    if (marked.isEmpty())
        return true;
    // One statement for all of them: the server takes a list of row ids.
    QByteArray list = "{";
    for (qsizetype i = 0; i < marked.size(); ++i)
        list += (i > 0 ? "," : "") + QByteArray::number(marked.at(i).toLongLong());
    PgResult result;
    return exec("UPDATE records SET del = 1 WHERE rid = ANY($1::bigint[])", {QString::fromLatin1(list + "}")},
                &result) &&
           (result.changedRows() == marked.size() || fail(u"the marks did not reach every record"_s));
}

// Deletes the marked records within the writers' lock and returns their row ids, so the local list
// can lose the same ones without a full reload. When nothing was marked, the generation stays as
// it was.
bool PgRecordStore::purgeDeleted()
{
    if (!canChange())
        return false;
    dropBlock();
    return inWriterTransaction([&] {
        PgResult gone;
        if (!exec("DELETE FROM records WHERE del <> 0 RETURNING rid", {}, &gone))
            return false;
        if (gone.rows() == 0)
            return true;
        // The memo and picture values go with their records; the other rooms
        // read the row list anew at their next change.
        PgResult generation;
        if (!exec("UPDATE store_info SET generation = generation + 1 WHERE id = 1 RETURNING generation", {},
                  &generation) ||
            generation.rows() != 1)
            return false;
        std::vector<qint64> removed;
        removed.reserve(size_t(gone.rows()));
        for (int r = 0; r < gone.rows(); ++r)
            removed.push_back(gone.integer(r, 0));
        // The sorted ids allow a binary search for each local row id, instead of a scan of the
        // removed list.
        std::sort(removed.begin(), removed.end());
        std::erase_if(m_rowids,
                      [&](qint64 rid) { return std::binary_search(removed.begin(), removed.end(), rid); });
        m_generation = generation.integer(0, 0);
        // After a purge the transaction has done more than append, so the append-only count no
        // longer applies. The position goes back to the first record.
        m_rowsAtBegin = -1;
        m_pos = 1;
        return true;
    });
}

// The renamed list is checked locally before the server is touched. Fields are numbered from 1 on
// the server. Raising the generation tells the other rooms to read anew.
bool PgRecordStore::renameField(int field, const QString &newName)
{
    if (field < 0 || field >= m_fields.size())
        return fail(u"no such field"_s);
    if (!canChange())
        return false;
    FieldList renamed = m_fields;
    renamed[field].name = newName;
    if (const QString bad = RecordStorage::validateFields(renamed); !bad.isEmpty())
        return fail(bad);
    return inWriterTransaction([&] {
        PgResult result;
        PgResult generation;
        if (!exec("UPDATE fields SET name = $1 WHERE no = $2", {newName, field + 1}, &result))
            return false;
        if (result.changedRows() != 1)
            return fail(u"the write did not change exactly one row"_s);
        if (!exec("UPDATE store_info SET generation = generation + 1 WHERE id = 1 RETURNING generation", {},
                  &generation) ||
            generation.rows() != 1)
            return false;
        m_generation = generation.integer(0, 0);
        loadFields(renamed);
        return true;
    });
}

// Adds a delta to integer fields in one UPDATE over the records that match the condition. A shift
// with onlyIf changes only the records where its test holds and writes the old value back
// elsewhere.
bool PgRecordStore::shiftNumbers(const QList<FieldShift> &shifts, const Condition &condition)
{
    if (!canChange())
        return false;
    if (!isSqlOnly(condition))
        return fail(u"the condition cannot be asked in SQL"_s);
    QList<QVariant> binds;
    // Rejects unknown fields and fields without a block column. When `number` is set, it also
    // rejects any field whose type is not Integer.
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
        QByteArray test = "true";
        if (const QString bad = ConditionSql::appendTest(*shift.onlyIf, testType, testColumn, &test, &binds,
                                                         StoreSql::Dialect::Postgres);
            !bad.isEmpty())
            return fail(bad);
        // For example, a shift of N by 2 only where K holds becomes "N = CASE WHEN true<test of K>
        // THEN N + <delta> ELSE N END".
        sql += "CASE WHEN " + test + " THEN " + moved + " ELSE " + column + " END";
    }
    sql += " WHERE true";
    for (const Condition::Clause &c : condition.clauses()) {
        QByteArray column;
        FieldType type;
        if (!columnOf(c.field, false, &column, &type))
            return fail(u"no such field: "_s + c.field);
        if (const QString bad =
                ConditionSql::appendTest(c, type, column, &sql, &binds, StoreSql::Dialect::Postgres);
            !bad.isEmpty())
            return fail(bad);
    }
    // Dropped only once the statement is fully built, just before it runs, so that records read
    // afterwards come from the server.
    dropBlock();
    return exec(PgSql::serverPlaceholders(sql), binds);
}

// Streams the given small fields of every record, in row id order, to `row`, together with its
// record number counted from 1. The row list and generation are rebuilt from the same snapshot.
// Outside a caller's transaction, it opens a read-only repeatable-read one of its own.
bool PgRecordStore::scanRecords(const QList<int> &fields, const std::function<void(int, const ScanRow &)> &row)
{
    QByteArray select = "SELECT rid";
    for (const int field : fields) {
        if (field < 0 || field >= m_fields.size() || m_columnOf[size_t(field)] < 0)
            return fail(u"no such field"_s);
        select += ", " + columnFor(field);
    }
    dropBlock();
    // The rows, and the generation they belong to, from one snapshot.
    const bool own = !m_connection.inTransaction();
    if (own && !exec("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        return false;
    std::vector<qint64> rowids;
    rowids.reserve(m_rowids.size());
    PgResult info;
    bool ok = exec("SELECT generation FROM store_info WHERE id = 1", {}, &info) && info.rows() == 1;
    // Column 0 is the row id, so the requested fields follow from column 1. `row` is called while
    // the copy runs. If the scan then fails, the earlier calls have happened but m_rowids is left
    // as it was.
    ok = ok && (m_connection.copyOut("COPY (" + select + " FROM records ORDER BY rid) TO STDOUT (FORMAT binary)",
                                     [&](const QByteArrayView *values, int) {
                                         const ScanRow columns(values);
                                         rowids.push_back(columns.columnInt(0));
                                         row(int(rowids.size()), columns);
                                     }) ||
                failServer());
    if (own) {
        // When the scan failed, this keeps its reason instead of whatever the closing statement
        // reports.
        const DatabaseFailure failure = m_failure;
        ok = exec(ok ? "COMMIT" : "ROLLBACK") && ok;
        if (!ok && !failure.detail.isEmpty())
            m_failure = failure;
    }
    if (!ok)
        return false;
    m_generation = info.integer(0, 0);
    m_rowids = std::move(rowids);
    m_rowsStale = false;
    // A position from 1 to one past the last record survives the reload. Anything else goes back
    // to 1.
    if (m_pos < 1 || m_pos > recordCount() + 1)
        m_pos = 1;
    return true;
}

bool PgRecordStore::appendDeletionLog(const DeletionLogEntry &entry)
{
    if (!canChange())
        return false;
    // The names travel as one compact JSON array. The server then turns it into a text array with
    // json_array_elements_text.
    const QString names =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entry.names)).toJson(QJsonDocument::Compact));
    PgResult result;
    return exec("INSERT INTO deletion_log(time, path, count, names)"
                " VALUES($1, $2, $3, ARRAY(SELECT json_array_elements_text($4::json)))",
                {DeletionLog::timeText(entry.time), entry.path, entry.count, names}, &result) &&
           (result.changedRows() == 1 || fail(u"the log entry was not written"_s));
}

// Newest entries come first. The list is cleared at the start, so a failed read leaves it empty.
bool PgRecordStore::readDeletionLog(QList<DeletionLogEntry> *entries)
{
    entries->clear();
    PgResult rows;
    if (!exec("SELECT time, path, count, array_to_json(names)::text FROM deletion_log ORDER BY id DESC", {}, &rows))
        return false;
    for (int r = 0; r < rows.rows(); ++r) {
        QStringList names;
        for (const QJsonValue &name : QJsonDocument::fromJson(rows.bytes(r, 3).toByteArray()).array())
            names.append(name.toString());
        entries->append({DeletionLog::timeFromText(rows.text(r, 0)), rows.text(r, 1), int(rows.integer(r, 2)), names});
    }
    return true;
}

// Reads one page, newest first. A `belowId` of 0 starts at the newest entry. Otherwise only
// entries with smaller ids are read, so the last id of one page starts the next. Each entry's
// names become one joined string.
bool PgRecordStore::readDeletionLogPage(qint64 belowId, int limit, DeletionLog::Page *page)
{
    *page = {};
    // Texts are cut on the server, so that a long one is never sent whole;
    // the names are joined there too, from the first of them only.
    PgResult rows;
    if (!exec("SELECT id, time, substr(path, 1, $3::integer), length(path), count,"
              " substr(array_to_string(names[1:$4::integer], '、'), 1, $4::integer),"
              " length(array_to_string(names, '、'))"
              " FROM deletion_log WHERE $1 = 0 OR id < $1 ORDER BY id DESC LIMIT $2",
              {belowId, limit, DeletionLog::ShownPathLength, DeletionLog::ShownNamesLength}, &rows))
        return false;
    // The full length fetched beside the cut text decides the ellipsis. For example, if 40
    // characters were shown of a 55-character path, the first 40 are kept and "…" is added.
    auto cut = [](const QString &text, qint64 fullLength, int shown) {
        return fullLength > shown ? text.left(shown) + u'…' : text;
    };
    for (int r = 0; r < rows.rows(); ++r) {
        page->ids.append(rows.integer(r, 0));
        page->entries.append({DeletionLog::timeFromText(rows.text(r, 1)),
                              cut(rows.text(r, 2), rows.integer(r, 3), DeletionLog::ShownPathLength),
                              int(rows.integer(r, 4)),
                              {cut(rows.text(r, 5), rows.integer(r, 6), DeletionLog::ShownNamesLength)}});
    }
    return true;
}

// `entries` is set to zero first, so it stays zero when the query fails.
bool PgRecordStore::countDeletionLog(qint64 *entries)
{
    *entries = 0;
    PgResult total;
    if (!exec("SELECT count(*) FROM deletion_log", {}, &total))
        return false;
    *entries = total.integer(0, 0);
    return true;
}
