/*
 * Starts an export from the page's two buttons and follows it to its end. run() asks for the file,
 * builds the filter from the date boxes, the department box and, for one person, the name and sex
 * fields, and starts an ExportJob; only one job exists at a time. While it runs, the export
 * buttons are disabled and a timer copies the job's counts into a progress dialog every 50 ms. The
 * job's finished signal leads to onFinished, which takes the result, drops the job and its dialog,
 * and reports in the hint line or a message box.
 */
#include "ExportController.h"

#include "ExportJob.h"
#include "FailureReason.h"
#include "FileDialogs.h"
#include "FindControl.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "RecordDatabaseSession.h"
#include "XlsxWorkbook.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// How often the progress bar follows the threads.
constexpr int ProgressMs = 50;

// The job's reason for the message; what the library or the system said goes to the error output.
QString reported(const ExportJob::Result &result)
{
    // The detail goes only to the error output; the reason returned is what the user sees.
    qWarning().noquote() << u"Export failure: "_s + result.detail;
    return result.reason;
}

} // namespace

ExportController::ExportController(const PageContext &context, QObject *parent)
    : QObject(parent), m_s(context), m_pump(new QTimer(this))
{
    m_pump->setInterval(ProgressMs);
    connect(m_pump, &QTimer::timeout, this, &ExportController::step);
    // Like the other department boxes it takes a typed name as well as one of its list.
    findControl<QComboBox>(m_s.window, u"导出科组合框"_s)->setEditable(true);
    connect(findControl<QPushButton>(m_s.window, u"导出全员按钮"_s), &QPushButton::clicked, this,
            &ExportController::exportAll);
    connect(findControl<QPushButton>(m_s.window, u"导出此人按钮"_s), &QPushButton::clicked, this,
            &ExportController::exportPerson);
}

ExportController::~ExportController()
{
    // The job's destructor cancels the worker and waits for it.
    delete m_job;
}

void ExportController::tell(const QString &text)
{
    m_s.messages->notify(m_s.window, u"提示"_s, text, MessageBoxes::Icon::None);
}

void ExportController::setButtonsEnabled(bool enabled)
{
    findControl<QPushButton>(m_s.window, u"导出全员按钮"_s)->setEnabled(enabled);
    findControl<QPushButton>(m_s.window, u"导出此人按钮"_s)->setEnabled(enabled);
}

void ExportController::exportAll()
{
    run(std::nullopt);
}

void ExportController::exportPerson()
{
    const QString name = findControl<QLineEdit>(m_s.window, u"姓名记录编辑框"_s)->text();
    // Without a name in the record view there is no person to export, and nothing happens.
    if (name.isEmpty())
        return;
    const QString sex = findControl<QLineEdit>(m_s.window, u"性别记录编辑框"_s)->text();
    // The sex field maps "男" to 1, "女" to 2 and anything else, an empty field included, to 0.
    run(SpreadsheetExport::Person{name, sex == u"男"_s ? 1 : sex == u"女"_s ? 2 : 0});
}

