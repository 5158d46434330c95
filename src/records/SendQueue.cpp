/*
 * Keeps the send queue in the table send_queue, one row per object, grouped by a job number; the
 * table is made on the first add. Each call looks up the connection for the alias on the record
 * engine, and the writing calls each run in a transaction of their own. The column attempts holds
 * two counts at once: tries in its low part and refusals as multiples of RefusalUnit. next
 * therefore orders by tries alone, and a row counts as failed once its refusals reach MaxRefusals.
 */
#include "SendQueue.h"

#include "FailureReason.h"
#include "RecordEngine.h"
#include "RecordStorage.h"
#include "ServerSchema.h"
#include "StoreSql.h"

using namespace Qt::StringLiterals;

namespace {

using Row = StoreSql::Row;

QString notOpen()
{
    return u"记录数据库没有打开。"_s;
}

// The reason in words for the hint line; the database's own goes to the error output.
bool fail(StoreSql *sql, QString *error)
{
    if (error) {
        if (!sql)
            *error = notOpen();
        else if (sql->recordsBusy())
            *error = u"正在写入记录，稍后再试。"_s;
        else
            *error = FailureReason::reported(sql->failure());
    }
    return false;
}

QByteArray createSql(const StoreSql &sql)
{
    // The SQLite file layout supplies its own table definition; a server uses the layout's
    // optional table of that name.
    return sql.dialect() == StoreSql::Dialect::Sqlite ? RecordStorage::sendQueueTable().sql
                                                      : ServerSchema::optionalTableSql("send_queue");
}

// Runs `work` in a transaction of its own; the record engine has none open
// between its calls, and one still open means someone is writing records.
template <typename Work> bool inTransaction(StoreSql *sql, QString *error, Work work)
{
    // A null connection skips the transaction and goes straight to fail, which reports the
    // database as not open.
    return (sql && sql->transaction(work)) || fail(sql, error);
}

qint64 failedAt()
{
    // The attempts value at which a row counts as failed: 3 × 2^20 = 3145728. Each refusal adds
    // RefusalUnit + 1, so three refusals give 3145731 and pass it. Tries alone stay below it as
    // long as they number fewer than 2^20.
    return SendQueue::MaxRefusals * SendQueue::RefusalUnit;
}

} // namespace

