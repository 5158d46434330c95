#pragma once

#include "DeletionLog.h"
#include "PageContext.h"

#include <QDialog>
#include <QObject>

class QTreeWidget;

// The deletion log of the open record database, newest first, in a list that
// cannot be edited: when, which node, how many examinations and their names.
class DeletionLogWindow final : public QDialog {
    Q_OBJECT
public:
    explicit DeletionLogWindow(QWidget *parent = nullptr);
    void showEntries(const QList<DeletionLogEntry> &entries);
    QTreeWidget *list() const { return m_list; }

private:
    QTreeWidget *m_list;
};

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
