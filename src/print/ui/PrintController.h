#pragma once

#include "FindControl.h"
#include "PageContext.h"
#include "PrintJob.h"
#include "ReportSnapshot.h"

#include <QObject>
#include <QThreadPool>

#include <functional>

class RecordsPage;

// The two "打印报告" buttons and the paper menu. A click copies what the page
// shows into a snapshot on this thread and prints it on a worker thread of
// its own, so the doctor goes on typing while the printer works; without an
// installed printer the page becomes a PDF file in the folder "超声检查报告"
// on the desktop. The right button released on the diagnosis page's button
// opens the paper menu "纸张右键".
class PrintController final : public QObject {
    Q_OBJECT
public:
    PrintController(const PageContext &context, const RecordsPage *records, QObject *parent = nullptr);
    // Waits for the jobs still running: a page that was asked for is finished.
    ~PrintController() override;

    void PrintDiagnosisReport();
    void PrintRecordReport();

    // What the two buttons print, read from the controls now.
    ReportSnapshot diagnosisSnapshot() const;
    ReportSnapshot recordSnapshot() const;

    // The default printer's name, empty when none is installed; tests and
    // demonstrations name none.
    void setPrinterLookup(std::function<QString()> lookup) { m_defaultPrinter = std::move(lookup); }
    // True when every job ended within the time.
    bool waitForJobs(int msecs) { return m_jobs.waitForDone(msecs); }

    static QString reportFolderName();

signals:
    // On this thread, after the job ended.
    void jobFinished(const PrintOutcome &outcome);

private:
    void start(const ReportSnapshot &snapshot);
    void showOutcome(const PrintOutcome &outcome);
    template <typename T> T *control(const QString &name) const { return findControl<T>(m_s.window, name); }

    PageContext m_s;
    const RecordsPage *m_records;
    std::function<QString()> m_defaultPrinter;
    QThreadPool m_jobs;
};
