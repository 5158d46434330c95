#include "RecordDatabaseUpgrade.h"

#include "AtomicFile.h"
#include "DeletionLog.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "ReportTextStore.h"
#include "SqlStatement.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const auto OldDepartment = u"科别"_s;
const auto OldAddress = u"住址"_s;

// The old names of fields that the current layout renamed.
QString oldNameOf(const QString &name)
{
    if (name == RecordField::送检科室)
        return OldDepartment;
    if (name == RecordField::地址)
        return OldAddress;
    return {};
}

struct FieldPair {
    int source;
    int target;
};

// Each field of the current layout with the old field it takes its values
// from, by name; nothing when some pair differs in type (and its values must
// be converted).
std::optional<QList<FieldPair>> pairFields(const FieldList &source, const FieldList &target)
{
    auto indexOf = [&](const QString &name) {
        for (int i = 0; i < source.size(); ++i) {
            if (source.at(i).name == name)
                return i;
        }
        return -1;
    };
    QList<FieldPair> pairs;
    for (int t = 0; t < target.size(); ++t) {
        int s = indexOf(target.at(t).name);
        if (s < 0 && !oldNameOf(target.at(t).name).isEmpty())
            s = indexOf(oldNameOf(target.at(t).name));
        if (s < 0)
            continue;
        if (source.at(s).type != target.at(t).type)
            return std::nullopt;
        pairs.append({s, t});
    }
    return pairs;
}

// Copies what the database open on `db` holds into the new file at `path`
// (made by Create, no search index) in one transaction: the deletion log, the
// report templates and the send queue (examinations still waiting for the
// picture archive stay waiting) and, given `pairs`, the rows and side tables too, keeping the row
// ids (so the record order and the side tables' links). Tables of the same
// definition go across page by page. A damaged page stops the copy.
QString copyBySql(sqlite3 *db, const QString &path, const QList<FieldPair> *pairs)
{
    auto exec = [db](const QByteArray &sql) {
        return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    auto hasTable = [db](const char *name) {
        SqlStatement s(db, "SELECT 1 FROM main.sqlite_schema WHERE type = 'table' AND name = ?1");
        s.bindText(1, QString::fromLatin1(name));
        return s.step() == SQLITE_ROW;
    };
    // The file passed the schema check at open: these tables are in exactly our form.
    QList<QByteArray> statements;
    if (hasTable(DeletionLog::TableName))
        statements.append("INSERT INTO upgraded." + QByteArray(DeletionLog::TableName) + " SELECT * FROM main." +
                          DeletionLog::TableName);
    const RecordStorage::SchemaObject texts = ReportTextStore::table();
    if (hasTable(texts.name.constData())) {
        statements.append(QByteArray(texts.sql).replace(QByteArray("CREATE TABLE " + texts.name),
                                                        QByteArray("CREATE TABLE upgraded." + texts.name)));
        statements.append("INSERT INTO upgraded." + texts.name + " SELECT * FROM main." + texts.name);
    }
    if (hasTable("send_queue")) {
        statements.append(
            RecordStorage::sendQueueTable().sql.replace("CREATE TABLE send_queue", "CREATE TABLE upgraded.send_queue"));
        statements.append("INSERT INTO upgraded.send_queue SELECT * FROM main.send_queue");
    }
    if (pairs) {
        const FieldList &target = RecordSchema::fields();
        QByteArray columns = "rid";
        QByteArray values = "rid";
        for (const FieldPair &p : *pairs) {
            if (isLargeField(target.at(p.target).type)) {
                statements.append("INSERT INTO upgraded." + RecordStorage::largeTableFor(p.target) +
                                  " SELECT * FROM main." + RecordStorage::largeTableFor(p.source));
                continue;
            }
            columns += ", " + RecordStorage::columnFor(p.target);
            values += ", " + RecordStorage::columnFor(p.source);
        }
        // The rows go in first and the indexes are made after them, each in one sorted pass.
        QList<QByteArray> indexes;
        for (const RecordStorage::SchemaObject &o : RecordStorage::schemaFor(target, false)) {
            if (o.type != "index")
                continue;
            statements.append("DROP INDEX upgraded." + o.name);
            indexes.append(QByteArray(o.sql).replace("CREATE INDEX ", "CREATE INDEX upgraded."));
        }
        statements.append("INSERT INTO upgraded.records(" + columns + ", del) SELECT " + values +
                          ", del FROM main.records ORDER BY rid");
        statements.append(indexes);
    }

    {
        SqlStatement attach(db, "ATTACH ?1 AS upgraded");
        attach.bindText(1, path);
        if (attach.step() != SQLITE_DONE)
            return SqlStatement::errorOf(db);
    }
    // The new file is scratch until it is synced and renamed into place.
    bool ok = exec("PRAGMA upgraded.synchronous=OFF") && exec("BEGIN");
    for (qsizetype i = 0; ok && i < statements.size(); ++i)
        ok = exec(statements.at(i));
    ok = ok && exec("COMMIT");
    const QString error = ok ? QString() : SqlStatement::errorOf(db);
    if (!ok)
        exec("ROLLBACK");
    if (!exec("DETACH upgraded") && ok)
        return SqlStatement::errorOf(db);
    return error;
}

bool renameOldFields(RecordEngine &engine)
{
    return (engine.FieldName(OldDepartment).isEmpty() || engine.RenameField(OldDepartment, RecordField::送检科室)) &&
           (engine.FieldName(OldAddress).isEmpty() || engine.RenameField(OldAddress, RecordField::地址));
}

} // namespace

