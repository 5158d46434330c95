#include "RecordDatabaseSession.h"

#include "RecordDatabaseUpgrade.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "ServerAddress.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

RecordDatabaseSession::~RecordDatabaseSession()
{
    endBackup();
    m_engine.CloseAll();
}

RecordDatabaseSession::OpenResult RecordDatabaseSession::open(const QString &path)
{
    close();
    m_path = path;
    // The window works on files only until everything it does works on a
    // server too: an address of a server's form opens nothing here.
    if (ServerAddress::kindOf(path) != ServerAddress::Kind::File)
        return OpenResult::Failed;
    // The tree is read while the rows are checked; it is dropped with the
    // file when the check fails.
    std::optional<RecordTreeIndex> tree;
    if (!m_engine.Open(path, RecordSchema::DatabaseAlias, true, [&] { tree = BuildRecordTree(m_engine); })) {
        if (m_engine.lastError() == QStringView(RecordStorage::LockNotAFile))
            return OpenResult::LockFileUnusable;
        return OpenResult::Failed;
    }
    if (RecordDatabaseUpgrade::isNeeded(m_engine, RecordSchema::DatabaseAlias))
        return OpenResult::NeedsUpgrade;
    m_openedTree = std::move(tree);
    return OpenResult::Ready;
}

bool RecordDatabaseSession::upgrade(const QString &scratchPath)
{
    const bool upgraded =
        RecordDatabaseUpgrade::run(m_engine, RecordSchema::DatabaseAlias, m_engine.CurrentPath(), scratchPath).ok;
    // The upgraded file was written and opened again, which the new
    // connection's change counter does not show.
    if (upgraded)
        markChanged();
    return upgraded;
}

void RecordDatabaseSession::makeCurrent()
{
    m_engine.SetCurrent(RecordSchema::DatabaseAlias);
}

RecordDatabaseSession::CreateResult RecordDatabaseSession::create(const QString &path, QString *keptPath)
{
    close();
    if (ServerAddress::kindOf(path) != ServerAddress::Kind::File)
        return CreateResult::Failed;
    const QString target = RecordEngine::withExtension(path);
    // The new file takes the old one's place by a rename, so a second name
    // keeps the old records without copying them.
    QString kept;
    if (QFileInfo(target).isFile() && !RecordDatabaseUpgrade::keepOldFile(target, true, &kept))
        return CreateResult::OldFileNotKept;
    if (!CreateRecordDatabase(m_engine, path)) {
        // The old file is still in its place; a backup of it would only mislead.
        if (!kept.isEmpty())
            QFile::remove(kept);
        return CreateResult::Failed;
    }
    m_path = path;
    if (keptPath)
        *keptPath = kept;
    return CreateResult::Created;
}

void RecordDatabaseSession::close()
{
    m_openedTree.reset();
    // The copy reads through the connection that closes here.
    endBackup();
    m_engine.Close(RecordSchema::DatabaseAlias);
    m_changesAtBackup = 0;
    m_marksAtBackup = m_marks;
}

void RecordDatabaseSession::endBackup()
{
    if (!m_backup)
        return;
    m_backup->cancel();
    m_backup->waitForFinished();
    m_backup.reset();
}

BackupJob *RecordDatabaseSession::startBackup(RecordBackup::Request request, const RecordBackup::Hooks &hooks)
{
    sqlite3 *connection = m_engine.Connection(RecordSchema::DatabaseAlias);
    if (!connection || (m_backup && m_backup->isRunning()))
        return nullptr;
    request.databasePath = QFileInfo(RecordEngine::withExtension(m_path)).absoluteFilePath();
    m_backup = std::make_unique<BackupJob>(
        connection, std::move(request), [this] { return qint64(m_engine.RecordCountOf(RecordSchema::DatabaseAlias)); });
    BackupJob *job = m_backup.get();
    job->setHooks(hooks);
    const int marks = m_marks;
    QObject::connect(job, &BackupJob::finished, job, [this, job, marks] {
        if (job->result().outcome != RecordBackup::Outcome::Done)
            return;
        m_changesAtBackup = job->snapshot().changes;
        m_marksAtBackup = marks;
    });
    if (!job->start()) {
        // Reported like any finished backup, after the caller has connected.
        QMetaObject::invokeMethod(job, &BackupJob::finished, Qt::QueuedConnection);
    }
    return job;
}

bool RecordDatabaseSession::changedSinceBackup() const
{
    sqlite3 *connection = m_engine.Connection(RecordSchema::DatabaseAlias);
    if (!connection)
        return false;
    return sqlite3_total_changes64(connection) != m_changesAtBackup || m_marks != m_marksAtBackup;
}

bool RecordDatabaseSession::isReadOnly() const
{
    return m_engine.IsReadOnly(RecordSchema::DatabaseAlias);
}

bool RecordDatabaseSession::needsSearchIndex()
{
    return m_engine.SetCurrent(RecordSchema::DatabaseAlias) &&
           (!m_engine.HasSearchIndex() || m_engine.SearchIndexDamaged()) && !isReadOnly() &&
           SearchIndex::covers(m_engine.Fields());
}

bool RecordDatabaseSession::buildSearchIndex()
{
    return m_engine.SetCurrent(RecordSchema::DatabaseAlias) && m_engine.BuildSearchIndex();
}

void RecordDatabaseSession::interruptSearchIndex()
{
    m_engine.InterruptSearchIndexBuild();
}

RecordTreeIndex RecordDatabaseSession::buildTree()
{
    if (m_openedTree) {
        RecordTreeIndex tree = *std::move(m_openedTree);
        m_openedTree.reset();
        return tree;
    }
    return BuildRecordTree(m_engine);
}
