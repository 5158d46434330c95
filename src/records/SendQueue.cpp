#include "SendQueue.h"

#include "FailureReason.h"
#include "RecordEngine.h"
#include "RecordStorage.h"
#include "SqlStatement.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

QString notOpen()
{
    return u"记录数据库没有打开。"_s;
}

// The reason in words for the hint line; SQLite's own goes to the error output.
bool fail(sqlite3 *db, QString *error)
{
    if (error)
        *error = db ? FailureReason::reported(SqlStatement::failureOf(db)) : notOpen();
    return false;
}

bool hasTable(sqlite3 *db)
{
    SqlStatement s(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'send_queue'");
    return s.step() == SQLITE_ROW;
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs `work` in a transaction of its own; the record engine has none open
// between its calls, and one still open means someone is writing records.
template <typename Work> bool inTransaction(sqlite3 *db, QString *error, Work work)
{
    if (!db || !sqlite3_get_autocommit(db)) {
        if (error)
            *error = db ? u"正在写入记录，稍后再试。"_s : notOpen();
        return false;
    }
    if (!exec(db, "BEGIN IMMEDIATE"))
        return fail(db, error);
    if (!work() || !exec(db, "COMMIT")) {
        fail(db, error);
        exec(db, "ROLLBACK");
        return false;
    }
    return true;
}

qint64 failedAt()
{
    return SendQueue::MaxRefusals * SendQueue::RefusalUnit;
}

} // namespace

namespace SendQueue {

qint64 add(RecordEngine &engine, const QString &alias, const QList<QByteArray> &objects, QString *error)
{
    sqlite3 *db = engine.WritableConnection(alias);
    qint64 job = 0;
    const bool ok = inTransaction(db, error, [&] {
        if (!hasTable(db) && !exec(db, RecordStorage::sendQueueTable().sql.constData()))
            return false;
        SqlStatement last(db, "SELECT coalesce(max(job), 0) + 1 FROM send_queue");
        if (last.step() != SQLITE_ROW)
            return false;
        job = last.columnInt(0);
        SqlStatement insert(db, "INSERT INTO send_queue(job, object) VALUES(?1, ?2)");
        for (const QByteArray &object : objects) {
            insert.bindInt(1, job);
            insert.bindBlob(2, object);
            if (!insert.exec())
                return false;
        }
        return true;
    });
    return ok ? job : 0;
}

Job next(RecordEngine &engine, const QString &alias, QString *error)
{
    Job result;
    sqlite3 *db = engine.Connection(alias);
    if (!db) {
        fail(db, error);
        return result;
    }
    if (!hasTable(db))
        return result;
    SqlStatement pick(db, "SELECT job FROM send_queue WHERE attempts < ?1 GROUP BY job "
                          "ORDER BY max(attempts % ?2), job LIMIT 1");
    pick.bindInt(1, failedAt());
    pick.bindInt(2, RefusalUnit);
    const int rc = pick.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            fail(db, error);
        return result;
    }
    const qint64 job = pick.columnInt(0);
    SqlStatement objects(db, "SELECT id, object FROM send_queue WHERE job = ?1 AND attempts < ?2 ORDER BY id");
    objects.bindInt(1, job);
    objects.bindInt(2, failedAt());
    int step;
    while ((step = objects.step()) == SQLITE_ROW)
        result.objects.append({objects.columnInt(0), objects.columnBlob(1)});
    if (step != SQLITE_DONE) {
        fail(db, error);
        result.objects.clear();
        return result;
    }
    result.job = job;
    return result;
}

bool remove(RecordEngine &engine, const QString &alias, const QList<qint64> &ids, QString *error)
{
    sqlite3 *db = engine.WritableConnection(alias);
    return inTransaction(db, error, [&] {
        SqlStatement del(db, "DELETE FROM send_queue WHERE id = ?1");
        for (const qint64 id : ids) {
            del.bindInt(1, id);
            if (!del.exec())
                return false;
        }
        return true;
    });
}

bool noteAttempt(RecordEngine &engine, const QString &alias, qint64 job, QString *error)
{
    sqlite3 *db = engine.WritableConnection(alias);
    return inTransaction(db, error, [&] {
        SqlStatement update(db, "UPDATE send_queue SET attempts = attempts + 1 WHERE job = ?1 AND attempts < ?2");
        update.bindInt(1, job);
        update.bindInt(2, failedAt());
        return update.exec();
    });
}

bool noteRefused(RecordEngine &engine, const QString &alias, const QList<qint64> &ids, bool *nowFailed,
                 QString *error)
{
    sqlite3 *db = engine.WritableConnection(alias);
    if (nowFailed)
        *nowFailed = false;
    return inTransaction(db, error, [&] {
        SqlStatement update(db, "UPDATE send_queue SET attempts = attempts + ?2 + 1 WHERE id = ?1 AND attempts < ?3");
        SqlStatement check(db, "SELECT attempts >= ?2 FROM send_queue WHERE id = ?1");
        for (const qint64 id : ids) {
            update.bindInt(1, id);
            update.bindInt(2, RefusalUnit);
            update.bindInt(3, failedAt());
            if (!update.exec())
                return false;
            check.bindInt(1, id);
            check.bindInt(2, failedAt());
            if (check.step() == SQLITE_ROW && check.columnInt(0) != 0 && nowFailed)
                *nowFailed = true;
            check.reset();
        }
        return true;
    });
}

int failedJobs(RecordEngine &engine, const QString &alias)
{
    sqlite3 *db = engine.Connection(alias);
    if (!db || !hasTable(db))
        return 0;
    SqlStatement count(db, "SELECT count(DISTINCT job) FROM send_queue WHERE attempts >= ?1");
    count.bindInt(1, failedAt());
    return count.step() == SQLITE_ROW ? int(count.columnInt(0)) : 0;
}

bool retryFailed(RecordEngine &engine, const QString &alias, QString *error)
{
    sqlite3 *db = engine.WritableConnection(alias);
    if (db && !hasTable(db))
        return true;
    return inTransaction(db, error, [&] {
        SqlStatement update(db, "UPDATE send_queue SET attempts = 0 WHERE attempts >= ?1");
        update.bindInt(1, failedAt());
        return update.exec();
    });
}

QList<JobSummary> summary(RecordEngine &engine, const QString &alias)
{
    QList<JobSummary> jobs;
    sqlite3 *db = engine.Connection(alias);
    if (!db || !hasTable(db))
        return jobs;
    SqlStatement s(db, "SELECT job, count(*), max(attempts) >= ?1, "
                       "(SELECT object FROM send_queue AS f WHERE f.job = q.job ORDER BY id LIMIT 1) "
                       "FROM send_queue AS q GROUP BY job ORDER BY job");
    s.bindInt(1, failedAt());
    while (s.step() == SQLITE_ROW)
        jobs.append({s.columnInt(0), int(s.columnInt(1)), s.columnInt(2) != 0, s.columnBlob(3)});
    return jobs;
}

int waitingJobs(RecordEngine &engine, const QString &alias)
{
    sqlite3 *db = engine.Connection(alias);
    if (!db || !hasTable(db))
        return 0;
    SqlStatement count(db, "SELECT count(DISTINCT job) FROM send_queue WHERE attempts < ?1");
    count.bindInt(1, failedAt());
    return count.step() == SQLITE_ROW ? int(count.columnInt(0)) : 0;
}

} // namespace SendQueue
