/*
 * Connects the record tree's context-menu actions to counting and deleting handlers, each of which
 * works on the node the page has selected. The count handlers make the database current, ask
 * RecordDeletion for a count from the session's engine and show it in a notice. A deletion may ask
 * first, refuses a read-only database, and runs the subtree deletion under a wait cursor. On
 * success it removes the deleted range from the tree model and from the page, then moves the
 * selection.
 */
#include "StatisticsController.h"

#include "Clock.h"
#include "FailureReason.h"
#include "MessageBoxes.h"
#include "RecordDatabaseSession.h"
#include "RecordDeletion.h"
#include "RecordTreeModel.h"
#include "RecordsPage.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QWidget>

using namespace Qt::StringLiterals;

StatisticsController::StatisticsController(const PageContext &context, RecordsPage *page, QObject *parent)
    : QObject(parent), m_s(context), m_page(page)
{
    // Actions are found by object name. A missing menu, or a missing action, leaves that item
    // unconnected and raises no error.
    auto *menu = m_s.window->findChild<QMenu *>(u"树形框右键"_s);
    // All three delete entries go to deleteSelected. Only the month and year entries pass a
    // question, so a single item is deleted without asking.
    const std::array<std::pair<QString, std::function<void()>>, 6> items = {{
        {u"统计此日人数"_s, [this] { countDay(); }},
        {u"统计此月人数"_s, [this] { countMonth(); }},
        {u"统计此年人数"_s, [this] { countYear(); }},
        {u"删除此项"_s, [this] { deleteSelected({}); }},
        {u"删除此月全部记录"_s, [this] { deleteSelected(u"此操作将会删除此月全部记录，请问是否继续？"_s); }},
        {u"删除此年全部记录"_s, [this] { deleteSelected(u"此操作将会删除此年全部记录，请问是否继续？"_s); }},
    }};
    for (const auto &[name, run] : items) {
        if (auto *action = menu ? menu->findChild<QAction *>(name) : nullptr)
            connect(action, &QAction::triggered, this, run);
    }
}

void StatisticsController::tell(const QString &text)
{
    m_s.messages->notify(m_s.window, u"提示"_s, text, MessageBoxes::Icon::None);
}

void StatisticsController::countDay()
{
    const int s = m_page->selectedNode();
    if (s < 0)
        return;
    // Counting a day uses the node's parent together with the day parsed from the node's own text,
    // while the month and year counts pass the selected node itself.
    const RecordTreeIndex::Node &node = m_page->tree()->tree().node(s);
    m_s.database->makeCurrent();
    const int count = RecordDeletion::DayCount(m_s.database->engine(), node.parent,
                                               RecordDeletion::DayOf(m_page->tree()->tree().text(s)));
    tell(u"此日人数为："_s + QString::number(count));
}

void StatisticsController::countMonth()
{
    const int m = m_page->selectedNode();
    if (m < 0)
        return;
    m_s.database->makeCurrent();
    tell(u"此月人数为："_s + QString::number(RecordDeletion::MonthCount(m_s.database->engine(), m)));
}

void StatisticsController::countYear()
{
    const int y = m_page->selectedNode();
    if (y < 0)
        return;
    m_s.database->makeCurrent();
    tell(u"此年人数为："_s + QString::number(RecordDeletion::YearCount(m_s.database->engine(), y)));
}

void StatisticsController::deleteSelected(const QString &question)
{
    // The question comes before the selection is read. Answering no returns before the database is
    // touched.
    if (!question.isEmpty() && !m_s.messages->ask(m_s.window, u"询问"_s, question))
        return;
    const int s = m_page->selectedNode();
    if (s < 0)
        return;
    // The parent is read before the deletion, because node s is gone afterwards and
    // SelectionAfterDeletion still needs q.
    const int q = m_page->tree()->tree().node(s).parent;
    m_s.database->makeCurrent();
    RecordEngine &engine = m_s.database->engine();
    // The read-only check comes after makeCurrent, so a refused deletion changes nothing but shows
    // the notice.
    if (m_s.database->isReadOnly()) {
        tell(u"数据库文件只能读取，不能删除记录。"_s);
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every return path after this point, including the success
    // path.
    auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const RecordDeletion::Outcome outcome = RecordDeletion::DeleteSubtree(engine, s, m_s.clock->now());
    if (!outcome.ok) {
        // The cursor is restored by hand before the failure notice, so the box is not shown under
        // a wait cursor. Dismissing the guard keeps the restore from happening twice.
        restoreCursor.dismiss();
        QApplication::restoreOverrideCursor();
        // The transaction was undone: the table, the log and the tree are as they were.
        tell(u"删除失败，记录没有任何改动。\n原因："_s + FailureReason::reported(outcome.failure));
        return;
    }
    // The tree model and the page both drop the same first..last range that the engine reported as
    // deleted.
    m_page->tree()->removeSubtree(outcome.first, outcome.last);
    m_page->forgetDeleted(outcome.first, outcome.last);
    const int next = RecordDeletion::SelectionAfterDeletion(engine, s, q);
    // A negative result leaves the selection as the tree model left it and shows no record.
    if (next >= 0) {
        m_page->selectNode(next);
        m_page->ShowRecordNode(next);
    }
}
