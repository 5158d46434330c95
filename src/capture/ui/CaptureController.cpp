/*
 * Connects the main window's video controls to a VideoSource and turns its frames into grabbed
 * pictures. Buttons, the capture-mode menu and radio buttons, and a global F4 hotkey drive
 * StartVideo, StopVideo, GrabImage and the format and device dialogs. The source's started,
 * frameReady and sourceLost signals set m_videoRunning and choose which parts of the video group
 * box are shown. Every start reads its source from the stored settings, so a dialog choice is
 * written first and then tried through m_pendingChoice, which puts the old value back if no
 * picture arrives. A grab takes either the device frame or a screen copy of the video label, crops
 * it to m_region and hands it to the writer and the picture list.
 */
#include "CaptureController.h"

#include "Button.h"
#include "Canvas.h"
#include "CanvasSizing.h"
#include "CaptureRegionEditor.h"
#include "Clock.h"
#include "FindControl.h"
#include "GlobalHotkey.h"
#include "GrabCrop.h"
#include "HintLine.h"
#include "MessageBoxes.h"
#include "PictureFiles.h"
#include "PictureListController.h"
#include "PictureWriter.h"
#include "ProcessValues.h"
#include "SettingsStore.h"
#include "StartupSettings.h"
#include "TabControl.h"
#include "VideoFormatDialog.h"
#include "VideoSourceDialog.h"

#include <QAction>
#include <QEventLoop>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Passed to GlobalHotkey together with Qt::Key_F4. onHotkey compares against the id the hotkey
// reports after registering, not against kCaptureHotkeyId.
constexpr quint32 kF4Keysym = 0xffc1;
constexpr int kCaptureHotkeyId = 1;
// The tab index in `高级选择夹1` that the hotkey switches to before it grabs. The hotkey does nothing
// while this page is disabled.
constexpr int kDiagnosisPage = 1;

// The buttons that need a running video.
const QStringList kVideoButtons = {u"视频设备按钮"_s, u"视频格式按钮"_s, u"采集图像按钮"_s, u"采集区域按钮"_s};

} // namespace

// Looks the control up by object name under the owning window on every call. No pointer is kept
// between calls.
template <typename T> T *CaptureController::control(const QString &name) const
{
    return findControl<T>(m_context.window, name);
}

