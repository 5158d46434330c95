/*
 * Runs record searches for the search group and lists what they find. RunSearch reads the four
 * criteria and passes them to startSearch. startSearch either hands an index cursor to a
 * SearchJob, whose found and finished signals stream node indexes into the SearchResultModel, or
 * tests every record at once. m_job is the shared state: non-null exactly while a search runs, and
 * each handler checks it first. A damaged search index is rebuilt by repairSearchIndex before the
 * search or after a failed one; a failed rebuild is remembered per database path.
 */
#include "SearchController.h"

#include "FindControl.h"
#include "MessageBoxes.h"
#include "RecordDatabaseSession.h"
#include "RecordSearch.h"
#include "RecordTreeModel.h"
#include "RecordsPage.h"
#include "SearchCursor.h"
#include "SearchJob.h"
#include "SearchResultModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {
// Header widths of the result list: name, sex, path, count.
constexpr int ColumnWidths[] = {85, 36, 150, 40};
// Square icon edge for the result list, in pixels.
constexpr int IconSize = 30;
} // namespace

template <typename T> T *SearchController::control(const QString &name) const
{
    return findControl<T>(m_s.window, name);
}

SearchController::SearchController(const PageContext &context, RecordsPage *records, QObject *parent)
    : QObject(parent), m_s(context), m_records(records), m_name(control<QLineEdit>(u"搜姓名编辑框"_s)),
      m_referrer(control<QLineEdit>(u"开单人编辑框"_s)), m_examiner(control<QLineEdit>(u"报告人编辑框"_s)),
      m_keyword(control<QLineEdit>(u"关键字编辑框"_s)), m_searchButton(control<QPushButton>(u"搜索按钮"_s)),
      m_list(control<QTreeView>(u"搜索结果超级列表框"_s)),
      m_results(new SearchResultModel(context.database, records->tree(), this))
{
    m_list->setModel(m_results);
    m_list->setIconSize(QSize(IconSize, IconSize));
    // One header section per entry of ColumnWidths, so the four widths apply to columns 0 to 3 in
    // order.
    for (int column = 0; column < int(std::size(ColumnWidths)); ++column)
        m_list->header()->resizeSection(column, ColumnWidths[column]);
    connect(m_searchButton, &QPushButton::clicked, this, &SearchController::RunSearch);
    connect(control<QPushButton>(u"清空按钮"_s), &QPushButton::clicked, this, &SearchController::clear);
    connect(m_list, &QTreeView::clicked, this, &SearchController::onResultClicked);
}

// The same button both starts and stops a search, depending on whether m_job is set.
void SearchController::RunSearch()
{
    // While a search runs the button stops it.
    if (m_job) {
        stop();
        return;
    }
    m_searchButton->setText(u"正搜索中…"_s);
    // Repainted at once so the new caption shows before the possibly long work below runs on this
    // thread.
    m_searchButton->repaint();
    const SearchCriteria criteria =
        SearchCriteria::fromTexts(m_name->text(), m_referrer->text(), m_examiner->text(), m_keyword->text());
    // Cleared before the empty check, so even a refused search leaves an empty list.
    m_results->clear();
    m_s.database->makeCurrent();
    if (criteria.isEmpty()) {
        m_searchButton->setText(u"搜索"_s);
        m_s.messages->notify(m_s.window, u"提示"_s, u"您还没有输入要搜索的内容呢~"_s, MessageBoxes::Icon::Information);
        return;
    }
    startSearch(criteria);
}

void SearchController::startSearch(const SearchCriteria &criteria)
{
    // The repair result is not needed here: with the index still damaged,
    // RecordSearch::startSearch is left to decide whether a cursor can be made.
    if (m_s.database->engine().SearchIndexDamaged())
        repairSearchIndex();
    m_s.database->makeCurrent();
    std::unique_ptr<SearchCursor> cursor = RecordSearch::startSearch(m_s.database->engine(), criteria);
    if (!cursor) {
        // No index to read (a read-only file written before it existed):
        // every record is tested here.
        m_results->setNodes(RecordSearch::search(m_s.database->engine(), criteria));
        m_searchButton->setText(u"搜索"_s);
        return;
    }
    // Kept so that onFinished can restart or redo this search after a failure.
    m_criteria = criteria;
    m_job = new SearchJob(std::move(cursor), this);
    connect(m_job, &SearchJob::found, this, &SearchController::onFound);
    connect(m_job, &SearchJob::finished, this, &SearchController::onFinished);
    m_job->start();
}

