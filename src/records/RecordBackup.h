#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

// A checked copy of the open record database in a backup folder. The copy is
// taken page by page through SQLite's online backup from the connection the
// workstation works on, written under a temporary name in the backup folder,
// opened read-only and checked (integrity, record count, highest 项目编号),
// and only then renamed to "<base>-YYYY-MM-DD.edb". Older copies are thinned
// out (BackupGenerations) only after a new copy passed its check; a failed
// backup leaves every earlier copy as it was.
namespace RecordBackup {

// What the source held when the copy began, read on the thread that owns
// the connection.
struct Snapshot {
    qint64 records = 0;
    qint64 highestNumber = 0;
    // Rows changed through the connection since it opened (sqlite3_total_changes64).
    qint64 changes = 0;
};

struct Request {
    QString databasePath;
    QString folder;
    // The default folder is made when it is missing; a folder the settings
    // name must exist, so that a share that is not mounted is not quietly
    // replaced by a folder on the local disk.
    bool createFolder = true;
    QDate day;
};

struct Hooks {
    int pagesPerStep = 256;
    // After each step, on the backing-up thread.
    std::function<void(int copiedPages, int totalPages)> progress;
    std::function<bool()> cancelled;
    // Tests change the finished copy here, before it is checked.
    std::function<void(const QString &temporaryPath)> beforeCheck;
};

enum class Outcome { Done, Failed, Cancelled, SourceChanged };

struct Result {
    Outcome outcome = Outcome::Failed;
    // Why the backup failed, in plain words for the doctor.
    QString reason;
    QString copyPath;
    QStringList removed;
};

// The folder named by the settings (relative to the database's folder), or
// "超声备份" beside the database.
QString folderFor(const QString &databasePath, const QString &configured);
QString baseNameOf(const QString &databasePath);

// Reads the snapshot; call it on the thread that uses the connection. A
// record count the caller already holds (the engine keeps the row list in
// memory) spares a count over the whole table.
bool takeSnapshot(sqlite3 *source, Snapshot *snapshot, qint64 knownRecords = -1);

// Copies, checks, renames and thins out. May run on another thread than the
// connection's own: it touches the source only through the backup steps and
// the change counter, which SQLite serialises. When rows changed through the
// connection while the copy was taken the snapshot no longer describes it:
// the copy is dropped and the outcome is SourceChanged.
Result backUp(sqlite3 *source, const Snapshot &snapshot, const Request &request, const Hooks &hooks = {});

// Why a finished copy does not match the snapshot; empty when it does.
QString checkCopy(const QString &path, const Snapshot &snapshot);

} // namespace RecordBackup