// The region editor gets the address of m_region and a callback that reads m_videoRunning, so it
// sees later changes to both. m_runDialog runs a dialog modally and reports whether it was
// accepted. Both dialog methods go through it.
CaptureController::CaptureController(const PageContext &context, PictureListController *pictures, QObject *parent)
    : QObject(parent), m_context(context), m_pictures(pictures), m_writer(new PictureWriter(this)),
      m_hotkey(new GlobalHotkey(kF4Keysym, Qt::Key_F4, context.window, kCaptureHotkeyId)),
      m_regionEditor(new CaptureRegionEditor(
          context, &m_region, [this] { return m_videoRunning; }, this)),
      m_runDialog([](QDialog &d) { return d.exec() == QDialog::Accepted; })
{
    setObjectName(u"CaptureController"_s);
    // Makes the controller own the hotkey, so the hotkey is deleted along with it.
    m_hotkey->setParent(this);
    // The preview size is taken from the label once, at construction.
    m_source.setPreviewSize(control<QLabel>(u"视频标签"_s)->size());
    connect(&m_source, &VideoSource::frameReady, this, &CaptureController::onFrame);
    connect(&m_source, &VideoSource::started, this, &CaptureController::showStartResult);
    connect(&m_source, &VideoSource::sourceLost, this, &CaptureController::showStopped);

    // A left click starts or restarts the video. A right-button release stops it.
    connect(control<Button>(u"启动视频按钮"_s), &QPushButton::clicked, this, &CaptureController::StartVideo);
    connect(control<Button>(u"启动视频按钮"_s), &Button::rightReleased, this, &CaptureController::StopVideo);
    connect(control<Button>(u"视频格式按钮"_s), &QPushButton::clicked, this, &CaptureController::showVideoFormatDialog);
    connect(control<Button>(u"视频设备按钮"_s), &QPushButton::clicked, this, &CaptureController::showVideoSourceDialog);
    connect(control<Button>(u"采集图像按钮"_s), &QPushButton::clicked, this, [this] {
        GrabImage();
        m_context.hint->show(u"如果对所采集的图像位置不满意，可点击<采集区域>按钮重新设置。"_s);
    });
    auto *menu = control<QMenu>(u"采集方式右键"_s);
    connect(control<Button>(u"采集图像按钮"_s), &Button::rightReleased, menu,
            [menu](const QPoint &pos) { menu->popup(pos); });
    // The menu actions pass fromRadioButton as false, which leaves focus where it is. The radio
    // buttons pass true, which moves focus to the tab control.
    connect(menu->findChild<QAction *>(u"通过采集卡取图"_s), &QAction::triggered, this,
            [this] { SetCaptureMode(false); });
    connect(menu->findChild<QAction *>(u"通过视频框取图"_s), &QAction::triggered, this,
            [this] { SetCaptureMode(true); });
    connect(control<QRadioButton>(u"采集卡取图单选框"_s), &QRadioButton::clicked, this,
            [this] { SetCaptureMode(false, true); });
    connect(control<QRadioButton>(u"视频框取图单选框"_s), &QRadioButton::clicked, this,
            [this] { SetCaptureMode(true, true); });

    // F4 from anywhere; the hidden reflector label only documents where the
    // notification used to land.
    connect(m_hotkey, &GlobalHotkey::activated, this, &CaptureController::onHotkey);
    // The id is read back after registering. onHotkey ignores activations that carry any other id.
    m_hotkey->registerKey();
    m_hotkeyId = m_hotkey->id();
}

void CaptureController::applyStartupSettings(const StartupSettings &settings)
{
    // The region is set before placeBars, so the bars are placed at the stored region. The mode is
    // only shown here, not written back as SetCaptureMode does.
    m_region = settings.captureRegion;
    m_regionEditor->placeBars();
    m_fromVideoFrame = settings.captureFromVideoFrame;
    showCaptureMode(m_fromVideoFrame);
}

CaptureController::~CaptureController()
{
    // Releases the editor's grab first. Then it stops the source so no more frameReady signals
    // arrive, and finally it waits on the writer.
    m_regionEditor->releaseGrab();
    m_source.stop();
    m_writer->waitForDone();
}

void CaptureController::onFirstActivated()
{
    StartVideo();
}

void CaptureController::onCloseRequested()
{
    // Disconnects without touching VideoRunning, as the close request does.
    m_source.stop();
}

// A stored description that is not empty wins outright. Otherwise the devices are listed again,
// which refreshes m_devices for the format dialog, and the stored path is looked up; when it is
// missing, the first device is used. A stored mode that the chosen device does not list is
// replaced by chooseDefaultMode. Returns false only when there is no description and no device.
bool CaptureController::resolveSource(VideoSource::Source *source)
{
    const QString description = m_context.settings->read(SettingKeys::VideoSourceDescription).trimmed();
    if (!description.isEmpty()) {
        *source = {description, {}, {}};
        return true;
    }
    m_devices = m_listDevices();
    if (m_devices.isEmpty())
        return false;
    const QString storedPath = m_context.settings->read(SettingKeys::VideoDevice);
    VideoDevice device = m_devices.first();
    // The loop keeps the last match, so if two devices share a path the later one is used.
    for (const VideoDevice &d : std::as_const(m_devices))
        if (d.path == storedPath)
            device = d;
    VideoMode mode = VideoMode::fromKey(m_context.settings->read(SettingKeys::VideoMode));
    if (!device.modes.contains(mode))
        mode = chooseDefaultMode(device.modes);
    *source = {QString(), device.path, mode};
    return true;
}

