/*
 * Connects the diagnosis page's print button, its right-click paper menu and the record page's
 * print button. A click reads the page's controls into a ReportSnapshot on the window's thread. It
 * adds a PrintTarget (the default printer's name, the desktop report folder and a base file name
 * of the time and patient) and queues a job on the controller's own thread pool. The job runs
 * PrintJob::run at a lower priority and sends its PrintOutcome back as jobFinished, queued to this
 * thread, where showOutcome puts it on the hint line.
 */
#include "PrintController.h"

#include "Button.h"
#include "Canvas.h"
#include "Clock.h"
#include "HintLine.h"
#include "ProcessValues.h"
#include "RecordsPage.h"
#include "ReportFileName.h"
#include "SetPaper.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Nice value given to each job's thread; it is above the default of 0, so the thread gets less
// processor time when it competes with the window's thread.
constexpr int JobNiceness = 10;

QString boxText(const QPlainTextEdit *box)
{
    return box->toPlainText();
}

} // namespace

// The default lookup asks QPrinterInfo on every click, so a printer installed while the program
// runs is used by the next report.
PrintController::PrintController(const PageContext &context, const RecordsPage *records, QObject *parent)
    : QObject(parent), m_s(context), m_records(records),
      m_defaultPrinter([] { return QPrinterInfo::defaultPrinterName(); })
{
    // Jobs beyond the spare cores wait their turn rather than take the
    // window's core; a finished job's thread is soon given back.
    m_jobs.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
    m_jobs.setExpiryTimeout(5000);

    auto *diagnosis = control<Button>(u"打印诊断报告按钮"_s);
    connect(diagnosis, &QPushButton::clicked, this, &PrintController::PrintDiagnosisReport);
    auto *paperMenu = control<QMenu>(u"纸张右键"_s);
    connect(diagnosis, &Button::rightReleased, paperMenu, [paperMenu](const QPoint &at) { paperMenu->popup(at); });
    // The menu must hold at least two actions: the first passes false to SetPaper, the second
    // true.
    const QList<QAction *> papers = paperMenu->actions();
    connect(papers.at(0), &QAction::triggered, this, [this] { SetPaper(m_s, false); });
    connect(papers.at(1), &QAction::triggered, this, [this] { SetPaper(m_s, true); });

    connect(control<QPushButton>(u"打印记录报告按钮"_s), &QPushButton::clicked, this,
            &PrintController::PrintRecordReport);
    // Since jobFinished is emitted on this thread, showOutcome reaches the hint line only from the
    // thread that owns it.
    connect(this, &PrintController::jobFinished, this, &PrintController::showOutcome);
}

PrintController::~PrintController()
{
    // Each queued job captures this, so the controller may not go before the pool has run every
    // job.
    m_jobs.waitForDone();
}

QString PrintController::reportFolderName()
{
    return u"超声检查报告"_s;
}

ReportSnapshot PrintController::diagnosisSnapshot() const
{
    ReportSnapshot s;
    s.kind = ReportKind::Diagnosis;
    s.paperA4 = m_s.values->PaperA4;
    s.title = m_s.values->ReportTitle;
    s.name = control<QLineEdit>(u"姓名编辑框"_s)->text();
    s.sex = control<QLineEdit>(u"性别编辑框"_s)->text();
    s.age = control<QLineEdit>(u"年龄编辑框"_s)->text();
    s.ageUnit = control<QLabel>(u"岁标签"_s)->text();
    s.addressCaption = control<QLabel>(u"地址标签"_s)->text();
    s.address = control<QLineEdit>(u"地址编辑框"_s)->text();
    // Unlike the record snapshot, the department and both doctors come from combo boxes here, read
    // as their current text.
    s.department = control<QComboBox>(u"送检科室组合框"_s)->currentText();
    s.findings = boxText(control<QPlainTextEdit>(u"超声所见编辑框"_s));
    s.impression = boxText(control<QPlainTextEdit>(u"超声提示编辑框"_s));
    s.remarks = boxText(control<QPlainTextEdit>(u"备注编辑框"_s));
    s.date = control<QDateEdit>(u"检查日期框"_s)->date();
    s.referringDoctor = control<QComboBox>(u"送检医师组合框"_s)->currentText();
    s.examiningDoctor = control<QComboBox>(u"检查医师组合框"_s)->currentText();
    // A QImage copy shares its pixels until one side changes them, so the
    // board may take the next picture while the job prints this one.
    s.picture = control<Canvas>(u"模拟诊断画板"_s)->image();
    s.pictureBoard = control<Canvas>(u"诊断画板"_s)->size();
    return s;
}