// Also called directly by onFinished and stop to drain what the job still holds. The guard covers
// a signal that arrives after the job is gone.
void SearchController::onFound()
{
    if (!m_job)
        return;
    m_s.database->makeCurrent();
    std::vector<int> nodes = m_s.database->engine().NumbersOfRowIds(m_job->takeFound());
    // NumbersOfRowIds yields record numbers, which are 项目索引 + 1; subtracting 1 gives the tree node
    // index, e.g. record 5 becomes node 4.
    for (int &node : nodes)
        node -= 1;
    m_results->appendNodes(nodes);
}

void SearchController::onFinished()
{
    if (!m_job)
        return;
    // Error and code are read before the job is deleted, and m_job is nulled in the same step, so
    // isSearching is false before any restart.
    onFound();
    const bool failed = !m_job->error().isEmpty();
    const int code = m_job->errorCode();
    delete std::exchange(m_job, nullptr);
    if (failed) {
        m_s.database->makeCurrent();
        m_results->clear();
        // A damaged index is made anew and read again; any other read the
        // index could not answer is answered record by record.
        if (m_s.database->engine().NoteSearchFailure(code) && repairSearchIndex()) {
            startSearch(m_criteria);
            return;
        }
        m_results->setNodes(RecordSearch::search(m_s.database->engine(), m_criteria));
    }
    m_searchButton->setText(u"搜索"_s);
}

bool SearchController::repairSearchIndex()
{
    RecordDatabaseSession *database = m_s.database;
    // A path that failed once is skipped until the database path changes, so each search does not
    // retry a rebuild that cannot succeed.
    if (database->path() == m_repairFailedFor || !database->needsSearchIndex())
        return false;
    m_searchButton->setText(u"正在重建搜索索引…"_s);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool built = false;
    // built is captured by reference; this is sound only because the thread is waited on before
    // this function returns.
    QThread *worker = QThread::create([database, &built] { built = database->buildSearchIndex(); });
    QEventLoop wait;
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    // The nested loop keeps the window painting but drops user input, so no second search or click
    // arrives during the build.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop also ends when the application quits: the build is stopped,
    // leaving the file as it was.
    const bool interrupted = worker->isRunning();
    if (interrupted)
        database->interruptSearchIndex();
    worker->wait();
    delete worker;
    QApplication::restoreOverrideCursor();
    m_searchButton->setText(u"正搜索中…"_s);
    // An interrupted build shows no message and does not mark the path as failed.
    if (interrupted)
        return false;
    if (!built)
        m_repairFailedFor = database->path();
    m_s.messages->notify(m_s.window, u"提示"_s,
                         built ? u"搜索索引已损坏，已根据检查记录重新建立。"_s
                               : u"搜索索引已损坏，未能重新建立（磁盘空间不足或数据库无法写入），"
                                 u"搜索将逐条查找，速度较慢。下次登录时会再次建立。"_s,
                         MessageBoxes::Icon::Information);
    return built;
}

// onFound runs after cancel but before the delete, while m_job is still set, so the last found
// rows are listed.
void SearchController::stop()
{
    if (!m_job)
        return;
    m_job->cancel();
    onFound();
    delete std::exchange(m_job, nullptr); // waits for the slice in hand
    m_searchButton->setText(u"搜索"_s);
}

void SearchController::clear()
{
    stop();
    m_keyword->clear();
    m_referrer->clear();
    m_examiner->clear();
    // Runs after stop, so the rows stop kept are removed too.
    m_results->clear();
}

void SearchController::onResultClicked(const QModelIndex &index)
{
    const int node = m_results->nodeAt(index.row());
    // Acts only when the clicked row is selected and maps to a valid node.
    if (node < 0 || !m_list->selectionModel()->isRowSelected(index.row(), {}))
        return;
    // Selecting opens the folders above the node; the program's selection
    // shows nothing, so the node is shown here.
    m_records->selectNode(node);
    auto *tree = control<QTreeView>(u"树型框1"_s);
    const QModelIndex at = m_records->tree()->indexOfNode(node);
    // The node itself is expanded as well, so a found folder shows its children.
    if (at.isValid())
        tree->expand(at);
    m_records->ShowRecordNode(node);
}
