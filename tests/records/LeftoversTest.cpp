// What a killed run leaves beside a record database, and what the next run
// removes: the new file (and journal) of a replacement killed half-way, the
// scratch database of an upgrade with its lock, and the lock of a backup
// copy removed just before the kill. Nothing that a running process holds
// locked is touched.
#include "FileLock.h"
#include "RecordBackup.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QStringList contents(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs `work` in a child that writes a byte to the pipe when it reaches the
// point of the kill; the child is killed there.
void killedAt(const std::function<void(int pipeOut)> &work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        qFatal("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        work(fds[1]);
        ::_exit(3); // never reached the point
    }
    ::close(fds[1]);
    char c = 0;
    const bool reached = ::read(fds[0], &c, 1) == 1;
    ::close(fds[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!reached || !WIFSIGNALED(status))
        qFatal("the child did not reach the point of the kill");
}

// Holds a file's lock in a child until the returned function is called.
std::function<void()> heldByAnotherProcess(const QString &lockPath)
{
    int fds[2];
    if (::pipe(fds) != 0)
        qFatal("pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        FileLock lock;
        if (lock.acquire(lockPath, 0644, FileLock::ReadOnlyFile::Refuse) != FileLock::Outcome::Acquired)
            ::_exit(2);
        [[maybe_unused]] const ssize_t n = ::write(fds[1], "l", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    char c = 0;
    if (::read(fds[0], &c, 1) != 1)
        qFatal("the child could not take the lock");
    ::close(fds[0]);
    return [pid] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    };
}

} // namespace

class LeftoversTest : public QObject {
    Q_OBJECT

private slots:
    // 新建数据库 and the upgrade make the new file beside the target and
    // rename it over; killed while it is filled, the next replacement of the
    // same file removes what was left.
    void aKilledReplacementIsClearedByTheNext()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"记录库.edb"_s);
        RecordEngine engine;
        QVERIFY(CreateRecordDatabase(engine, path));
        engine.Close(RecordSchema::DatabaseAlias);
        const QStringList clean = contents(dir.path());

        killedAt([&](int pipeOut) {
            QString error;
            RecordStorage::replaceFile(
                path,
                [pipeOut](sqlite3 *db) {
                    sqlite3_exec(db, "BEGIN; CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(100000));", nullptr,
                                 nullptr, nullptr);
                    [[maybe_unused]] const ssize_t n = ::write(pipeOut, "k", 1);
                    ::pause();
                    return QString();
                },
                &error);
        });
        QVERIFY(contents(dir.path()).size() > clean.size()); // the new file and its journal

        RecordEngine again;
        QVERIFY(CreateRecordDatabase(again, path));
        again.Close(RecordSchema::DatabaseAlias);
        QCOMPARE(contents(dir.path()), clean);
    }

    // The upgrade's scratch database in the run folder, as a kill leaves it
    // at start-up: gone, unless a running copy holds its lock.
    void theScratchDatabaseGoesUnlessHeld()
    {
        QTemporaryDir dir;
        const QString scratch = dir.filePath(u"排序库.edb"_s);
        for (const QString &name : {u"排序库.edb"_s, u"排序库.edb-journal"_s, u"排序库.edb.new-AbC123"_s,
                                    u"排序库.edb.new-AbC123-journal"_s, u"排序库.edb.lock"_s})
            TestSupport::writeFile(dir.filePath(name), "left");
        TestSupport::writeFile(dir.filePath(u"排序库.edb.new-other"_s), "not ours");

        const auto release = heldByAnotherProcess(RecordStorage::lockPathFor(scratch));
        QVERIFY(!RecordStorage::removeScratchDatabase(scratch));
        QCOMPARE(contents(dir.path()).size(), 6);
        release();

        QVERIFY(RecordStorage::removeScratchDatabase(scratch));
        QCOMPARE(contents(dir.path()), QStringList{u"排序库.edb.new-other"_s});
    }

    // A kill between removing an old copy and its lock: the next thinning
    // removes the lock, unless someone holds it.
    void anOrphanLockOfACopyGoes()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(u"记录库-2026-12-01.edb"_s);
        const QString lock = RecordStorage::lockPathFor(copy);
        TestSupport::writeFile(lock, {});

        const auto release = heldByAnotherProcess(lock);
        QVERIFY(!RecordStorage::removeOrphanLock(copy));
        QVERIFY(QFileInfo::exists(lock));
        release();

        TestSupport::writeFile(copy, "a copy");
        QVERIFY(!RecordStorage::removeOrphanLock(copy)); // the copy is there: its lock is no orphan
        QFile::remove(copy);
        QVERIFY(RecordStorage::removeOrphanLock(copy));
        QVERIFY(contents(dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(LeftoversTest)
#include "LeftoversTest.moc"
