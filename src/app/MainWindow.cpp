#include "MainWindow.h"

#include "CanvasSizing.h"
#include "CaptureController.h"
#include "DesktopLauncher.h"
#include "HelpFile.h"
#include "ImageViewerWindow.h"
#include "LoginController.h"
#include "MainWindowLayout.h"
#include "OrganPanel.h"
#include "RecordDatabaseController.h"
#include "RecordTreeModel.h"
#include "StartupSettings.h"
#include "TabControl.h"
#include "WorkstationLook.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTreeView>

#include "Canvas.h"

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

QAction *menuItem(const QWidget *window, const QString &menuName, const QString &item)
{
    return findControl<QMenu>(window, menuName)->findChild<QAction *>(item);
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
    m_organPanel = new OrganPanel(this);
    m_recordTree = new RecordTreeModel(this);
    control<QTreeView>(u"树型框1"_s)->setModel(m_recordTree);
    m_recordDatabase = new RecordDatabaseController({this, &m_values, &m_settings, m_services.messages.get(),
                                                     m_services.files.get(), m_services.documentsFolder, m_recordTree},
                                                    this);
    m_login = new LoginController({this, &m_values, &m_settings, m_services.messages.get(), m_recordDatabase}, this);

    startUp();
}

MainWindow::~MainWindow()
{
    // Scratch database of an upgrade; a missing file is no error.
    const QDir run(m_values.RunDirectory);
    QFile::remove(run.filePath(u"排序库.edb"_s));
    QFile::remove(run.filePath(u"排序库.edt"_s));
}

void MainWindow::startUp()
{
    const QDir run(m_values.RunDirectory);
    m_values.TempImageBmpPath = run.filePath(u"临时图片.bmp"_s);
    m_values.TempImageJpgPath = run.filePath(u"临时图片.jpg"_s);

    // A fixed window whose client area is 687 pixels high.
    setFixedSize(MainClientWidth, MainClientHeight);

    m_tabs->setCurrentIndex(0);

    const StartupSettings s = StartupSettings::read(m_settings);

    m_values.DepartmentList = s.departments;
    for (const char16_t *name : {u"送检科室组合框", u"送检科室设置组合框", u"送检医师所在科组合框", u"导出科组合框"}) {
        auto *box = control<QComboBox>(QString::fromUtf16(name));
        box->addItems(s.departments);
        if (box->isEditable())
            box->setCurrentIndex(-1);
    }

    m_values.ExaminingDoctorText = s.examiningDoctorText;
    m_values.ExaminingDoctorList = s.examiningDoctors;
    for (const char16_t *name : {u"检查医师组合框", u"检查医师设置组合框"}) {
        auto *box = control<QComboBox>(QString::fromUtf16(name));
        box->addItems(s.examiningDoctors);
        box->setCurrentIndex(-1);
    }

    auto *loginBox = control<QLineEdit>(u"登陆码编辑框"_s);
    const QStringList databaseControls = {u"数据库标签"_s, u"数据库编辑框"_s, u"新建数据库按钮"_s, u"浏览数据库按钮"_s};
    auto showDatabaseControls = [this, &databaseControls] {
        for (const QString &name : databaseControls)
            control<QWidget>(name)->show();
    };
    if (!s.passwordStored) {
        loginBox->setEchoMode(QLineEdit::Normal);
        loginBox->setText(QString::fromUtf16(StartupSettings::NoPasswordText));
        showDatabaseControls();
    } else {
        loginBox->setEchoMode(QLineEdit::Password);
    }

    control<QLineEdit>(u"数据库编辑框"_s)->setText(s.databaseDisplayText);
    if (s.databasePath.isEmpty())
        showDatabaseControls();

    m_values.InputFontSize = s.inputFontSize;
    for (const char16_t *name : {u"超声所见编辑框", u"超声提示编辑框", u"备注编辑框"}) {
        auto *box = control<QPlainTextEdit>(QString::fromUtf16(name));
        QFont f = box->font();
        f.setPointSize(s.inputFontSize);
        box->setFont(f);
    }
    if (const int entry = StartupSettings::fontSizeEntry(s.inputFontSize); entry >= 0)
        control<QComboBox>(u"字体大小组合框"_s)->setCurrentIndex(entry);

    m_values.ReportTitle = s.reportTitle;
    control<QLineEdit>(u"报告单标题编辑框"_s)->setText(s.reportTitle);

    m_values.PaperA4 = s.paperA4;
    control<QComboBox>(u"报告单纸张组合框"_s)->setCurrentIndex(s.paperA4 ? 1 : 0);

    m_values.SoftwareTitle = s.softwareTitle;
    setWindowTitle(s.windowCaption);
    control<QLineEdit>(u"软件标题编辑框"_s)->setText(s.windowCaption);

    m_values.CaptureRegion = s.captureRegion;
    placeRegionHandles();

    m_values.CaptureFromVideoFrame = s.captureFromVideoFrame;
    control<QRadioButton>(u"视频框取图单选框"_s)->setChecked(s.captureFromVideoFrame);
    control<QRadioButton>(u"采集卡取图单选框"_s)->setChecked(!s.captureFromVideoFrame);
    menuItem(this, u"采集方式右键"_s, u"通过视频框取图"_s)->setChecked(s.captureFromVideoFrame);
    menuItem(this, u"采集方式右键"_s, u"通过采集卡取图"_s)->setChecked(!s.captureFromVideoFrame);
    if (s.captureFromVideoFrame) {
        const auto *video = control<QLabel>(u"视频标签"_s);
        control<Canvas>(u"设备原始图片画板"_s)->setCanvasSize(video->width(), video->height());
        SizePreviewCanvas(this);
        SizeRegionCanvas(this, m_values.CaptureRegion);
        SizeMergeCanvas(this);
    }

    DesktopLauncher::ensure(m_services.desktopFolder, m_values.SoftwareTitle, run.filePath(m_services.programFileName),
                            m_values.RunDirectory);

    HelpFile::writeIfMissing(m_values.RunDirectory);

    m_values.SortDatabasePath = run.filePath(u"排序库.edb"_s);

    // The video group and the F4 key; the preview starts at the first activation.
    auto *capture = new CaptureController(
        {this, &m_values, &m_settings, m_services.messages.get(), m_services.clock.get(), m_services.desktopFolder},
        this);
    connect(this, &MainWindow::firstActivated, capture, &CaptureController::onFirstActivated);
    connect(this, &MainWindow::closeRequested, capture, &CaptureController::onCloseRequested);

    control<QLineEdit>(u"搜姓名编辑框"_s)->setFocus();
    show();
}

void MainWindow::placeRegionHandles()
{
    // The bars lie just outside the region, touching it; the video group sits at (10, 28).
    const CaptureRegion &r = m_values.CaptureRegion;
    auto moveTo = [this](const char16_t *name, int x, int y) { control<QLabel>(QString::fromUtf16(name))->move(x, y); };
    auto *left = control<QLabel>(u"左标签"_s);
    auto *right = control<QLabel>(u"右标签"_s);
    auto *top = control<QLabel>(u"上标签"_s);
    auto *bottom = control<QLabel>(u"下标签"_s);
    moveTo(u"左标签", r.left + 5, left->y());
    moveTo(u"右标签", r.left + r.width + 10, right->y());
    moveTo(u"上标签", top->x(), r.top + 23);
    moveTo(u"下标签", bottom->x(), r.top + r.height + 28);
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
    emit closeRequested();
    event->accept();
}
