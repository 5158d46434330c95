/*
 * Drives FileLock::acquire through a table of things that can lie at the lock path and checks the
 * returned Outcome. It also checks that isHeld agrees with that Outcome and that a symlink's
 * target is never created or changed. The ReadOnlyFile argument decides whether a file the caller
 * cannot write is refused or locked read-only. A second test forks a child that tries a FIFO owned
 * by another account, to show the attempt ends with NotAFile instead of waiting. The enums are
 * declared as metatypes so they can serve as QTest data columns.
 */
#include "FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// What lies at the lock path, and who holds it, before the lock under test tries.
enum class Situation {
    NoFile,
    HeldByAnother,
    ReleasedByAnother,
    // The holder's lock was moved into a second FileLock object, so ownership must travel with the
    // move.
    HeldThroughMove,
    // The holder then took a different path with the same object, which must let go of the first
    // path.
    HolderMovedOn,
    LinkToAbsentFile,
    LinkToExistingFile,
    MissingFolder,
    UnwritableFile,
    Fifo,
    Folder,
};
// Q_DECLARE_METATYPE makes the enums usable in addColumn and QFETCH.
Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(FileLock::Outcome)
Q_DECLARE_METATYPE(FileLock::ReadOnlyFile)

class FileLockTest : public QObject {
    Q_OBJECT
private slots:
    void acquire_data();
    void acquire();
    void plantedFifoOfAnotherAccountNeverBlocks_data();
    void plantedFifoOfAnotherAccountNeverBlocks();
};

// The FIFO, folder and link cases appear with both read-only modes, to show that the mode does not
// change their outcome.
void FileLockTest::acquire_data()
{
    using O = FileLock::Outcome;
    using R = FileLock::ReadOnlyFile;
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<FileLock::ReadOnlyFile>("readOnly");
    QTest::addColumn<FileLock::Outcome>("outcome");

    QTest::newRow("no file yet") << Situation::NoFile << R::Refuse << O::Acquired;
    // Two FileLock objects in the same process must exclude each other, so Busy is expected even
    // though this process holds the lock.
    QTest::newRow("held by another lock of this process") << Situation::HeldByAnother << R::Lock << O::Busy;
    QTest::newRow("released by the other lock") << Situation::ReleasedByAnother << R::Refuse << O::Acquired;
    QTest::newRow("held by a lock moved into another") << Situation::HeldThroughMove << R::Refuse << O::Busy;
    // Acquiring y.lock through the same object must release x.lock, so the lock under test
    // succeeds.
    QTest::newRow("holder took another file") << Situation::HolderMovedOn << R::Refuse << O::Acquired;
    QTest::newRow("link to an absent file") << Situation::LinkToAbsentFile << R::Refuse << O::Unavailable;
    // The database lock beside a database: a dangling link there must not
    // create the file it names.
    QTest::newRow("link to an absent file, read-only allowed")
        << Situation::LinkToAbsentFile << R::Lock << O::Unavailable;
    // A link is refused even when its target exists, and the size check after the attempt confirms
    // the target's four bytes are untouched.
    QTest::newRow("link to an existing file, read-only allowed")
        << Situation::LinkToExistingFile << R::Lock << O::Unavailable;
    QTest::newRow("missing folder") << Situation::MissingFolder << R::Lock << O::Unavailable;
    QTest::newRow("unwritable file, refused") << Situation::UnwritableFile << R::Refuse << O::Unavailable;
    // The same read-only file is Unavailable with Refuse but Acquired with Lock.
    QTest::newRow("unwritable file, locked read-only") << Situation::UnwritableFile << R::Lock << O::Acquired;
    QTest::newRow("FIFO") << Situation::Fifo << R::Refuse << O::NotAFile;
    QTest::newRow("FIFO, read-only allowed") << Situation::Fifo << R::Lock << O::NotAFile;
    QTest::newRow("folder") << Situation::Folder << R::Refuse << O::NotAFile;
    QTest::newRow("folder, read-only allowed") << Situation::Folder << R::Lock << O::NotAFile;
}

