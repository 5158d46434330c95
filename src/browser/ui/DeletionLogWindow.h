#pragma once

#include "DeletionLog.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// The deletion log of the open record database, newest first, a page at a
// time in a list that cannot be edited: when, which node, how many
// examinations and their names. Its controller reads each page from the
// database when asked for it.
class DeletionLogWindow final : public QDialog {
    Q_OBJECT
public:
    explicit DeletionLogWindow(QWidget *parent = nullptr);
    // Shows page `number` (from 1) of `pages`, of `total` entries in all.
    void showPage(const QList<DeletionLogEntry> &entries, int number, qint64 pages, qint64 total);
    QTreeWidget *list() const { return m_list; }

signals:
    void previousPageRequested();
    void nextPageRequested();

private:
    QTreeWidget *m_list;
    QLabel *m_pageLabel;
    QPushButton *m_previous;
    QPushButton *m_next;
};
