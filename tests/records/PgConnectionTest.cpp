/*
 * Checks how typed text becomes a database address and how PgConnection talks to a PostgreSQL
 * cluster through libpq. addressForms needs no server. Every other test runs against the cluster
 * that initTestCase starts; init skips them when there is none and, through haveServer, restores
 * PGPASSWORD and removes PGPASSFILE before each one, since passwordFromLibpqsPlaces changes both.
 * Failures are checked by SQLSTATE and by the words FailureReason::of gives them.
 * connectionLostAndBack kills the cluster, so it has to stay the last slot, as QtTest runs slots
 * in the order they are declared.
 */
#include "FailureReason.h"
#include "PgConnection.h"
#include "PostgresCluster.h"
#include "ServerAddress.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

// Lets ServerAddress::Kind stand as a QTest data column.
Q_DECLARE_METATYPE(ServerAddress::Kind)

class PgConnectionTest : public QObject {
    Q_OBJECT

private:
    // Stays null when no PostgreSQL binaries are found; haveServer then returns false.
    std::unique_ptr<PostgresCluster> m_cluster;
    // Holds the password file written by passwordFromLibpqsPlaces.
    QTemporaryDir m_dir;

    // The cluster, or a skip saying why there is none.
    bool haveServer()
    {
        if (!m_cluster)
            return false;
        // Each test starts with the cluster's password in the environment and with no password
        // file.
        qputenv("PGPASSWORD", m_cluster->password().toUtf8());
        qunsetenv("PGPASSFILE");
        return true;
    }
    ServerAddress addressOf(const QString &database) const
    {
        return *ServerAddress::parse(m_cluster->address(database));
    }

private slots:
    void initTestCase()
    {
        // Returns without a skip so the address tests still run; init skips the rest one by one.
        if (PostgresCluster::binaryFolder().isEmpty())
            return; // the address tests run all the same
        m_cluster = std::make_unique<PostgresCluster>();
        QVERIFY2(m_cluster->start(), qPrintable(m_cluster->error()));
        QVERIFY2(m_cluster->createDatabase(u"records"_s), qPrintable(m_cluster->error()));
    }
    void cleanupTestCase() { m_cluster.reset(); }
    void init()
    {
        // The address tests are picked out by name, so a new test that needs no server must start
        // with "address".
        const bool needsServer = !QByteArray(QTest::currentTestFunction()).startsWith("address");
        if (needsServer && !haveServer())
            QSKIP(qPrintable(PostgresCluster::missingMessage()));
    }

