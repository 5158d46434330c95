#include "ExportJob.h"

#include "AtomicFile.h"
#include "FailureReason.h"
#include "RecordEngine.h"
#include "XlsxWorkbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Rows per hand-over, and hand-overs the worker may fall behind by.
constexpr size_t BatchRows = 2048;
constexpr size_t MaxQueued = 4;

} // namespace

ExportJob::ExportJob(RecordEngine &engine, std::vector<int> recordNumbers, const QString &targetPath, QObject *parent)
    : QObject(parent), m_engine(engine), m_reader(engine), m_numbers(std::move(recordNumbers)), m_target(targetPath)
{}

ExportJob::~ExportJob()
{
    cancel();
    if (m_worker.joinable())
        m_worker.join();
    if (!m_tempPath.isEmpty() && !result().ok())
        QFile::remove(m_tempPath);
}

bool ExportJob::start()
{
    const QFileInfo target(m_target);
    // Made beside the target, so that the rename stays on one file system.
    QTemporaryFile temp(target.dir().filePath(u"."_s + target.fileName() + u".XXXXXX"_s));
    temp.setAutoRemove(false);
    errno = 0;
    if (!temp.open()) {
        const int error = errno;
        std::lock_guard lock(m_mutex);
        m_result = {Failure::Folder, FailureReason::ofFile(error), temp.errorString()};
        m_finished = true;
        return false;
    }
    m_tempPath = temp.fileName();
    temp.close();
    QFile::setPermissions(m_tempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                          QFile::ReadGroup | QFile::ReadOther);
    m_recordsAtStart = m_engine.RecordCount();
    m_worker = std::thread([this] { work(); });
    return true;
}

void ExportJob::push(Batch batch, bool last)
{
    std::lock_guard lock(m_mutex);
    if (!batch.empty())
        m_queue.push_back(std::move(batch));
    m_end = m_end || last;
    m_changed.notify_all();
}

bool ExportJob::readMore(int budgetMs)
{
    if (m_allQueued || !m_worker.joinable())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_numbers.size()) {
        if (m_cancel.load() || m_finished.load()) {
            m_allQueued = true;
            push({}, true);
            return false;
        }
        {
            std::unique_lock lock(m_mutex);
            const auto left = std::chrono::milliseconds(std::max<qint64>(0, budgetMs - clock.elapsed()));
            if (!m_changed.wait_for(lock, left, [this] { return m_queue.size() < MaxQueued || m_finished.load(); }))
                return true;
        }
        Batch batch;
        batch.cells.reserve(BatchRows * SpreadsheetExport::ColumnCount);
        batch.text.reserve(qsizetype(BatchRows) * 160);
        QString reason;
        DatabaseFailure failure;
        // Records deleted meanwhile would shift the numbers chosen at the start.
        if (m_engine.RecordCount() < m_recordsAtStart) {
            reason = u"导出期间有记录被删除。"_s;
            failure.detail = u"records were deleted during the export"_s;
        }
        SpreadsheetExport::Row row;
        for (size_t n = 0; reason.isEmpty() && n < BatchRows && m_next < m_numbers.size(); ++n) {
            if (!m_reader.read(m_numbers[m_next], &row, &failure)) {
                reason = FailureReason::of(failure);
                break;
            }
            for (const QString &cell : row) {
                batch.cells.push_back(batch.text.size());
                batch.text += XlsxWorkbook::cellUtf8(cell);
                batch.text += '\0';
            }
            ++m_next;
        }
        if (!reason.isEmpty()) {
            // The worker throws away what it wrote; the reason is ours.
            {
                std::lock_guard lock(m_mutex);
                m_result = {Failure::Reading, reason,
                            u"SQLite %1, errno %2: %3"_s.arg(QString::number(failure.code),
                                                             QString::number(failure.systemErrno), failure.detail)};
            }
            m_cancel = true;
            m_allQueued = true;
            push({}, true);
            return false;
        }
        push(std::move(batch), false);
        if (clock.elapsed() >= budgetMs)
            break;
    }
    if (m_next >= m_numbers.size()) {
        m_allQueued = true;
        push({}, true);
        return false;
    }
    return true;
}

void ExportJob::cancel()
{
    m_cancel = true;
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void ExportJob::work()
{
    XlsxWorkbook book;
    if (!book.open(m_tempPath)) {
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
    int row = 1;
    for (;;) {
        Batch batch;
        bool end = false;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_end || m_cancel.load(); });
            if (m_cancel.load())
                break;
            if (!m_queue.empty()) {
                batch = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            } else {
                end = m_end;
            }
        }
        if (end)
            break;
        const size_t rows = batch.cells.size() / SpreadsheetExport::ColumnCount;
        for (size_t r = 0; r < rows; ++r) {
            for (int c = 0; c < SpreadsheetExport::ColumnCount; ++c) {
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
    if (m_cancel.load()) {
        book.discard();
        QFile::remove(m_tempPath);
        // A reading failure already said why.
        finishWith(Failure::Cancelled);
        return;
    }
    if (!book.close()) {
        finishWith(Failure::Writing, book.reason(), book.errorString());
        return;
    }
    errno = 0;
    if (!AtomicFile::syncToDisk(m_tempPath)) {
        finishWithFileError(Failure::Writing, errno, u"cannot write the file to disk"_s);
        return;
    }
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0) {
        finishWithFileError(Failure::Replacing, errno, u"cannot rename the new file over the old one"_s);
        return;
    }
    AtomicFile::syncToDisk(QFileInfo(m_target).absolutePath());
    m_tempPath.clear();
    finishWith(Failure::None);
}

void ExportJob::finishWithFileError(Failure failure, int systemErrno, const QString &what)
{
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
    if (failure != Failure::None && failure != Failure::Cancelled && !m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
    emit finished();
}

ExportJob::Result ExportJob::waitForFinished()
{
    if (m_worker.joinable())
        m_worker.join();
    return result();
}

ExportJob::Result ExportJob::result() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}