void ExportController::run(const std::optional<SpreadsheetExport::Person> &person)
{
    // A click while a job runs is ignored.
    if (m_job)
        return;
    const QString chosen = m_s.files->saveFile(m_s.window, u"导出EXCEL"_s, m_s.documentsFolder, u"EXCEL(*.xlsx)"_s);
    if (chosen.isEmpty())
        return;
    // The file written is the one WorkbookPath derives from the choice, so that path, not the
    // chosen one, is checked for being a folder.
    const QString path = SpreadsheetExport::WorkbookPath(chosen);
    if (QFileInfo(path).isDir()) {
        tell(u"导出失败：所选的是一个文件夹。"_s);
        return;
    }

    SpreadsheetExport::Filter filter;
    filter.first = findControl<QDateEdit>(m_s.window, u"时间段日期框1"_s)->date();
    filter.second = findControl<QDateEdit>(m_s.window, u"时间段日期框2"_s)->date();
    filter.department =
        SpreadsheetExport::DepartmentFilter(findControl<QComboBox>(m_s.window, u"导出科组合框"_s)->currentText());
    filter.person = person;
    m_s.database->makeCurrent();

    m_target = path;
    m_job = new ExportJob(m_s.database->engine(), filter, path);
    connect(m_job, &ExportJob::finished, this, &ExportController::onFinished);
    // A job that cannot start is deleted at once; only a reading failure gets its own message,
    // every other failure is reported as the folder not being writable.
    if (!m_job->start()) {
        const ExportJob::Result result = m_job->result();
        delete m_job;
        m_job = nullptr;
        tell(result.failure == ExportJob::Failure::Reading
                 ? u"导出失败：记录无法读取。\n原因："_s + reported(result)
                 : u"导出失败：无法在所选的文件夹中写入文件（文件夹不存在或只读），原有文件没有改动。\n原因："_s +
                       reported(result));
        return;
    }
    setButtonsEnabled(false);
    // The maximum is known once the reader has counted the examinations.
    m_progress = new QProgressDialog(u"正在导出…"_s, QString(), 0, 1, m_s.window);
    auto *cancel = new QPushButton(u"取消"_s, m_progress);
    cancel->setObjectName(u"导出取消按钮"_s);
    m_progress->setCancelButton(cancel);
    m_progress->setObjectName(u"导出进度框"_s);
    m_progress->setWindowTitle(u"导出EXCEL"_s);
    m_progress->setWindowModality(Qt::WindowModal);
    // The dialog appears only when the export is still running after ProgressDelayMs; without
    // autoClose and autoReset, reaching the maximum does not hide or reset it before the job
    // reports its end.
    m_progress->setMinimumDuration(ProgressDelayMs);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
    // Cancel only asks the job to stop; the end still arrives through finished and onFinished, as
    // Cancelled.
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        if (m_job)
            m_job->cancel();
    });
    m_pump->start();
}

void ExportController::step()
{
    if (!m_job) {
        m_pump->stop();
        return;
    }
    // total() stays negative until the examinations are counted, and the bar keeps its first range
    // until then.
    if (m_progress && m_job->total() >= 0) {
        // At least 1, so a period with no examinations still gives the bar a range; the value is
        // clamped so it never passes the maximum.
        m_progress->setMaximum(std::max(1, m_job->total()));
        m_progress->setValue(std::min(m_job->rowsWritten(), m_progress->maximum()));
    }
}

void ExportController::stop()
{
    if (!m_job)
        return;
    // Cancels the threads and waits for them; the old file stays as it was.
    endJob();
}

void ExportController::endJob()
{
    m_pump->stop();
    delete m_job;
    m_job = nullptr;
    if (m_progress) {
        m_progress->hide();
        // The dialog is hidden at once and deleted from the event loop; m_progress, a QPointer,
        // turns null then.
        m_progress->deleteLater();
    }
    setButtonsEnabled(true);
}

void ExportController::onFinished()
{
    if (!m_job)
        return;
    // Rows and total are read before endJob deletes the job that holds them.
    const ExportJob::Result result = m_job->waitForFinished();
    const int rows = m_job->rowsWritten();
    const int total = m_job->total();
    endJob();
    using F = ExportJob::Failure;
    switch (result.failure) {
    case F::None:
        m_s.hint->show(u"已导出%1条记录。"_s.arg(rows));
        return;
    case F::Cancelled:
        m_s.hint->show(u"导出已取消，原有文件没有改动。"_s);
        return;
    // A folder failure and a writing failure get the same message.
    case F::Folder:
    case F::Writing:
        tell(u"导出失败：文件无法写入（磁盘已满、文件夹只读或文件过大），原有文件没有改动。\n原因："_s +
             reported(result));
        return;
    case F::Replacing:
        tell(u"导出失败：无法替换原有文件，原有文件没有改动。\n原因："_s + reported(result));
        return;
    case F::TooMany:
        // One sheet row is the header, so the limit shown is MaxRows - 1 = 1,048,575 records.
        tell(u"导出失败：此时间段有%1条记录，超过了EXCEL工作表能容纳的%2行，请缩短时间段后分次导出。"_s.arg(total).arg(
            XlsxWorkbook::MaxRows - 1));
        return;
    case F::Reading:
        tell(u"导出失败：记录无法读取，原有文件没有改动。\n原因："_s + reported(result));
        return;
    }
}
