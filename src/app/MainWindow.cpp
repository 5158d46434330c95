#include "MainWindow.h"

#include "BackupController.h"
#include "CaptureController.h"
#include "DatabaseChooser.h"
#include "DeletionLogController.h"
#include "DesktopLauncher.h"
#include "ExportController.h"
#include "FilingController.h"
#include "FormPage.h"
#include "HelpFile.h"
#include "HelpPages.h"
#include "HintLine.h"
#include "HospitalConnection.h"
#include "HoverHints.h"
#include "ImageViewerWindow.h"
#include "LoginController.h"
#include "MainWindowLayout.h"
#include "OrganPanel.h"
#include "PageLock.h"
#include "PhraseMenu.h"
#include "PictureListController.h"
#include "PrintController.h"
#include "RecordStorage.h"
#include "RecordTreeModel.h"
#include "RecordsPage.h"
#include "ReportBoxes.h"
#include "ReportPainter.h"
#include "ReportTemplatesController.h"
#include "SearchController.h"
#include "SettingsPage.h"
#include "StartupSettings.h"
#include "StatisticsController.h"
#include "TabControl.h"
#include "WorkstationLook.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

MainWindowServices completed(MainWindowServices s)
{
    if (!s.messages)
        s.messages = std::make_shared<MessageBoxes>();
    if (!s.files)
        s.files = std::make_shared<FileDialogs>();
    if (!s.clock)
        s.clock = std::make_shared<Clock>();
    if (s.desktopFolder.isEmpty())
        s.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (s.documentsFolder.isEmpty()) {
        s.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // A file dialog given a folder that does not exist takes its last part
        // for a file name; start at home then.
        if (!QFileInfo(s.documentsFolder).isDir())
            s.documentsFolder = QDir::homePath();
    }
    if (s.programFileName.isEmpty())
        s.programFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return s;
}

} // namespace

MainWindow::MainWindow(const QString &runDirectory, MainWindowServices services)
    : m_services(completed(std::move(services))), m_settings(runDirectory)
{
    m_values.RunDirectory = QDir(runDirectory).absolutePath();
    setObjectName(u"MainWindow"_s);
    setWindowTitle(QString::fromUtf16(StartupSettings::DefaultSoftwareTitle));
    QFont song(QString::fromUtf16(SongFamily));
    song.setPixelSize(12);
    setFont(song);
    move(50, 50);

    buildMainWindowControls(this);
    m_tabs = control<TabControl>(u"高级选择夹1"_s);
    m_imageViewer = std::make_unique<ImageViewerWindow>();
    m_imageViewer->setFont(font());
    createPages();
    startUp();
}

MainWindow::~MainWindow()
{
    // A search and an export read the database on workers: they end before the database closes.
    m_search->stop();
    m_export->stop();
    // A copy still running (only when the window is destroyed without being
    // closed) is cancelled when the session goes; nobody is told any more.
    delete m_backups;
    m_backups = nullptr;
    // Scratch database of an upgrade; a missing file is no error.
    const QDir run(m_values.RunDirectory);
    RecordStorage::removeScratchDatabase(run.filePath(u"排序库.edb"_s));
    QFile::remove(run.filePath(u"排序库.edt"_s));
}

RecordTreeModel *MainWindow::recordTree() const
{
    return m_records->tree();
}

