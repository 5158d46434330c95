#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class RecordEngine;

// The examinations still to be sent to the picture archive, kept in the
// record database beside the records so that nothing waiting is lost when the
// program ends. One job is one filed examination: its DICOM objects, ready to
// send, each a row. The table is made only when the first job is queued.
namespace SendQueue {

// An object the archive refused this many times is kept as failed: not sent
// again until the doctor asks (retryFailed). Refusals are counted in the
// column `attempts` in units of RefusalUnit, above the count of failed tries.
inline constexpr int MaxRefusals = 3;
inline constexpr qint64 RefusalUnit = qint64(1) << 20;

struct QueuedObject {
    qint64 id = 0;
    QByteArray object; // a DICOM file (Part 10) in memory
};

struct Job {
    qint64 job = 0;
    QList<QueuedObject> objects;
};

// Each `error` is set to the reason in words a doctor can act on (FailureReason).
// Adds a job in one transaction; its number, or 0 on failure with `error` set.
qint64 add(RecordEngine &engine, const QString &alias, const QList<QByteArray> &objects, QString *error);
// The job to try next: the one tried least often, the oldest first, with
// only its objects not kept as failed; none (job 0) when nothing waits.
Job next(RecordEngine &engine, const QString &alias, QString *error);
// Forgets the objects that the archive took.
bool remove(RecordEngine &engine, const QString &alias, const QList<qint64> &ids, QString *error);
// Counts a failed attempt, so that the other jobs are tried first next time.
bool noteAttempt(RecordEngine &engine, const QString &alias, qint64 job, QString *error);
// Counts a refusal of each object; true in `nowFailed` when one of them has
// now been refused MaxRefusals times.
bool noteRefused(RecordEngine &engine, const QString &alias, const QList<qint64> &ids, bool *nowFailed,
                 QString *error);
// How many examinations are waiting to be sent; 0 when the database has no queue.
int waitingJobs(RecordEngine &engine, const QString &alias);
// How many examinations hold an object kept as failed.
int failedJobs(RecordEngine &engine, const QString &alias);
// Sends the failed objects again at the next try.
bool retryFailed(RecordEngine &engine, const QString &alias, QString *error);

// One examination in the queue, for the list the doctor sees.
struct JobSummary {
    qint64 job = 0;
    int objects = 0;
    bool failed = false;   // an object of it was refused MaxRefusals times
    QByteArray firstObject; // the report, for the patient's name and the date
};
QList<JobSummary> summary(RecordEngine &engine, const QString &alias);

} // namespace SendQueue
