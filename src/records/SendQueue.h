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
// The job to try next: the one tried least often, the oldest first; none
// (job 0) when the queue is empty or absent.
Job next(RecordEngine &engine, const QString &alias, QString *error);
// Forgets the objects that the archive took.
bool remove(RecordEngine &engine, const QString &alias, const QList<qint64> &ids, QString *error);
// Counts a failed attempt, so that the other jobs are tried first next time.
bool noteAttempt(RecordEngine &engine, const QString &alias, qint64 job, QString *error);
// How many examinations are waiting; 0 when the database has no queue.
int waitingJobs(RecordEngine &engine, const QString &alias);

} // namespace SendQueue