namespace SendQueue {

qint64 add(RecordEngine &engine, const QString &alias, const QList<QByteArray> &objects, QString *error)
{
    StoreSql *sql = engine.Sql(alias);
    qint64 job = 0;
    const bool ok = inTransaction(sql, error, [&] {
        // The table is made inside the job's own transaction, so a failed add leaves no empty
        // table behind.
        if (!sql->hasTable("send_queue") && !sql->run(createSql(*sql)))
            return false;
        QList<Row> last;
        // One past the largest job number still in the table, 1 when it is empty.
        if (!sql->run("SELECT coalesce(max(job), 0) + 1 FROM send_queue", {}, &last) || last.isEmpty())
            return false;
        job = last.first().first().toLongLong();
        for (const QByteArray &object : objects) {
            if (!sql->run("INSERT INTO send_queue(job, object) VALUES(?1, ?2)", {job, object}))
                return false;
        }
        return true;
    });
    return ok ? job : 0;
}

Job next(RecordEngine &engine, const QString &alias, QString *error)
{
    Job result;
    StoreSql *sql = engine.Sql(alias);
    if (!sql) {
        fail(sql, error);
        return result;
    }
    if (!sql->hasTable("send_queue"))
        return result;
    QList<Row> picked;
    // Only rows not yet failed take part. The remainder modulo RefusalUnit drops the refusals: a
    // row at 1048578 (one refusal, one more try) sorts as 2 tries. Ties go to the lower job
    // number.
    if (!sql->run("SELECT job FROM send_queue WHERE attempts < ?1 GROUP BY job "
                  "ORDER BY max(attempts % ?2), job LIMIT 1",
                  {failedAt(), RefusalUnit}, &picked)) {
        fail(sql, error);
        return result;
    }
    if (picked.isEmpty())
        return result;
    const qint64 job = picked.first().first().toLongLong();
    QList<Row> objects;
    // Failed objects of the job are left out; ordering by id keeps the order they were queued in.
    if (!sql->run("SELECT id, object FROM send_queue WHERE job = ?1 AND attempts < ?2 ORDER BY id",
                  {job, failedAt()}, &objects)) {
        fail(sql, error);
        return result;
    }
    for (const Row &row : std::as_const(objects))
        result.objects.append({row.at(0).toLongLong(), row.at(1).toByteArray()});
    result.job = job;
    return result;
}

bool remove(RecordEngine &engine, const QString &alias, const QList<qint64> &ids, QString *error)
{
    StoreSql *sql = engine.Sql(alias);
    return inTransaction(sql, error, [&] {
        for (const qint64 id : ids) {
            if (!sql->run("DELETE FROM send_queue WHERE id = ?1", {id}))
                return false;
        }
        return true;
    });
}

bool noteAttempt(RecordEngine &engine, const QString &alias, qint64 job, QString *error)
{
    StoreSql *sql = engine.Sql(alias);
    return inTransaction(sql, error, [&] {
        // Failed rows are not raised, so retryFailed's test still finds them.
        return sql->run("UPDATE send_queue SET attempts = attempts + 1 WHERE job = ?1 AND attempts < ?2",
                        {job, failedAt()});
    });
}

bool noteRefused(RecordEngine &engine, const QString &alias, const QList<qint64> &ids, bool *nowFailed,
                 QString *error)
{
    StoreSql *sql = engine.Sql(alias);
    if (nowFailed)
        *nowFailed = false;
    return inTransaction(sql, error, [&] {
        for (const qint64 id : ids) {
            // One refusal and one try are counted together; rows already failed keep their value.
            if (!sql->run("UPDATE send_queue SET attempts = attempts + ?2 + 1 WHERE id = ?1 AND attempts < ?3",
                          {id, RefusalUnit, failedAt()}))
                return false;
            QList<Row> check;
            // The row is read after the update, so a row that was failed before also sets
            // nowFailed. An id no longer in the table gives no row.
            if (!sql->run("SELECT attempts >= ?2 FROM send_queue WHERE id = ?1", {id, failedAt()}, &check))
                return false;
            if (!check.isEmpty() && check.first().first().toBool() && nowFailed)
                *nowFailed = true;
        }
        return true;
    });
}

int failedJobs(RecordEngine &engine, const QString &alias)
{
    StoreSql *sql = engine.Sql(alias);
    QList<Row> count;
    if (!sql || !sql->hasTable("send_queue") ||
        !sql->run("SELECT count(DISTINCT job) FROM send_queue WHERE attempts >= ?1", {failedAt()}, &count) ||
        count.isEmpty())
        return 0;
    return int(count.first().first().toLongLong());
}

bool retryFailed(RecordEngine &engine, const QString &alias, QString *error)
{
    StoreSql *sql = engine.Sql(alias);
    // No table means nothing to retry, which counts as success; a missing connection is reported
    // by inTransaction.
    if (sql && !sql->hasTable("send_queue"))
        return true;
    return inTransaction(sql, error, [&] {
        // Resetting to 0 clears both the refusals and the tries, so next treats these jobs as
        // never tried.
        return sql->run("UPDATE send_queue SET attempts = 0 WHERE attempts >= ?1", {failedAt()});
    });
}

QList<JobSummary> summary(RecordEngine &engine, const QString &alias)
{
    QList<JobSummary> jobs;
    StoreSql *sql = engine.Sql(alias);
    QList<Row> rows;
    if (!sql || !sql->hasTable("send_queue") ||
        !sql->run("SELECT job, count(*), max(attempts) >= ?1, "
                  "(SELECT object FROM send_queue AS f WHERE f.job = q.job ORDER BY id LIMIT 1) "
                  "FROM send_queue AS q GROUP BY job ORDER BY job",
                  {failedAt()}, &rows))
        return jobs;
    for (const Row &row : std::as_const(rows))
        jobs.append({row.at(0).toLongLong(), int(row.at(1).toLongLong()), row.at(2).toBool(), row.at(3).toByteArray()});
    return jobs;
}

int waitingJobs(RecordEngine &engine, const QString &alias)
{
    StoreSql *sql = engine.Sql(alias);
    QList<Row> count;
    if (!sql || !sql->hasTable("send_queue") ||
        !sql->run("SELECT count(DISTINCT job) FROM send_queue WHERE attempts < ?1", {failedAt()}, &count) ||
        count.isEmpty())
        return 0;
    return int(count.first().first().toLongLong());
}

} // namespace SendQueue
