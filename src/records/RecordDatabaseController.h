#pragma once

#include "RecordEngine.h"

#include <QObject>
#include <QString>

class FileDialogs;
class MessageBoxes;
class RecordTreeSink;
class SettingsStore;
class TabControl;
class QWidget;
struct ProcessValues;

// The login page's database side: opening the record database under
// "超声库" (upgrading an older layout first), filling the record tree, and the
// 新建 and 浏览 buttons. It owns the record engine that the other pages use.
class RecordDatabaseController final : public QObject {
    Q_OBJECT
public:
    struct Services {
        QWidget *window = nullptr; // the main window: controls are found under it
        ProcessValues *values = nullptr;
        const SettingsStore *settings = nullptr;
        MessageBoxes *messages = nullptr;
        FileDialogs *files = nullptr;
        QString documentsFolder;
        RecordTreeSink *tree = nullptr;
    };

    explicit RecordDatabaseController(const Services &services, QObject *parent = nullptr);
    ~RecordDatabaseController() override;

    RecordEngine &engine() { return m_engine; }
    const QString &RecordDatabasePath() const { return m_path; }

    // False when the file could not be opened; the caller reports it.
    bool OpenRecordDatabase(const QString &path);
    void BuildRecordTree();

signals:
    // A new database was created by 新建; the login side may offer a password.
    void databaseCreated();

private:
    void onNewDatabase();
    void onBrowseDatabase();
    void closeDatabase();
    bool upgrade();
    void setDatabaseControlsVisible(bool visible);
    template <typename T> T *control(const QString &name) const;

    Services m_s;
    TabControl *m_tabs = nullptr;
    RecordEngine m_engine;
    QString m_path;
};
