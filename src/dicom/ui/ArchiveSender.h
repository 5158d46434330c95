#pragma once

#include "Filing.h"
#include "PageContext.h"
#include "SendQueue.h"
#include "SimpleReportPdf.h"
#include "StoreSender.h"
#include "StudyObjects.h"
#include "WorklistQuery.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// Sends filed examinations to the picture archive in the background: the
// DICOM objects are made off the window's thread, queued in the record
// database, then sent; what the archive did not take stays queued and is
// tried again at the next filing and after the next login. The hint line
// says how many examinations are waiting. Nothing happens while the archive
// is switched off.
struct ProcessValues;

class ArchiveSender final : public QObject {
    Q_OBJECT
public:
    // Gives the report PDF of the examination just filed; called on the
    // window's thread at filing time, its result runs on a worker.
    using ReportSource = std::function<ReportPdfSupplier(const ExaminationEntry &)>;

    ArchiveSender(const PageContext &context, ReportSource reports, QObject *parent = nullptr);
    ~ArchiveSender() override;

    // After a filing: `chosen` is the worklist entry the form was filled
    // from, `pictures` the files grabbed for this examination.
    void queueExamination(const ExaminationEntry &entry, const std::optional<WorklistEntry> &chosen,
                          const QStringList &pictures);
    // Sends what is waiting; does nothing while a send runs (it goes on by itself).
    void sendWaiting();
    // The record database was opened: say what waits and send it.
    void onDatabaseOpened();

    bool busy() const { return m_preparing > 0 || m_sending; }
    // 新建: the next filing is another examination. Until then a filing again
    // sends its report as a new version in the same study, and only the
    // pictures not sent yet.
    void newExamination();

    // The queue of the open database: examinations waiting, and those kept as
    // failed after the archive refused them; the list for the doctor.
    int waitingCount() const;
    int failedCount() const;
    QList<SendQueue::JobSummary> queueSummary() const;
    // Sends the failed examinations again.
    void retryFailed();

signals:
    // Nothing is being made or sent any more (tests wait for it).
    void idle();
    // The queue may hold other examinations than before (SendStatus counts them).
    void queueChanged();

private:
    void onPrepared(const QString &databasePath, const QList<QByteArray> &objects, const QString &error);
    void onSent(const QString &databasePath, qint64 job, const QList<qint64> &ids,
                const StoreSender::Outcome &outcome);
    void showWaiting(const QString &reason = {});
    bool databaseReady() const;
    void checkIdle();

    PageContext m_s;
    ReportSource m_reports;
    // The examination in hand as last sent (its UIDs, the next numbers) and
    // the pictures sent with it.
    std::optional<StudyDescription> m_current;
    QStringList m_sentPictures;
    int m_preparing = 0;
    bool m_sending = false;
    bool m_sendAgain = false;
    QSet<qint64> m_triedThisRound;
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
    // Last: waited for before anything above goes.
    QThreadPool m_pool;
};

// The report pages of a plain one-page report of the filed texts
// (simpleReportPdf), titled with the report title in `values`.
ArchiveSender::ReportSource plainReportSource(const ProcessValues &values);