void CaptureController::StartVideo()
{
    // Cleared first, so grabs, the hotkey and incoming frames do nothing until showStartResult
    // reports a picture.
    m_videoRunning = false;
    VideoSource::Source source;
    // With nothing to open, no started signal will come. The old pipeline is therefore stopped and
    // the failure shown directly.
    if (!resolveSource(&source)) {
        m_source.stop();
        showStartResult(false);
        return;
    }
    m_source.setSource(source);
    // beginStart fails at once only when there is nothing to open. Otherwise the outcome arrives
    // later through started and showStartResult.
    if (!m_source.beginStart()) {
        showStartResult(false);
        return;
    }
    // Waiting for the first frame: nothing to grab yet, nothing failed yet.
    showGroup(u"视频未启动"_s, true, false, false);
}

void CaptureController::showStartResult(bool connected)
{
    // Without a picture the format and device buttons are hidden, so a choice
    // that gives none would leave no way back: the earlier one returns.
    if (const std::optional<PendingChoice> choice = std::exchange(m_pendingChoice, std::nullopt);
        choice && !connected) {
        // The exchange above has already cleared m_pendingChoice. If the restored setting fails as
        // well, this branch is skipped and the failure view shows instead of looping.
        m_context.settings->write(*choice->key, choice->previous);
        m_context.messages->notify(m_context.window, u"提示"_s,
                                   u"视频设备用所选的设置没有送来画面，已恢复原来的设置。"_s,
                                   MessageBoxes::Icon::Information);
        StartVideo();
        return;
    }
    m_videoRunning = connected;
    if (!connected) {
        showGroup(u"视频未启动"_s, false, false, true);
        return;
    }
    // In card mode the device canvas is measured from a real frame. The current preview is then
    // shown at once rather than waiting for the next frameReady.
    showGroup(u"视频"_s, true, true, false);
    if (!m_fromVideoFrame)
        MeasureDevicePicture();
    onFrame();
}

void CaptureController::showGroup(const QString &caption, bool picture, bool videoButtons, bool failure)
{
    control<QGroupBox>(u"视频分组框"_s)->setTitle(caption);
    control<QLabel>(u"视频标签"_s)->setVisible(picture);
    for (const QString &name : kVideoButtons)
        control<QWidget>(name)->setVisible(videoButtons);
    control<QLabel>(u"无法连接标签"_s)->setVisible(failure);
    control<QLabel>(u"无法连接原因标签"_s)->setVisible(failure);
}

void CaptureController::StopVideo()
{
    // Also does nothing while a start is still waiting for its first frame, because m_videoRunning
    // is false until then.
    if (!m_videoRunning)
        return;
    m_source.stop();
    showStopped();
}

// Also what a source that went silent for good ends in.
void CaptureController::showStopped()
{
    m_videoRunning = false;
    // The last picture stays in view.
    showGroup(u"视频已停止"_s, true, false, false);
}

void CaptureController::MeasureDevicePicture()
{
    // The current frame goes through the scratch bitmap, which later grabs fall
    // back on; without a frame the file keeps what it held.
    const QString path = m_context.values->TempImageBmpPath;
    m_source.saveFrame(path);
    // The size is read back from the saved file, so the canvas gets the new frame's resolution, or
    // that of whatever the file held before.
    const QSize size = QImageReader(path).size();
    // No readable picture at all: the canvas keeps its size.
    if (size.isValid() && !size.isEmpty())
        control<Canvas>(u"设备原始图片画板"_s)->setCanvasSize(size.width(), size.height());
    // The three dependent canvases are sized only after the device canvas, because each one reads
    // its width or height.
    SizePreviewCanvas(m_context.window);
    SizeRegionCanvas(m_context.window, m_region);
    SizeMergeCanvas(m_context.window);
}