void MainWindow::createPages()
{
    m_hint = new HintLine(control<QLabel>(u"提示透明标签"_s), this);
    const PageContext context{this,
                              &m_values,
                              &m_settings,
                              &m_database,
                              m_services.messages.get(),
                              m_services.files.get(),
                              m_services.clock.get(),
                              m_hint,
                              m_services.desktopFolder,
                              m_services.documentsFolder,
                              m_services.programFileName};
    m_pageLock = new PageLock(this, m_tabs, this);
    m_form = new FormPage(context, this);
    m_organPanel = new OrganPanel(this);
    m_records = new RecordsPage(context, this);
    new StatisticsController(context, m_records, this);
    m_export = new ExportController(context, this);
    new DeletionLogController(context, this);
    m_search = new SearchController(context, m_records, this);
    m_settingsPage = new SettingsPage(
        context, [form = m_form](int points) { return form->chooseInputFontSize(points); }, this);
    m_databases = new DatabaseChooser(context, m_records->tree(), m_pageLock, this);
    m_login = new LoginController(context, m_databases, m_pageLock, this);
    m_backups = new BackupController(context, this);
    connect(m_databases, &DatabaseChooser::databaseOpened, m_backups, &BackupController::onLoggedIn);
    // The department's phrases, own findings and normal sentences come with the database.
    m_reportTemplates = new ReportTemplatesController(context, m_organPanel, this);
    connect(m_databases, &DatabaseChooser::databaseOpened, m_reportTemplates, &ReportTemplatesController::load);
    connect(m_databases, &DatabaseChooser::databaseClosing, m_reportTemplates, &ReportTemplatesController::forget);
    m_phraseMenu = new PhraseMenu(control<QMenu>(u"插入常用语"_s), m_reportTemplates, m_organPanel, this);
    connect(m_form->reportBoxes(), &ReportBoxes::menuOpening, m_phraseMenu, &PhraseMenu::prepare);
    connect(m_databases, &DatabaseChooser::databaseClosing, m_search, &SearchController::stop);
    connect(m_databases, &DatabaseChooser::databaseClosing, m_export, &ExportController::stop);
    m_hoverHints = new HoverHints(context, this);
    m_helpPages = new HelpPages(context, this);

    // The captured-image list with the report picture; the video group and
    // the F4 key, whose grabs join the list; the preview starts at the first
    // activation.
    m_pictures = new PictureListController(context, this);
    m_capture = new CaptureController(context, m_pictures, this);
    connect(this, &MainWindow::firstActivated, m_capture, &CaptureController::onFirstActivated);
    connect(this, &MainWindow::closeRequested, m_capture, &CaptureController::onCloseRequested);
    m_filing = new FilingController(context, m_organPanel, m_records, m_capture, m_pictures, this);
    m_print = new PrintController(context, m_records, this);
    // The archive gets the report page as printing draws it: the snapshot is
    // taken on the window's thread right after filing, the PDF is drawn on
    // the sender's thread.
    m_hospital = new HospitalConnection(
        context, m_form, m_filing, m_capture, m_pictures, m_databases,
        [print = m_print](const ExaminationEntry &) -> ReportPdfSupplier {
            return [snapshot = print->diagnosisSnapshot()] { return renderReportPdf(snapshot); };
        },
        this);
}

void MainWindow::startUp()
{
    const QDir run(m_values.RunDirectory);
    m_values.TempImageBmpPath = run.filePath(u"临时图片.bmp"_s);
    m_values.TempImageJpgPath = run.filePath(u"临时图片.jpg"_s);
    m_values.SortDatabasePath = run.filePath(u"排序库.edb"_s);
    // What an upgrade killed half-way left: the scratch database, the new
    // files it was made from, or only its lock.
    RecordStorage::removeScratchDatabase(m_values.SortDatabasePath);

    // A fixed window whose client area is 687 pixels high.
    setFixedSize(MainClientWidth, MainClientHeight);
    m_tabs->setCurrentIndex(0);

    const StartupSettings s = StartupSettings::read(m_settings);
    s.fillProcessValues(m_values);
    m_form->applyStartupSettings(s);
    m_settingsPage->applyStartupSettings(s);
    m_records->applyStartupSettings(s);
    m_login->applyStartupSettings(s);
    m_capture->applyStartupSettings(s);
    setWindowTitle(s.windowCaption);

    DesktopLauncher::ensure(m_services.desktopFolder, m_values.SoftwareTitle, run.filePath(m_services.programFileName),
                            m_values.RunDirectory);
    HelpFile::writeIfMissing(m_values.RunDirectory);

    control<QLineEdit>(u"搜姓名编辑框"_s)->setFocus();
    show();
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && !m_activatedOnce) {
        m_activatedOnce = true;
        onFirstActivation();
    }
    return QWidget::event(event);
}

void MainWindow::onFirstActivation()
{
    emit firstActivated();
    control<QLineEdit>(u"登陆码编辑框"_s)->setFocus();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A backup in hand, or one that shutdown starts, is waited for; the
    // window closes itself again when it has finished.
    if (!m_backups->readyToClose()) {
        event->ignore();
        return;
    }
    emit closeRequested();
    event->accept();
}
