#pragma once

#include <QObject>

class RecordTreeModel;
class QWidget;
struct StartupSettings;

// The records page: the record tree and, as they arrive, the record view,
// search, statistics, deletion and export.
class RecordsPage final : public QObject {
    Q_OBJECT
public:
    explicit RecordsPage(QWidget *window, QObject *parent = nullptr);

    RecordTreeModel *tree() const { return m_tree; }
    // The department list of the export.
    void applyStartupSettings(const StartupSettings &settings);

private:
    QWidget *m_window;
    RecordTreeModel *m_tree;
};
