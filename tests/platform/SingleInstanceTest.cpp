#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What another account (or an accident) may have left where the lock folder goes.
enum class Planted { Nothing, LinkToFolder, File, FolderOpenToAll, FolderOfAnotherUser, HardLinkedLockFile };

} // namespace

Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(SingleInstanceLock::Outcome)

// Starts the real program, as a doctor would start it twice, and plants what a
// hostile or careless account could leave in the temporary folder.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartEndsSilently();
    void startAfterKilledCopySucceeds();
    void startsWithoutUsableLock();
    void lockHeldInProcess();
    void plantedFolder_data();
    void plantedFolder();

private:
    void start(QProcess &p, const QString &temp);
    QString lockFolder(const QString &temp) const;
    QTemporaryDir m_run;
    QTemporaryDir m_temp;
    QTemporaryDir m_home;
    QString m_program;
};

void SingleInstanceTest::initTestCase()
{
    // A copy of the program in a run directory of its own, so that its
    // settings and scratch files land there.
    m_program = QDir(m_run.path()).filePath(u"chengying"_s);
    QVERIFY(QFile::copy(QStringLiteral(CHENGYING_BIN_DIR "/chengying"), m_program));
}

QString SingleInstanceTest::lockFolder(const QString &temp) const
{
    return QDir(temp).filePath(u"chengying-"_s + QString::number(::geteuid()));
}

void SingleInstanceTest::start(QProcess &p, const QString &temp)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"temp"_s, temp);
    env.insert(u"HOME"_s, m_home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(m_program, {});
    QVERIFY(p.waitForStarted());
}

void SingleInstanceTest::secondStartEndsSilently()
{
    const QString folder = lockFolder(m_temp.path());
    QProcess first;
    start(first, m_temp.path());
    // The first copy holds the lock once it runs; wait until it does.
    QTRY_COMPARE_WITH_TIMEOUT(SingleInstanceLock().acquire(folder), SingleInstanceLock::Outcome::AlreadyRunning, 20000);
    QVERIFY(first.state() == QProcess::Running);

    QProcess second;
    start(second, m_temp.path());
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAll(), QByteArray());
    QVERIFY(first.state() == QProcess::Running);

    first.kill();
    first.waitForFinished();
}

void SingleInstanceTest::startAfterKilledCopySucceeds()
{
    const QString folder = lockFolder(m_temp.path());
    QProcess first;
    start(first, m_temp.path());
    QTRY_COMPARE_WITH_TIMEOUT(SingleInstanceLock().acquire(folder), SingleInstanceLock::Outcome::AlreadyRunning, 20000);
    first.kill(); // as a crash would end it
    first.waitForFinished();
    QVERIFY(QFile::exists(QDir(folder).filePath(u"lumsono.txt"_s)));

    QProcess next;
    start(next, m_temp.path());
    QTRY_COMPARE_WITH_TIMEOUT(SingleInstanceLock().acquire(folder), SingleInstanceLock::Outcome::AlreadyRunning, 20000);
    QVERIFY(next.state() == QProcess::Running);
    next.kill();
    next.waitForFinished();
}

void SingleInstanceTest::startsWithoutUsableLock()
{
    // Someone put a file where the lock folder belongs: the workstation still
    // starts (and says why on its error output) instead of ending silently.
    QTemporaryDir temp;
    QFile planted(lockFolder(temp.path()));
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.close();
    // The window's start-up puts a launcher on the desktop: once it is there,
    // the program is past the lock and running.
    const QString launcher = QDir(m_home.path()).filePath(u"Desktop/澄影超声工作站.desktop"_s);
    QVERIFY(QDir().mkpath(QFileInfo(launcher).path()));
    QFile::remove(launcher);
    QProcess p;
    start(p, temp.path());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(launcher) || p.state() != QProcess::Running, 20000);
    QVERIFY2(p.state() == QProcess::Running, "the program ended without a usable lock");
    QVERIFY(p.readAll().contains("single-instance lock"));
    p.kill();
    p.waitForFinished();
}

void SingleInstanceTest::lockHeldInProcess()
{
    QTemporaryDir temp;
    const QString folder = lockFolder(temp.path());
    SingleInstanceLock a;
    QCOMPARE(a.acquire(folder), SingleInstanceLock::Outcome::Acquired);
    QCOMPARE(SingleInstanceLock().acquire(folder), SingleInstanceLock::Outcome::AlreadyRunning);
    // The folder is this user's alone.
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
}

void SingleInstanceTest::plantedFolder_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<SingleInstanceLock::Outcome>("outcome");
    QTest::newRow("nothing") << Planted::Nothing << SingleInstanceLock::Outcome::Acquired;
    QTest::newRow("link to a folder of the attacker's")
        << Planted::LinkToFolder << SingleInstanceLock::Outcome::Unavailable;
    QTest::newRow("a file in its place") << Planted::File << SingleInstanceLock::Outcome::Unavailable;
    QTest::newRow("folder open to all") << Planted::FolderOpenToAll << SingleInstanceLock::Outcome::Unavailable;
    QTest::newRow("folder of another user") << Planted::FolderOfAnotherUser << SingleInstanceLock::Outcome::Unavailable;
    // Inside the private folder only this user can plant anything; a hard
    // link made earlier is locked but its target is never emptied.
    QTest::newRow("lock file hard-linked to a document")
        << Planted::HardLinkedLockFile << SingleInstanceLock::Outcome::Acquired;
}

void SingleInstanceTest::plantedFolder()
{
    QFETCH(Planted, planted);
    QFETCH(SingleInstanceLock::Outcome, outcome);

    QTemporaryDir temp;
    const QString folder = lockFolder(temp.path());
    const QString elsewhere = temp.filePath(u"elsewhere"_s);
    QVERIFY(QDir().mkpath(elsewhere));
    const QString document = QDir(elsewhere).filePath(u"document.txt"_s);
    {
        QFile f(document);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a doctor's notes");
    }
    const QByteArray folderName = QFile::encodeName(folder);
    switch (planted) {
    case Planted::Nothing:
        break;
    case Planted::LinkToFolder:
        QVERIFY(QFile::link(elsewhere, folder));
        break;
    case Planted::File:
        QVERIFY(QFile::copy(document, folder));
        break;
    case Planted::FolderOpenToAll:
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(folderName.constData(), 0777), 0);
        break;
    case Planted::FolderOfAnotherUser:
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(folderName.constData(), 0700), 0);
        QCOMPARE(::chown(folderName.constData(), 65534, 65534), 0);
        break;
    case Planted::HardLinkedLockFile:
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(folderName.constData(), 0700), 0);
        QCOMPARE(::link(QFile::encodeName(document).constData(),
                        QFile::encodeName(QDir(folder).filePath(u"lumsono.txt"_s)).constData()),
                 0);
        break;
    }

    SingleInstanceLock lock;
    QCOMPARE(lock.acquire(folder), outcome);
    QCOMPARE(lock.errorString().isEmpty(), outcome != SingleInstanceLock::Outcome::Unavailable);
    // Whatever was planted, nothing outside the private folder was created or emptied.
    QStringList expected{u"document.txt"_s};
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::NoDotAndDotDot), expected);
    QFile f(document);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("a doctor's notes"));
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
