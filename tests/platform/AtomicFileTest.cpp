// Replacing a file all at once: a process killed while it writes leaves the
// old file and nothing beside it; hidden files that a killed write of an
// older kind left are removed by the next write, unless a running writer
// holds them.
#include "AtomicFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QStringList contents(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class AtomicFileTest : public QObject {
    Q_OBJECT

private slots:
    void replacesTheContent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"set.dll"_s);
        TestSupport::writeFile(path, "old");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(AtomicFile::write(path, "new"));
        QCOMPARE(TestSupport::readFile(path), QByteArray("new"));
        QCOMPARE(QFile::permissions(path) & 0xff00, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(contents(dir.path()), QStringList{u"set.dll"_s});
    }

    // A child that writes a large file is killed half-way, twice over.
    void aKilledWriteLeavesOnlyTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"导出.xlsx"_s);
        TestSupport::writeFile(path, "old");
        for (int run = 0; run < 2; ++run) {
            int fds[2];
            QCOMPARE(::pipe(fds), 0);
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                ::close(fds[0]);
                AtomicFile::PendingFile file(path);
                if (!file.open())
                    ::_exit(2);
                const QByteArray chunk(1 << 20, 'x');
                [[maybe_unused]] ssize_t n = ::write(file.fd(), chunk.constData(), size_t(chunk.size()));
                n = ::write(fds[1], "w", 1);
                ::pause();
                ::_exit(0);
            }
            ::close(fds[1]);
            char c = 0;
            QCOMPARE(::read(fds[0], &c, 1), ssize_t(1));
            ::close(fds[0]);
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            QVERIFY(WIFSIGNALED(status));
        }
        QCOMPARE(TestSupport::readFile(path), QByteArray("old"));
        // The file system of the temporary folder takes anonymous files: nothing is left.
        QCOMPARE(contents(dir.path()), QStringList{u"导出.xlsx"_s});
    }

    // What older runs left by name: the next write removes its own kind
    // only, and never a file a running writer holds.
    void theNextWriteRemovesWhatAKilledOneLeft()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"set.dll"_s);
        TestSupport::writeFile(path, "old");
        TestSupport::writeFile(dir.filePath(u".set.dll.AbC123"_s), "left by a killed run");
        TestSupport::writeFile(dir.filePath(u".set.dll.bak"_s), "not ours");
        TestSupport::writeFile(dir.filePath(u".other.dll.XyZ789"_s), "another file's");
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u".set.dll.Fifo12"_s)).constData(), 0600), 0);
        QVERIFY(QFile::link(u"/dev/zero"_s, dir.filePath(u".set.dll.Link12"_s)));
        // A writer still at work holds its file locked.
        const QByteArray busy = QFile::encodeName(dir.filePath(u".set.dll.Busy12"_s));
        const int held = ::open(busy.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        int fds[2];
        QCOMPARE(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            ::flock(held, LOCK_EX);
            [[maybe_unused]] const ssize_t n = ::write(fds[1], "l", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(fds[1]);
        ::close(held);
        char c = 0;
        QCOMPARE(::read(fds[0], &c, 1), ssize_t(1));

        QVERIFY(AtomicFile::write(path, "new"));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(fds[0]);
        QCOMPARE(TestSupport::readFile(path), QByteArray("new"));
        QCOMPARE(contents(dir.path()), (QStringList{u".other.dll.XyZ789"_s, u".set.dll.Busy12"_s, u".set.dll.Fifo12"_s,
                                                    u".set.dll.Link12"_s, u".set.dll.bak"_s, u"set.dll"_s}));
    }
};

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "AtomicFileTest.moc"