// Video-frame mode is stored as "1" and card mode as an empty value. In card mode the canvases are
// measured from a saved frame, while showCaptureMode sizes them from the label in video-frame
// mode.
void CaptureController::SetCaptureMode(bool fromVideoFrame, bool fromRadioButton)
{
    // The mode holds for this session even when it cannot be stored.
    if (!m_context.settings->write(SettingKeys::CaptureFromVideoFrame, fromVideoFrame ? u"1"_s : QString()))
        m_context.messages->notify(m_context.window, u"提示"_s, m_context.settings->writeFailureText(),
                                   MessageBoxes::Icon::Warning);
    m_fromVideoFrame = fromVideoFrame;
    showCaptureMode(fromVideoFrame);
    if (!fromVideoFrame)
        MeasureDevicePicture();
    if (fromRadioButton)
        control<TabControl>(u"高级选择夹1"_s)->setFocus();
}

// Keeps the radio buttons and the menu's checked actions in step. setChecked does not emit
// clicked, so this never calls back into SetCaptureMode.
void CaptureController::showCaptureMode(bool fromVideoFrame)
{
    control<QRadioButton>(u"视频框取图单选框"_s)->setChecked(fromVideoFrame);
    control<QRadioButton>(u"采集卡取图单选框"_s)->setChecked(!fromVideoFrame);
    auto *menu = control<QMenu>(u"采集方式右键"_s);
    menu->findChild<QAction *>(u"通过视频框取图"_s)->setChecked(fromVideoFrame);
    menu->findChild<QAction *>(u"通过采集卡取图"_s)->setChecked(!fromVideoFrame);
    // In video-frame mode the device picture is the label itself, so the label's size becomes the
    // device canvas size.
    if (fromVideoFrame) {
        const auto *video = control<QLabel>(u"视频标签"_s);
        control<Canvas>(u"设备原始图片画板"_s)->setCanvasSize(video->width(), video->height());
        SizePreviewCanvas(m_context.window);
        SizeRegionCanvas(m_context.window, m_region);
        SizeMergeCanvas(m_context.window);
    }
}

