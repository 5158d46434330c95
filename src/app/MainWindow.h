#pragma once

#include "Clock.h"
#include "FileDialogs.h"
#include "FindControl.h"
#include "MessageBoxes.h"
#include "ProcessValues.h"
#include "RecordDatabaseSession.h"
#include "SettingsStore.h"

#include <QWidget>

#include <memory>

class BackupController;
class CaptureController;
class DatabaseChooser;
class ExportController;
class FilingController;
class FormPage;
class HelpPages;
class HintLine;
class HospitalConnection;
class HoverHints;
class ImageViewerWindow;
class LoginController;
class OrganPanel;
class PageLock;
class PhraseMenu;
class PictureListController;
class PrintController;
class RecordsPage;
class ReportTemplatesController;
class SearchController;
class RecordTreeModel;
class SettingsPage;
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

// The workstation's one main window. It creates the controls and the pages,
// hands them the shared objects (settings store, database session, seams,
// process-wide values) and wires the few signals between them; each page
// applies its own slice of the start-up settings and owns its handlers.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(const QString &runDirectory, MainWindowServices services = {});
    ~MainWindow() override;

    ProcessValues &values() { return m_values; }
    const SettingsStore &settings() const { return m_settings; }
    RecordDatabaseSession &database() { return m_database; }
    MessageBoxes &messages() { return *m_services.messages; }
    FileDialogs &files() { return *m_services.files; }
    const Clock &clock() const { return *m_services.clock; }
    const QString &desktopFolder() const { return m_services.desktopFolder; }
    const QString &documentsFolder() const { return m_services.documentsFolder; }

    template <typename T> T *control(const QString &name) const { return findControl<T>(this, name); }

    TabControl *tabs() const { return m_tabs; }
    ImageViewerWindow *imageViewer() const { return m_imageViewer.get(); }
    OrganPanel *organPanel() const { return m_organPanel; }
    RecordTreeModel *recordTree() const;
    RecordsPage *records() const { return m_records; }
    ExportController *exporter() const { return m_export; }
    FilingController *filing() const { return m_filing; }
    LoginController *login() const { return m_login; }
    CaptureController *capture() const { return m_capture; }
    PictureListController *pictures() const { return m_pictures; }
    HelpPages *helpPages() const { return m_helpPages; }
    PrintController *printing() const { return m_print; }
    HospitalConnection *hospital() const { return m_hospital; }
    BackupController *backups() const { return m_backups; }
    ReportTemplatesController *reportTemplates() const { return m_reportTemplates; }

signals:
    // Once, when the window is first activated.
    void firstActivated();
    // When the window is asked to close; closing is never refused.
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createPages();
    void startUp();
    void onFirstActivation();

    MainWindowServices m_services;
    SettingsStore m_settings;
    ProcessValues m_values;
    RecordDatabaseSession m_database;
    TabControl *m_tabs = nullptr;
    // A window of its own, not a child: its control names repeat names of the main window.
    std::unique_ptr<ImageViewerWindow> m_imageViewer;
    HintLine *m_hint = nullptr;
    PageLock *m_pageLock = nullptr;
    FormPage *m_form = nullptr;
    OrganPanel *m_organPanel = nullptr;
    RecordsPage *m_records = nullptr;
    ExportController *m_export = nullptr;
    SearchController *m_search = nullptr;
    SettingsPage *m_settingsPage = nullptr;
    DatabaseChooser *m_databases = nullptr;
    LoginController *m_login = nullptr;
    CaptureController *m_capture = nullptr;
    PictureListController *m_pictures = nullptr;
    HoverHints *m_hoverHints = nullptr;
    HelpPages *m_helpPages = nullptr;
    FilingController *m_filing = nullptr;
    PrintController *m_print = nullptr;
    HospitalConnection *m_hospital = nullptr;
    BackupController *m_backups = nullptr;
    ReportTemplatesController *m_reportTemplates = nullptr;
    PhraseMenu *m_phraseMenu = nullptr;
    bool m_activatedOnce = false;
};
