/*
 * Turns each filed examination into DICOM objects on a one-thread pool, adds them to the send
 * queue in the record database, then sends queued jobs to the archive one at a time, again on the
 * pool. queueExamination keeps the study in hand in m_current, so a later filing without
 * newExamination reuses its UIDs and sends only new pictures. onPrepared queues the built objects
 * and starts sendWaiting. sendWaiting and onSent then loop: m_sending allows one job in flight,
 * m_triedThisRound ends a round when the queue offers a job already tried, and a result is applied
 * only while the same database is open. checkIdle emits idle once nothing is being prepared or
 * sent.
 */
#include "ArchiveSender.h"

#include "Background.h"
#include "Clock.h"
#include "DicomNetwork.h"
#include "DicomSetup.h"
#include "HintLine.h"
#include "PictureFiles.h"
#include "ProcessValues.h"
#include "RecordDatabaseSession.h"
#include "RecordSchema.h"
#include "SendQueue.h"
#include "SettingsStore.h"
#include "StoreSender.h"
#include "StudyObjects.h"
#include "TextSpaces.h"

#include <QImage>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Fills the study from the form's texts with their spaces removed, then lets the chosen worklist
// entry replace the patient's identity, its request numbers and the study UID.
StudyDescription describe(const ExaminationEntry &entry, const std::optional<WorklistEntry> &chosen,
                          const QString &reportTitle, const QDateTime &now, const DicomSetup &setup)
{
    StudyDescription s;
    s.personName = withoutSpaces(entry.name);
    s.sex = entry.sexText;
    s.age = withoutSpaces(entry.age);
    s.ageUnit = entry.ageUnitCaption;
    s.examinationDate = entry.time.date();
    s.filedAt = now;
    s.examiningDoctor = withoutSpaces(entry.examiningDoctor);
    s.referringDoctor = withoutSpaces(entry.referringDoctor);
    s.department = withoutSpaces(entry.department);
    s.reportTitle = reportTitle;
    s.stationName = setup.stationName;
    s.institutionName = setup.institutionName;
    s.uidRoot = setup.uidRoot;
    if (chosen) {
        // The archive files the study under the patient the worklist named,
        // names with their parts and groups as the worklist sent them.
        if (!chosen->personName.isEmpty())
            s.personName = chosen->personName;
        // The worklist's name for the referring doctor is taken only when its display name,
        // without spaces, matches the form; a doctor retyped on the form keeps the form's text.
        if (!chosen->referringPersonName.isEmpty() && withoutSpaces(chosen->referringDoctor) == s.referringDoctor)
            s.referringDoctor = chosen->referringPersonName;
        s.patientId = chosen->patientId;
        s.birthDate = chosen->birthDate;
        s.accessionNumber = chosen->accessionNumber;
        s.studyInstanceUid = chosen->studyInstanceUid;
        s.requestedProcedureId = chosen->requestedProcedureId;
        s.stepId = chosen->stepId;
    }
    // Example: caption 住院号 and address " 0012 " give prefix + "0012"; an empty number, one over 40
    // characters or any other caption gives prefix + the filing time down to milliseconds.
    if (s.patientId.isEmpty()) {
        // The workstation's own: the prefix and the inpatient or outpatient
        // number when the form holds one, else the filing time.
        const QString number = withoutSpaces(entry.address);
        const bool isNumber = (entry.addressCaption == u"住院号"_s || entry.addressCaption == u"门诊号"_s) &&
                              !number.isEmpty() && number.size() <= 40;
        s.patientId = setup.patientIdPrefix + (isNumber ? number : now.toString(u"yyyyMMddHHmmsszzz"_s));
    }
    // Without an accession number the study ID is the filing time to the second.
    s.studyId = !s.accessionNumber.isEmpty() ? s.accessionNumber : now.toString(u"yyyyMMddHHmmss"_s);
    return s;
}

// What the worker hands back; onPrepared treats an empty object list as a failure and shows
// `error`.
struct Prepared {
    QList<QByteArray> objects;
    QString error;
};

// Wraps the store outcome so the worker returns one value.
struct Sent {
    StoreSender::Outcome outcome;
};

} // namespace

ArchiveSender::ArchiveSender(const PageContext &context, ReportSource reports, QObject *parent)
    : QObject(parent), m_s(context), m_reports(std::move(reports))
{
    // With one thread, preparing and sending jobs run one after another, never side by side.
    m_pool.setMaxThreadCount(1);
}