bool RecordDatabaseUpgrade::isNeeded(RecordEngine &engine, const QString &alias)
{
    if (!engine.SetCurrent(alias))
        return false;
    return !engine.FieldName(OldDepartment).isEmpty() || !engine.FieldName(OldAddress).isEmpty() ||
           engine.FieldName(RecordField::地址标识).isEmpty();
}

QString RecordDatabaseUpgrade::backupPathFor(const QString &databasePath)
{
    QString candidate = databasePath + u".bak"_s;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = databasePath + u".bak"_s + QString::number(n);
    return candidate;
}

bool RecordDatabaseUpgrade::keepOldFile(const QString &databasePath, bool replacedAfter, QString *backupPath)
{
    const QString candidate = backupPathFor(databasePath);
    // A database reached through a symbolic link: the name goes to the file.
    const bool linked = replacedAfter && ::linkat(AT_FDCWD, QFile::encodeName(databasePath).constData(), AT_FDCWD,
                                                  QFile::encodeName(candidate).constData(), AT_SYMLINK_FOLLOW) == 0;
    if (!linked && (!QFile::copy(databasePath, candidate) || !AtomicFile::syncToDisk(candidate))) {
        QFile::remove(candidate);
        return false;
    }
    if (linked)
        AtomicFile::syncToDisk(QFileInfo(candidate).absolutePath());
    *backupPath = candidate;
    return true;
}

RecordDatabaseUpgrade::Result RecordDatabaseUpgrade::run(RecordEngine &engine, const QString &alias,
                                                         const QString &databasePath, const QString &sortPath)
{
    Result result;
    auto failed = [&](const QString &error) {
        engine.SetCurrent(alias);
        engine.Rollback();
        result.error = error;
        return result;
    };
    if (!engine.SetCurrent(alias))
        return failed(u"the database is not open"_s);
    // The scratch file is removed before and after use: it must never be the database.
    const QFileInfo sortFile(RecordEngine::withExtension(sortPath));
    const QFileInfo databaseFile(databasePath);
    if (sortFile.absoluteFilePath() == databaseFile.absoluteFilePath() ||
        (sortFile.exists() && sortFile.canonicalFilePath() == databaseFile.canonicalFilePath()))
        return failed(u"the scratch file is the database itself"_s);

    if (!engine.FieldName(RecordField::地址标识).isEmpty()) {
        // Only names change, in place: the old file is copied first, while no
        // transaction is open and the file on disk is complete.
        if (!keepOldFile(databasePath, false, &result.backupPath))
            return failed(u"cannot keep a copy of the old file"_s);
        if (!engine.BeginTransaction() || !renameOldFields(engine) || !engine.Commit())
            return failed(engine.lastError());
        result.ok = true;
        return result;
    }

    // The records are copied into a new file of the current layout, which
    // then takes the old file's place by one rename: a failure or a crash
    // before it leaves the old file as it was.
    const FieldList sourceFields = engine.Fields();
    const std::optional<QList<FieldPair>> pairs = pairFields(sourceFields, RecordSchema::fields());
    QFile::remove(sortFile.absoluteFilePath());
    // Every record is appended: the search index is built after, in one pass.
    if (!engine.Create(sortPath, RecordSchema::fields(), false))
        return failed(engine.lastError());
    auto dropSort = [&] {
        engine.Close(sortPath);
        QFile::remove(RecordEngine::withExtension(sortPath));
        QFile::remove(RecordStorage::lockPathFor(RecordEngine::withExtension(sortPath)));
    };
    auto sortFailed = [&](const QString &error) {
        dropSort();
        return failed(error);
    };
    // Fields of the same types: SQLite copies the rows and side tables as they
    // stand. Otherwise the values are converted one by one, with the old
    // fields renamed for the copy by name (undone afterwards).
    if (const QString error =
            copyBySql(engine.Connection(alias), sortFile.absoluteFilePath(), pairs ? &*pairs : nullptr);
        !error.isEmpty())
        return sortFailed(error);
    if (!pairs) {
        engine.SetCurrent(alias);
        if (!engine.BeginTransaction() || !renameOldFields(engine))
            return sortFailed(engine.lastError());
        if (!engine.Open(sortPath, {}, true) || !engine.AppendFrom(alias))
            return sortFailed(engine.lastError());
        engine.SetCurrent(alias);
        engine.Rollback();
    }
    engine.Close(sortPath);
    if (!AtomicFile::syncToDisk(sortFile.absoluteFilePath()))
        return sortFailed(u"cannot write the new file to disk"_s);
    if (!keepOldFile(databasePath, true, &result.backupPath))
        return sortFailed(u"cannot keep a copy of the old file"_s);
    const bool replaced = engine.ReplaceWith(alias, sortFile.absoluteFilePath());
    const QString error = engine.lastError();
    dropSort();
    engine.SetCurrent(alias);
    if (!replaced) {
        // Still the old file, open again: a link made as its backup would
        // follow every later change, and the file needs no backup.
        if (engine.IsOpen(alias)) {
            QFile::remove(result.backupPath);
            result.backupPath.clear();
        }
        result.error = error;
        return result;
    }
    result.ok = true;
    result.copied = true;
    return result;
}
