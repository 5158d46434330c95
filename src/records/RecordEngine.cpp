/*
 * Keeps every open record database as an entry known by its alias, when it has one, and by its
 * absolute file path or server address, and routes every call that names no database to the one
 * current entry. Files are opened through RecordFile in two steps, an unchecked open followed by a
 * check, while server addresses go to PgRecordStore. Each failure is stored by fail(), which
 * returns false, so methods end with "x || fail(...)" and callers read the reason afterwards.
 * CopyTo and ReplaceWith move whole database contents, using SQLite's backup or a rename, and keep
 * the entry and its lock in place across the swap.
 */
#include "RecordEngine.h"

#include "AtomicFile.h"
#include "PgRecordStore.h"
#include "RecordFile.h"
#include "RecordStorage.h"
#include "RowCursor.h"
#include "SearchCursor.h"
#include "ServerAddress.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>

using namespace Qt::StringLiterals;

// Entries are owned by m_entries and each owns its store, while m_current only points into that
// list, so every path that erases an entry clears or moves m_current first.
struct RecordEngine::Entry {
    QString alias;
    QString path; // absolute, or the server's address in its usual form
    std::unique_ptr<RecordStore> store;
};

namespace {

// Renames `from` over `to`; from another disk, where no rename reaches, it is
// first copied beside `to` (and synced), so that `to` still changes in one step.
bool renameOrCopyOver(const QString &from, const QString &to)
{
    // On one filesystem rename() replaces `to` in a single step, and failing with EXDEV is the
    // only case that falls through to copying.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // The copy goes into the same folder as `to`, so the last rename stays on one disk; a stale
    // ".new" left by an earlier try is removed first so the copy can be made.
    const QString beside = to + u".new"_s;
    QFile::remove(beside);
    if (!QFile::copy(from, beside) || !AtomicFile::syncToDisk(beside) ||
        ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(beside);
        return false;
    }
    // `from` is deleted only after `to` has been replaced, which leaves the result looking like a
    // plain rename.
    QFile::remove(from);
    return true;
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// What an open database is known by besides its alias: a file's absolute
// path, or a server's address in its usual form.
QString keyOf(const QString &pathOrAddress)
{
    // An address that does not parse is still matched by its trimmed text. For a file the
    // extension is added first, so "cases" and "cases.edb" in the same folder both give
    // "/dir/cases.edb" and find the same entry.
    if (ServerAddress::kindOf(pathOrAddress) != ServerAddress::Kind::File) {
        const std::optional<ServerAddress> address = ServerAddress::parse(pathOrAddress);
        return address ? address->text() : pathOrAddress.trimmed();
    }
    return absolute(RecordEngine::withExtension(pathOrAddress));
}

// Copies every page of one open database into another through SQLite's backup,
// which writes the destination inside one transaction.
bool backupInto(sqlite3 *source, sqlite3 *destination, QString *error)
{
    // One step with -1 copies all pages at once. finish is called before rc is checked, so the
    // backup handle is released on both paths.
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup) {
        *error = QString::fromUtf8(sqlite3_errmsg(destination));
        return false;
    }
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

} // namespace

RecordEngine::RecordEngine() = default;

RecordEngine::~RecordEngine()
{
    CloseAll();
}

QString RecordEngine::withExtension(const QString &path)
{
    // Examples: "cases" becomes "cases.edb", "a.db" stays as it is, and "cases." stays as well.
    // Its suffix is empty too, but the trailing dot means no extension was asked for.
    return QFileInfo(path).suffix().isEmpty() && !path.endsWith(u'.') ? path + u".edb"_s : path;
}

RecordEngine::Entry *RecordEngine::entryFor(const QString &aliasOrPath) const
{
    // Aliases are tried first and empty ones are skipped, so "" never matches by alias, and a name
    // that is both an alias and a path resolves to the alias.
    for (const auto &e : m_entries) {
        if (!e->alias.isEmpty() && e->alias == aliasOrPath)
            return e.get();
    }
    // The fallback compares normalized keys, so a relative path, or one without ".edb", still
    // finds a file opened under its absolute name.
    const QString path = keyOf(aliasOrPath);
    for (const auto &e : m_entries) {
        if (e->path == path)
            return e.get();
    }
    return nullptr;
}

RecordStore *RecordEngine::current() const
{
    return m_current ? m_current->store.get() : nullptr;
}

bool RecordEngine::fail(const QString &message) const
{
    // A message-only failure carries zero codes, so the SQLITE_CORRUPT tests elsewhere never take
    // it for damage.
    return fail(DatabaseFailure{0, 0, message});
}

bool RecordEngine::fail(const DatabaseFailure &failure) const
{
    // m_failure is written from const methods too, and returning false lets a failing call yield
    // false in one expression.
    m_failure = failure;
    return false;
}

bool RecordEngine::failCurrent() const
{
    const RecordStore *f = current();
    // Prefers the store's own failure, so the engine reports why the store refused and not just
    // that it did.
    return f ? fail(f->lastFailure()) : fail(u"no current database"_s);
}

bool RecordEngine::Create(const QString &path, const FieldList &fields, bool withSearchIndex)
{
    // Create only makes the database and does not open it. It refuses one this engine holds open,
    // and a server database is made without the withSearchIndex choice.
    if (ServerAddress::kindOf(path) != ServerAddress::Kind::File) {
        QString error;
        const std::optional<ServerAddress> address = ServerAddress::parse(path, &error);
        if (!address)
            return fail(error);
        if (entryFor(address->text()))
            return fail(u"the database is open"_s);
        DatabaseFailure failure;
        return PgRecordStore::create(*address, fields, &failure) || fail(failure);
    }
    const QString full = absolute(withExtension(path));
    if (entryFor(full))
        return fail(u"the database is open"_s);
    QString error;
    return RecordStorage::create(full, fields, &error, withSearchIndex) || fail(error);
}

bool RecordEngine::Open(const QString &path, const QString &alias, bool exclusive)
{
    return Open(path, alias, exclusive, {});
}

bool RecordEngine::Open(const QString &path, const QString &alias, bool exclusive,
                        const std::function<void()> &whileChecking)
{
    if (ServerAddress::kindOf(path) != ServerAddress::Kind::File) {
        // A server's database is shared by every room: nothing is exclusive,
        // and the checks are done when it has opened.
        if (!openServer(path, alias))
            return false;
        if (whileChecking)
            whileChecking();
        return true;
    }
    const QString full = absolute(withExtension(path));
    // The same file under another alias, or an alias already in use, is refused before the file is
    // touched.
    if (entryFor(full) || (!alias.isEmpty() && entryFor(alias)))
        return fail(u"already open"_s);
    QString error;
    auto file = RecordFile::openUnchecked(full, exclusive, &error);
    if (!file)
        return fail(error);
    RecordFile *const opening = file.get();
    auto entry = std::make_unique<Entry>();
    entry->alias = alias;
    entry->path = full;
    entry->store = std::move(file);
    Entry *const opened = entry.get();
    Entry *const previous = m_current;
    // The new entry is listed and current before the check starts, so whileChecking runs while the
    // engine already points at the database being checked.
    m_current = opened;
    m_entries.push_back(std::move(entry));
    opening->startCheck();
    if (whileChecking)
        whileChecking();
    if (!opening->finishOpen(&error)) {
        // previous is restored only if the callback left the new entry current; a switch the
        // callback made to another entry is kept.
        if (m_current == opened)
            m_current = previous;
        std::erase_if(m_entries, [opened](const auto &p) { return p.get() == opened; });
        return fail(error);
    }
    // On success the new entry is made current again, even if whileChecking switched to another
    // one.
    m_current = opened;
    return true;
}

bool RecordEngine::openServer(const QString &text, const QString &alias)
{
    QString error;
    const std::optional<ServerAddress> address = ServerAddress::parse(text, &error);
    if (!address)
        return fail(error);
    if (entryFor(address->text()) || (!alias.isEmpty() && entryFor(alias)))
        return fail(u"already open"_s);
    DatabaseFailure failure;
    std::unique_ptr<PgRecordStore> store = PgRecordStore::open(*address, &failure);
    if (!store)
        return fail(failure);
    auto entry = std::make_unique<Entry>();
    entry->alias = alias;
    entry->path = address->text();
    entry->store = std::move(store);
    // A server store has no check step, and it becomes current as soon as PgRecordStore::open
    // returns it.
    m_current = entry.get();
    m_entries.push_back(std::move(entry));
    return true;
}

bool RecordEngine::ScanRecords(const QStringList &fields, const std::function<void(int, const ScanRow &)> &row)
{
    RecordStore *f = current();
    if (!f)
        return fail(u"no current database"_s);
    QList<int> indexes;
    // All names are resolved before any row is read, so one unknown field fails the scan with no
    // rows delivered, and the indexes follow the order of `fields`.
    for (const QString &name : fields) {
        const int index = f->fieldIndex(name);
        if (index < 0)
            return fail(u"no such field: "_s + name);
        indexes.append(index);
    }
    return f->scanRecords(indexes, row) || fail(f->lastFailure());
}

bool RecordEngine::SetCurrent(const QString &aliasOrPath)
{
    Entry *e = entryFor(aliasOrPath);
    if (!e)
        return fail(u"not open: "_s + aliasOrPath);
    m_current = e;
    return true;
}

bool RecordEngine::Close(const QString &aliasOrPath)
{
    Entry *e = entryFor(aliasOrPath);
    // Returns false without recording a failure when nothing matches.
    if (!e)
        return false;
    // An open transaction is rolled back before the store is destroyed, so closing never commits
    // half-done work.
    if (e->store->inTransaction())
        e->store->rollback();
    if (m_current == e)
        m_current = nullptr;
    std::erase_if(m_entries, [e](const auto &p) { return p.get() == e; });
    return true;
}

void RecordEngine::CloseAll()
{
    // Current is cleared before the list is emptied, so it never points at a destroyed entry.
    m_current = nullptr;
    for (auto &e : m_entries) {
        if (e->store->inTransaction())
            e->store->rollback();
    }
    m_entries.clear();
}

bool RecordEngine::IsOpen(const QString &aliasOrPath) const
{
    return entryFor(aliasOrPath) != nullptr;
}

bool RecordEngine::IsReadOnly(const QString &aliasOrPath) const
{
    const Entry *e = entryFor(aliasOrPath);
    return e && e->store->isReadOnly();
}

int RecordEngine::RecordCount() const
{
    // With no current database this gives 0, the same as an empty one; RecordCountOf uses -1 for
    // "not open".
    return current() ? current()->recordCount() : 0;
}

int RecordEngine::RecordCountOf(const QString &aliasOrPath) const
{
    const Entry *e = entryFor(aliasOrPath);
    return e ? e->store->recordCount() : -1;
}

int RecordEngine::RecordNumber() const
{
    return current() ? current()->recordNumber() : 0;
}

bool RecordEngine::GoFirst()
{
    if (!current())
        return fail(u"no current database"_s);
    current()->goFirst();
    return true;
}

bool RecordEngine::GoLast()
{
    if (!current())
        return fail(u"no current database"_s);
    current()->goLast();
    return true;
}

bool RecordEngine::GoTo(int number)
{
    // With no current database this returns false but records no failure, and the same holds for
    // Skip and Find.
    return current() && current()->goTo(number);
}

bool RecordEngine::Skip()
{
    return current() && current()->skip();
}

QVariant RecordEngine::Read(const QString &field)
{
    RecordStore *f = current();
    const int index = f ? f->fieldIndex(field) : -1;
    if (index < 0) {
        fail(u"no such field: "_s + field);
        return {};
    }
    std::optional<QVariant> value = f->read(index);
    if (!value) {
        fail(f->lastFailure());
        return {};
    }
    return *std::move(value);
}

QVariant RecordEngine::Read(int fieldNumber)
{
    RecordStore *f = current();
    // Field numbers start at 1: with three fields, Read(3) reads index 2, while 0 and 4 fail.
    if (!f || fieldNumber < 1 || fieldNumber > f->fields().size()) {
        fail(u"no such field number"_s);
        return {};
    }
    std::optional<QVariant> value = f->read(fieldNumber - 1);
    if (!value) {
        fail(f->lastFailure());
        return {};
    }
    return *std::move(value);
}

bool RecordEngine::HasSearchIndex() const
{
    RecordStore *f = current();
    return f && f->hasSearchIndex();
}

bool RecordEngine::BuildSearchIndex()
{
    RecordStore *f = current();
    return (f && f->buildSearchIndex()) || failCurrent();
}

bool RecordEngine::SearchIndexDamaged() const
{
    RecordStore *f = current();
    return f && f->searchIndexDamaged();
}

bool RecordEngine::SearchIndexChecking() const
{
    RecordStore *f = current();
    return f && f->searchIndexChecking();
}

bool RecordEngine::NoteSearchFailure(int code)
{
    RecordStore *f = current();
    // The mask drops SQLite's extended part of the code, so SQLITE_CORRUPT_VTAB (267, 267 & 0xff =
    // 11) counts as SQLITE_CORRUPT (11). Other codes leave the index trusted and return false.
    if (!f || (code & 0xff) != SQLITE_CORRUPT)
        return false;
    f->markSearchIndexDamaged();
    return true;
}

void RecordEngine::InterruptSearchIndexBuild()
{
    if (RecordStore *f = current())
        f->interrupt();
}

bool RecordEngine::SearchRecords(const QList<SearchIndex::Term> &terms, std::vector<int> *numbers, bool *exact)
{
    RecordStore *f = current();
    // A damaged index is refused like a missing one, so once damage is marked every later search
    // fails here until the index is rebuilt.
    if (!f || !f->hasSearchIndex() || f->searchIndexDamaged())
        return fail(u"no search index"_s);
    const QString match = SearchIndex::matchExpression(terms, exact);
    if (match.isEmpty())
        return fail(u"the search index cannot hold these terms"_s);
    if (f->searchRows(match, numbers))
        return true;
    // A corrupt result marks the index damaged, so later calls stop using it.
    if ((f->lastFailure().code & 0xff) == SQLITE_CORRUPT)
        f->markSearchIndexDamaged();
    return fail(f->lastFailure());
}

std::unique_ptr<SearchCursor> RecordEngine::StartSearch(const QList<SearchIndex::Term> &terms, qint64 sliceRows)
{
    RecordStore *f = current();
    if (!f || !f->hasSearchIndex() || f->searchIndexDamaged()) {
        fail(u"no search index"_s);
        return nullptr;
    }
    bool exact = false;
    const QString match = SearchIndex::matchExpression(terms, &exact);
    if (match.isEmpty()) {
        fail(u"the search index cannot hold these terms"_s);
        return nullptr;
    }
    // On failure the cursor comes back null, and corruption is noted in the same way as in
    // SearchRecords.
    std::unique_ptr<SearchCursor> cursor = f->startSearch(match, terms, sliceRows);
    if (!cursor) {
        if ((f->lastFailure().code & 0xff) == SQLITE_CORRUPT)
            f->markSearchIndexDamaged();
        fail(f->lastFailure());
    }
    return cursor;
}

std::unique_ptr<RowCursor> RecordEngine::StartRowRead(const Condition &condition, const QStringList &fields,
                                                      qint64 sliceRows)
{
    RecordStore *f = current();
    if (!f) {
        // With no store, failCurrent records "no current database".
        failCurrent();
        return nullptr;
    }
    std::unique_ptr<RowCursor> cursor = f->startRowRead(condition, fields, sliceRows);
    if (!cursor)
        fail(f->lastFailure());
    return cursor;
}

std::vector<int> RecordEngine::NumbersOfRowIds(const std::vector<qint64> &rowIds)
{
    std::vector<int> numbers;
    RecordStore *f = current();
    if (!f)
        return numbers;
    numbers.reserve(rowIds.size());
    for (const qint64 rid : rowIds) {
        // Row ids that map to no record number (0 or less) are dropped, so the result can be
        // shorter than rowIds; the order of the rest is kept.
        if (const int number = f->numberOfRowId(rid); number > 0)
            numbers.push_back(number);
    }
    return numbers;
}

QVariant RecordEngine::ReadAt(int number, int fieldNumber)
{
    RecordStore *f = current();
    // Numbers start at 1 as in Read(int); `number` is passed to the store unchecked.
    if (!f || fieldNumber < 1 || fieldNumber > f->fields().size()) {
        fail(u"no such field number"_s);
        return {};
    }
    std::optional<QVariant> value = f->readAt(number, fieldNumber - 1);
    if (!value) {
        fail(f->lastFailure());
        return {};
    }
    return *std::move(value);
}

bool RecordEngine::CurrentRecordUnreadable() const
{
    return current() && current()->currentUnreadable();
}

bool RecordEngine::Write(const QString &field, const QVariant &value)
{
    RecordStore *f = current();
    const int index = f ? f->fieldIndex(field) : -1;
    if (index < 0)
        return fail(u"no such field: "_s + field);
    return f->write(index, value) || fail(f->lastFailure());
}

bool RecordEngine::AddBlankRecord()
{
    RecordStore *f = current();
    return (f && f->addBlankRecord()) || failCurrent();
}

bool RecordEngine::AppendRecord(const QList<QVariant> &values)
{
    RecordStore *f = current();
    return (f && f->appendValues(values)) || failCurrent();
}

bool RecordEngine::AppendRecord(const QList<std::pair<QString, QVariant>> &named)
{
    RecordStore *f = current();
    if (!f)
        return failCurrent();
    QList<QVariant> values;
    for (const auto &[field, value] : named) {
        const int index = f->fieldIndex(field);
        if (index < 0)
            return fail(u"no such field: "_s + field);
        // The list grows to the highest index named, and fields left unnamed stay invalid
        // QVariants. Names at indexes 4 and 1 give five values with 0, 2 and 3 empty. A name given
        // twice keeps its last value.
        if (values.size() <= index)
            values.resize(index + 1);
        values[index] = value;
    }
    return f->appendValues(values) || failCurrent();
}

bool RecordEngine::Find(const Condition &condition)
{
    return current() && current()->find(condition, *this);
}

double RecordEngine::MaxValue(const QString &field, const Condition &condition)
{
    RecordStore *f = current();
    // Gives 0 with no current database, which cannot be told apart from a real extreme of 0.
    return f ? f->extreme(true, f->fieldIndex(field), condition, *this) : 0;
}

double RecordEngine::MinValue(const QString &field, const Condition &condition)
{
    RecordStore *f = current();
    return f ? f->extreme(false, f->fieldIndex(field), condition, *this) : 0;
}

int RecordEngine::Count(const Condition &condition)
{
    return current() ? current()->count(condition, *this) : 0;
}

bool RecordEngine::Delete(const Condition &condition)
{
    RecordStore *f = current();
    return (f && f->markDeleted(condition, *this)) || failCurrent();
}

bool RecordEngine::PurgeDeleted()
{
    RecordStore *f = current();
    return (f && f->purgeDeleted()) || failCurrent();
}

bool RecordEngine::RecordNumbers(const Condition &condition, std::vector<int> *numbers)
{
    RecordStore *f = current();
    return (f && f->matchingNumbers(condition, *this, numbers)) || failCurrent();
}

bool RecordEngine::ShiftNumbers(const QList<FieldShift> &shifts, const Condition &condition)
{
    RecordStore *f = current();
    return (f && f->shiftNumbers(shifts, condition)) || failCurrent();
}

bool RecordEngine::LogDeletion(const DeletionLogEntry &entry)
{
    RecordStore *f = current();
    return (f && f->appendDeletionLog(entry)) || failCurrent();
}

bool RecordEngine::ReadDeletionLogPage(qint64 belowId, int limit, DeletionLog::Page *page)
{
    RecordStore *f = current();
    return (f && f->readDeletionLogPage(belowId, limit, page)) || failCurrent();
}

bool RecordEngine::CountDeletionLog(qint64 *entries)
{
    RecordStore *f = current();
    return (f && f->countDeletionLog(entries)) || failCurrent();
}

bool RecordEngine::ReadDeletionLog(QList<DeletionLogEntry> *entries)
{
    RecordStore *f = current();
    return (f && f->readDeletionLog(entries)) || failCurrent();
}

QString RecordEngine::FieldName(const QString &name) const
{
    const RecordStore *f = current();
    const int index = f ? f->fieldIndex(name) : -1;
    // Returns the name as the store holds it, or empty when absent; callers use isEmpty() as the
    // test for whether a field exists.
    return index >= 0 ? f->fields().at(index).name : QString();
}

bool RecordEngine::RenameField(const QString &oldName, const QString &newName)
{
    RecordStore *f = current();
    const int index = f ? f->fieldIndex(oldName) : -1;
    if (index < 0)
        return fail(u"no such field: "_s + oldName);
    return f->renameField(index, newName) || fail(f->lastFailure());
}

bool RecordEngine::AppendFrom(const QString &aliasOrPath)
{
    RecordStore *target = current();
    Entry *source = entryFor(aliasOrPath);
    if (!target || !source || source->store.get() == target)
        return fail(u"no such source database"_s);
    RecordStore *src = source->store.get();

    // Pair the fields by name; a pair of incompatible types is left empty.
    const FieldList &targetFields = target->fields();
    QList<std::pair<int, int>> pairs; // source field, target field
    for (int t = 0; t < targetFields.size(); ++t) {
        // Fields pair by name. A pair is kept only when the types match, both are Text or Memo, or
        // both are numeric, so a Text field never feeds a numeric one; fields without a pair stay
        // empty in each appended row.
        const int s = src->fieldIndex(targetFields.at(t).name);
        if (s < 0)
            continue;
        const FieldType st = src->fields().at(s).type;
        const FieldType tt = targetFields.at(t).type;
        const bool textual =
            (st == FieldType::Text || st == FieldType::Memo) && (tt == FieldType::Text || tt == FieldType::Memo);
        if (st == tt || textual || (isNumericField(st) && isNumericField(tt)))
            pairs.append({s, t});
    }

    // Inside a transaction the caller opened, the rows join it and the caller commits or rolls
    // back. Otherwise this call opens its own, so the append lands whole or not at all.
    const bool ownTransaction = !target->transactionOpen();
    if (ownTransaction && !target->beginTransaction())
        return fail(target->lastFailure());
    const int sourcePos = src->recordNumber();
    bool ok = true;
    QString error;
    for (int n = 1; ok && n <= src->recordCount(); ++n) {
        // The loop moves the source's position, which is put back afterwards on success and
        // failure alike.
        src->goTo(n);
        QList<QVariant> values(targetFields.size());
        for (const auto &[s, t] : pairs) {
            // A copy with a value left out would replace the original for good.
            std::optional<QVariant> value = src->read(s);
            // One unreadable value stops the whole copy and names the record number, for example
            // "record 7 of the source could not be read: ...".
            if (!value) {
                ok = false;
                error = u"record %1 of the source could not be read: "_s.arg(n) + src->lastError();
                break;
            }
            values[t] = *std::move(value);
        }
        if (!ok)
            break;
        ok = target->appendValues(values);
        if (!ok)
            error = target->lastError();
    }
    src->goTo(sourcePos);
    if (!ok) {
        // Only a transaction this call began is rolled back; the caller's is left for the caller
        // to end.
        if (ownTransaction)
            target->rollback();
        return fail(error);
    }
    return !ownTransaction || target->commit() || fail(target->lastFailure());
}

bool RecordEngine::CopyTo(const QString &path)
{
    RecordStore *store = current();
    if (!store)
        return fail(u"no current database"_s);
    RecordFile *f = store->file();
    // Only a file store with a file path qualifies, and the source must have no open transaction.
    if (!f || ServerAddress::kindOf(path) != ServerAddress::Kind::File)
        return fail(u"only a database file is copied to a file"_s);
    if (f->inTransaction())
        return fail(u"a transaction is open"_s);
    const QString full = absolute(withExtension(path));
    // Copying onto the database's own file succeeds without doing anything.
    if (full == m_current->path)
        return true;
    QString error;
    // Over a database this engine holds open: copy into its connection, which
    // replaces the content within one transaction.
    if (Entry *open = entryFor(full)) {
        RecordFile *target = open->store->file();
        if (!target)
            return fail(u"the target is not a file"_s);
        if (target->inTransaction())
            return fail(u"the target has an open transaction"_s);
        // A read left open on the target would make SQLite refuse it.
        target->releaseReads();
        if (!backupInto(f->handle(), target->handle(), &error))
            return fail(error);
        // The target's position and row list describe its old content.
        target->contentReplaced();
        return true;
    }
    // A target that is not open is built by RecordStorage::replaceFile, with the backup writing
    // into the connection it hands over.
    const bool copied = RecordStorage::replaceFile(
        full,
        [&](sqlite3 *db) {
            QString e;
            return backupInto(f->handle(), db, &e) ? QString() : e;
        },
        &error);
    return copied || fail(error);
}

bool RecordEngine::ReplaceWith(const QString &aliasOrPath, const QString &path)
{
    Entry *e = entryFor(aliasOrPath);
    if (!e || !e->store->file())
        return fail(u"no such database file"_s);
    if (e->store->inTransaction())
        return fail(u"a transaction is open"_s);
    const QString replacement = absolute(withExtension(path));
    // The replacement may be neither the database's own file nor any file this engine has open.
    if (replacement == e->path || entryFor(replacement))
        return fail(u"the new file is open"_s);
    // Through a symbolic link the file itself is replaced, where it lies.
    const QString canonical = QFileInfo(e->path).canonicalFilePath();
    // e->path is kept for the reopen, so a link stays a link while the file it points to is
    // replaced.
    const QString target = canonical.isEmpty() ? e->path : canonical;
    const bool exclusive = e->store->file()->isExclusive();
    // The lock is taken out of the store before the connection closes, so the file stays locked
    // across the swap and goes to the reopened file.
    FileLock lock = e->store->file()->takeLock();
    e->store.reset();
    QString error;
    if (!renameOrCopyOver(replacement, target)) {
        error = u"cannot put the new file in place"_s;
    } else {
        // Syncing the folder makes the rename itself durable.
        AtomicFile::syncToDisk(QFileInfo(target).absolutePath());
        // A journal kept beside the old file belongs to it.
        QFile::remove(target + u"-journal"_s);
    }
    QString openError;
    // The reopen runs whether or not the rename worked, so after a failed rename the old file is
    // open again under the same entry with its exclusivity.
    std::unique_ptr<RecordFile> file = RecordFile::openUnchecked(e->path, exclusive, &openError, std::move(lock));
    if (file) {
        file->startCheck();
        if (!file->finishOpen(&openError))
            file.reset();
    }
    // If nothing can be reopened, the entry is dropped and the rename's error, when there was one,
    // is reported first.
    if (!file) {
        if (m_current == e)
            m_current = nullptr;
        std::erase_if(m_entries, [e](const auto &p) { return p.get() == e; });
        return fail(error.isEmpty() ? openError : error);
    }
    e->store = std::move(file);
    m_current = e;
    // A reopened old file after a failed rename still returns false, with the rename's error.
    return error.isEmpty() || fail(error);
}

bool RecordEngine::BeginTransaction()
{
    RecordStore *f = current();
    return (f && f->beginTransaction()) || failCurrent();
}

bool RecordEngine::Commit()
{
    RecordStore *f = current();
    return (f && f->commit()) || failCurrent();
}

bool RecordEngine::Rollback()
{
    RecordStore *f = current();
    return (f && f->rollback()) || failCurrent();
}

sqlite3 *RecordEngine::Connection(const QString &aliasOrPath) const
{
    const Entry *e = entryFor(aliasOrPath);
    // Null for a server store or a database that is not open; SQL-level work such as the upgrade's
    // copy needs a file connection.
    return e && e->store->file() ? e->store->file()->handle() : nullptr;
}

StoreSql *RecordEngine::Sql(const QString &aliasOrPath) const
{
    const Entry *e = entryFor(aliasOrPath);
    return e ? &e->store->sql() : nullptr;
}

FieldList RecordEngine::Fields() const
{
    return current() ? current()->fields() : FieldList();
}

QString RecordEngine::CurrentPath() const
{
    // The absolute file path or the server address text the current entry was keyed by, or empty
    // when none is current.
    return m_current ? m_current->path : QString();
}
