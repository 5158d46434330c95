/*
 * start clears leftovers, opens a pending file beside the target and a row cursor, then starts a
 * writer thread running work and a reader thread running read. The reader counts the rows, refuses
 * more than a worksheet holds, and packs each row's cells into batches handed through a queue that
 * holds at most MaxQueued of them. The writer writes the header row, drains the queue row by row,
 * closes the workbook, reads it back to check every row is there and only then commits it over the
 * target. Queue, end mark and result are shared under m_mutex with m_changed for waking; cancel,
 * total and progress are atomics, and the first failure recorded is the one reported.
 */
#include "ExportJob.h"

#include "AtomicFile.h"
#include "FailureReason.h"
#include "RecordEngine.h"
#include "RowCursor.h"
#include "XlsxCheck.h"
#include "XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Row ids per slice of the cursor, rows per hand-over, and hand-overs the
// writer may fall behind by.
constexpr qint64 SliceRows = 8192;
// The reader waits while four batches are queued, so at most 4 × 2048 rows wait besides the batch
// being filled.
constexpr size_t BatchRows = 2048;
constexpr size_t MaxQueued = 4;

} // namespace

ExportJob::ExportJob(RecordEngine &engine, const SpreadsheetExport::Filter &filter, const QString &targetPath,
                     QObject *parent)
    : QObject(parent), m_engine(engine), m_filter(filter), m_target(targetPath)
{}

ExportJob::~ExportJob()
{
    // Cancel wakes both threads; they are joined before the cursor goes because the reader uses
    // it, and before the file because the writer commits through it.
    cancel();
    if (m_reader.joinable())
        m_reader.join();
    if (m_worker.joinable())
        m_worker.join();
    m_cursor.reset();
    // An unfinished workbook goes with its file.
    m_file.reset();
}

bool ExportJob::start()
{
    // What a killed export left beside this target goes first.
    AtomicFile::removeLeftovers(m_target);
    // Made beside the target, so that the rename stays on one file system;
    // without a name while it is written where the file system allows.
    m_file = std::make_unique<AtomicFile::PendingFile>(m_target);
    // Cleared so a failed open that sets no errno is reported as EIO.
    errno = 0;
    if (!m_file->open()) {
        const int error = errno;
        std::lock_guard lock(m_mutex);
        m_result = {Failure::Folder, FailureReason::ofFile(error),
                    QString::fromLocal8Bit(strerror(error ? error : EIO))};
        m_finished = true;
        return false;
    }
    m_tempPath = m_file->writePath();
    m_cursor = m_engine.StartRowRead(SpreadsheetExport::ConditionOf(m_filter), SpreadsheetExport::FieldNames(),
                                     SliceRows);
    if (!m_cursor) {
        const DatabaseFailure failure = m_engine.lastFailure();
        m_file->discard();
        std::lock_guard lock(m_mutex);
        m_result = {Failure::Reading, FailureReason::of(failure), failure.detail};
        m_finished = true;
        return false;
    }
    m_worker = std::thread([this] { work(); });
    m_reader = std::thread([this] { read(); });
    return true;
}

void ExportJob::push(Batch batch, bool last)
{
    std::lock_guard lock(m_mutex);
    if (!batch.empty())
        m_queue.push_back(std::move(batch));
    // Once set, the end mark stays set.
    m_end = m_end || last;
    m_changed.notify_all();
}

void ExportJob::stopReading(Failure failure, const QString &reason, const QString &detail)
{
    {
        std::lock_guard lock(m_mutex);
        // The first failure recorded wins; a later one only stops the threads.
        if (m_result.failure == Failure::None)
            m_result = {failure, reason, detail};
    }
    // Setting cancel makes the writer drop its workbook; the empty last push wakes it.
    m_cancel = true;
    push({}, true);
}

void ExportJob::read()
{
    const qint64 total = m_cursor->count();
    if (total < 0) {
        stopReading(Failure::Reading, FailureReason::of(m_cursor->failure()), m_cursor->error());
        return;
    }
    // Clamped for the int progress counter.
    m_total = int(std::min<qint64>(total, std::numeric_limits<int>::max()));
    // Too many rows are refused after counting, before any row is read.
    if (total >= XlsxWorkbook::MaxRows) {
        stopReading(Failure::TooMany, {}, u"%1 rows"_s.arg(total));
        return;
    }
    std::vector<RowCursor::Row> rows;
    Batch batch;
    auto handOver = [&](bool last) {
        {
            std::unique_lock lock(m_mutex);
            // Waits while MaxQueued batches are queued; a cancel also ends the wait.
            m_changed.wait(lock, [this] { return m_queue.size() < MaxQueued || m_cancel.load(); });
        }
        push(std::move(batch), last);
        batch = {};
    };
    while (!m_cancel.load() && !m_cursor->atEnd()) {
        rows.clear();
        if (!m_cursor->next(&rows)) {
            stopReading(Failure::Reading, FailureReason::of(m_cursor->failure()), m_cursor->error());
            return;
        }
        for (const RowCursor::Row &row : rows) {
            if (batch.cells.empty()) {
                batch.cells.reserve(BatchRows * SpreadsheetExport::ColumnCount);
                batch.text.reserve(qsizetype(BatchRows) * 160);
            }
            for (const QString &cell : SpreadsheetExport::CellsOf(row.values)) {
                // Each cell's offset is stored before its text and ending zero: cells "ab" and "c"
                // give text "ab\0c\0" and offsets 0 and 3.
                batch.cells.push_back(batch.text.size());
                batch.text += XlsxWorkbook::cellUtf8(cell);
                batch.text += '\0';
            }
            if (batch.cells.size() >= BatchRows * SpreadsheetExport::ColumnCount)
                handOver(false);
        }
    }
    // Sent even with an empty batch: push drops the empty batch but still sets the end mark.
    handOver(true);
}

