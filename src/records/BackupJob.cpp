#include "BackupJob.h"

#include <QMetaObject>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxAttempts = 3;
constexpr int WorkerNice = 10;
constexpr int CopyShareOfProgress = 60;

} // namespace

BackupJob::BackupJob(sqlite3 *source, RecordBackup::Request request, std::function<qint64()> recordCount,
                     QObject *parent)
    : QObject(parent), m_source(source), m_request(std::move(request)), m_recordCount(std::move(recordCount))
{}

BackupJob::~BackupJob()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
}

bool BackupJob::start()
{
    if (m_running)
        return false;
    m_attempts = 0;
    m_cancel = false;
    return launch();
}

bool BackupJob::launch()
{
    ++m_attempts;
    if (!RecordBackup::takeSnapshot(m_source, &m_snapshot, m_recordCount ? m_recordCount() : -1)) {
        m_result = {RecordBackup::Outcome::Failed, u"读取记录数据库时出错。"_s, {}, {}};
        return false;
    }
    m_running = true;
    m_percent = -1;
    const int attempt = ++m_launch;
    RecordBackup::Hooks hooks = m_hooks;
    hooks.cancelled = [this, userCancelled = m_hooks.cancelled] {
        return m_cancel.load() || (userCancelled && userCancelled());
    };
    hooks.progress = [this, userProgress = m_hooks.progress](int copied, int total) {
        if (userProgress)
            userProgress(copied, total);
        // The check after the copy reads the whole copy again and takes about
        // as long; it has no progress of its own, so the copy fills only part
        // of the bar.
        const int percent = total > 0 ? int(qint64(copied) * CopyShareOfProgress / total) : CopyShareOfProgress;
        if (m_percent.exchange(percent) != percent)
            QMetaObject::invokeMethod(
                this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
    };
    m_worker = std::thread([this, attempt, hooks] {
        // The doctor's typing comes first: on a busy processor the copy
        // yields to the window's thread (a per-thread nice value on Linux).
        const pid_t tid = ::gettid();
        if (!m_hurried)
            setpriority(PRIO_PROCESS, tid, WorkerNice);
        m_workerTid = tid;
        if (m_hurried) // hurried before the number was known
            setpriority(PRIO_PROCESS, tid, 0);
        m_workerResult = RecordBackup::backUp(m_source, m_snapshot, m_request, hooks);
        QMetaObject::invokeMethod(
            this, [this, attempt] { onWorkerDone(attempt); }, Qt::QueuedConnection);
    });
    return true;
}

void BackupJob::onWorkerDone(int attempt)
{
    if (attempt != m_launch || attempt == m_reported)
        return;
    m_reported = attempt;
    if (m_worker.joinable())
        m_worker.join();
    if (m_workerResult.outcome == RecordBackup::Outcome::SourceChanged && m_attempts < MaxAttempts && !m_cancel &&
        launch())
        return;
    m_result = m_workerResult;
    if (m_result.outcome == RecordBackup::Outcome::SourceChanged) {
        m_result.outcome = RecordBackup::Outcome::Failed;
        m_result.reason = u"备份期间记录数据库一直在变动，请稍后再试。"_s;
    }
    m_running = false;
    emit finished();
}

void BackupJob::hurry()
{
    m_hurried = true;
    if (const pid_t tid = m_workerTid.load(); tid > 0 && m_running)
        setpriority(PRIO_PROCESS, tid, 0); // refused without the right to raise a priority: the copy goes on as it was
}

void BackupJob::waitForFinished()
{
    // Reported here; the queued report of each launch then finds nothing to do.
    while (m_running) {
        if (m_worker.joinable())
            m_worker.join();
        onWorkerDone(m_launch);
    }
}
