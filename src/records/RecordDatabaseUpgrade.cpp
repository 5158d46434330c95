#include "RecordDatabaseUpgrade.h"

#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "SendQueue.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const auto OldDepartment = u"科别"_s;
const auto OldAddress = u"住址"_s;

// The deletion log goes with the records into the new layout, oldest first,
// so that it reads newest first there too. Leaves `target` current; returns
// why it failed, or nothing.
QString copyDeletionLog(RecordEngine &engine, const QString &source, const QString &target)
{
    QList<DeletionLogEntry> log;
    const bool read = engine.SetCurrent(source) && engine.ReadDeletionLog(&log);
    const QString readError = engine.lastError();
    engine.SetCurrent(target);
    if (!read)
        return readError;
    if (log.isEmpty())
        return {};
    if (!engine.BeginTransaction())
        return engine.lastError();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        if (!engine.LogDeletion(*it)) {
            const QString error = engine.lastError();
            engine.Rollback();
            return error;
        }
    }
    return engine.Commit() ? QString() : engine.lastError();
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

    // No transaction is open, so the file on disk is complete and can be copied.
    result.backupPath = backupPathFor(databasePath);
    if (!QFile::copy(databasePath, result.backupPath) || !RecordStorage::syncToDisk(result.backupPath)) {
        QFile::remove(result.backupPath);
        result.backupPath.clear();
        return failed(u"cannot keep a copy of the old file"_s);
    }

    if (!engine.BeginTransaction())
        return failed(engine.lastError());
    if (!engine.FieldName(OldDepartment).isEmpty() && !engine.RenameField(OldDepartment, RecordField::送检科室))
        return failed(engine.lastError());
    if (!engine.FieldName(OldAddress).isEmpty() && !engine.RenameField(OldAddress, RecordField::地址))
        return failed(engine.lastError());
    if (!engine.FieldName(RecordField::地址标识).isEmpty()) {
        if (!engine.Commit())
            return failed(engine.lastError());
        result.ok = true;
        return result;
    }

    // The renames stay uncommitted while the records are copied into the new
    // layout by name; then they are undone and the copy replaces the whole
    // file in one transaction.
    QFile::remove(sortFile.absoluteFilePath());
    // Every record is appended: the search index is built after, in one pass.
    if (!engine.Create(sortPath, RecordSchema::fields(), false))
        return failed(engine.lastError());
    auto dropSort = [&] {
        engine.Close(sortPath);
        QFile::remove(RecordEngine::withExtension(sortPath));
        QFile::remove(RecordStorage::lockPathFor(RecordEngine::withExtension(sortPath)));
    };
    if (!engine.Open(sortPath, {}, true)) {
        const QString error = engine.lastError();
        dropSort();
        return failed(error);
    }
    if (!engine.AppendFrom(alias)) {
        const QString error = engine.lastError();
        dropSort();
        return failed(error);
    }
    // Examinations still waiting for the picture archive stay waiting.
    if (QString error; !SendQueue::copy(engine, alias, sortPath, &error)) {
        dropSort();
        return failed(error);
    }
    if (const QString error = copyDeletionLog(engine, alias, sortPath); !error.isEmpty()) {
        dropSort();
        return failed(error);
    }
    engine.SetCurrent(alias);
    engine.Rollback();
    engine.SetCurrent(sortPath);
    const bool copied = engine.CopyTo(databasePath);
    const QString error = engine.lastError();
    dropSort();
    engine.SetCurrent(alias);
    if (!copied) {
        result.error = error;
        return result;
    }
    result.ok = true;
    result.copied = true;
    return result;
}
