// RecordFile: conditions over the records (find, count, extremes, marking, purging, renumbering).
#include "RecordFile.h"

#include "ConditionSql.h"
#include "FieldCodec.h"
#include "RecordEngine.h"
#include "RecordStorage.h"
#include "RowCursor.h"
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

// A clause on a field the file does not have still counts as SQL here; prepareWhere is what
// reports it as a missing field.
bool RecordFile::isSqlOnly(const Condition &condition) const
{
    if (condition.predicate())
        return false;
    return std::none_of(condition.clauses().begin(), condition.clauses().end(), [this](const Condition::Clause &c) {
        const int f = fieldIndex(c.field);
        return f >= 0 && isLargeField(m_fields.at(f).type);
    });
}

// Builds "head WHERE 1 [AND rid >= from] <one test per small-field clause> tail". Clauses on large
// fields are left out, so the statement can match more rows than the condition; predicateHolds
// then tests those. On any failure the error is set and an invalid statement is returned, so
// callers check isValid().
SqlStatement RecordFile::prepareWhere(const QByteArray &head, const Condition &condition, qint64 fromRowid,
                                      const QByteArray &tail, const QList<QVariant> &tailBinds)
{
    QByteArray sql;
    // Room for the usual clause, so that appending its parts does not reallocate.
    sql.reserve(head.size() + 64 * (condition.clauses().size() + 1));
    // "WHERE 1" lets the row-id bound and every clause test be appended uniformly as "AND ...".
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
        // Because this clause is missing from the WHERE, the statement's rows are candidates only,
        // never the final answer, whenever a large field is named.
        if (isLargeField(type))
            continue; // tested in C++ by predicateHolds
        if (const QString bad = ConditionSql::appendTest(c, type, columnFor(field), &sql, &binds); !bad.isEmpty()) {
            fail(bad);
            return {};
        }
    }
    // Each "?" in the tail is replaced in turn by the placeholder text ConditionSql::bind returns,
    // so tail values join the same bind list after the clause values. A tail with fewer "?" than
    // values drops the extra values.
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
    // SQLite numbers parameters from 1; the list is in the order its parts were appended to the
    // SQL text, so the i-th value meets the i-th placeholder.
    for (int i = 0; i < binds.size(); ++i)
        s.bindVariant(i + 1, binds.at(i));
    return s;
}

// Row ids come back ascending, and the row list is ascending too, so walking `out` is walking the
// records in file order. Rows stepped before an error stay in `out`.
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
    // An error part way through still returns false, through failSql, which records SQLite's code.
    return rc == SQLITE_DONE || failSql();
}

// The SQL candidates already passed every small-field clause, so when there is no predicate and no
// large-field clause the answer is simply true, with no read and no move.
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
    // Otherwise the record becomes current, because read() and the predicate work on the current
    // record. Callers must restore the position themselves. A row id missing from the row list
    // (number 0) matches nothing.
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
    // The predicate runs only after every large-field clause has held, and it sees the engine with
    // this record current.
    return !condition.predicate() || condition.predicate()(engine);
}

// The search starts at the current record itself: its row id is the lower bound. A current record
// that matches is found again without moving. On any miss or failure the position goes back to
// where it was.
bool RecordFile::find(const Condition &condition, RecordEngine &engine)
{
    if (!hasCurrent())
        return false;
    const int start = m_pos;
    const qint64 from = m_rowids[size_t(m_pos - 1)];
    const bool sqlOnly = isSqlOnly(condition);
    std::vector<qint64> rows;
    // When SQL answers the whole condition, the first candidate is the answer, so LIMIT 1 is
    // enough. Otherwise every candidate from here on is fetched and tested in order.
    if (!candidates(condition, from, sqlOnly ? 1 : 0, &rows)) {
        m_pos = start;
        return false;
    }
    for (qint64 rid : rows) {
        if (predicateHolds(condition, rid, engine)) {
            m_pos = numberOf(rid);
            // A row id that is no longer in the row list restores the start position and reports
            // no match.
            return m_pos > 0 || (m_pos = start, false);
        }
    }
    m_pos = start;
    return false;
}