ArchiveSender::~ArchiveSender()
{
    // The flag is shared with running sends; waiting here keeps every worker job from outliving
    // the members it was given.
    m_stopping->store(true);
    m_pool.waitForDone();
}

// The queue lives in the record database, so every queue call needs a logged-in user and an open,
// writable database; otherwise counts read as zero and the list as empty.
bool ArchiveSender::databaseReady() const
{
    return m_s.values->LoggedIn && !m_s.database->path().isEmpty() && !m_s.database->isReadOnly();
}

int ArchiveSender::waitingCount() const
{
    return databaseReady() ? SendQueue::waitingJobs(m_s.database->engine(), RecordSchema::DatabaseAlias) : 0;
}

int ArchiveSender::failedCount() const
{
    return databaseReady() ? SendQueue::failedJobs(m_s.database->engine(), RecordSchema::DatabaseAlias) : 0;
}

QList<SendQueue::JobSummary> ArchiveSender::queueSummary() const
{
    return databaseReady() ? SendQueue::summary(m_s.database->engine(), RecordSchema::DatabaseAlias)
                           : QList<SendQueue::JobSummary>();
}

void ArchiveSender::retryFailed()
{
    if (!databaseReady())
        return;
    QString error;
    // Even when the queue cannot be updated the error is shown and a send round still starts.
    if (!SendQueue::retryFailed(m_s.database->engine(), RecordSchema::DatabaseAlias, &error))
        m_s.hint->show(u"发送队列无法更新："_s + error);
    emit queueChanged();
    sendWaiting();
}

void ArchiveSender::newExamination()
{
    // The next filing then gets new UIDs and sends all of its pictures.
    m_current.reset();
    m_sentPictures.clear();
}

void ArchiveSender::queueExamination(const ExaminationEntry &entry, const std::optional<WorklistEntry> &chosen,
                                     const QStringList &grabbed)
{
    // Settings are read at each filing, so a change in them applies to the next one.
    DicomSetup setup = DicomSetup::read(*m_s.settings);
    if (!setup.archive.on || !databaseReady())
        return;
    // UIDs below are made under the root ensureUidRoot returns, not the one just read.
    setup.uidRoot = DicomSetup::ensureUidRoot(*m_s.settings);
    StudyDescription study = describe(entry, chosen, m_s.values->ReportTitle, m_s.clock->now(), setup);
    QStringList pictures;
    // Same person name and no 新建 in between: the same study. A changed name starts another study
    // even without 新建.
    if (m_current && m_current->personName == study.personName) {
        // Filed again without 新建: the same study, a new version of the
        // report, and only the pictures grabbed since.
        study.patientId = m_current->patientId;
        study.studyId = m_current->studyId;
        study.studyInstanceUid = m_current->studyInstanceUid;
        study.studyTime = m_current->studyTime;
        study.reportSeriesUid = m_current->reportSeriesUid;
        study.seriesUid = m_current->seriesUid;
        // The report becomes the next version; picture numbers carry on from where the last filing
        // stopped.
        study.reportVersion = m_current->reportVersion + 1;
        study.firstPictureNumber = m_current->firstPictureNumber;
        for (const QString &path : grabbed) {
            if (!m_sentPictures.contains(path))
                pictures.append(path);
        }
    } else {
        m_sentPictures.clear();
        pictures = grabbed;
        // A study UID from the worklist is kept; the report series and the picture series each get
        // a new UID.
        if (study.studyInstanceUid.isEmpty())
            study.studyInstanceUid = StudyObjects::newUid(setup.uidRoot, 1);
        study.reportSeriesUid = StudyObjects::newUid(setup.uidRoot, 2);
        study.seriesUid = StudyObjects::newUid(setup.uidRoot, 2);
        study.studyTime = study.filedAt.time();
    }
    m_current = study;
    // Example: pictures numbered from 5 and three sent now, so the next filing numbers its
    // pictures from 8.
    m_current->firstPictureNumber = study.firstPictureNumber + int(pictures.size());
    m_sentPictures += pictures;
    // The report source runs here on the window's thread; only the supplier it returns runs on the
    // worker.
    ReportPdfSupplier report = m_reports(entry);
    // Captured so onPrepared can tell whether another database was opened while the objects were
    // made.
    const QString databasePath = m_s.database->path();
    // busy() stays true until onPrepared lowers this count.
    ++m_preparing;
    runInBackground(
        m_pool, this,
        [study, report, pictures] {
            Prepared p;
            const QByteArray pdf = report ? report() : QByteArray();
            QList<QImage> images;
            for (const QString &path : pictures) {
                // A grab just before filing may still be being written.
                QImage image;
                // Up to 20 reads 100 ms apart, about two seconds, until the bytes decode; a
                // picture that never decodes is still appended, as a null image.
                for (int attempt = 0; attempt < 20 && image.isNull(); ++attempt) {
                    if (attempt > 0)
                        QThread::msleep(100);
                    // Only a regular file of a picture's size is read: a FIFO in its place never blocks.
                    image = QImage::fromData(PictureFiles::readFile(path).bytes);
                }
                images.append(image);
            }
            p.objects = StudyObjects::build(study, pdf, images, &p.error);
            return p;
        },
        [this, databasePath](const Prepared &p) { onPrepared(databasePath, p.objects, p.error); });
}

