/*
 * Deletes and counts the contiguous runs of the record table that form a node's subtree, finding
 * nodes by 项目索引 and walking up through 父项索引. LastInSubtree finds where a run ends, and the other
 * functions build on it. DeleteSubtree gathers the log entry through PathOf and examinationNames,
 * then removes the run, shifts the later indexes down and collapses the parent, all inside one
 * transaction. Most functions here move the engine's current record, so a caller cannot rely on
 * which record is current afterwards.
 */
#include "RecordDeletion.h"

#include "RecordEngine.h"
#include "RecordSchema.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace RecordDeletion {

namespace {

namespace F = RecordField;
using Op = Condition::Op;

// Separates the day from the name in an examination's text; DayOf splits on it and DayCount
// matches on it, so both agree on where the day ends.
const auto DayMark = u"—"_s;
// Year, month, examination: a deeper chain is a damaged table, not a reason to loop.
constexpr int MaxDepth = 16;

// Both ends are included: first 5 and last 8 cover the indexes 5, 6, 7 and 8.
Condition inRun(int first, int last)
{
    return Condition(F::项目索引, Op::GreaterOrEqual, first).also(F::项目索引, Op::LessOrEqual, last);
}

// The names of the examinations in the run, in table order.
bool examinationNames(RecordEngine &engine, int first, int last, QStringList *names)
{
    // Only records that have both the icon and, for examinations, the name read are accepted; any
    // failed read makes the whole call fail, so the log never gets a partial list.
    std::vector<int> numbers;
    if (!engine.RecordNumbers(inRun(first, last), &numbers))
        return false;
    for (int number : numbers) {
        engine.GoTo(number);
        const QVariant icon = engine.Read(F::图片索引);
        if (!icon.isValid())
            return false;
        // Folder records in the run are skipped: only examinations give a name.
        if (!isExaminationIcon(icon.toInt()))
            continue;
        const QVariant name = engine.Read(F::姓名);
        if (!name.isValid())
            return false;
        names->append(name.toString());
    }
    return true;
}

} // namespace

bool GoToNode(RecordEngine &engine, int index)
{
    // The search starts from the top, and when nothing matches, the first record is the one left
    // current.
    engine.GoFirst();
    return engine.Find(Condition::equal(F::项目索引, index));
}

int LastInSubtree(RecordEngine &engine, int a)
{
    if (!GoToNode(engine, a))
        return -1;
    const QVariant parent = engine.Read(F::父项索引);
    if (!parent.isValid())
        return -1;
    // For a year p is -1, so the condition below only stops at a later year.
    const int p = parent.toInt();
    const int m = int(engine.MaxValue(F::项目索引));
    // The engine gives 0 when nothing qualifies; a qualifying index is above a >= 0.
    const int f =
        int(engine.MinValue(F::项目索引, Condition(F::项目索引, Op::Greater, a).also(F::父项索引, Op::LessOrEqual, p)));
    // f is 0 when no later node qualifies, so the subtree runs to the table's last index m.
    return f == 0 ? m : f - 1;
}

QString PathOf(RecordEngine &engine, int index)
{
    QStringList parts;
    int v = index;
    // The walk ends at -1, the parent of a year. MaxDepth stops it on a damaged table whose
    // parents form a loop.
    for (int depth = 0; v != -1 && depth < MaxDepth; ++depth) {
        if (!GoToNode(engine, v))
            break;
        // Prepending puts the year first and the node itself last.
        parts.prepend(engine.Read(F::项目名称).toString());
        v = engine.Read(F::父项索引).toInt();
    }
    return parts.join(u'\\');
}

