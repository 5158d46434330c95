/*
 * Implements the checked backup. takeSnapshot reads the record count, highest 项目编号 and change
 * counter on the connection's thread. backUp then copies the database with SQLite's online backup
 * into a hidden temporary file, compares the change counter with the snapshot, checks the copy
 * while syncing it to disk, and renames it into place. The per-folder lock is held for the whole
 * of backUp, so it can delete leftover temporary copies and, after a success, thin out older dated
 * copies. Failures become messages for the user built from SQLite codes and errno.
 */
#include "RecordBackup.h"

#include "AtomicFile.h"
#include "BackupGenerations.h"
#include "FailureReason.h"
#include "FileLock.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "SqlStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace RecordBackup {

namespace {

constexpr auto DefaultFolderName = u"超声备份";

QString quoted(const QString &path)
{
    return u"“"_s + QDir::toNativeSeparators(path) + u"”"_s;
}

QString diskFull()
{
    return u"备份文件夹所在的磁盘已满。"_s;
}

QString cannotWrite(const QString &folder)
{
    return u"不能在备份文件夹"_s + quoted(folder) + u"中写入文件。"_s;
}

// Plain words for an SQLite result of copying or closing the copy; the
// system's error number says more where SQLite only says "I/O error".
QString copyFailure(int rc, int systemErrno, const QString &folder)
{
    // The low byte is the primary result code, so an extended I/O code reduces to SQLITE_IOERR and
    // falls through to the errno checks below.
    if ((rc & 0xff) == SQLITE_FULL || systemErrno == ENOSPC || systemErrno == EDQUOT || systemErrno == EFBIG)
        return diskFull();
    switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return cannotWrite(folder);
    case SQLITE_NOMEM:
        return u"内存不足。"_s;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return u"记录数据库文件已损坏，无法复制。"_s;
    default:
        break;
    }
    if (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS)
        return cannotWrite(folder);
    // SQLite's words are for the error output only.
    return FailureReason::reported(DatabaseFailure{rc, systemErrno, QString::fromUtf8(sqlite3_errstr(rc))});
}

QString errnoFailure(int error, const QString &folder)
{
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return diskFull();
    return cannotWrite(folder);
}

// The column of 项目编号 in the records table, or empty when the file has no such field.
QByteArray numberColumn(sqlite3 *db)
{
    FieldList fields;
    QString error;
    if (!RecordStorage::readFields(db, &fields, &error))
        return {};
    // Names are matched without regard to case; the column comes from the field's position.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(RecordField::项目编号, Qt::CaseInsensitive) == 0)
            return RecordStorage::columnFor(i);
    }
    return {};
}

bool countRecords(sqlite3 *db, qint64 *records, qint64 *highest)
{
    const QByteArray column = numberColumn(db);
    // coalesce gives 0 where max() is NULL on an empty table, so an empty source and its empty
    // copy compare equal.
    SqlStatement s(db, column.isEmpty() ? QByteArray("SELECT count(*), 0 FROM records")
                                        : "SELECT count(*), coalesce(max(" + column + "), 0) FROM records");
    if (s.step() != SQLITE_ROW)
        return false;
    *records = s.columnInt(0);
    *highest = s.columnInt(1);
    return true;
}

QString lockPathIn(const QString &folder, const QString &baseName)
{
    return QDir(folder).filePath(u"."_s + baseName + u"-backup.lock"_s);
}

// Temporary copies are hidden files named after the copy they become.
QRegularExpression temporaryNames(const QString &baseName)
{
    // Matches the names made by the QTemporaryFile template in backUp, e.g.
    // ".a-<day>.edb.Xy12ab.tmp" for base name "a"; the base name is escaped so dots in it are
    // literal.
    return QRegularExpression(u"^\\."_s + QRegularExpression::escape(baseName) +
                              u"-\\d{4}-\\d{2}-\\d{2}\\.edb\\.[A-Za-z0-9]{6}\\.tmp$"_s);
}