void ArchiveSender::onPrepared(const QString &databasePath, const QList<QByteArray> &objects, const QString &error)
{
    --m_preparing;
    // Nothing was built: the filing is not queued at all and the reason is shown.
    if (objects.isEmpty()) {
        m_s.hint->show(u"本次检查未能发送到影像归档服务器："_s + error);
    } else if (!databaseReady() || m_s.database->path() != databasePath) {
        m_s.hint->show(u"数据库已更换，本次检查未加入发送队列。"_s);
    } else {
        QString queueError;
        // Adding zero jobs counts as a failure to queue.
        if (SendQueue::add(m_s.database->engine(), RecordSchema::DatabaseAlias, objects, &queueError) == 0) {
            m_s.hint->show(u"本次检查未能加入发送队列："_s + queueError);
        } else {
            emit queueChanged();
            sendWaiting();
        }
    }
    // Each path ends here, so idle can follow the last preparation.
    checkIdle();
}

void ArchiveSender::onDatabaseOpened()
{
    // Emitted even with the archive off, so the status counts follow the newly opened database.
    emit queueChanged();
    const DicomSetup setup = DicomSetup::read(*m_s.settings);
    if (!setup.archive.on || !databaseReady())
        return;
    if (SendQueue::waitingJobs(m_s.database->engine(), RecordSchema::DatabaseAlias) == 0)
        return;
    showWaiting();
    sendWaiting();
}

void ArchiveSender::sendWaiting()
{
    // A call during a send only notes it; onSent carries the round on by itself.
    if (m_sending) {
        m_sendAgain = true;
        return;
    }
    const DicomSetup setup = DicomSetup::read(*m_s.settings);
    if (!setup.archive.on || !databaseReady())
        return;
    // With settings that cannot reach the archive nothing is sent; the waiting count is shown with
    // the problem.
    if (const QString problem = setup.archive.problem(); !problem.isEmpty()) {
        showWaiting(u"设置有误："_s + problem);
        return;
    }
    QString error;
    const SendQueue::Job job = SendQueue::next(m_s.database->engine(), RecordSchema::DatabaseAlias, &error);
    // A zero job means nothing to send; a job already tried means the queue has come round again.
    // Either ends the round and clears the set for the next.
    if (job.job == 0 || m_triedThisRound.contains(job.job)) {
        m_triedThisRound.clear();
        if (!error.isEmpty())
            m_s.hint->show(u"发送队列无法读取："_s + error);
        checkIdle();
        return;
    }
    m_triedThisRound.insert(job.job);
    m_sending = true;
    QList<QByteArray> objects;
    QList<qint64> ids;
    // Objects and their queue ids stay in the same order, so the indices in the outcome map back
    // to queue rows.
    for (const SendQueue::QueuedObject &o : job.objects) {
        objects.append(o.object);
        ids.append(o.id);
    }
    const QString databasePath = m_s.database->path();
    // The worker holds its own share of the flag, so it stays valid for the whole send.
    auto stopping = m_stopping;
    runInBackground(
        m_pool, this,
        [setup, objects, stopping] {
            Sent s;
            // A stop asked before the worker starts skips the send and leaves an empty outcome.
            if (!stopping->load())
                s.outcome = StoreSender::send(setup.archive, setup.ownAeTitle, objects,
                                              DicomNetwork::DefaultTimeoutSeconds, stopping.get());
            return s;
        },
        [this, databasePath, job = job.job, ids](const Sent &s) {
            onSent(databasePath, job, ids, s.outcome);
        });
}

