#pragma once

#include "SpreadsheetExport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RecordEngine;

class RowCursor;
namespace AtomicFile {
class PendingFile;
}

// Writes the rows of the examinations a filter chooses into a workbook. A
// reader thread counts and reads the records through a cursor of its own on
// the database's connection, a writer thread writes the workbook, so the
// window only shows the progress and never waits for either. The workbook is
// made under a temporary name beside the target, read back when finished, and
// renamed over the target only when it holds every row: a failure or a
// cancel leaves an existing file as it was.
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
        TooMany, // more rows than a worksheet holds; count() says how many
    };
    struct Result {
        Failure failure = Failure::None;
        QString reason; // in words a doctor can act on
        QString detail; // what the engine, the library or the system said, for the error output
        bool ok() const { return failure == Failure::None; }
    };

    // Starts nothing yet; the engine must stay open while the job runs.
    ExportJob(RecordEngine &engine, const SpreadsheetExport::Filter &filter, const QString &targetPath,
              QObject *parent = nullptr);
    // Cancels a running job and waits for its threads.
    ~ExportJob() override;

    // Makes the temporary file and the cursor, and starts both threads.
    bool start();
    void cancel();

    // How many examinations the filter chose; -1 until they were counted.
    int total() const { return m_total.load(); }
    int rowsWritten() const { return m_written.load(); }
    bool isFinished() const { return m_finished.load(); }
    // Blocks until both threads are done.
    Result waitForFinished();
    // Valid once finished.
    Result result() const;
    // Where the workbook is written until it is done.
    QString temporaryPath() const { return m_tempPath; }

signals:
    // From the writer, once; queued to the job's thread.
    void finished();

private:
    // Rows handed to the writer as their cells' UTF-8 texts, each ended by a
    // zero, in one buffer: one allocation per batch crosses the threads.
    struct Batch {
        QByteArray text;
        std::vector<qsizetype> cells; // start of each cell in text, ColumnCount per row
        bool empty() const { return cells.empty(); }
    };
    void read();
    void work();
    void push(Batch batch, bool last);
    // Stops both threads with the reader's reason; the writer throws away what it wrote.
    void stopReading(Failure failure, const QString &reason, const QString &detail);
    void finishWith(Failure failure, const QString &reason = {}, const QString &detail = {});
    // A failed write of the workbook file, told by the system's error number.
    void finishWithFileError(Failure failure, int systemErrno, const QString &what);

    RecordEngine &m_engine;
    SpreadsheetExport::Filter m_filter;
    QString m_target;
    QString m_tempPath;
    std::unique_ptr<RowCursor> m_cursor;
    std::unique_ptr<AtomicFile::PendingFile> m_file;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_queue;
    bool m_end = false;
    Result m_result;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_total{-1};
    std::atomic<int> m_written{0};
    std::thread m_reader;
    std::thread m_worker;
};
