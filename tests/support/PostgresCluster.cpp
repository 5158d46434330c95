#include "PostgresCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The account the server runs as when the tests run as root: PostgreSQL
// refuses to run as root.
const auto ServerAccount = u"postgres"_s;

// A port nobody listens on at this moment: the kernel's pick for a socket
// bound to port 0. Another program may take it before the server does; the
// start is then tried again on another.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

QString randomPassword()
{
    static const QString letters = u"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789"_s;
    QString password;
    for (int i = 0; i < 24; ++i)
        password += letters.at(int(QRandomGenerator::system()->bounded(quint32(letters.size()))));
    return password;
}

// Quotes an identifier for the SQL the fixture sends itself.
QString quotedName(const QString &name)
{
    QString quoted = name;
    return u'"' + quoted.replace(u'"', u"\"\""_s) + u'"';
}

bool chownTo(const QString &path, const passwd *account)
{
    return ::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
}

} // namespace

PostgresCluster::PostgresCluster() : m_bin(binaryFolder()), m_asRoot(::geteuid() == 0) {}

PostgresCluster::~PostgresCluster()
{
    stopWatchdog();
    if (m_made)
        stop();
    // As root the folder belongs to the server's account; root removes it all the same.
    m_folder.reset();
}

QString PostgresCluster::binaryFolder()
{
    // Debian keeps each major version's programs apart; the newest is taken.
    QString best;
    QVersionNumber bestVersion;
    const QDir versions(u"/usr/lib/postgresql"_s);
    for (const QString &name : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = versions.filePath(name + u"/bin"_s);
        const QVersionNumber version = QVersionNumber::fromString(name);
        if (QFileInfo(bin + u"/initdb"_s).isExecutable() && QFileInfo(bin + u"/pg_ctl"_s).isExecutable() &&
            (best.isEmpty() || version > bestVersion)) {
            best = bin;
            bestVersion = version;
        }
    }
    if (best.isEmpty()) {
        // Other systems put them on the PATH.
        for (const QString &dir : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts)) {
            if (QFileInfo(dir + u"/initdb"_s).isExecutable() && QFileInfo(dir + u"/pg_ctl"_s).isExecutable())
                return dir;
        }
    }
    return best;
}

QString PostgresCluster::missingMessage()
{
    return u"PostgreSQL's server programs (initdb, pg_ctl) are not installed: scripts/install-deps.sh installs them"_s;
}

bool PostgresCluster::fail(const QString &message)
{
    m_error = message;
    const QString serverLog = log();
    if (!serverLog.isEmpty())
        m_error += u"\n--- server log ---\n"_s + serverLog.right(4000);
    return false;
}

QString PostgresCluster::folder() const
{
    return m_folder ? m_folder->path() : QString();
}

QString PostgresCluster::log() const
{
    QFile file(folder() + u"/server.log"_s);
    return m_folder && file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool PostgresCluster::run(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    QProcess process;
    QStringList all = arguments;
    QString command = program;
    if (m_asRoot && program != u"psql"_s) {
        all = QStringList{u"-u"_s, ServerAccount, u"--"_s, m_bin + u'/' + program} + arguments;
        command = u"runuser"_s;
    } else {
        command = m_bin + u'/' + program;
    }
    process.setProcessEnvironment(clientEnvironment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command, all);
    if (!process.waitForStarted(10000))
        return fail(command + u" did not start: "_s + process.errorString());
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return fail(command + u" did not finish"_s);
    }
    const QString text = QString::fromUtf8(process.readAll());
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(program + u' ' + arguments.join(u' ') + u" failed:\n"_s + text);
    return true;
}

bool PostgresCluster::makeCluster()
{
    const passwd *account = m_asRoot ? ::getpwnam(ServerAccount.toLocal8Bit().constData()) : nullptr;
    if (m_asRoot && !account)
        return fail(u"running as root, and there is no \"postgres\" account to run the server as"_s);
    // The server's account must reach the folder: a root-only temporary
    // folder (TMPDIR) is passed over for /tmp.
    QStringList bases = {QDir::tempPath()};
    if (m_asRoot && bases.first() != u"/tmp"_s)
        bases.append(u"/tmp"_s);
    for (const QString &base : bases) {
        m_folder = std::make_unique<QTemporaryDir>(base + u"/chengying-pg-XXXXXX"_s);
        if (!m_folder->isValid())
            continue;
        if (!m_asRoot)
            break;
        if (chownTo(m_folder->path(), account) &&
            QProcess::execute(u"runuser"_s, {u"-u"_s, ServerAccount, u"--"_s, u"test"_s, u"-w"_s, m_folder->path()}) ==
                0)
            break;
        m_folder.reset();
    }
    if (!m_folder)
        return fail(u"no temporary folder the server's account can use"_s);

    const QString passwordFile = folder() + u"/password"_s;
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_password.toUtf8() + '\n') <= 0)
        return fail(u"cannot write "_s + passwordFile);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (m_asRoot && !chownTo(passwordFile, account))
        return fail(u"cannot give the password file to the server's account"_s);
    const bool made = run(u"initdb"_s, {u"-D"_s, folder() + u"/data"_s, u"-U"_s, user(), u"--pwfile"_s, passwordFile,
                                        u"--auth=scram-sha-256"_s, u"-E"_s, u"UTF8"_s, u"--locale=C.UTF-8"_s,
                                        u"--no-sync"_s, u"--no-instructions"_s});
    QFile::remove(passwordFile);
    if (!made)
        return false;

    // Loopback only, sockets inside the folder, and no waiting on the disk:
    // the cluster lives for one test run. Commits still reach the system
    // before they return, so that a killed server keeps what it committed.
    QFile config(folder() + u"/data/postgresql.conf"_s);
    if (!config.open(QIODevice::Append))
        return fail(u"cannot write the server's configuration"_s);
    config.write("\nlisten_addresses = '127.0.0.1'\n"
                 "unix_socket_directories = '" +
                 QFile::encodeName(folder()) +
                 "'\n"
                 "fsync = off\nfull_page_writes = off\n"
                 "shared_buffers = 16MB\nmax_connections = 50\n");
    m_made = true;
    return true;
}

