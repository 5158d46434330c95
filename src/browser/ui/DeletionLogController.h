#pragma once

#include "PageContext.h"

#include <QList>
#include <QObject>

class DeletionLogWindow;

// The settings page's button "删除记录日志" opens the window, which shows the
// log a page at a time, each page read from the database when it is shown.
class DeletionLogController final : public QObject {
    Q_OBJECT
public:
    static constexpr int PageSize = 200;

    explicit DeletionLogController(const PageContext &context, QObject *parent = nullptr);
    void showLog();
    DeletionLogWindow *window() const { return m_window; }

private:
    // Reads and shows the page that starts below `belowId`; false (with a
    // message) when the log cannot be read.
    bool showPageBelow(qint64 belowId);
    void showNextPage();
    void showPreviousPage();

    PageContext m_s;
    DeletionLogWindow *m_window = nullptr;
    qint64 m_total = 0;
    // Where each page up to the shown one starts (0: the newest entry), and
    // the id of the last entry shown.
    QList<qint64> m_pageStarts;
    qint64 m_lastShownId = 0;
};
