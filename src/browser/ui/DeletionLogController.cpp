/*
 * Drives the deletion log window: the settings page's button counts the log, makes the window once
 * and shows the newest page, and the window's page buttons come back here as signals. Each page is
 * read from the database by the id below which it starts. The starts of the pages passed are kept
 * as a stack, so going back pops one and reads again from the start before it. The total is
 * counted only when the log is opened, and every page's page count uses it.
 */
#include "DeletionLogController.h"

#include "DeletionLogWindow.h"
#include "FindControl.h"
#include "MessageBoxes.h"
#include "RecordDatabaseSession.h"
#include "RecordSchema.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

DeletionLogController::DeletionLogController(const PageContext &context, QObject *parent)
    : QObject(parent), m_s(context)
{
    connect(findControl<QPushButton>(m_s.window, u"删除记录日志按钮"_s), &QPushButton::clicked, this,
            &DeletionLogController::showLog);
}

void DeletionLogController::showLog()
{
    RecordEngine &engine = m_s.database->engine();
    m_pageStarts.clear();
    // Both the count and the first page need the record database as the engine's current one; a
    // failure leaves the page stack empty and no window shown.
    if (!engine.SetCurrent(RecordSchema::DatabaseAlias) || !engine.CountDeletionLog(&m_total)) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"删除记录日志无法读取：数据库没有打开或已损坏。"_s,
                             MessageBoxes::Icon::None);
        return;
    }
    // The window is made and connected only on the first opening; later openings reuse it and
    // start again from the newest entry.
    if (!m_window) {
        m_window = new DeletionLogWindow(m_s.window);
        m_window->setFont(m_s.window->font());
        connect(m_window, &DeletionLogWindow::nextPageRequested, this, &DeletionLogController::showNextPage);
        connect(m_window, &DeletionLogWindow::previousPageRequested, this, &DeletionLogController::showPreviousPage);
    }
    showPageBelow(0);
}

bool DeletionLogController::showPageBelow(qint64 belowId)
{
    RecordEngine &engine = m_s.database->engine();
    DeletionLog::Page page;
    if (!engine.SetCurrent(RecordSchema::DatabaseAlias) || !engine.ReadDeletionLogPage(belowId, PageSize, &page)) {
        m_s.messages->notify(m_s.window, u"提示"_s, u"删除记录日志无法读取：数据库没有打开或已损坏。"_s,
                             MessageBoxes::Icon::None);
        return false;
    }
    // Going back reads again from the start already on top of the stack, so it is not pushed
    // twice; the stack's size is the shown page's number.
    if (m_pageStarts.isEmpty() || m_pageStarts.last() != belowId)
        m_pageStarts.append(belowId);
    // An empty page leaves 0, and showNextPage then does nothing.
    m_lastShownId = page.ids.isEmpty() ? 0 : page.ids.last();
    // Rounded up: 401 entries with PageSize 200 give (401 + 199) / 200 = 3 pages.
    const qint64 pages = (m_total + PageSize - 1) / PageSize;
    m_window->showPage(page.entries, int(m_pageStarts.size()), pages, m_total);
    return true;
}

void DeletionLogController::showNextPage()
{
    if (m_lastShownId > 0)
        showPageBelow(m_lastShownId);
}

void DeletionLogController::showPreviousPage()
{
    // With one start on the stack the first page is shown and there is nothing to go back to.
    if (m_pageStarts.size() < 2)
        return;
    m_pageStarts.removeLast();
    showPageBelow(m_pageStarts.last());
}
