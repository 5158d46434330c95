/*
 * Enables or disables tab pages 1 to 4 as a group and shows or hides four login-page controls,
 * found in the window by their object names; unlock also switches to page 1.
 */
#include "PageLock.h"

#include "FindControl.h"
#include "TabControl.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int FirstLockedPage = 1;
constexpr int LastLockedPage = 4;
constexpr int DiagnosisPage = 1;

} // namespace

PageLock::PageLock(QWidget *window, TabControl *tabs, QObject *parent) : QObject(parent), m_window(window), m_tabs(tabs)
{}

void PageLock::unlock()
{
    for (int page = LastLockedPage; page >= FirstLockedPage; --page)
        m_tabs->setPageEnabled(page, true);
    // The switch comes after the enabling loop, since page 1 is among the pages that were just
    // disabled.
    m_tabs->setCurrentIndex(DiagnosisPage);
}

void PageLock::lock()
{
    for (int page = LastLockedPage; page >= FirstLockedPage; --page)
        m_tabs->setPageEnabled(page, false);
}

void PageLock::setDatabaseControlsVisible(bool visible)
{
    // Each name must match a widget's object name in the window; the four share one visibility.
    for (const auto &name : {u"数据库标签"_s, u"数据库编辑框"_s, u"新建数据库按钮"_s, u"浏览数据库按钮"_s})
        findControl<QWidget>(m_window, name)->setVisible(visible);
}
