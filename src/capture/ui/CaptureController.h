#pragma once

#include "CaptureRegion.h"
#include "PageContext.h"
#include "VideoDevice.h"
#include "VideoSource.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class CaptureRegionEditor;
class GlobalHotkey;
class PictureListController;
class PictureWriter;
class QDialog;
struct SettingKey;
struct StartupSettings;

// The video group of the diagnosis page: the live preview, starting and
// stopping it, the format and device dialogs, the capture mode, grabbing
// pictures into the picture folder and handing them to the captured-image
// list, and the F4 key that grabs from anywhere.
class CaptureController : public QObject {
    Q_OBJECT
public:
    // Grabs join the list of pictures.
    CaptureController(const PageContext &context, PictureListController *pictures, QObject *parent = nullptr);
    ~CaptureController() override;

    // The capture region and mode as the settings file leaves them.
    void applyStartupSettings(const StartupSettings &settings);

    // The main window's first activation: start the preview.
    void onFirstActivated();
    // The main window's close request: disconnect the device.
    void onCloseRequested();

    // Starts the device and returns at once: the group shows "视频未启动"
    // without the failure texts until the first frame, an error or the
    // first-frame timeout decides, so a dark device never freezes the window.
    void StartVideo();
    void StopVideo();
    void MeasureDevicePicture();
    void SetCaptureMode(bool fromVideoFrame, bool fromRadioButton = false);
    // Takes one picture when the video runs; returns the cropped picture
    // (null when the video does not run).
    QImage GrabImage();

    bool VideoRunning() const { return m_videoRunning; }
    const CaptureRegion &region() const { return m_region; }
    // True: grabs copy the video frame; false: they take the device's own picture.
    bool capturesFromVideoFrame() const { return m_fromVideoFrame; }
    int hotkeyId() const { return m_hotkeyId; }
    // True while a start waits for its outcome.
    bool videoStarting() const { return m_source.isStarting(); }

    VideoSource &videoSource() { return m_source; }
    GlobalHotkey &hotkey() { return *m_hotkey; }
    PictureWriter &pictureWriter() { return *m_writer; }
    CaptureRegionEditor &regionEditor() { return *m_regionEditor; }
    // Tests answer the modal dialogs without a modal loop.
    void setDialogRunner(std::function<bool(QDialog &)> runner) { m_runDialog = std::move(runner); }
    // Tests list devices of their own.
    void setDeviceLister(std::function<QList<VideoDevice>()> lister) { m_listDevices = std::move(lister); }
    quint64 framesShown() const { return m_framesShown; }

    void showVideoFormatDialog();
    void showVideoSourceDialog();

signals:
    // A grab added its list item; the file is still being written.
    void pictureGrabbed(const QString &path);

private:
    bool resolveSource(VideoSource::Source *source);
    void showStartResult(bool connected);
    // Stores a dialog's choice and starts with it; a start without a picture
    // puts the earlier value back. False, after telling the user, when the
    // choice could not be stored.
    bool tryChoice(const SettingKey &key, const QString &value);
    // The radio buttons and menu items of the mode; in frame mode the hidden
    // canvases take the video label's size.
    void showCaptureMode(bool fromVideoFrame);
    // The video group's caption and which of its parts are shown.
    void showGroup(const QString &caption, bool picture, bool videoButtons, bool failure);
    void showStopped();
    void onFrame();
    void onHotkey(int id);
    template <typename T> T *control(const QString &name) const;

    PageContext m_context;
    PictureListController *m_pictures;
    VideoSource m_source;
    PictureWriter *m_writer;
    GlobalHotkey *m_hotkey;
    CaptureRegionEditor *m_regionEditor;
    std::function<bool(QDialog &)> m_runDialog;
    std::function<QList<VideoDevice>()> m_listDevices = &listVideoDevices;
    QList<VideoDevice> m_devices;
    struct PendingChoice {
        const SettingKey *key;
        QString previous;
    };
    std::optional<PendingChoice> m_pendingChoice;
    CaptureRegion m_region;
    bool m_fromVideoFrame = false;
    int m_hotkeyId = 0;
    bool m_videoRunning = false;
    bool m_hotkeyBusy = false;
    quint64 m_framesShown = 0;
};
