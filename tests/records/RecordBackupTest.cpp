// Backups of the record database: the copy passes its check and opens with
// the same tree, a full disk, a corrupted copy, a missing folder, the
// generations kept over days and weeks, and a backup killed half-way.
#include "RecordBackup.h"
#include "BackupGenerations.h"
#include "BackupJob.h"
#include "Filing.h"
#include "RecordDatabaseSession.h"
#include "RecordEngine.h"
#include "RecordSchema.h"
#include "RecordStorage.h"
#include "RecordTreeIndex.h"
#include "SampleRecords.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using RecordBackup::Outcome;

namespace {

// Day offsets from this date have known weekdays: offset 6 is a Sunday and offset 7 the next
// Monday.
const QDate FirstDay(2026, 11, 2); // a Monday

// One line per node with parent, row, text and both icons, so two trees compare equal only if they
// match node by node in the same order.
QStringList treeLines(RecordEngine &engine)
{
    const RecordTreeIndex tree = BuildRecordTree(engine);
    QStringList lines;
    for (int i = 0; i < tree.size(); ++i) {
        const RecordTreeIndex::Node &n = tree.node(i);
        lines << u"%1|%2|%3|%4|%5"_s.arg(n.parent).arg(n.row).arg(tree.text(i)).arg(n.icon).arg(n.selectedIcon);
    }
    return lines;
}

// SHA-256 of the file's bytes, used to show that a file is byte-identical before and after an
// operation.
QByteArray digest(const QString &path)
{
    return QCryptographicHash::hash(TestSupport::readFile(path), QCryptographicHash::Sha256);
}

// Every file of the folder, hidden ones too, with its digest.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    // A QMap keeps its keys sorted, so comparing keys() or whole maps does not depend on directory
    // order.
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, digest(dir.filePath(name)));
    return files;
}

// Only visible .edb files, sorted by name; because copy names end in a year-month-day date, one
// database's copies sort oldest first.
QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({u"*.edb"_s}, QDir::Files, QDir::Name);
}

} // namespace

class RecordBackupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_folder;

    // Uses the fixture's default folder when no folder is given.
    RecordBackup::Request request(QDate day, const QString &folder = {}) const
    {
        return {m_db, folder.isEmpty() ? m_folder : folder, true, day};
    }
    // One backup through the engine's connection, as the workstation takes it.
    RecordBackup::Result backUp(RecordEngine &engine, const RecordBackup::Request &req,
                                const RecordBackup::Hooks &hooks = {})
    {
        // The snapshot is taken on the engine's open connection and the copy is made from it;
        // without either, qFatal ends the whole run because the test cannot go on.
        sqlite3 *connection = engine.Connection(RecordSchema::DatabaseAlias);
        RecordBackup::Snapshot snapshot;
        if (!connection || !RecordBackup::takeSnapshot(connection, &snapshot))
            qFatal("no snapshot");
        return RecordBackup::backUp(connection, snapshot, req, hooks);
    }
    RecordBackup::Result backUpOnce(const RecordBackup::Request &req, const RecordBackup::Hooks &hooks = {})
    {
        // A fresh engine is opened per call and closed on return, so the backup runs on its own
        // connection; the child processes rely on this.
        RecordEngine engine;
        if (!engine.Open(m_db, RecordSchema::DatabaseAlias, true))
            qFatal("cannot open the fixture database");
        return backUp(engine, req, hooks);
    }
    // Runs `work` in a child process whose written files may grow to `fileSizeLimit`
    // bytes (0: no limit); returns what it wrote to the pipe.
    QByteArray inChild(const std::function<QByteArray(int pipeOut)> &work, rlim_t fileSizeLimit = 0,
                       int *status = nullptr, const std::function<void(pid_t, int pipeIn)> &whileRunning = {})
    {
        int fds[2];
        if (::pipe(fds) != 0)
            qFatal("pipe");
        // The pipe is made before fork so that both processes inherit its ends.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of
            // killing the child, so the backup can report a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            if (fileSizeLimit > 0) {
                rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const QByteArray answer = work(fds[1]);
            // _exit ends the child right after answering, so it never returns into the test slot
            // and runs the rest of the test a second time.
            [[maybe_unused]] const ssize_t n = ::write(fds[1], answer.constData(), size_t(answer.size()));
            ::_exit(0);
        }
        ::close(fds[1]);
        // whileRunning runs before the drain and may read from the pipe itself, as the kill test
        // does to wait for the half-way byte.
        if (whileRunning)
            whileRunning(pid, fds[0]);
        QByteArray out;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, n);
        ::close(fds[0]);
        int st = 0;
        ::waitpid(pid, &st, 0);
        if (status)
            *status = st;
        return out;
    }