// Returns 0 both when nothing matches and when something fails; only lastFailure() tells these
// apart.
double RecordFile::extreme(bool maximum, int field, const Condition &condition, RecordEngine &engine)
{
    if (field < 0 || field >= m_fields.size() || !isNumericField(m_fields.at(field).type)) {
        fail(u"not a number field"_s);
        return 0;
    }
    const int start = m_pos;
    constexpr qint64 NoBound = std::numeric_limits<qint64>::min();
    // The SQL path runs two queries: the aggregate, then the first row id holding that value. For
    // matching values 3, 7, 7, it returns 7 and makes the first 7 current.
    if (isSqlOnly(condition)) {
        const QByteArray col = columnFor(field);
        SqlStatement agg = prepareWhere("SELECT " + QByteArray(maximum ? "max(" : "min(") + col + ") FROM records",
                                        condition, NoBound, {});
        if (!agg.isValid() || agg.step() != SQLITE_ROW || agg.columnIsNull(0))
            return 0;
        const qint64 value = agg.columnInt(0);
        // The aggregate's value is bound into the tail's "?" for the equality test, so the same
        // condition plus "col = value" selects the record to make current.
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
    // The C++ path reads each matching record's field. A record whose read fails is skipped rather
    // than ending the scan.
    for (qint64 rid : rows) {
        if (!predicateHolds(condition, rid, engine))
            continue;
        if (!goTo(numberOf(rid)))
            continue;
        const std::optional<QVariant> value = read(field);
        if (!value)
            continue;
        const double v = value->toDouble();
        // The comparison is strict, so on a tie the earlier record in file order keeps the place,
        // as in the SQL path.
        if (!found || (maximum ? v > best : v < best)) {
            found = true;
            best = v;
            bestRid = rid;
        }
    }
    // predicateHolds and goTo moved the position during the scan. It is put back when nothing
    // matched, and otherwise set to the best record.
    if (!found) {
        m_pos = start;
        return 0;
    }
    m_pos = numberOf(bestRid);
    return best;
}

// A failure also yields 0. The position is unchanged afterwards on both paths.
int RecordFile::count(const Condition &condition, RecordEngine &engine)
{
    // SQL alone counts without reading any record or moving the position.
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

// Either every matching record gets its mark or, when a step fails, none do. The matches are
// gathered first and marked afterwards, so the scan never runs over rows it is changing.
bool RecordFile::markDeleted(const Condition &condition, RecordEngine &engine)
{
    if (!canChange())
        return false;
    if (isSqlOnly(condition)) {
        // The cursor is let go before its rows change under it.
        invalidateCursor();
        SqlStatement mark =
            prepareWhere("UPDATE records SET del = 1", condition, std::numeric_limits<qint64>::min(), {});
        return mark.isValid() && (mark.exec() || failSql());
    }
    // predicateHolds moves the position while testing, so it is restored before the writes begin.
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
    // One savepoint wraps all the marks. execOneRow refuses a row id that no longer matches
    // exactly one row, and that refusal undoes every mark made so far.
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

// Row ids are collected before the delete, both to check how many rows go and to remove their
// large-field values and their entries in the row list.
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
    // The transaction has now done more than append, so the count of records at its start no
    // longer describes it.
    m_rowsAtBegin = -1;
    const bool ok = withSavepoint([&] {
        // The rows first, then their memo and picture values: the search
        // index takes each record out once, while its values are all there.
        if (!exec("DELETE FROM records WHERE del <> 0"))
            return false;
        // If the count differs from the rows collected a moment earlier, the whole savepoint is
        // refused, so nothing is deleted.
        if (sqlite3_changes64(m_db) != sqlite3_int64(gone.size()))
            return fail(u"the purge deleted other rows"_s);
        // Only large fields (cursor column -1) have side tables to clear.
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
    // Sorting allows a binary search for each row id in the list. The position goes back to the
    // first record, because numbers after any removed record have moved.
    std::sort(gone.begin(), gone.end());
    std::erase_if(m_rowids, [&](qint64 rid) { return std::binary_search(gone.begin(), gone.end(), rid); });
    m_pos = 1;
    return true;
}

// `numbers` is cleared only after the candidate query succeeds. Row ids without a record number
// are left out. The position is restored afterwards.
bool RecordFile::matchingNumbers(const Condition &condition, RecordEngine &engine, std::vector<int> *numbers)
{
    const int start = m_pos;
    std::vector<qint64> rows;
    if (!candidates(condition, std::numeric_limits<qint64>::min(), 0, &rows))
        return false;
    // Reserving for every candidate covers the most that can match.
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

// Builds a single UPDATE. For example, one shift of n by 2 with an onlyIf clause gives "UPDATE
// records SET n = CASE WHEN 1 AND <test> THEN n + ? ELSE n END WHERE 1 AND <clauses>", with the
// values bound in the order they appear.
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
        // A field to shift must be an Integer field. A tested field may be any small field. Large
        // fields have no column in the records table and are refused either way.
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
        // The test starts from "1" so that appendTest's "AND ..." form makes a complete boolean
        // expression inside the CASE.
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
        // The unreadable check runs only when some record has failed a read. It asks the same
        // condition for the matching row ids and refuses the whole update if any of them is one of
        // those records.
        std::vector<qint64> rows;
        if (!candidates(condition, std::numeric_limits<qint64>::min(), 0, &rows))
            return false;
        for (qint64 rid : rows) {
            if (m_unreadable.contains(rid))
                return refuseUnreadable(rid);
        }
    }
    // The cursor is let go only now, after every refusal, just before the rows change.
    invalidateCursor();
    SqlStatement update(m_db, sql);
    if (!update.isValid())
        return failSql();
    for (int i = 0; i < binds.size(); ++i)
        update.bindVariant(i + 1, binds.at(i));
    return update.exec() || failSql();
}

// Large fields are fetched by a subquery per row from their side table. Small fields are read
// straight from their columns.
std::unique_ptr<RowCursor> RecordFile::startRowRead(const Condition &condition, const QStringList &fieldNames,
                                                   qint64 sliceRows)
{
    if (!isSqlOnly(condition)) {
        fail(u"the condition needs more than SQL"_s);
        return nullptr;
    }
    QByteArray head = "SELECT rid";
    FieldList fields;
    for (const QString &name : fieldNames) {
        const int field = fieldIndex(name);
        if (field < 0) {
            fail(u"no such field: "_s + name);
            return nullptr;
        }
        const FieldDef &def = m_fields.at(field);
        fields.append(def);
        if (isLargeField(def.type))
            head += ", (SELECT v FROM " + largeTableFor(field) + " WHERE rid = records.rid)";
        else
            head += ", " + columnFor(field);
    }
    // The highest row id, or 0 for an empty file thanks to coalesce, is read before the statements
    // are prepared and handed to the cursor with them.
    SqlStatement last(m_db, "SELECT coalesce(max(rid), 0) FROM records");
    if (last.step() != SQLITE_ROW) {
        failSql();
        return nullptr;
    }
    // Both statements get the same two row-id bounds through their tails' "?", bound to 0 here.
    // The row query and the count therefore share one condition and one range form.
    const QList<QVariant> range = {0, 0};
    SqlStatement rows = prepareWhere(head + " FROM records", condition, std::numeric_limits<qint64>::min(),
                                     "AND rid >= ? AND rid <= ? ORDER BY rid", range);
    SqlStatement count = prepareWhere("SELECT count(*) FROM records", condition, std::numeric_limits<qint64>::min(),
                                      "AND rid >= ? AND rid <= ?", range);
    if (!rows.isValid() || !count.isValid())
        return nullptr;
    return std::make_unique<RowCursor>(std::move(rows), std::move(count), std::move(fields), last.columnInt(0),
                                       sliceRows);
}