ReportSnapshot PrintController::recordSnapshot() const
{
    ReportSnapshot s;
    s.kind = ReportKind::Record;
    s.paperA4 = m_s.values->PaperA4;
    s.title = m_s.values->ReportTitle;
    s.name = control<QLineEdit>(u"姓名记录编辑框"_s)->text();
    s.sex = control<QLineEdit>(u"性别记录编辑框"_s)->text();
    s.age = control<QLineEdit>(u"年龄记录编辑框"_s)->text();
    s.ageUnit = control<QLabel>(u"岁记录标签"_s)->text();
    s.addressCaption = control<QLabel>(u"地址记录标签"_s)->text();
    s.address = control<QLineEdit>(u"地址记录编辑框"_s)->text();
    s.department = control<QLineEdit>(u"科室记录编辑框"_s)->text();
    s.findings = boxText(control<QPlainTextEdit>(u"描述记录编辑框"_s));
    s.impression = boxText(control<QPlainTextEdit>(u"结论记录编辑框"_s));
    s.remarks = boxText(control<QPlainTextEdit>(u"备注记录编辑框"_s));
    s.date = control<QDateEdit>(u"记录日期框"_s)->date();
    s.referringDoctor = control<QLineEdit>(u"送检医师记录编辑框"_s)->text();
    s.examiningDoctor = control<QLineEdit>(u"检查医师记录编辑框"_s)->text();
    // The stored picture of the examination shown, as the record view
    // decoded it from that record when it showed it. Going back to the
    // database by record number would print another patient's picture once
    // deletions have renumbered the records.
    if (m_records->ShownRecordNumber() > 0)
        s.picture = control<Canvas>(u"记录画板"_s)->image();
    // The size is set even when no record is shown, in which case the picture stays a null image.
    s.pictureBoard = control<Canvas>(u"记录画板"_s)->size();
    return s;
}

void PrintController::PrintDiagnosisReport()
{
    start(diagnosisSnapshot());
}

void PrintController::PrintRecordReport()
{
    start(recordSnapshot());
}

void PrintController::start(const ReportSnapshot &snapshot)
{
    PrintTarget target;
    // With no lookup set the name stays empty, which sends the job down the PDF path.
    target.printerName = m_defaultPrinter ? m_defaultPrinter() : QString();
    target.pdfFolder = QDir(m_s.desktopFolder).filePath(reportFolderName());
    // The time has dots for colons and goes to the second, so two reports of one patient in one
    // second share a base name and savePdf numbers the second one.
    target.pdfBaseName =
        m_s.clock->now().toString(u"yyyy-MM-dd HH.mm.ss"_s) + u" "_s + ReportFileName::fromPatientName(snapshot.name);
    // The lambda copies the snapshot and target, so the page may change while the job runs; only
    // this is shared with the window's thread.
    m_jobs.start([this, snapshot, target] {
        // Below the window's thread: typing goes first, the page still gets done.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), JobNiceness);
        const PrintOutcome outcome = PrintJob::run(snapshot, target);
        // Queued to this thread; dropped if the controller is already gone.
        QMetaObject::invokeMethod(
            this, [this, outcome] { emit jobFinished(outcome); }, Qt::QueuedConnection);
    });
}

void PrintController::showOutcome(const PrintOutcome &outcome)
{
    // Failed carries PrintJob's reason; SavedPdf shows just the file name, as the folder is named
    // in the text.
    switch (outcome.kind) {
    case PrintOutcome::Kind::Printed:
        m_s.hint->show(u"报告已送往打印机“%1”。"_s.arg(outcome.printerName));
        break;
    case PrintOutcome::Kind::SavedPdf:
        m_s.hint->show(u"未安装打印机，报告已存入桌面“%1”文件夹：%2"_s.arg(reportFolderName(),
                                                                           QFileInfo(outcome.pdfPath).fileName()));
        break;
    case PrintOutcome::Kind::Failed:
        m_s.hint->show(u"报告未能打印：%1。"_s.arg(outcome.error));
        break;
    }
}
