#include "BackupController.h"

#include "BackupGenerations.h"
#include "BackupJob.h"
#include "BackupProgressWindow.h"
#include "Clock.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "ProcessValues.h"
#include "RecordDatabaseSession.h"
#include "RecordEngine.h"
#include "SettingKeys.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr int ProgressWindowDelayMs = 1000;
constexpr int CloseWatchMs = 250;
const auto Running = u"正在备份…"_s;

} // namespace

BackupController::BackupController(const PageContext &context, QObject *parent)
    : QObject(parent), m_s(context), m_progressDelay(new QTimer(this)), m_closeWatch(new QTimer(this))
{
    m_closeWatch->setInterval(CloseWatchMs);
    connect(m_closeWatch, &QTimer::timeout, this, &BackupController::closeWhenDone);
    m_progressDelay->setSingleShot(true);
    m_progressDelay->setInterval(ProgressWindowDelayMs);
    connect(m_progressDelay, &QTimer::timeout, this, &BackupController::showProgressWindow);
}

QString BackupController::folder() const
{
    const QString database = QFileInfo(RecordEngine::withExtension(m_s.database->path())).absoluteFilePath();
    return RecordBackup::folderFor(database, m_s.settings->read(SettingKeys::BackupFolder));
}

void BackupController::onLoggedIn()
{
    if (!m_s.values->LoggedIn)
        return;
    const QString database = RecordEngine::withExtension(m_s.database->path());
    const QString today = BackupGenerations::copyName(RecordBackup::baseNameOf(database), m_s.clock->now().date());
    if (!QFileInfo::exists(QDir(folder()).filePath(today)))
        startBackup();
}

BackupJob *BackupController::startBackup()
{
    if (m_job && m_job->isRunning())
        return nullptr;
    RecordBackup::Request request;
    request.folder = folder();
    // A folder the settings name may be a share that is not mounted: never
    // make it, or the copies would land on the local disk unnoticed.
    request.createFolder = m_s.settings->read(SettingKeys::BackupFolder).trimmed().isEmpty();
    request.day = m_s.clock->now().date();
    BackupJob *job = m_s.database->startBackup(request, m_hooks);
    if (!job)
        return nullptr;
    m_job = job;
    connect(job, &BackupJob::finished, this, &BackupController::onFinished);
    connect(job, &BackupJob::progress, this, [this](int percent) {
        if (m_progress)
            m_progress->setValue(percent);
    });
    m_s.hint->show(Running);
    return job;
}

void BackupController::onFinished()
{
    auto *job = qobject_cast<BackupJob *>(sender());
    if (!job)
        return;
    const RecordBackup::Result &result = job->result();
    // Whatever the doctor was told while the copy ran (an export cancelled, a
    // record filed) is newer than the copy's end and stays on the hint line.
    const bool hintIsOurs = m_s.hint->text() == Running;
    switch (result.outcome) {
    case RecordBackup::Outcome::Done:
        if (hintIsOurs)
            m_s.hint->show(u"备份完成（"_s + m_s.clock->now().toString(u"yyyy-MM-dd HH:mm"_s) + u"）"_s);
        break;
    case RecordBackup::Outcome::Cancelled:
        if (hintIsOurs)
            m_s.hint->clear();
        break;
    default:
        if (hintIsOurs)
            m_s.hint->show(u"备份失败"_s);
        m_s.messages->notify(m_s.window, u"提示"_s, u"备份失败："_s + result.reason, MessageBoxes::Icon::Warning);
        break;
    }
    emit backupFinished();
    if (!m_closing)
        return;
    m_progressDelay->stop();
    if (m_progress)
        m_progress->hide();
    // Closed again from the event loop, not from inside the job's report.
    QTimer::singleShot(0, this, &BackupController::closeWhenDone);
}

void BackupController::closeWhenDone()
{
    if (!m_closing || (m_job && m_job->isRunning()))
        return;
    m_closeWatch->stop();
    if (m_progress)
        m_progress->hide();
    // A shutdown copy that this close starts turns it away once more and
    // comes back here when it has ended.
    m_closing = false;
    if (!m_s.window->close())
        waitBeforeClosing();
}

bool BackupController::readyToClose()
{
    if (m_job && m_job->isRunning()) {
        waitBeforeClosing();
        return false;
    }
    if (!m_shutdownBackupStarted && m_s.database->changedSinceBackup()) {
        m_shutdownBackupStarted = true;
        if (startBackup()) {
            waitBeforeClosing();
            return false;
        }
    }
    return true;
}

void BackupController::waitBeforeClosing()
{
    if (m_closing)
        return;
    m_closing = true;
    // Nothing new may be filed while the last copy is taken; the window
    // itself stays enabled, so that the progress window (its child) is not.
    for (QWidget *child : m_s.window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            child->setEnabled(false);
    }
    m_progressDelay->start();
    m_closeWatch->start();
    if (m_job)
        m_job->hurry();
}

void BackupController::showProgressWindow()
{
    if (!m_job || !m_job->isRunning())
        return;
    if (!m_progress)
        m_progress = new BackupProgressWindow(m_s.window);
    m_progress->show();
}