void ExportJob::cancel()
{
    // The flag is set before taking the lock, so every wait predicate sees it once woken.
    m_cancel = true;
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void ExportJob::work()
{
    XlsxWorkbook book;
    if (!book.open(m_tempPath, QFileInfo(m_target).absolutePath())) {
        finishWith(Failure::Writing, book.reason(), book.errorString());
        return;
    }
    const SpreadsheetExport::Row &headers = SpreadsheetExport::Headers();
    for (int c = 0; c < SpreadsheetExport::ColumnCount; ++c) {
        if (!book.writeText(0, c, headers[size_t(c)])) {
            finishWith(Failure::Writing, book.reason(), book.errorString());
            return;
        }
    }
    // Row 0 holds the headers; data rows start at 1.
    int row = 1;
    for (;;) {
        Batch batch;
        bool end = false;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_end || m_cancel.load(); });
            // Cancel is checked first, so batches still queued are dropped.
            if (m_cancel.load())
                break;
            if (!m_queue.empty()) {
                batch = std::move(m_queue.front());
                m_queue.pop_front();
                // A freed slot wakes a reader waiting in handOver.
                m_changed.notify_all();
            } else {
                // The end counts only once the queue is empty, so every batch is written first.
                end = m_end;
            }
        }
        if (end)
            break;
        const size_t rows = batch.cells.size() / SpreadsheetExport::ColumnCount;
        for (size_t r = 0; r < rows; ++r) {
            for (int c = 0; c < SpreadsheetExport::ColumnCount; ++c) {
                // Cell c of batch row r starts at offset r × ColumnCount + c.
                const qsizetype at = batch.cells[r * SpreadsheetExport::ColumnCount + size_t(c)];
                if (!book.writeUtf8(row, c, batch.text.constData() + at)) {
                    finishWith(Failure::Writing, book.reason(), book.errorString());
                    return;
                }
            }
            ++row;
            m_written.fetch_add(1);
        }
    }
    // finishWith keeps an earlier reason, so Cancelled is recorded only for a plain cancel.
    if (m_cancel.load()) {
        book.discard();
        // A reading failure already said why.
        finishWith(Failure::Cancelled);
        return;
    }
    if (!book.close()) {
        finishWith(Failure::Writing, book.reason(), book.errorString());
        return;
    }
    // The library does not see every failed write of its own temporary
    // files: a workbook is done only when it reads back with every row.
    QString damage;
    const int lastRow = XlsxCheck::lastRowNumber(m_tempPath, &damage);
    // row ends as the header plus the data rows: three data rows give 4, and the read-back must
    // report 4 as the last row.
    if (lastRow != row) {
        finishWith(Failure::Writing, u"写入的文件不完整（磁盘已满、文件过大或临时文件无法写入）。"_s,
                   damage.isEmpty() ? u"the workbook holds %1 of %2 rows"_s.arg(lastRow).arg(row) : damage);
        return;
    }
    errno = 0;
    if (!m_file->commit()) {
        finishWithFileError(Failure::Replacing, errno, u"cannot put the new file in the old one's place"_s);
        return;
    }
    // Cleared because after the commit the file lives at the target.
    m_tempPath.clear();
    finishWith(Failure::None);
}

void ExportJob::finishWithFileError(Failure failure, int systemErrno, const QString &what)
{
    // Zero gives "no error number" in place of a system text.
    const QString system = systemErrno ? QString::fromLocal8Bit(strerror(systemErrno)) : u"no error number"_s;
    finishWith(failure, FailureReason::ofFile(systemErrno), what + u": "_s + system);
}

void ExportJob::finishWith(Failure failure, const QString &reason, const QString &detail)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_result.failure == Failure::None)
            m_result = {failure, reason, detail};
        m_finished = true;
        m_changed.notify_all();
    }
    emit finished();
}

ExportJob::Result ExportJob::waitForFinished()
{
    // Both threads are joined before the result is read, so it holds the final outcome.
    if (m_reader.joinable())
        m_reader.join();
    if (m_worker.joinable())
        m_worker.join();
    return result();
}

ExportJob::Result ExportJob::result() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}
