#pragma once

#include "BackupJob.h"
#include "RecordBackup.h"
#include "RecordEngine.h"
#include "RecordTreeIndex.h"

#include <QString>

#include <memory>
#include <optional>

// The record database the workstation works on: the engine and which file is
// open under "超声库". The main window owns it; the login page opens and
// creates databases through it, and every page that reads or files records
// uses its engine.
class RecordDatabaseSession {
public:
    // LockFileUnusable: something other than a regular file (a FIFO, a
    // device, a folder) has the name of the database's lock file.
    enum class OpenResult { Failed, LockFileUnusable, NeedsUpgrade, Ready };

    RecordDatabaseSession() = default;
    ~RecordDatabaseSession();
    RecordDatabaseSession(const RecordDatabaseSession &) = delete;
    RecordDatabaseSession &operator=(const RecordDatabaseSession &) = delete;

    // A record that fails to read comes back as an invalid value with
    // engine().CurrentRecordUnreadable() set and engine().lastError() as the
    // reason, and refuses writes.
    RecordEngine &engine() { return m_engine; }
    // The path last opened or created, as given.
    const QString &path() const { return m_path; }

    // Closes what is open and opens `path` for this process alone. A database
    // of an older layout stays open, unused, until it is upgraded.
    OpenResult open(const QString &path);
    // Rewrites the open database in the current layout through a scratch file;
    // false leaves the file as it was.
    bool upgrade(const QString &scratchPath);
    // Makes the open database the one the engine's unnamed calls use.
    void makeCurrent();
    enum class CreateResult { Created, Failed, OldFileNotKept };
    // Closes what is open and creates an empty database at `path` (".edb"
    // added when it has no extension). A file already there is kept beside it
    // first, as the upgrade keeps one (`keptPath` names it); when it cannot be
    // kept nothing is created and the file stays as it was.
    CreateResult create(const QString &path, QString *keptPath = nullptr);
    void close();
    // The open database takes no writes (file mode, folder rights, a
    // read-only disk): browsing and printing work, filing is refused.
    bool isReadOnly() const;

    // The tree of the open database: the one read while open() checked the
    // file, the first time, read anew after that.
    RecordTreeIndex buildTree();

    // Starts a backup of the open database on a worker thread (the request's
    // database path is filled in here); null when no database is open or a
    // backup is still running. The session keeps the job until the next one
    // starts or the database closes.
    BackupJob *startBackup(RecordBackup::Request request, const RecordBackup::Hooks &hooks = {});
    // The backup running or last finished; null when none was started since
    // the database opened.
    BackupJob *backup() const { return m_backup.get(); }
    // True when rows were written or deleted through the open database since
    // it opened or since the snapshot of the last backup that passed its
    // check. Filing, deleting and upgrading all write through the same
    // connection, which counts every changed row, so none of them has to
    // report it.
    bool changedSinceBackup() const;
    // For a change made around the connection (a file replaced and reopened):
    // the next check of changedSinceBackup() says true.
    void markChanged() { ++m_marks; }
    // The open database was written before the search index existed, or its
    // index was found damaged, and can take a new one: buildSearchIndex makes it, in one transaction, and may run on
    // another thread while nothing else uses the session; interruptSearchIndex,
    // from any thread, stops it with the file as it was. Without the index
    // search still works, record by record.
    bool needsSearchIndex();
    bool buildSearchIndex();
    void interruptSearchIndex();

private:
    void endBackup();
    RecordEngine m_engine;
    QString m_path;
    std::optional<RecordTreeIndex> m_openedTree;
    std::unique_ptr<BackupJob> m_backup;
    // Rows changed through the connection when the last good copy was taken.
    qint64 m_changesAtBackup = 0;
    int m_marks = 0;
    int m_marksAtBackup = 0;
};