private slots:
    void init()
    {
        // Each test gets a new temporary directory; replacing the pointer deletes the previous
        // one.
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = m_dir->filePath(u"记录库.edb"_s);
        // An empty configured folder gives the default folder beside the database, as the first
        // test checks.
        m_folder = RecordBackup::folderFor(m_db, {});
        QString error;
        QVERIFY2(SampleRecords::write(m_db, 60, 7, &error), qPrintable(error));
    }

    void copyPassesItsCheckAndOpensWithTheSameTree()
    {
        QCOMPARE(m_folder, m_dir->filePath(u"超声备份"_s));
        RecordEngine engine;
        QVERIFY(engine.Open(m_db, RecordSchema::DatabaseAlias, true));
        // The tree is read before the backup so the copy can be compared with it afterwards.
        const QStringList tree = treeLines(engine);
        const RecordBackup::Result result = backUp(engine, request(QDate(2026, 12, 13)));
        QCOMPARE(int(result.outcome), int(Outcome::Done));
        QCOMPARE(result.copyPath, QDir(m_folder).filePath(u"记录库-2026-12-13.edb"_s));
        // Nothing but the copy and the folder's lock; no temporary file.
        QCOMPARE(folderContents(m_folder).keys(), (QStringList{u".记录库-backup.lock"_s, u"记录库-2026-12-13.edb"_s}));
        QCOMPARE(QFile::permissions(result.copyPath), QFile::permissions(m_db));

        RecordEngine other;
        // The copy must open under a different alias and match the source in record count, tree
        // lines and the highest value of one field.
        QVERIFY2(other.Open(result.copyPath, u"备份"_s, true), qPrintable(other.lastError()));
        QCOMPARE(other.RecordCount(), engine.RecordCount());
        QCOMPARE(treeLines(other), tree);
        QCOMPARE(other.MaxValue(RecordField::项目编号), engine.MaxValue(RecordField::项目编号));
    }

    // A second backup on the same day replaces that day's copy with the newer content.
    void sessionBacksUpInTheBackgroundAndFollowsChanges()
    {
        RecordDatabaseSession session;
        QCOMPARE(int(session.open(m_db)), int(RecordDatabaseSession::OpenResult::Ready));
        session.makeCurrent();
        QVERIFY(!session.changedSinceBackup());

        auto runBackup = [&] {
            BackupJob *job = session.startBackup({{}, m_folder, true, QDate(2026, 12, 13)});
            QVERIFY(job);
            QSignalSpy finished(job, &BackupJob::finished);
            // The job runs in the background, so the test waits up to 20 s for finished before
            // reading the result.
            QVERIFY(finished.wait(20000));
            QCOMPARE(int(job->result().outcome), int(Outcome::Done));
        };
        runBackup();
        // A successful backup clears changedSinceBackup.
        QVERIFY(!session.changedSinceBackup());

        ExaminationEntry entry;
        entry.name = u"张三"_s;
        entry.time = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        QVERIFY(Filing::FileExamination(session.engine(), entry).ok);
        QVERIFY(session.changedSinceBackup());
        const int records = session.engine().RecordCount();

        // A second backup on the same day replaces that day's copy, so the copy now shows the new
        // record count.
        runBackup();
        QVERIFY(!session.changedSinceBackup());
        RecordEngine copy;
        QVERIFY(copy.Open(QDir(m_folder).filePath(u"记录库-2026-12-13.edb"_s), u"备份"_s, true));
        QCOMPARE(copy.RecordCount(), records);

        // A deletion through the same connection is seen without being reported.
        QVERIFY(session.engine().Delete(Condition::equal(RecordField::姓名, u"张三"_s)));
        QVERIFY(session.engine().PurgeDeleted());
        QVERIFY(session.changedSinceBackup());
        runBackup();
        QVERIFY(!session.changedSinceBackup());

        // markChanged sets the flag directly, with no change to the data.
        session.markChanged();
        QVERIFY(session.changedSinceBackup());
    }

    // Closing the database while a copy is taken stops it and leaves no file.
    void closingCancelsARunningCopy()
    {
        RecordDatabaseSession session;
        QCOMPARE(int(session.open(m_db)), int(RecordDatabaseSession::OpenResult::Ready));
        BackupJob *job = session.startBackup({{}, m_folder, true, QDate(2026, 12, 13)});
        QVERIFY(job);
        QSignalSpy finished(job, &BackupJob::finished);
        // Closing right after the start may stop the job at any point: afterwards there is either
        // no copy or the complete copy for that day, and never a temporary file.
        session.close();
        QVERIFY(!session.backup());
        QVERIFY(copiesIn(m_folder).isEmpty() || copiesIn(m_folder) == QStringList{u"记录库-2026-12-13.edb"_s});
        const QStringList hidden = QDir(m_folder).entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' ')));
    }

    void fullDiskLeavesEarlierCopiesAlone_data()
    {
        QTest::addColumn<bool>("tmpfs");
        QTest::newRow("file size limit") << false;
        QTest::newRow("small tmpfs") << true;
    }
    void fullDiskLeavesEarlierCopiesAlone()
    {
        QFETCH(bool, tmpfs);
        const qint64 size = QFileInfo(m_db).size();
        QString mountPoint;
        // The guard unmounts even when a QVERIFY or QSKIP returns early, so the folder is never
        // left mounted.
        auto unmount = qScopeGuard([&mountPoint] {
            if (!mountPoint.isEmpty())
                QProcess::execute(u"umount"_s, {mountPoint});
        });
        if (tmpfs) {
            // Room for the two earlier copies and a third of another.
            QVERIFY(QDir().mkpath(m_folder));
            // Room for two copies and a third of one, rounded down to whole 4096-byte pages, plus
            // four pages of slack. For a 300000-byte database: 700000 / 4096 = 170, plus 4 is 174
            // pages, or 712704 bytes.
            const qint64 bytes = ((2 * size + size / 3) / 4096 + 4) * 4096;
            if (QProcess::execute(u"mount"_s,
                                  {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=%1"_s.arg(bytes), u"tmpfs"_s, m_folder}) != 0)
                QSKIP("cannot mount a tmpfs here (needs root)");
            mountPoint = m_folder;
        }
        // The two earlier copies are made in this process, before any limit applies.
        QCOMPARE(int(backUpOnce(request(FirstDay)).outcome), int(Outcome::Done));
        QCOMPARE(int(backUpOnce(request(FirstDay.addDays(1))).outcome), int(Outcome::Done));
        const auto before = folderContents(m_folder);
        const QByteArray database = digest(m_db);

        // Under a file size limit the child may write a third of the database.
        const QByteArray answer = inChild(
            [this](int) -> QByteArray {
                const RecordBackup::Result r = backUpOnce(request(FirstDay.addDays(2)));
                return QByteArray::number(int(r.outcome)) + '|' + r.reason.toUtf8();
            },
            tmpfs ? 0 : rlim_t(size / 3));
        // Both ways of filling the disk must fail with the same disk-full reason.
        QCOMPARE(answer, QByteArray::number(int(Outcome::Failed)) + '|' + u"备份文件夹所在的磁盘已满。"_s.toUtf8());
        // The hidden lock file is included here, so every file in the folder, the earlier copies
        // among them, must keep its exact bytes, and no partial copy may remain.
        QCOMPARE(folderContents(m_folder), before);
        QCOMPARE(digest(m_db), database);
    }

    void corruptedCopyIsRemovedAndReported()
    {
        QCOMPARE(int(backUpOnce(request(FirstDay)).outcome), int(Outcome::Done));
        const auto before = folderContents(m_folder);
        RecordBackup::Hooks hooks;
        // beforeCheck runs after the copy is written and before it is checked. It overwrites one
        // 4096-byte page with 0x5a bytes.
        hooks.beforeCheck = [](const QString &path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadWrite))
                qFatal("cannot open the copy");
            // Scribble over a page in the middle of the file.
            const qint64 pages = f.size() / 4096;
            // For example, with 40 pages it writes page 20, at offset 81920.
            f.seek((pages / 2) * 4096);
            f.write(QByteArray(4096, char(0x5a)));
        };
        const RecordBackup::Result result = backUpOnce(request(FirstDay.addDays(1)), hooks);
        QCOMPARE(int(result.outcome), int(Outcome::Failed));
        QVERIFY2(result.reason.startsWith(u"备份副本没有通过校验"_s), qPrintable(result.reason));
        // The rejected copy is removed, leaving the folder exactly as it was before.
        QCOMPARE(folderContents(m_folder), before);
    }

    void folderProblems_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("reason");
        QTest::newRow("configured folder missing") << u"share/超声备份"_s << false << u"不存在"_s;
        QTest::newRow("a file has the folder's name") << u"occupied"_s << true << u"不是文件夹"_s;
        QTest::newRow("default folder cannot be made") << u"occupied/超声备份"_s << true << u"无法建立"_s;
    }
    void folderProblems()
    {
        QFETCH(QString, folder);
        QFETCH(bool, create);
        QFETCH(QString, reason);
        // This file makes the second row's folder a file, and the third row's parent folder a
        // file, so the folder cannot be made.
        TestSupport::writeFile(m_dir->filePath(u"occupied"_s), "not a folder");
        const QString path = RecordBackup::folderFor(m_db, folder);
        // A relative configured folder is resolved against the database's directory.
        QCOMPARE(path, m_dir->filePath(folder));
        RecordBackup::Request req = request(FirstDay, path);
        req.createFolder = create;
        const RecordBackup::Result result = backUpOnce(req);
        QCOMPARE(int(result.outcome), int(Outcome::Failed));
        QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
        // A failed backup must not create the missing configured folder or its parent.
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"share"_s)));
    }

    void tenDaysKeepSevenDailyCopies()
    {
        // Files that are not this database's copies are never touched.
        TestSupport::writeFile(QDir(m_folder).filePath(u"其他库-2026-10-01.edb"_s), "x");
        TestSupport::writeFile(QDir(m_folder).filePath(u"记录库-说明.txt"_s), "x");
        RecordEngine engine;
        QVERIFY(engine.Open(m_db, RecordSchema::DatabaseAlias, true));
        // Ten consecutive days from a Monday give offsets 0–9. The seven newest are 3–9; of the
        // older 0–2, all in the first week, only the newest (2) is kept.
        for (int day = 0; day < 10; ++day)
            QCOMPARE(int(backUp(engine, request(FirstDay.addDays(day))).outcome), int(Outcome::Done));
        // The seven newest, and the newest of the week before them (days 0 to 2).
        QStringList expected{u"其他库-2026-10-01.edb"_s, BackupGenerations::copyName(u"记录库"_s, FirstDay.addDays(2))};
        for (int day = 3; day < 10; ++day)
            expected << BackupGenerations::copyName(u"记录库"_s, FirstDay.addDays(day));
        QCOMPARE(copiesIn(m_folder), expected);
        QVERIFY(QFileInfo::exists(QDir(m_folder).filePath(u"记录库-说明.txt"_s)));
    }

    // FIFOs planted in a shared backup folder where lock files belong: an old
    // copy's lock keeps that copy (it is never opened to wait on), the
    // folder's lock refuses the backup with a reason.
    void plantedFifoLocksInTheBackupFolder()
    {
        RecordEngine engine;
        QVERIFY(engine.Open(m_db, RecordSchema::DatabaseAlias, true));
        QCOMPARE(int(backUp(engine, request(FirstDay)).outcome), int(Outcome::Done));
        const QString oldCopy = QDir(m_folder).filePath(BackupGenerations::copyName(u"记录库"_s, FirstDay));
        const QByteArray copyLock = QFile::encodeName(RecordStorage::lockPathFor(oldCopy));
        QCOMPARE(::mkfifo(copyLock.constData(), 0444), 0);
        for (int day = 1; day < 10; ++day)
            QCOMPARE(int(backUp(engine, request(FirstDay.addDays(day))).outcome), int(Outcome::Done));
        QVERIFY(QFileInfo::exists(oldCopy));
        struct stat st {};
        // lstat checks the FIFO itself rather than following it.
        QVERIFY(::lstat(copyLock.constData(), &st) == 0 && S_ISFIFO(st.st_mode));

        const QString folderLock = QDir(m_folder).filePath(u".记录库-backup.lock"_s);
        // The folder's lock file is replaced with a FIFO, which the next backup must refuse.
        QVERIFY(QFile::remove(folderLock));
        QCOMPARE(::mkfifo(QFile::encodeName(folderLock).constData(), 0444), 0);
        const RecordBackup::Result result = backUp(engine, request(FirstDay.addDays(10)));
        QCOMPARE(int(result.outcome), int(Outcome::Failed));
        QVERIFY2(result.reason.contains(u"不是普通文件"_s), qPrintable(result.reason));
    }

    void fiveWeeksKeepTheWeeklyCopies()
    {
        RecordEngine engine;
        QVERIFY(engine.Open(m_db, RecordSchema::DatabaseAlias, true));
        // Thirty-five days starting on a Monday make exactly five whole weeks.
        for (int day = 0; day < 35; ++day)
            QCOMPARE(int(backUp(engine, request(FirstDay.addDays(day))).outcome), int(Outcome::Done));
        // Days 28-34 are the newest seven; before them the Sunday of each
        // of the four weeks that began on days 0, 7, 14 and 21.
        QStringList expected;
        // Offsets 6, 13, 20 and 27 are the Sundays of the first four weeks, and 28–34 are all
        // kept: eleven copies in total.
        for (int day : {6, 13, 20, 27, 28, 29, 30, 31, 32, 33, 34})
            expected << BackupGenerations::copyName(u"记录库"_s, FirstDay.addDays(day));
        QCOMPARE(copiesIn(m_folder), expected);
    }

    // Copies made on some days only: the rule counts copies and weeks, not days.
    void generationsWithGaps_data()
    {
        // daysToKeep returns the kept days newest first, as the expected lists show.
        QTest::addColumn<QList<int>>("days"); // offsets from a Monday
        QTest::addColumn<QList<int>>("kept");
        // With fewer than seven copies, every copy is kept.
        QTest::newRow("fewer than seven") << QList<int>{0, 3, 9} << QList<int>{9, 3, 0};
        // The newest seven are 2–8. The older days 0 and 1 both fall in the first week, so only
        // day 1 is kept.
        QTest::newRow("one week holds the seventh and older copies")
            << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << QList<int>{8, 7, 6, 5, 4, 3, 2, 1};
        // The newest seven are 74 down to 50. Of the rest, 40 and 30 each sit alone in their week,
        // 15 and 16 share a week and 16 is kept, and 0 and 1 share a week and 1 is kept.
        QTest::newRow("sparse weeks") << QList<int>{0, 1, 15, 16, 30, 40, 50, 60, 70, 71, 72, 73, 74}
                                      << QList<int>{74, 73, 72, 71, 70, 60, 50, 40, 30, 16, 1};
    }
    void generationsWithGaps()
    {
        QFETCH(QList<int>, days);
        QFETCH(QList<int>, kept);
        QList<QDate> dates;
        for (int d : days)
            dates << FirstDay.addDays(d);
        QList<QDate> expected;
        for (int d : kept)
            expected << FirstDay.addDays(d);
        QCOMPARE(BackupGenerations::daysToKeep(dates), expected);
    }

    void killedBackupLeavesDatabaseAndCopiesIntact()
    {
        // One earlier copy exists before the killed attempt.
        QCOMPARE(int(backUpOnce(request(FirstDay)).outcome), int(Outcome::Done));
        const auto before = folderContents(m_folder);
        const QByteArray database = digest(m_db);

        int status = 0;
        inChild(
            [this](int pipeOut) {
                RecordBackup::Hooks hooks;
                // Copying two pages per step makes progress report many times, so the half-way
                // point is reached in the middle of the copy.
                hooks.pagesPerStep = 2;
                hooks.progress = [pipeOut](int copied, int total) {
                    // Nothing happens until at least half the pages are copied; with 100 pages in
                    // total, the first call with copied ≥ 50 goes on.
                    if (copied * 2 < total)
                        return;
                    // Half-way: tell the parent, then wait for the kill.
                    [[maybe_unused]] const ssize_t n = ::write(pipeOut, "h", 1);
                    ::sleep(60);
                };
                backUpOnce(request(FirstDay.addDays(1)), hooks);
                // This answer is returned only if the child is never killed; the parent ignores
                // it.
                return QByteArray("finished");
            },
            0, &status,
            [](pid_t pid, int pipeIn) {
                // The parent waits for the single byte. If the child ends first, read sees
                // end-of-file, no kill is sent, and the SIGKILL check below fails.
                char c = 0;
                if (::read(pipeIn, &c, 1) == 1)
                    ::kill(pid, SIGKILL);
            });
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // A half-written copy is left, hidden; the database and the copies are untouched.
        QCOMPARE(QDir(m_folder).entryList({u".记录库-*.tmp"_s}, QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(digest(m_db), database);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(digest(QDir(m_folder).filePath(it.key())), it.value());
        RecordEngine engine;
        // The database must still open after the copy was killed in mid-run.
        QVERIFY2(engine.Open(m_db, RecordSchema::DatabaseAlias, true), qPrintable(engine.lastError()));

        // The next backup clears the leftover.
        QCOMPARE(int(backUp(engine, request(FirstDay.addDays(1))).outcome), int(Outcome::Done));
        QCOMPARE(QDir(m_folder).entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden), QStringList());
        // The day-0 and day-1 copies remain.
        QCOMPARE(copiesIn(m_folder).size(), 2);
    }
};

QTEST_GUILESS_MAIN(RecordBackupTest)
#include "RecordBackupTest.moc"
