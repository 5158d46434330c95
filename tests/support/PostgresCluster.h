#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL cluster of a test's own: made by initdb in a temporary folder,
// listening on a free loopback port with password logins, run as an ordinary
// user (as root, the server runs as the "postgres" account, which owns the
// folder). The cluster is stopped and its folder removed with the object; a
// watchdog process does the same when the test process dies without
// destroying it. Nothing here touches a system-wide server.
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    // The folder holding initdb and pg_ctl; empty when PostgreSQL's server
    // programs are not installed (tests then skip, saying so).
    static QString binaryFolder();
    static QString missingMessage();

    // Makes and starts the cluster; false with error() saying why, the
    // server's log included.
    bool start();
    QString error() const { return m_error; }
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    // The superuser role the tests log in as, and its password.
    QString user() const { return QStringLiteral("chengying_test"); }
    QString password() const { return m_password; }
    QString folder() const;

    // An address of the database `name` as the workstation takes it.
    QString address(const QString &database) const;
    // Makes an empty database; false when it could not be made.
    bool createDatabase(const QString &name);
    bool dropDatabase(const QString &name);
    // Runs SQL through psql as the superuser, outside the code under test;
    // *output gets the rows, unaligned, one per line.
    bool psql(const QString &database, const QString &sql, QString *output = nullptr);
    // The environment psql and the code under test find the password in.
    QProcessEnvironment clientEnvironment() const;

    // Stops the server as a crash does (SIGKILL of the postmaster), leaving
    // the folder; start() again brings it back on the same port.
    bool kill();
    bool stop();

private:
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr, int timeoutMs = 60000);
    bool makeCluster();
    bool startServer();
    void startWatchdog();
    void stopWatchdog();
    qint64 postmasterPid() const;
    QString log() const;
    bool fail(const QString &message);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_bin;
    QString m_password;
    QString m_error;
    int m_port = 0;
    bool m_made = false;
    bool m_asRoot = false;
    qint64 m_watchdog = 0;
};