bool PostgresCluster::startServer()
{
    if (m_port == 0)
        m_port = freeLoopbackPort();
    // The server's old processes may still be going after a kill: their
    // shared memory keeps a new server out for a moment. A port someone took
    // in the meantime is exchanged for another.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (m_port == 0)
            return fail(u"no free loopback port"_s);
        const qsizetype logBefore = log().size();
        if (run(u"pg_ctl"_s, {u"-D"_s, folder() + u"/data"_s, u"-l"_s, folder() + u"/server.log"_s, u"-w"_s,
                              u"-t"_s, u"60"_s, u"-o"_s, u"-p "_s + QString::number(m_port), u"start"_s}))
            return true;
        if (log().mid(logBefore).contains(u"could not bind"_s))
            m_port = freeLoopbackPort();
        QThread::msleep(250);
    }
    return false;
}

bool PostgresCluster::start()
{
    m_error.clear();
    if (m_bin.isEmpty())
        return fail(missingMessage());
    if (!m_made) {
        m_password = randomPassword();
        if (!makeCluster())
            return false;
    }
    if (!startServer())
        return false;
    startWatchdog();
    return true;
}

void PostgresCluster::startWatchdog()
{
    if (m_watchdog != 0)
        return;
    // Waits for the test process to end and then stops the server and
    // removes the folder: a test that crashes leaves nothing running.
    const QString script = u"while kill -0 \"$1\" 2>/dev/null; do sleep 1; done; shift; folder=$1; shift; "
                           u"\"$@\" -D \"$folder/data\" -m immediate stop >/dev/null 2>&1; rm -rf \"$folder\""_s;
    QStringList arguments = {u"-c"_s, script, u"watchdog"_s, QString::number(QCoreApplication::applicationPid()),
                             folder()};
    if (m_asRoot)
        arguments += {u"runuser"_s, u"-u"_s, ServerAccount, u"--"_s};
    arguments += m_bin + u"/pg_ctl"_s;
    QProcess watchdog;
    watchdog.setProgram(u"sh"_s);
    watchdog.setArguments(arguments);
    watchdog.setStandardInputFile(QProcess::nullDevice());
    watchdog.setStandardOutputFile(QProcess::nullDevice());
    watchdog.setStandardErrorFile(QProcess::nullDevice());
    watchdog.startDetached(&m_watchdog);
}

void PostgresCluster::stopWatchdog()
{
    if (m_watchdog > 0)
        ::kill(pid_t(m_watchdog), SIGKILL);
    m_watchdog = 0;
}

bool PostgresCluster::isRunning() const
{
    const qint64 pid = postmasterPid();
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

qint64 PostgresCluster::postmasterPid() const
{
    QFile file(folder() + u"/data/postmaster.pid"_s);
    if (!m_folder || !file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine().trimmed().toLongLong();
}

bool PostgresCluster::kill()
{
    const qint64 pid = postmasterPid();
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return fail(u"no server to kill"_s);
    for (int i = 0; i < 100 && ::kill(pid_t(pid), 0) == 0; ++i)
        QThread::msleep(50);
    return true;
}

bool PostgresCluster::stop()
{
    if (!isRunning())
        return true;
    return run(u"pg_ctl"_s, {u"-D"_s, folder() + u"/data"_s, u"-m"_s, u"immediate"_s, u"-w"_s, u"stop"_s});
}

QProcessEnvironment PostgresCluster::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PGPASSWORD"_s, m_password);
    // Messages in English whatever the machine's language, for the logs.
    environment.insert(u"LC_MESSAGES"_s, u"C"_s);
    return environment;
}

QString PostgresCluster::address(const QString &database) const
{
    return u"postgresql://%1@%2:%3/%4"_s.arg(user(), host(), QString::number(m_port), database);
}

bool PostgresCluster::psql(const QString &database, const QString &sql, QString *output)
{
    return run(u"psql"_s, {u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-h"_s, host(),
                           u"-p"_s, QString::number(m_port), u"-U"_s, user(), u"-d"_s, database, u"-c"_s, sql},
               output);
}

bool PostgresCluster::createDatabase(const QString &name)
{
    return psql(u"postgres"_s, u"CREATE DATABASE "_s + quotedName(name));
}

bool PostgresCluster::dropDatabase(const QString &name)
{
    return psql(u"postgres"_s, u"DROP DATABASE IF EXISTS "_s + quotedName(name) + u" WITH (FORCE)"_s);
}
