#pragma once

#include "DeletionLog.h"

#include <QDialog>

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
