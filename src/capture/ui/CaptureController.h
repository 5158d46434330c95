#pragma once

#include "CaptureRegion.h"
#include "PageContext.h"
#include "ReportPicture.h"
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
class PictureWriter;
class QDialog;
struct SettingKey;
struct StartupSettings;

// The video group of the diagnosis page: the live preview, starting and
// stopping it, the format and device dialogs, the capture mode, grabbing
// pictures into the picture folder and the captured-image list, and the F4
// key that grabs from anywhere.
class CaptureController : public QObject {
    Q_OBJECT
public:
    explicit CaptureController(const PageContext &context, QObject *parent = nullptr);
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
    const QStringList &CapturedImagePaths() const { return m_capturedPaths; }
    const QList<QImage> &ThumbnailImageList() const { return m_thumbnails; }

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

    // The captured-image list and the report picture.
    int SelectedImageIndex() const { return m_selectedIndex; }
    const ReportPicture &reportPicture() const { return m_report; }
    // x: the mouse's horizontal screen position; right of the window's left
    // edge + 733 a second picture goes right. False when it was no picture.
    bool PlacePicture(const QByteArray &picture, int screenX);
    // x counted in `诊断画板`.
    void RemovePictureAt(int x);
    void SetSinglePicture(const QByteArray &picture);
    void ClearPictures();
    // A new examination started by a grab keeps the board until the grab replaces it.
    void ForgetEarlierPicture() { m_report.ForgetEarlierPicture(); }
    // Shows the current item in the picture viewer.
    void ViewCurrentPicture();
    // The current item; the file too when deleteFile.
    void RemoveCurrentItem(bool deleteFile);
    // Every item; their files too when deleteFiles.
    void EmptyList(bool deleteFiles);
    // The drag from the list ends with the left button released at this screen position.
    void DropDragAt(const QPoint &screenPos);
    bool dragArmed() const { return m_dragArmed; }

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
    void setUpPictures();
    void updateReportSizes();
    void showReportPicture();
    void rebuildList();
    bool eventFilter(QObject *watched, QEvent *event) override;

    PageContext m_context;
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
    QStringList m_capturedPaths;
    QList<QImage> m_thumbnails;
    quint64 m_framesShown = 0;
    int m_selectedIndex = -1;
    ReportPicture m_report;
    bool m_dragArmed = false;
    bool m_dragging = false;
    QString m_dragPath;
};
