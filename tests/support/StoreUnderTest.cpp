/*
 * Picks the store once, from the environment, when the object is built, then hands out database
 * addresses and reads single integers straight from either store. On the server, start() must run
 * before address() or rawInt(), since both use the cluster it makes; the file store needs no
 * start. Server databases are made lazily and remembered in m_made, so each name is created at
 * most once per object.
 */
#include "StoreUnderTest.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

StoreUnderTest::StoreUnderTest() : m_onServer(qEnvironmentVariable("CHENGYING_RECORD_STORE") == u"server"_s) {}

bool StoreUnderTest::serverMissing() const
{
    return m_onServer && PostgresCluster::binaryFolder().isEmpty();
}

bool StoreUnderTest::start()
{
    // With the file store there is nothing to start, and a second call keeps the cluster that is
    // already running.
    if (!m_onServer || m_cluster)
        return true;
    m_cluster = std::make_unique<PostgresCluster>();
    if (!m_cluster->start()) {
        m_error = m_cluster->error();
        return false;
    }
    // libpq's own place for the password, inherited by child processes too.
    qputenv("PGPASSWORD", m_cluster->password().toUtf8());
    return true;
}

QString StoreUnderTest::address(const QString &name)
{
    if (!m_onServer)
        return m_dir.filePath(name);
    // A failed creation is only warned about, and the name is still recorded, so later calls for
    // it do not try again.
    if (!m_made.contains(name)) {
        if (!m_cluster->createDatabase(name))
            qWarning("%s", qPrintable(m_cluster->error()));
        m_made.insert(name);
    }
    return u"postgresql://%1@%2:%3/"_s.arg(m_cluster->user(), m_cluster->host(), QString::number(m_cluster->port())) +
           QString::fromLatin1(QUrl::toPercentEncoding(name));
}

qint64 StoreUnderTest::rawInt(const QString &name, const QByteArray &sql)
{
    if (m_onServer) {
        QString output;
        if (!m_cluster->psql(name, QString::fromUtf8(sql), &output) || output.trimmed().isEmpty())
            return -1;
        // The output is read as rows split by newlines and columns split by '|': from "42|x\n7|y"
        // the first field of the first line gives 42.
        return output.trimmed().section(u'\n', 0, 0).section(u'|', 0, 0).toLongLong();
    }
    QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        path += u".edb"_s;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    // SQLite accepts null in finalize and close, so both run whether or not the open or the
    // prepare succeeded.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}