Outcome DeleteSubtree(RecordEngine &engine, int a, const QDateTime &time)
{
    Outcome out;
    // The transaction opens first, so that every failure below can be rolled back.
    if (!engine.BeginTransaction()) {
        out.failure = engine.lastFailure();
        return out;
    }
    // Rolls back and resets the whole outcome, so no first, last or count from a half-done
    // deletion reaches the caller.
    auto failed = [&](const DatabaseFailure &failure) {
        engine.Rollback();
        out = {};
        out.failure = failure;
        return out;
    };
    if (!GoToNode(engine, a))
        return failed({0, 0, u"no node has the index %1"_s.arg(a)});
    const QVariant parent = engine.Read(F::父项索引);
    if (!parent.isValid())
        return failed(engine.lastFailure());
    const int p = parent.toInt();
    const int last = LastInSubtree(engine, a);
    // LastInSubtree returns -1 on a failed lookup, which is the only way last can be below a.
    if (last < a)
        return failed(engine.lastFailure());
    const int n = last - a + 1;
    // m is read before the delete, so that last < m still tells whether any records follow the
    // run.
    const int m = int(engine.MaxValue(F::项目索引));

    // The path and the names are read while the run still exists; after the purge they are gone.
    DeletionLogEntry log{time, PathOf(engine, a), 0, {}};
    if (!examinationNames(engine, a, last, &log.names))
        return failed(engine.lastFailure());
    log.count = int(log.names.size());

    if (!engine.Delete(inRun(a, last)) || !engine.PurgeDeleted())
        return failed(engine.lastFailure());
    if (last < m) {
        // Example: a = 5, last = 8, n = 4, p = 1. Record 9 with parent 1 becomes 5 and keeps
        // parent 1. Record 10 with parent 9 becomes 6 with parent 5. Parents at or below p lie
        // before the run and stay as they are.
        const QList<FieldShift> shifts = {
            {F::项目索引, -n, std::nullopt},
            {F::父项索引, -n, Condition::Clause{F::父项索引, Op::Greater, p}},
        };
        if (!engine.ShiftNumbers(shifts, Condition(F::项目索引, Op::Greater, last)))
            return failed(engine.lastFailure());
    }
    // The parent loses children it showed open: it is stored collapsed.
    engine.GoFirst();
    // This only matches a parent that shows the open-folder icon. For a year, p is -1, no node has
    // that index, and nothing is written.
    if (engine.Find(Condition::equal(F::项目索引, p).also(F::图片索引, Op::Equal, int(OpenFolder)))) {
        if (!engine.Write(F::图片索引, int(ClosedFolder)) ||
            !engine.Write(F::选中图片索引, int(ClosedFolderSelected)) || !engine.Write(F::展开项目, false))
            return failed(engine.lastFailure());
    }
    // The log entry is written in the same transaction, so table and log commit or roll back
    // together.
    if (!engine.LogDeletion(log) || !engine.Commit())
        return failed(engine.lastFailure());
    out.ok = true;
    out.first = a;
    out.last = last;
    out.examinations = log.count;
    return out;
}

int SelectionAfterDeletion(RecordEngine &engine, int s, int q)
{
    if (engine.RecordCount() == 0)
        return -1;
    // When later records moved down, s exists again. If it has the same parent q, it is the next
    // sibling; otherwise the run was its parent's last child and s - 1 is the node just before the
    // run.
    if (GoToNode(engine, s))
        return engine.Read(F::父项索引).toInt() == q ? s : s - 1;
    // Nothing moved into the freed place: the run was at the end of the table.
    // After the last of several years the node before it lies deep inside the
    // previous year; its year folder is what the user was looking at.
    if (q == -1)
        return int(engine.MaxValue(F::项目索引, Condition::equal(F::父项索引, -1)));
    // Clamps to the last record when s - 1 lies past the shortened table.
    return std::min(s - 1, engine.RecordCount() - 1);
}

QString DayOf(const QString &examinationText)
{
    const qsizetype at = examinationText.indexOf(DayMark);
    // A text without the mark is its own day.
    return at < 0 ? examinationText : examinationText.left(at);
}

int DayCount(RecordEngine &engine, int month, const QString &day)
{
    // The mark is appended so that day "1" does not match "15—name".
    return engine.Count(Condition::equal(F::父项索引, month).also(F::项目名称, Op::StartsWith, QString(day + DayMark)));
}

int MonthCount(RecordEngine &engine, int month)
{
    const int last = LastInSubtree(engine, month);
    // The descendants are the indexes after month up to last: month 10 with last 14 gives 4.
    return last < 0 ? 0 : last - month;
}

int YearCount(RecordEngine &engine, int year)
{
    const int last = LastInSubtree(engine, year);
    // The direct children are the month folders: year 0 with last 20 and 3 months gives 20 - 3 =
    // 17.
    return last < 0 ? 0 : last - year - engine.Count(Condition::equal(F::父项索引, year));
}

} // namespace RecordDeletion