// Copies a crashed or killed backup left behind; nobody else writes them
// while the folder's backup lock is held.
void removeLeftovers(const QString &folder, const QString &baseName)
{
    const QDir dir(folder);
    const QRegularExpression names = temporaryNames(baseName);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (names.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

bool samePath(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a file that does not exist, so a missing path never counts as
    // the same.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QStringList thinOut(const QString &folder, const QString &baseName, const QString &databasePath)
{
    const QDir dir(folder);
    QList<QDate> days;
    QList<QPair<QDate, QString>> copies;
    // Only names that dayOf reads as a dated copy of this base name take part; other files are
    // left alone.
    for (const QString &name : dir.entryList(QDir::Files)) {
        const QDate day = BackupGenerations::dayOf(baseName, name);
        if (!day.isValid())
            continue;
        days.append(day);
        copies.append({day, dir.filePath(name)});
    }
    const QList<QDate> keep = BackupGenerations::daysToKeep(days);
    QStringList removed;
    for (const auto &[day, path] : copies) {
        // A copy goes only if its day is not kept and it is not the live database itself, which
        // could carry a copy's name inside the backup folder.
        if (keep.contains(day) || samePath(path, databasePath))
            continue;
        // A copy that someone opened (to look at or restore from) stays.
        const QString lockPath = RecordStorage::lockPathFor(path);
        const bool lockExisted = QFileInfo::exists(lockPath);
        FileLock lock;
        if (!RecordStorage::lock(lock, path))
            continue;
        if (QFile::remove(path))
            removed.append(path);
        if (lockExisted || lock.isHeld())
            QFile::remove(lockPath);
    }
    // Locks of copies removed by a run killed before it removed their lock.
    for (const QString &name : dir.entryList({u"*.lock"_s}, QDir::Files | QDir::NoSymLinks)) {
        // Drops the five characters of ".lock", e.g. "a-<day>.edb.lock" gives "a-<day>.edb".
        const QString copy = name.chopped(5);
        if (BackupGenerations::dayOf(baseName, copy).isValid())
            RecordStorage::removeOrphanLock(dir.filePath(copy));
    }
    return removed;
}

} // namespace

QString folderFor(const QString &databasePath, const QString &configured)
{
    const QDir databaseFolder = QFileInfo(databasePath).absoluteDir();
    const QString folder = configured.trimmed();
    // A relative setting is resolved against the database's folder and an absolute one kept as it
    // is; an empty or blank setting gives the default folder beside the database, and cleanPath
    // folds any ".." parts.
    return QDir::cleanPath(databaseFolder.filePath(folder.isEmpty() ? QString::fromUtf16(DefaultFolderName) : folder));
}

QString baseNameOf(const QString &databasePath)
{
    return QFileInfo(databasePath).completeBaseName();
}

bool takeSnapshot(sqlite3 *source, Snapshot *snapshot, qint64 knownRecords)
{
    snapshot->changes = sqlite3_total_changes64(source);
    // A negative count means the caller has none; one query then reads both figures.
    if (knownRecords < 0)
        return countRecords(source, &snapshot->records, &snapshot->highestNumber);
    snapshot->records = knownRecords;
    // The highest number comes from the index on the field.
    const QByteArray column = numberColumn(source);
    if (column.isEmpty()) {
        snapshot->highestNumber = 0;
        return true;
    }
    SqlStatement s(source, "SELECT coalesce(max(" + column + "), 0) FROM records");
    if (s.step() != SQLITE_ROW)
        return false;
    snapshot->highestNumber = s.columnInt(0);
    return true;
}

QString checkCopy(const QString &path, const Snapshot &snapshot)
{
    // The header test comes first, so a file that is not a record database is rejected before
    // SQLite opens it.
    if (!RecordStorage::hasOurHeader(path))
        return u"文件不是完整的记录数据库"_s;
    sqlite3 *db = nullptr;
    const auto closeDb = qScopeGuard([&db] { sqlite3_close(db); });
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return u"文件无法打开"_s;
    sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    {
        SqlStatement check(db, "PRAGMA integrity_check(1)");
        // integrity_check(1) stops at the first problem, so any first row other than "ok" means
        // damage.
        if (check.step() != SQLITE_ROW || check.columnText(0) != u"ok"_s)
            return u"文件已损坏"_s;
    }
    qint64 records = 0;
    qint64 highest = 0;
    if (!countRecords(db, &records, &highest))
        return u"文件已损坏"_s;
    // A copy that SQLite finds intact still fails when its count or highest number differs from
    // the source's.
    if (records != snapshot.records)
        return u"记录数不符（副本 %1 条，数据库 %2 条）"_s.arg(records).arg(snapshot.records);
    if (highest != snapshot.highestNumber)
        return u"最大项目编号不符（副本 %1，数据库 %2）"_s.arg(highest).arg(snapshot.highestNumber);
    return {};
}

Result backUp(sqlite3 *source, const Snapshot &snapshot, const Request &request, const Hooks &hooks)
{
    Result result;
    auto failed = [&result](const QString &reason) {
        result.outcome = Outcome::Failed;
        result.reason = reason;
        return result;
    };
    // The copy runs beside the thread that owns the connection; only a
    // serialised SQLite makes that safe.
    sqlite3_mutex *sourceMutex = sqlite3_db_mutex(source);
    // sqlite3_db_mutex gives null unless SQLite runs serialised, and the loop below holds this
    // mutex around each step.
    if (!sourceMutex)
        return failed(u"本机的 SQLite 不支持后台备份。"_s);

    const QString &folder = request.folder;
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists()) {
        if (!request.createFolder)
            return failed(u"备份文件夹"_s + quoted(folder) + u"不存在，请检查该磁盘或共享文件夹是否已连接。"_s);
        if (!QDir().mkpath(folder))
            return failed(u"无法建立备份文件夹"_s + quoted(folder) + u"。"_s);
    } else if (!folderInfo.isDir()) {
        return failed(quoted(folder) + u"不是文件夹，无法在其中备份。"_s);
    }

    const QString baseName = baseNameOf(request.databasePath);
    FileLock folderLock;
    // The lock is per base name, so backups of different databases into one folder do not exclude
    // each other; it is held until backUp returns.
    switch (folderLock.acquire(lockPathIn(folder, baseName), 0600, FileLock::ReadOnlyFile::Refuse)) {
    case FileLock::Outcome::Acquired:
        break;
    case FileLock::Outcome::Busy:
        return failed(u"另一个程序正在向备份文件夹写入这个数据库的备份。"_s);
    case FileLock::Outcome::Unavailable:
        return failed(errnoFailure(errno, folder));
    case FileLock::Outcome::NotAFile:
        return failed(quoted(lockPathIn(folder, baseName)) +
                      u"不是普通文件，无法在备份文件夹中备份。请删除它后再试。"_s);
    }
    // Run only once the lock is held, when no other backup of this base name can be writing a
    // temporary copy.
    removeLeftovers(folder, baseName);

    const QString copyName = BackupGenerations::copyName(baseName, request.day);
    QTemporaryFile temp(QDir(folder).filePath(u"."_s + copyName + u".XXXXXX.tmp"_s));
    // The file must outlive close(), as SQLite reopens it by name; dropTemp deletes it on every
    // return before the rename.
    temp.setAutoRemove(false);
    if (!temp.open())
        return failed(errnoFailure(errno, folder));
    const QString tempPath = temp.fileName();
    temp.close();
    auto dropTemp = qScopeGuard([&tempPath] { QFile::remove(tempPath); });

    sqlite3 *dest = nullptr;
    auto closeDest = qScopeGuard([&dest] {
        sqlite3_close(dest);
        dest = nullptr;
    });
    if (sqlite3_open_v2(QFile::encodeName(tempPath).constData(), &dest, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return failed(copyFailure(sqlite3_errcode(dest), sqlite3_system_errno(dest), folder));
    sqlite3_extended_result_codes(dest, 1);
    // A copy that does not finish is thrown away whole: no journal, and one
    // fsync after the last page instead of one per step.
    if (sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(copyFailure(sqlite3_errcode(dest), sqlite3_system_errno(dest), folder));

    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup)
        return failed(copyFailure(sqlite3_errcode(dest), sqlite3_system_errno(dest), folder));
    int rc = SQLITE_OK;
    int stepErrno = 0;
    qint64 changesAtEnd = -1;
    const int pagesPerStep = hooks.pagesPerStep > 0 ? hooks.pagesPerStep : 256;
    for (;;) {
        // Checked before each step; the guard then deletes the partial copy.
        if (hooks.cancelled && hooks.cancelled()) {
            sqlite3_backup_finish(backup);
            result.outcome = Outcome::Cancelled;
            return result;
        }
        sqlite3_mutex_enter(sourceMutex);
        // Cleared so a value left by earlier calls is not taken for this step's failure.
        errno = 0;
        rc = sqlite3_backup_step(backup, pagesPerStep);
        // SQLite keeps the error number of a failed write only in errno.
        stepErrno = errno;
        // Read in the same hold of the connection as the last page, so that no
        // change can slip in between.
        if (rc == SQLITE_DONE)
            changesAtEnd = sqlite3_total_changes64(source);
        sqlite3_mutex_leave(sourceMutex);
        // Pages copied so far out of the current total, e.g. 256 of 1000 after the first step of a
        // 1000-page file.
        if (rc == SQLITE_OK) {
            if (hooks.progress) {
                const int total = sqlite3_backup_pagecount(backup);
                hooks.progress(total - sqlite3_backup_remaining(backup), total);
            }
            continue;
        }
        // The workstation is writing (filing, deleting): wait for its commit.
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
            // The same step is retried with no limit; only cancellation ends the wait.
            QThread::msleep(5);
            continue;
        }
        break;
    }
    // The destination's own error number is preferred; otherwise the errno saved right after the
    // step.
    const int systemErrno = sqlite3_system_errno(dest) != 0 ? sqlite3_system_errno(dest) : stepErrno;
    const int finishRc = sqlite3_backup_finish(backup);
    // The step's error is reported before finish's, which usually repeats it.
    if (rc != SQLITE_DONE)
        return failed(copyFailure(rc, systemErrno, folder));
    if (finishRc != SQLITE_OK)
        return failed(copyFailure(finishRc, sqlite3_system_errno(dest), folder));
    if (hooks.progress)
        hooks.progress(1, 1);
    // Any row changed through the connection since the snapshot makes its counts stale, so the
    // copy is dropped unchecked.
    if (changesAtEnd != snapshot.changes) {
        result.outcome = Outcome::SourceChanged;
        return result;
    }
    // With synchronous off, the closed copy reaches the disk only through syncToDisk below.
    if (sqlite3_close(dest) != SQLITE_OK)
        return failed(copyFailure(sqlite3_errcode(dest), sqlite3_system_errno(dest), folder));
    dest = nullptr;

    // The check reads the copy from memory while it is written to the disk;
    // it is kept only when both succeed.
    if (hooks.beforeCheck)
        hooks.beforeCheck(tempPath);
    int syncErrno = 0;
    bool synced = false;
    // synced and syncErrno are written by reference and read only after join; errno is per thread,
    // so it is captured inside.
    std::thread sync([&] {
        errno = 0;
        synced = AtomicFile::syncToDisk(tempPath);
        syncErrno = errno;
    });
    const QString wrong = checkCopy(tempPath, snapshot);
    // Joined before either result is used, so a failed sync is reported even when the check also
    // failed.
    sync.join();
    if (!synced)
        return failed(syncErrno != 0 ? errnoFailure(syncErrno, folder) : cannotWrite(folder));
    if (!wrong.isEmpty())
        return failed(u"备份副本没有通过校验（"_s + wrong + u"），已删除。"_s);

    // The copy holds the same patients as the database: the same readers.
    QFile::setPermissions(tempPath, QFile::permissions(request.databasePath));
    const QString copyPath = QDir(folder).filePath(copyName);
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(copyPath).constData()) != 0)
        return failed(u"无法保存备份文件"_s + quoted(copyPath) + u"。"_s);
    dropTemp.dismiss();
    // Syncs the folder so the rename itself is durable; the copy is complete, so the result is not
    // checked.
    AtomicFile::syncToDisk(folder);

    result.outcome = Outcome::Done;
    result.copyPath = copyPath;
    // Runs while the folder lock is still held, as it is released only when backUp returns.
    result.removed = thinOut(folder, baseName, request.databasePath);
    return result;
}

} // namespace RecordBackup