void ArchiveSender::onSent(const QString &databasePath, qint64 job, const QList<qint64> &ids,
                           const StoreSender::Outcome &outcome)
{
    const QList<int> &stored = outcome.stored;
    const QString &error = outcome.error;
    const QStringList &refused = outcome.refused;
    m_sending = false;
    // Another database was opened meanwhile: its queue is not this one; the
    // objects stay queued in theirs and go again later.
    if (!databaseReady() || m_s.database->path() != databasePath) {
        m_triedThisRound.clear();
        checkIdle();
        return;
    }
    RecordEngine &engine = m_s.database->engine();
    QList<qint64> done;
    // Indices outside the job are ignored.
    for (const int i : stored) {
        if (i >= 0 && i < ids.size())
            done.append(ids.at(i));
    }
    QString queueError;
    if (!done.isEmpty())
        SendQueue::remove(engine, RecordSchema::DatabaseAlias, done, &queueError);
    // A refusal is the archive's answer, not a failure to reach it: after a
    // few the object is kept as failed and shown, not sent for ever.
    QList<qint64> refusedIds;
    for (const int i : outcome.refusedIds) {
        if (i >= 0 && i < ids.size())
            refusedIds.append(ids.at(i));
    }
    bool nowFailed = false;
    // noteRefused sets nowFailed once this job has been refused often enough to be kept as failed.
    if (!refusedIds.isEmpty())
        SendQueue::noteRefused(engine, RecordSchema::DatabaseAlias, refusedIds, &nowFailed, nullptr);
    // Complete only when every object was stored and removed from the queue without error.
    const bool complete = done.size() == ids.size() && queueError.isEmpty();
    emit queueChanged();
    if (nowFailed) {
        m_triedThisRound.clear();
        m_sendAgain = false;
        m_s.hint->show(u"影像归档服务器多次拒收一份检查（%1），已停止重试；请点提示栏右端的发送状态查看。"_s.arg(
            refused.isEmpty() ? error : refused.first()));
        checkIdle();
        return;
    }
    if (!complete) {
        // A refusal was counted by noteRefused already, so only an unreached archive counts as an
        // attempt here.
        if (refusedIds.isEmpty())
            SendQueue::noteAttempt(engine, RecordSchema::DatabaseAlias, job, nullptr);
        m_triedThisRound.clear();
        m_sendAgain = false;
        // Only the part before the first "（" of a connection error is shown: "A（B）" shows as
        // "无法连接：A".
        showWaiting(!error.isEmpty()     ? u"无法连接："_s + error.section(u'（', 0, 0)
                    : !refused.isEmpty() ? refused.first()
                                         : queueError);
        checkIdle();
        return;
    }
    m_sendAgain = false;
    // All sent: the success hint ends the round; otherwise the next waiting job goes at once.
    if (SendQueue::waitingJobs(engine, RecordSchema::DatabaseAlias) == 0) {
        m_triedThisRound.clear();
        m_s.hint->show(u"检查已发送到影像归档服务器。"_s);
        checkIdle();
        return;
    }
    sendWaiting();
}

void ArchiveSender::showWaiting(const QString &reason)
{
    const int waiting = SendQueue::waitingJobs(m_s.database->engine(), RecordSchema::DatabaseAlias);
    if (waiting == 0)
        return;
    // Example: 3 waiting with reason "R" gives "3份检查等待发送到影像归档服务器（R），将在下次备案或登录时重试。"; with none
    // waiting nothing is shown.
    QString text = u"%1份检查等待发送到影像归档服务器"_s.arg(waiting);
    if (!reason.isEmpty())
        text += u"（"_s + reason + u"）"_s;
    m_s.hint->show(text + u"，将在下次备案或登录时重试。"_s);
}

void ArchiveSender::checkIdle()
{
    if (!busy())
        emit idle();
}

ArchiveSender::ReportSource plainReportSource(const ProcessValues &values)
{
    // `values` is captured by reference, so it must outlive the returned source; the texts are
    // copied into `r` at filing time, and the supplier makes the PDF later from that copy.
    return [&values](const ExaminationEntry &e) -> ReportPdfSupplier {
        SimpleReport r;
        r.title = values.ReportTitle;
        r.particulars = u"姓名：%1　性别：%2　年龄：%3%4　科室：%5　送检医师：%6　检查医师：%7　检查日期：%8"_s.arg(
            withoutSpaces(e.name), e.sexText, withoutSpaces(e.age), e.ageUnitCaption, withoutSpaces(e.department),
            withoutSpaces(e.referringDoctor), withoutSpaces(e.examiningDoctor),
            e.time.date().toString(u"yyyy-MM-dd"_s));
        r.findings = e.findings;
        r.impression = e.impression;
        r.remarks = e.remarks;
        return [r] { return simpleReportPdf(r); };
    };
}
