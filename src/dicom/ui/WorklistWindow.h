#pragma once

#include "WorklistQuery.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// The worklist window: today's scheduled ultrasound examinations in a table
// (time, name, sex, age, department, referring doctor, accession number,
// requested procedure). A double click on a row chooses it.
class WorklistWindow final : public QDialog {
    Q_OBJECT
public:
    explicit WorklistWindow(QWidget *parent = nullptr);

    void showQuerying();
    // `incomplete`: why the list is not all the server has ("" when it is).
    void showEntries(const QList<WorklistEntry> &entries, bool truncated, const QString &incomplete = {});
    void showFailure(const QString &message);

    QTableWidget *table() const { return m_table; }

signals:
    void chosen(const WorklistEntry &entry);
    void refreshRequested();

private:
    void onDoubleClicked(int row);

    QTableWidget *m_table;
    QLabel *m_status;
    QPushButton *m_refresh;
    QList<WorklistEntry> m_entries;
};
