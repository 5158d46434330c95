#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Starts the real program, as a doctor would start it twice.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartEndsSilently();
    void startAfterKilledCopySucceeds();
    void lockHeldInProcess();

private:
    void start(QProcess &p);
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

void SingleInstanceTest::start(QProcess &p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"temp"_s, m_temp.path());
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
    QProcess first;
    start(first);
    // The first copy holds the lock once it runs; wait until it does.
    QTRY_VERIFY_WITH_TIMEOUT(!SingleInstanceLock().acquire(QDir(m_temp.path()).filePath(u"lumsono.txt"_s)), 20000);
    QVERIFY(first.state() == QProcess::Running);

    QProcess second;
    start(second);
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
    const QString lockPath = QDir(m_temp.path()).filePath(u"lumsono.txt"_s);
    QProcess first;
    start(first);
    QTRY_VERIFY_WITH_TIMEOUT(!SingleInstanceLock().acquire(lockPath), 20000);
    first.kill(); // as a crash would end it
    first.waitForFinished();
    QVERIFY(QFile::exists(lockPath));

    QProcess next;
    start(next);
    QTRY_VERIFY_WITH_TIMEOUT(!SingleInstanceLock().acquire(lockPath), 20000);
    QVERIFY(next.state() == QProcess::Running);
    next.kill();
    next.waitForFinished();
}

void SingleInstanceTest::lockHeldInProcess()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lumsono.txt"_s);
    SingleInstanceLock a;
    QVERIFY(a.acquire(path));
    {
        SingleInstanceLock b;
        QVERIFY(!b.acquire(path));
    }
    // A planted link in the shared folder is not followed.
    QVERIFY(QFile::link(dir.filePath(u"target"_s), dir.filePath(u"link.txt"_s)));
    QVERIFY(!SingleInstanceLock().acquire(dir.filePath(u"link.txt"_s)));
    QVERIFY(!QFile::exists(dir.filePath(u"target"_s)));
    QVERIFY(!SingleInstanceLock().acquire(dir.filePath(u"no/such/folder/lumsono.txt"_s)));
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
