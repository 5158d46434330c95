#pragma once

#include "Dialogs.h"
#include "FindControl.h"
#include "ProcessValues.h"
#include "SettingsStore.h"

#include <QWidget>

#include <memory>

class FirstPasswordWindow;
class ImageViewerWindow;
class OrganPanel;
class LoginController;
class RecordDatabaseController;
class RecordTreeModel;
class TabControl;

// What the main window takes from its surroundings. Tests replace the dialogs,
// the clock and the folders; empty folders mean the user's own.
struct MainWindowServices {
    std::shared_ptr<MessageBoxes> messages;
    std::shared_ptr<FileDialogs> files;
    std::shared_ptr<Clock> clock;
    QString desktopFolder;
    QString documentsFolder;
    // The program file whose launcher start-up looks for; empty: this process's program.
    QString programFileName;
};

// The workstation's one main window. It creates every control, runs the
// start-up sequence, owns the process-wide values and the settings store, and
// wires the pages' controllers together.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(const QString &runDirectory, MainWindowServices services = {});
    ~MainWindow() override;

    ProcessValues &values() { return m_values; }
    const SettingsStore &settings() const { return m_settings; }
    MessageBoxes &messages() { return *m_services.messages; }
    FileDialogs &files() { return *m_services.files; }
    const Clock &clock() const { return *m_services.clock; }
    const QString &desktopFolder() const { return m_services.desktopFolder; }
    const QString &documentsFolder() const { return m_services.documentsFolder; }

    template <typename T> T *control(const QString &name) const { return findControl<T>(this, name); }

    TabControl *tabs() const { return m_tabs; }
    ImageViewerWindow *imageViewer() const { return m_imageViewer.get(); }
    OrganPanel *organPanel() const { return m_organPanel; }
    RecordDatabaseController *recordDatabase() const { return m_recordDatabase; }
    RecordTreeModel *recordTree() const { return m_recordTree; }
    LoginController *login() const { return m_login; }

signals:
    // Once, when the window is first activated.
    void firstActivated();
    // When the window is asked to close; closing is never refused.
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void startUp();
    void placeRegionHandles();
    void onFirstActivation();

    MainWindowServices m_services;
    SettingsStore m_settings;
    ProcessValues m_values;
    TabControl *m_tabs = nullptr;
    // A window of its own, not a child: its control names repeat names of the main window.
    std::unique_ptr<ImageViewerWindow> m_imageViewer;
    OrganPanel *m_organPanel = nullptr;
    RecordTreeModel *m_recordTree = nullptr;
    RecordDatabaseController *m_recordDatabase = nullptr;
    LoginController *m_login = nullptr;
    bool m_activatedOnce = false;
};