    void addressForms_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<ServerAddress::Kind>("kind");
        QTest::addColumn<QString>("shown"); // the server's address as stored; the refusal's reason
        using K = ServerAddress::Kind;
        const QString password = u"数据库服务器地址中不能写密码，请把密码放在 ~/.pgpass 或服务文件中。"_s;
        const QString form =
            u"数据库服务器地址不正确，应为 postgresql://服务器[:端口]/数据库名[?sslmode=…] 或 service=服务名。"_s;
        QTest::newRow("file path") << u"/home/医生/超声.edb"_s << K::File << QString();
        QTest::newRow("relative file") << u"超声库.edb"_s << K::File << QString();
        QTest::newRow("file named like the scheme") << u"postgresql.edb"_s << K::File << QString();
        // Only the postgresql scheme and "service=" make a server address; libpq's key=value form
        // reads as a file name.
        QTest::newRow("a libpq connection string is a file name") << u"host=db dbname=x"_s << K::File << QString();
        QTest::newRow("host and database") << u"postgresql://db.hospital/超声"_s << K::Server
                                           << u"postgresql://db.hospital/超声"_s;
        QTest::newRow("every part") << u"postgres://room1@10.0.0.5:5433/records?sslmode=verify-full"_s << K::Server
                                    << u"postgresql://room1@10.0.0.5:5433/records?sslmode=verify-full"_s;
        QTest::newRow("IPv6 host") << u"postgresql://[::1]/records"_s << K::Server << u"postgresql://[::1]/records"_s;
        QTest::newRow("spaces around") << u"  postgresql://db/records "_s << K::Server << u"postgresql://db/records"_s;
        QTest::newRow("service") << u"service=ultrasound"_s << K::Server << u"service=ultrasound"_s;
        // A password anywhere in the address, even an empty one or a query parameter, gets its own
        // reason that points to ~/.pgpass.
        QTest::newRow("password") << u"postgresql://room1:secret@db/records"_s << K::BadServer << password;
        QTest::newRow("empty password") << u"postgresql://room1:@db/records"_s << K::BadServer << password;
        QTest::newRow("password parameter") << u"postgresql://db/records?password=secret"_s << K::BadServer
                                            << password;
        // The only query option allowed is one sslmode with a known value; anything else gets the
        // general form reason.
        QTest::newRow("other option") << u"postgresql://db/records?options=-csearch_path%3Dx"_s << K::BadServer
                                      << form;
        QTest::newRow("unknown encryption mode") << u"postgresql://db/records?sslmode=none"_s << K::BadServer << form;
        QTest::newRow("encryption mode twice")
            << u"postgresql://db/records?sslmode=require&sslmode=disable"_s << K::BadServer << form;
        QTest::newRow("no database") << u"postgresql://db/"_s << K::BadServer << form;
        QTest::newRow("no host") << u"postgresql:///records"_s << K::BadServer << form;
        QTest::newRow("deeper path") << u"postgresql://db/a/b"_s << K::BadServer << form;
        QTest::newRow("fragment") << u"postgresql://db/records#x"_s << K::BadServer << form;
        QTest::newRow("empty service") << u"service="_s << K::BadServer << form;
        QTest::newRow("service with more") << u"service=a host=evil"_s << K::BadServer << form;
    }
    void addressForms()
    {
        QFETCH(QString, given);
        QFETCH(ServerAddress::Kind, kind);
        QFETCH(QString, shown);
        // kindOf has to agree with what parse accepts or refuses.
        QCOMPARE(ServerAddress::kindOf(given), kind);
        QString why;
        const std::optional<ServerAddress> address = ServerAddress::parse(given, &why);
        if (kind == ServerAddress::Kind::Server) {
            QVERIFY(address);
            QCOMPARE(address->text(), shown);
            // The normal form parses back to an equal address, so a stored address reads back
            // unchanged.
            QCOMPARE(ServerAddress::parse(shown), address); // what is stored reads back the same
        } else if (kind == ServerAddress::Kind::BadServer) {
            QVERIFY(!address);
            QCOMPARE(why, shown);
        }
    }

    // The parts go to libpq one by one: a database name is a name, however
    // it reads.
    void databaseNameIsOnlyAName()
    {
        // A name that reads like libpq keywords. It goes into the address percent-encoded, and the
        // check is that it arrives decoded and opens that very database.
        const QString name = u"a host=elsewhere dbname=postgres"_s;
        QVERIFY2(m_cluster->createDatabase(name), qPrintable(m_cluster->error()));
        const std::optional<ServerAddress> address =
            ServerAddress::parse(u"postgresql://%1@%2:%3/"_s.arg(m_cluster->user(), m_cluster->host(),
                                                                 QString::number(m_cluster->port())) +
                                 u"a%20host%3Delsewhere%20dbname%3Dpostgres"_s);
        QVERIFY(address);
        QCOMPARE(address->database, name);
        PgConnection connection;
        QVERIFY2(connection.open(*address), qPrintable(connection.failure().detail));
        PgResult rows;
        QVERIFY(connection.exec("SELECT current_database()", {}, &rows));
        QCOMPARE(rows.text(0, 0), name);
    }

    void valuesAreBoundAndComeBack()
    {
        PgConnection connection;
        QVERIFY2(connection.open(addressOf(u"records"_s)), qPrintable(connection.failure().detail));
        QVERIFY(connection.exec("CREATE TABLE bound(n bigint, d double precision, t text, b bytea)"));
        const QString hostile = u"x'); DROP TABLE bound; --"_s;
        // A leading NUL, 0xff, a quote and a backslash; the length 6 is given because the bytes
        // start with a NUL.
        const QByteArray bytes("\x00\xff\x00'\\x", 6);
        // The last row has NULLs (invalid QVariants) beside an empty text.
        const QList<QList<QVariant>> rows = {
            {std::numeric_limits<qint64>::max(), 0.1, hostile, bytes},
            {-1, -2.5, u"超声所见：肝脏大小正常"_s, QByteArray()},
            {QVariant(), QVariant(), u""_s, QVariant()},
        };
        for (const QList<QVariant> &row : rows)
            QVERIFY2(connection.exec("INSERT INTO bound VALUES($1, $2, $3, $4)", row),
                     qPrintable(connection.failure().detail));
        PgResult read;
        // With NULLS LAST the rows come back as -1, then the largest qint64, then the NULL row.
        // Columns 4 and 5 show whether t and b are NULL.
        QVERIFY(connection.exec("SELECT n, d, t, b, t IS NULL, b IS NULL FROM bound ORDER BY n NULLS LAST", {},
                                &read));
        QCOMPARE(read.rows(), 3);
        QCOMPARE(read.value(0, 0), QVariant(qint64(-1)));
        QCOMPARE(read.value(0, 2), QVariant(u"超声所见：肝脏大小正常"_s));
        // An empty QByteArray is written as empty bytes and reads back that way, not as NULL.
        QCOMPARE(read.value(0, 3), QVariant(QByteArray("")));
        QCOMPARE(read.value(0, 5), QVariant(false)); // empty bytes are not NULL
        QCOMPARE(read.value(1, 0), QVariant(std::numeric_limits<qint64>::max()));
        QCOMPARE(read.value(1, 1), QVariant(0.1));
        QCOMPARE(read.value(1, 2), QVariant(hostile));
        QCOMPARE(read.value(1, 3), QVariant(bytes));
        // A NULL reads back as an invalid QVariant.
        QVERIFY(!read.value(2, 0).isValid());
        QCOMPARE(read.value(2, 2), QVariant(u""_s));
        QCOMPARE(read.value(2, 4), QVariant(false)); // an empty text is not NULL
        // Only the -2.5 row has d below 0; 0.1 does not, and a NULL d never compares true, so
        // exactly one row changes.
        QVERIFY(connection.exec("UPDATE bound SET n = n WHERE d < $1", {0.0}, &read));
        QCOMPARE(read.changedRows(), 1);
    }

    // The password comes from libpq's own places, and only from there.
    void passwordFromLibpqsPlaces_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("opens");
        QTest::newRow("PGPASSWORD") << u"environment"_s << true;
        QTest::newRow("password file") << u"file"_s << true;
        QTest::newRow("wrong password") << u"wrong"_s << false;
        QTest::newRow("none anywhere") << u"none"_s << false;
    }
    void passwordFromLibpqsPlaces()
    {
        QFETCH(QString, place);
        QFETCH(bool, opens);
        // The file is always written, empty except for the "file" row, and PGPASSFILE points to
        // it, so no other password file can count.
        const QString passFile = m_dir.filePath(u"pgpass"_s);
        QFile file(passFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (place == u"file"_s)
            file.write(u"%1:%2:*:%3:%4\n"_s
                           .arg(m_cluster->host(), QString::number(m_cluster->port()), m_cluster->user(),
                                m_cluster->password())
                           .toUtf8());
        file.close();
        // libpq ignores a password file that others can read, so only the owner may read it.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        if (place == u"environment"_s)
            qputenv("PGPASSWORD", m_cluster->password().toUtf8());
        else if (place == u"wrong"_s)
            qputenv("PGPASSWORD", "not-the-password");
        else
            qunsetenv("PGPASSWORD");

        PgConnection connection;
        QCOMPARE(connection.open(addressOf(u"records"_s)), opens);
        if (!opens) {
            // 28000 is a refused login. Wrong and missing passwords get the same reason, and the
            // wrong password never appears in the detail.
            QCOMPARE(connection.failure().sqlState, QByteArray("28000"));
            QCOMPARE(FailureReason::of(connection.failure()),
                     u"无法连接数据库服务器：服务器拒绝登录（用户名、密码或数据库名不正确，或本机没有为此地址保存密码）。"_s);
            QVERIFY(!connection.failure().detail.contains(u"not-the-password"_s));
        }
    }

    void serverThatIsNotThere()
    {
        ServerAddress address = addressOf(u"records"_s);
        address.port = 1; // only root may listen there, and nothing does
        PgConnection connection;
        QVERIFY(!connection.open(address));
        // A failed connect carries PgConnection's own CannotConnect state, and its reason starts
        // with the cannot-connect words.
        QCOMPARE(connection.failure().sqlState, QByteArray(PgConnection::CannotConnect));
        QVERIFY(FailureReason::of(connection.failure()).startsWith(u"无法连接数据库服务器："_s));
        // A connection that never opened refuses every statement.
        QVERIFY(!connection.exec("SELECT 1"));
    }

    // The role's or the database's settings do not move the session's
    // tables elsewhere.
    void sessionWorksInItsOwnSchema()
    {
        // The database's default search_path points at a decoy schema holding a "fields" table.
        // The session still reports public and a 10s lock_timeout, and the unqualified table is
        // not found.
        QVERIFY(m_cluster->createDatabase(u"elsewhere"_s));
        QVERIFY(m_cluster->psql(u"elsewhere"_s, u"CREATE SCHEMA decoy; CREATE TABLE decoy.fields(x int);"
                                                u"ALTER DATABASE elsewhere SET search_path = decoy, public"_s));
        PgConnection connection;
        QVERIFY(connection.open(addressOf(u"elsewhere"_s)));
        PgResult rows;
        QVERIFY(connection.exec("SELECT current_setting('search_path'), current_setting('lock_timeout')", {},
                                &rows));
        QCOMPARE(rows.text(0, 0), u"public"_s);
        QCOMPARE(rows.text(0, 1), u"10s"_s);
        QVERIFY(!connection.exec("SELECT x FROM fields"));
        QCOMPARE(connection.failure().sqlState, QByteArray("42P01")); // undefined table
    }

    // Last: the cluster is killed and started again.
    void connectionLostAndBack()
    {
        PgConnection connection;
        QVERIFY(connection.open(addressOf(u"records"_s)));
        // After the kill, the next statement fails as a lost connection, and the connection
        // reports itself closed.
        QVERIFY(m_cluster->kill());
        QVERIFY(!connection.exec("SELECT 1"));
        QCOMPARE(connection.failure().sqlState, QByteArray(PgConnection::ConnectionLost));
        QCOMPARE(FailureReason::of(connection.failure()),
                 u"无法连接数据库服务器：与服务器的连接已断开，请检查网络和服务器后再试。"_s);
        QVERIFY(!connection.isOpen());
        // reconnect fails while the cluster is down and succeeds once it runs again; search_path
        // reads public again after it.
        QVERIFY(!connection.reconnect());
        QVERIFY2(m_cluster->start(), qPrintable(m_cluster->error()));
        QVERIFY2(connection.reconnect(), qPrintable(connection.failure().detail));
        PgResult rows;
        QVERIFY(connection.exec("SELECT current_setting('search_path')", {}, &rows));
        QCOMPARE(rows.text(0, 0), u"public"_s);
    }
};

QTEST_GUILESS_MAIN(PgConnectionTest)
#include "PgConnectionTest.moc"
