#pragma once

#include "SpreadsheetExport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class RecordEngine;

// Writes the rows of chosen examinations into a workbook. The caller's
// thread reads the records in slices (the database belongs to it), a worker
// thread writes the workbook, so neither waits for the other for long and
// the window stays responsive. The workbook is made under a temporary name
// beside the target and renamed over it only when it is complete: a failure
// or a cancel leaves an existing file as it was.
class ExportJob final : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        None,
        Cancelled,
        Folder,  // the folder takes no new file (missing, read-only)
        Reading, // a record could not be read
        Writing, // the workbook could not be written (disk full, a file-size limit)
        Replacing,
    };
    struct Result {
        Failure failure = Failure::None;
        QString reason; // in words a doctor can act on
        QString detail; // what the engine, the library or the system said, for the error output
        bool ok() const { return failure == Failure::None; }
    };

    ExportJob(RecordEngine &engine, std::vector<int> recordNumbers, const QString &targetPath,
              QObject *parent = nullptr);
    // Cancels a running job and waits for its worker.
    ~ExportJob() override;

    // Makes the temporary file and starts the worker with the header row.
    bool start();
    // Reads rows for about `budgetMs` and hands them over; true while rows
    // remain to be read. Waits (within the budget) while the worker is behind.
    bool readMore(int budgetMs);
    void cancel();

    int total() const { return int(m_numbers.size()); }
    int rowsWritten() const { return m_written.load(); }
    bool isFinished() const { return m_finished.load(); }
    // Blocks until the worker is done (after every row was read, or a cancel).
    Result waitForFinished();
    // Valid once finished.
    Result result() const;
    QString temporaryPath() const { return m_tempPath; }

signals:
    // From the worker, once; queued to the job's thread.
    void finished();

private:
    // Rows handed to the worker as their cells' UTF-8 texts, each ended by a
    // zero, in one buffer: one allocation per batch crosses the threads.
    struct Batch {
        QByteArray text;
        std::vector<qsizetype> cells; // start of each cell in text, ColumnCount per row
        bool empty() const { return cells.empty(); }
    };
    void work();
    void push(Batch batch, bool last);
    void finishWith(Failure failure, const QString &reason = {}, const QString &detail = {});
    // A failed write of the workbook file, told by the system's error number.
    void finishWithFileError(Failure failure, int systemErrno, const QString &what);

    RecordEngine &m_engine;
    SpreadsheetExport::RowReader m_reader;
    std::vector<int> m_numbers;
    QString m_target;
    QString m_tempPath;
    size_t m_next = 0; // next record to read
    int m_recordsAtStart = 0;
    bool m_allQueued = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_queue;
    bool m_end = false;
    Result m_result;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_written{0};
    std::thread m_worker;
};