void FileLockTest::acquire()
{
    QFETCH(Situation, situation);
    QFETCH(FileLock::ReadOnlyFile, readOnly);
    QFETCH(FileLock::Outcome, outcome);

    QTemporaryDir dir;
    QString path = dir.filePath(u"x.lock"_s);
    const QString target = dir.filePath(u"target"_s);
    // `other` lives until the function ends, so any lock it holds lasts through the attempt below.
    FileLock other;
    // movedTo also lives to the end of the function, keeping the moved lock held while `lock`
    // tries.
    std::optional<FileLock> movedTo;
    switch (situation) {
    case Situation::NoFile:
        break;
    case Situation::HeldByAnother:
        QCOMPARE(other.acquire(path, 0644, FileLock::ReadOnlyFile::Refuse), FileLock::Outcome::Acquired);
        break;
    case Situation::ReleasedByAnother:
        QCOMPARE(other.acquire(path, 0644, FileLock::ReadOnlyFile::Refuse), FileLock::Outcome::Acquired);
        other.release();
        QVERIFY(!other.isHeld());
        break;
    case Situation::HeldThroughMove: {
        FileLock first;
        QCOMPARE(first.acquire(path, 0644, FileLock::ReadOnlyFile::Refuse), FileLock::Outcome::Acquired);
        movedTo.emplace(std::move(first));
        // `first` goes out of scope here and must not close what `movedTo` holds.
        break;
    }
    case Situation::HolderMovedOn:
        QCOMPARE(other.acquire(path, 0644, FileLock::ReadOnlyFile::Refuse), FileLock::Outcome::Acquired);
        QCOMPARE(other.acquire(dir.filePath(u"y.lock"_s), 0644, FileLock::ReadOnlyFile::Refuse),
                 FileLock::Outcome::Acquired);
        break;
    case Situation::LinkToAbsentFile:
        QVERIFY(QFile::link(target, path));
        break;
    case Situation::LinkToExistingFile: {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        QVERIFY(QFile::link(target, path));
        break;
    }
    case Situation::MissingFolder:
        path = dir.filePath(u"no/such/folder/x.lock"_s);
        break;
    case Situation::UnwritableFile: {
        // root ignores permission bits, so an unwritable file cannot be set up and the row is
        // skipped.
        if (::geteuid() == 0)
            QSKIP("root may write any file");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner));
        break;
    }
    case Situation::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        break;
    case Situation::Folder:
        QVERIFY(QDir(dir.path()).mkdir(u"x.lock"_s));
        break;
    }

    FileLock lock;
    // 0644 is the mode passed for a lock file that acquire creates.
    QCOMPARE(lock.acquire(path, 0644, readOnly), outcome);
    QCOMPARE(lock.isHeld(), outcome == FileLock::Outcome::Acquired);
    if (situation == Situation::LinkToAbsentFile)
        QVERIFY(!QFileInfo::exists(target));
    if (situation == Situation::LinkToExistingFile)
        QCOMPARE(QFileInfo(target).size(), 4);
    // For every acquired case, a fresh FileLock in the more permissive Lock mode must get Busy
    // while the lock is held and Acquired after release. This proves release really drops the
    // lock.
    if (outcome == FileLock::Outcome::Acquired) {
        // Held now: a further lock is refused until this one lets go.
        QCOMPARE(FileLock().acquire(path, 0644, FileLock::ReadOnlyFile::Lock), FileLock::Outcome::Busy);
        lock.release();
        QCOMPARE(FileLock().acquire(path, 0644, FileLock::ReadOnlyFile::Lock), FileLock::Outcome::Acquired);
    }
}

// Both modes are tried, because a FIFO the child cannot write falls under the read-only rule.
void FileLockTest::plantedFifoOfAnotherAccountNeverBlocks_data()
{
    QTest::addColumn<FileLock::ReadOnlyFile>("readOnly");
    QTest::newRow("refused when read-only") << FileLock::ReadOnlyFile::Refuse;
    QTest::newRow("locked read-only") << FileLock::ReadOnlyFile::Lock;
}

void FileLockTest::plantedFifoOfAnotherAccountNeverBlocks()
{
    // Another account's FIFO, readable by all, in a shared folder: opening it
    // for reading would wait for a writer for ever. The lock is tried in a
    // child process as an account that may not write it, with an alarm that
    // ends the child if the attempt waits.
    QFETCH(FileLock::ReadOnlyFile, readOnly);
    QTemporaryDir dir;
    // The folder mode is 0705: other accounts can enter and list the folder but cannot create or
    // replace anything in it.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
    const QByteArray path = QFile::encodeName(dir.filePath(u"x.lock"_s));
    // mkfifo's mode passes through the umask, so chmod sets 0444 explicitly, leaving no write
    // permission for anyone.
    QCOMPARE(::mkfifo(path.constData(), 0444), 0);
    QCOMPARE(::chmod(path.constData(), 0444), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child ends with _exit so it never runs the parent's test framework or Qt cleanup.
    if (child == 0) {
        // nobody, when the test runs as root; else this account, which does
        // not own the FIFO's write permission either.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        ::alarm(10);
        FileLock lock;
        ::_exit(int(lock.acquire(QFile::decodeName(path), 0644, readOnly)));
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the lock attempt waited on the FIFO");
    QCOMPARE(WEXITSTATUS(status), int(FileLock::Outcome::NotAFile));
}

QTEST_GUILESS_MAIN(FileLockTest)
#include "FileLockTest.moc"
