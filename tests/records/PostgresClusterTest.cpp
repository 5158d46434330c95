/*
 * Tests the PostgresCluster fixture against real server processes, probing each cluster from
 * outside. A plain TCP connect to the loopback port shows whether a server is listening, and a
 * separate psql process shows whether a password login works. The executable also serves as its
 * own child: when CLUSTER_CHILD is set, main runs childMain instead of the tests.
 * diesWithoutCleanUp uses this to start a cluster in a process that aborts, then polls until that
 * cluster's folder and port are gone. Every test is skipped when no server binaries are found.
 */
#include "PostgresCluster.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A psql login with the given password, outside the fixture.
bool logsIn(const PostgresCluster &cluster, const QString &password)
{
    // Only PGPASSWORD is replaced; everything else the cluster puts in its client environment is
    // kept, so the password under test is the one sent.
    QProcessEnvironment environment = cluster.clientEnvironment();
    environment.insert(u"PGPASSWORD"_s, password);
    QProcess psql;
    psql.setProcessEnvironment(environment);
    // -X ignores any psqlrc and -At prints unaligned rows with no headers, so a successful query
    // prints exactly "1".
    psql.start(PostgresCluster::binaryFolder() + u"/psql"_s,
               {u"-X"_s, u"-At"_s, u"-h"_s, cluster.host(), u"-p"_s, QString::number(cluster.port()), u"-U"_s,
                cluster.user(), u"-d"_s, u"postgres"_s, u"-c"_s, u"SELECT 1"_s});
    // A login counts only if psql finishes within 30 s, exits normally with code 0 and prints "1";
    // a timeout counts as a refused login.
    return psql.waitForFinished(30000) && psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0 &&
           psql.readAllStandardOutput().trimmed() == "1";
}

// The child of diesWithoutCleanUp: starts a cluster, says where, and dies
// without running a destructor.
int childMain()
{
    // A failed start returns 3, a normal exit, which makes the parent's CrashExit check fail.
    PostgresCluster cluster;
    if (!cluster.start())
        return 3;
    // The line is "folder port", flushed by hand because abort does not flush stdio buffers.
    std::printf("%s %d\n", qPrintable(cluster.folder()), cluster.port());
    std::fflush(stdout);
    // abort skips the cluster's destructor, so removing the folder and stopping the server must
    // happen outside this process.
    std::abort();
}

} // namespace

class PostgresClusterTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // An empty binary folder means no server is installed; each test is then skipped with the
        // fixture's message.
        if (PostgresCluster::binaryFolder().isEmpty())
            QSKIP(qPrintable(PostgresCluster::missingMessage()));
    }

    void startsWithPasswordLoginsAndGoesWithTheObject()
    {
        // Folder and port are kept outside the block so they can be checked after the cluster's
        // destructor has run.
        QString folder;
        int port = 0;
        {
            PostgresCluster cluster;
            QVERIFY2(cluster.start(), qPrintable(cluster.error()));
            folder = cluster.folder();
            port = cluster.port();
            QVERIFY(listening(port));
            QVERIFY(logsIn(cluster, cluster.password()));
            // One extra character must be refused, which shows the server really checks the
            // password.
            QVERIFY(!logsIn(cluster, cluster.password() + u"x"_s));
            // A non-ASCII database name must come back unchanged from current_database().
            QVERIFY2(cluster.createDatabase(u"诊断库"_s), qPrintable(cluster.error()));
            QString rows;
            QVERIFY(cluster.psql(u"诊断库"_s, u"SELECT current_database()"_s, &rows));
            QCOMPARE(rows.trimmed(), u"诊断库"_s);

            // Killed and started again, it listens on the same port.
            QVERIFY(cluster.kill());
            QVERIFY(!listening(port));
            QVERIFY2(cluster.start(), qPrintable(cluster.error()));
            // A restart after kill must reuse the port it had before.
            QCOMPARE(cluster.port(), port);
            QVERIFY(logsIn(cluster, cluster.password()));
        }
        // Leaving the block destroys the cluster: its folder must be gone and nothing may listen
        // on its port.
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!listening(port));
    }

    void twoClustersSideBySide()
    {
        PostgresCluster first;
        PostgresCluster second;
        QVERIFY2(first.start(), qPrintable(first.error()));
        QVERIFY2(second.start(), qPrintable(second.error()));
        QVERIFY(first.port() != second.port());
        QVERIFY(first.folder() != second.folder());
        QVERIFY(logsIn(second, second.password()));
        // The first cluster's password must not open the second, so the two passwords must differ.
        QVERIFY(!logsIn(second, first.password()));
    }

    void diesWithoutCleanUp()
    {
        QProcess child;
        // The child is this same executable; CLUSTER_CHILD sends main to childMain.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"CLUSTER_CHILD"_s, u"1"_s);
        // The sanitizer's report of the abort is no concern here.
        environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0:abort_on_error=0"_s);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        // abort gives CrashExit; a failed start would give a normal exit with code 3 instead.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // A folder path containing a space would split into three or more parts and fail the size
        // check.
        const QStringList said = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(u' ');
        QCOMPARE(said.size(), 2);
        const QString folder = said.at(0);
        const int port = said.at(1).toInt();
        QVERIFY(port > 0);
        // Cleanup happens only after the child has died, so both checks poll (up to 30 s for the
        // folder, then 10 s for the port) rather than checking once.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!listening(port), 10000);
    }
};

int main(int argc, char **argv)
{
    // Checked before QCoreApplication is built, so the child never creates the application or runs
    // the tests.
    if (qEnvironmentVariableIsSet("CLUSTER_CHILD"))
        return childMain();
    QCoreApplication app(argc, argv);
    PostgresClusterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "PostgresClusterTest.moc"
