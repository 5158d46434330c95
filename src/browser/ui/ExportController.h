#pragma once

#include "PageContext.h"
#include "SpreadsheetExport.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include <optional>

class ExportJob;
class QTimer;

// "导出全员" and "导出此人": the examinations of the period between the two
// date boxes (either order), of the department in `导出科组合框` (typed or
// chosen; "所有科" takes all) and, for "导出此人", of the patient in the
// record view, written to an Excel workbook chosen in a save dialog. The
// records are read in slices between window events and the workbook is
// written on a worker thread; an export that takes more than a moment shows
// a progress bar with a cancel button. The chosen file is replaced only by a
// complete new workbook.
class ExportController final : public QObject {
    Q_OBJECT
public:
    explicit ExportController(const PageContext &context, QObject *parent = nullptr);
    ~ExportController() override;

    void exportAll();
    void exportPerson();
    bool isRunning() const { return m_job != nullptr; }
    // Cancels a running export without a word (the database is closing) and
    // waits for its threads.
    void stop();
    QProgressDialog *progress() const { return m_progress; }

    static constexpr int ProgressDelayMs = 500;

private:
    void run(const std::optional<SpreadsheetExport::Person> &person);
    void step();
    void onFinished();
    // Drops the job (cancelling and waiting for it while it runs) and its progress window.
    void endJob();
    void setButtonsEnabled(bool enabled);
    void tell(const QString &text);

    PageContext m_s;
    ExportJob *m_job = nullptr;
    QTimer *m_pump;
    QPointer<QProgressDialog> m_progress;
    QString m_target;
};
