#pragma once

#include "PageContext.h"

#include <QObject>

class DeletionLogWindow;

// The settings page's button "删除记录日志" opens the window.
class DeletionLogController final : public QObject {
    Q_OBJECT
public:
    explicit DeletionLogController(const PageContext &context, QObject *parent = nullptr);
    void showLog();
    DeletionLogWindow *window() const { return m_window; }

private:
    PageContext m_s;
    DeletionLogWindow *m_window = nullptr;
};