QImage CaptureController::GrabImage()
{
    // With no running video the grab returns a null image and writes nothing.
    if (!m_videoRunning)
        return QImage();
    auto *video = control<QLabel>(u"视频标签"_s);
    // Video-frame mode copies what the label shows on screen. Card mode takes the newest frame at
    // device resolution.
    QImage frame =
        m_fromVideoFrame ? video->grab(QRect(QPoint(0, 0), video->size())).toImage() : m_source.latestFrame();
    if (frame.isNull())
        frame = QImage(m_context.values->TempImageBmpPath); // whatever the scratch file holds
    frame.setDevicePixelRatio(1); // the screen copy of a scaled display is counted in its own pixels

    auto *device = control<Canvas>(u"设备原始图片画板"_s);
    const QSize deviceSize = device->size();
    // A frame of another size is stretched to the canvas without keeping its aspect. For example,
    // 1920x1080 into 1280x1024 scales width and height by different factors.
    if (!frame.isNull())
        device->setImage(frame.size() == deviceSize
                             ? frame
                             : frame.scaled(deviceSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // The crop is done against the canvas size, not against the frame's own size.
    const QImage picture = CaptureGeometry::cropToRegion(frame, deviceSize, m_region);
    control<Canvas>(u"截图画板"_s)->setImage(picture);

    // Each grab gets a file in the image folder under the desktop folder, named from the clock;
    // the folder is created if needed. The same picture then goes to the writer and to the list,
    // and pictureGrabbed carries the path.
    const QString folder = PictureFiles::imageFolder(m_context.desktopFolder);
    PictureFiles::ensureImageFolder(folder);
    const QString path = PictureFiles::pictureFilePath(folder, m_context.clock->now());
    m_writer->write(picture, path);
    m_pictures->addGrabbedPicture(path, picture);
    emit pictureGrabbed(path);
    return picture;
}

void CaptureController::onFrame()
{
    const QImage preview = m_source.latestPreview();
    // Frames that arrive during a start stay off the label until showStartResult calls this
    // itself. m_framesShown counts the previews actually put on the label.
    if (preview.isNull() || !m_videoRunning)
        return;
    control<QLabel>(u"视频标签"_s)->setPixmap(QPixmap::fromImage(preview));
    ++m_framesShown;
}

void CaptureController::onHotkey(int id)
{
    auto *tabs = control<TabControl>(u"高级选择夹1"_s);
    // Ignored while an earlier press is still waiting, for other ids, without running video, or
    // while the diagnosis page is disabled.
    if (m_hotkeyBusy || id != m_hotkeyId || !m_videoRunning || !tabs->isPageEnabled(kDiagnosisPage))
        return;
    if (tabs->currentIndex() != kDiagnosisPage) {
        // Let the diagnosis page draw before the grab; presses meanwhile are dropped.
        m_hotkeyBusy = true;
        tabs->setCurrentIndex(kDiagnosisPage);
        // Events are handled inside this loop, including further hotkey activations. The busy flag
        // makes those return at once.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        m_hotkeyBusy = false;
    }
    GrabImage();
}

void CaptureController::showVideoFormatDialog()
{
    // The modes come from the device list cached by the last resolveSource or device dialog. A
    // description source matches no device, so the list stays empty and the note explains why.
    const VideoSource::Source current = m_source.source();
    QList<VideoMode> modes;
    for (const VideoDevice &d : std::as_const(m_devices))
        if (d.path == current.devicePath)
            modes = d.modes;
    const QString note = current.description.isEmpty()
                             ? QString()
                             : u"视频源由设置文件指定（%1），没有可选的视频格式。"_s.arg(current.description);
    VideoFormatDialog dialog(modes, current.mode, note, m_context.window);
    if (m_runDialog(dialog)) {
        const VideoMode chosen = dialog.selectedMode();
        // A successful start in card mode measures the picture.
        if (chosen.width > 0 && !(chosen == current.mode) && tryChoice(SettingKeys::VideoMode, chosen.key()))
            return;
    }
    // Reached on cancel, on an empty or unchanged choice, and on a choice that could not be
    // stored.
    if (!m_fromVideoFrame)
        MeasureDevicePicture();
}

void CaptureController::showVideoSourceDialog()
{
    // The devices are listed again only for a device source. Control changes go to the running
    // source through the callback as the dialog makes them.
    const VideoSource::Source current = m_source.source();
    if (current.description.isEmpty())
        m_devices = m_listDevices();
    const QString note =
        current.description.isEmpty() ? QString() : u"视频源由设置文件指定：%1"_s.arg(current.description);
    VideoSourceDialog dialog(
        m_devices, current.devicePath, m_source.controls(),
        [this](const QString &name, int value) { m_source.setControl(name, value); }, note, m_context.window);
    if (m_runDialog(dialog)) {
        const QString chosen = dialog.selectedPath();
        if (!chosen.isEmpty() && chosen != current.devicePath && tryChoice(SettingKeys::VideoDevice, chosen))
            return;
    }
    // Reached on cancel, on an empty or unchanged path, and on a choice that could not be stored.
    if (!m_fromVideoFrame)
        MeasureDevicePicture();
}

bool CaptureController::tryChoice(const SettingKey &key, const QString &value)
{
    // The video starts from the stored settings: a choice that could not be
    // stored cannot be tried.
    const QString previous = m_context.settings->read(key);
    // The previous value is read before writing, so showStartResult can put it back.
    if (!m_context.settings->write(key, value)) {
        m_context.messages->notify(m_context.window, u"提示"_s, m_context.settings->writeFailureText(),
                                   MessageBoxes::Icon::Warning);
        return false;
    }
    // The key is kept by address, so it must outlive the start's outcome. This is set before
    // StartVideo: if the start fails at once, showStartResult runs inside that call and must
    // already see the pending choice.
    m_pendingChoice = PendingChoice{&key, previous};
    StartVideo();
    return true;
}
